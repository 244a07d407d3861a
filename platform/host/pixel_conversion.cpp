// Conversion of 16-, 24- and 32-bit pictures with arbitrary channel masks to 0x00RRGGBB.
#include "platform/host/pixel_conversion.h"

#include <bit>
#include <cstring>

namespace host {
namespace {

struct ChannelShift {
    uint32_t mask = 0;
    int shift = 0;  // right shift that brings the channel's lowest bit to bit 0
    int widen = 0;  // left shift that brings the channel's top bit to bit 7
};

ChannelShift DescribeChannel(uint32_t mask) {
    ChannelShift channel;
    channel.mask = mask;
    if (mask == 0) {
        return channel;
    }
    channel.shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    channel.widen = bits >= 8 ? 0 : 8 - bits;
    return channel;
}

uint32_t ExtractChannel(uint32_t pixel, const ChannelShift& channel) {
    if (channel.mask == 0) {
        return 0;
    }
    uint32_t value = (pixel & channel.mask) >> channel.shift;
    const int bits = std::popcount(channel.mask);
    if (bits > 8) {
        value >>= bits - 8;
    }
    return (value << channel.widen) & 0xFF;
}

uint32_t ReadPixel(const uint8_t* p, int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 2:
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
        case 3:
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16);
        default:
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
}

int BytesPerPixel(const PixelView& view) {
    return (view.bitsPerPixel + 7) / 8;
}

bool IsSupported(const PixelView& view) {
    const int bytes = BytesPerPixel(view);
    return view.pixels != nullptr && view.width > 0 && view.height > 0 && bytes >= 2 && bytes <= 4;
}

// A view without masks gets the usual ones of its depth.
void DefaultMasks(int bitsPerPixel, uint32_t& red, uint32_t& green, uint32_t& blue) {
    if (red != 0 || green != 0 || blue != 0) {
        return;
    }
    if (bitsPerPixel == 15) {
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    } else if (bitsPerPixel == 16) {
        red = 0xF800, green = 0x07E0, blue = 0x001F;
    } else {
        red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    }
}

}  // namespace

void ConvertRowToXrgb(const PixelView& view, int row, uint32_t* out) {
    uint32_t redMask = view.redMask, greenMask = view.greenMask, blueMask = view.blueMask;
    DefaultMasks(view.bitsPerPixel, redMask, greenMask, blueMask);
    const uint8_t* source = view.pixels + static_cast<ptrdiff_t>(row) * view.pitch;
    const int bytes = BytesPerPixel(view);
    if (bytes == 4 && redMask == 0xFF0000 && greenMask == 0xFF00 && blueMask == 0xFF) {
        std::memcpy(out, source, static_cast<size_t>(view.width) * 4);
        for (int x = 0; x < view.width; ++x) {
            out[x] &= 0xFFFFFF;
        }
        return;
    }
    const ChannelShift red = DescribeChannel(redMask);
    const ChannelShift green = DescribeChannel(greenMask);
    const ChannelShift blue = DescribeChannel(blueMask);
    for (int x = 0; x < view.width; ++x) {
        const uint32_t pixel = ReadPixel(source + x * bytes, bytes);
        out[x] = (ExtractChannel(pixel, red) << 16) | (ExtractChannel(pixel, green) << 8) |
                 ExtractChannel(pixel, blue);
    }
}

std::vector<uint32_t> ConvertToXrgb(const PixelView& view) {
    std::vector<uint32_t> converted;
    if (!IsSupported(view)) {
        return converted;
    }
    converted.resize(static_cast<size_t>(view.width) * view.height);
    for (int y = 0; y < view.height; ++y) {
        ConvertRowToXrgb(view, y, converted.data() + static_cast<size_t>(y) * view.width);
    }
    return converted;
}

}  // namespace host
