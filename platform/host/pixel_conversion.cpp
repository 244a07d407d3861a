// Conversion of 16-, 24- and 32-bit pictures with arbitrary channel masks to 0x00RRGGBB.
//
// The sdl host converts every presented frame, so the work per pixel is kept to shifts and masks
// worked out once a row; the usual layouts (5-6-5, 5-5-5, 8-8-8 in 24 and 32 bits) have loops of
// their own. Narrow channels are widened by bit replication, as displays show them: 16-bit white
// is white.
#include "platform/host/pixel_conversion.h"

#include <array>
#include <bit>
#include <cstring>

namespace host {
namespace {

// Built at compile time from WidenChannel, so the 5- and 6-bit loops widen a channel with one
// lookup instead of a loop per pixel. The table has one entry for each value the channel can hold,
// so an index must already be cut to that many bits: 32 entries for 5 bits, 64 for 6.
template <int Bits>
constexpr std::array<uint8_t, 1 << Bits> WideningTable() {
    std::array<uint8_t, 1 << Bits> table{};
    for (uint32_t v = 0; v < table.size(); ++v) {
        table[v] = static_cast<uint8_t>(WidenChannel(v, Bits));
    }
    return table;
}

constexpr auto Widen5 = WideningTable<5>();
constexpr auto Widen6 = WideningTable<6>();

// What ExtractChannel needs to pull one channel out of a pixel, worked out from the mask by
// DescribeChannel. A mask of 0 marks a channel the picture lacks.
struct ChannelShift {
    uint32_t mask = 0;
    int shift = 0;   // right shift that brings the channel's lowest bit to bit 0
    int narrow = 0;  // right shift that keeps the top 8 bits of a wider channel
    int bits = 8;    // the channel's width after narrowing
};

// The width is the count of set bits, so the bits of a mask must be adjacent. A 10-bit mask
// 0x3FF00000 gives shift 20, narrow 2 and bits 8; the 5-bit mask 0x7C00 gives shift 10, narrow 0
// and bits 5.
ChannelShift DescribeChannel(uint32_t mask) {
    ChannelShift channel;
    channel.mask = mask;
    // A zero mask has 32 trailing zeros, and shifting a 32-bit value by 32 is undefined, so the
    // shift stays 0 here.
    if (mask == 0) {
        return channel;
    }
    channel.shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    channel.narrow = bits > 8 ? bits - 8 : 0;
    channel.bits = bits > 8 ? 8 : bits;
    return channel;
}

// Returns 0 to 255 whatever the channel's width. With mask 0x0F00, pixel 0x0A5C gives 0xA, which
// widens to 0xAA.
inline uint32_t ExtractChannel(uint32_t pixel, const ChannelShift& channel) {
    if (channel.mask == 0) {
        return 0;
    }
    const uint32_t value = ((pixel & channel.mask) >> channel.shift) >> channel.narrow;
    return channel.bits == 8 ? value & 0xFF : WidenChannel(value, channel.bits);
}

// Puts the pixel together byte by byte, lowest byte first, so the source needs no alignment and no
// byte beyond the pixel is read.
template <int Bytes>
inline uint32_t ReadPixel(const uint8_t* p) {
    uint32_t value = p[0];
    if constexpr (Bytes >= 2) {
        value |= static_cast<uint32_t>(p[1]) << 8;
    }
    if constexpr (Bytes >= 3) {
        value |= static_cast<uint32_t>(p[2]) << 16;
    }
    if constexpr (Bytes >= 4) {
        value |= static_cast<uint32_t>(p[3]) << 24;
    }
    return value;
}

// Rounds up to whole bytes, so 15 bits per pixel take 2 bytes just as 16 do.
int BytesPerPixel(const PixelView& view) {
    return (view.bitsPerPixel + 7) / 8;
}

bool IsSupported(const PixelView& view) {
    const int bytes = BytesPerPixel(view);
    return view.pixels != nullptr && view.width > 0 && view.height > 0 && bytes >= 2 && bytes <= 4;
}

// A view without masks gets the usual ones of its depth.
void DefaultMasks(int bitsPerPixel, uint32_t& red, uint32_t& green, uint32_t& blue) {
    // One mask that is set keeps all three as given; a channel left at 0 then comes out as 0.
    if (red != 0 || green != 0 || blue != 0) {
        return;
    }
    // Both depths take two bytes, so only the bit count can tell 5-5-5 from 5-6-5 here.
    if (bitsPerPixel == 15) {
        red = 0x7C00, green = 0x03E0, blue = 0x001F;
    } else if (bitsPerPixel == 16) {
        red = 0xF800, green = 0x07E0, blue = 0x001F;
    } else {
        red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    }
}

void Convert565(const uint8_t* source, int width, uint32_t* out) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = ReadPixel<2>(source + 2 * x);
        // The top channel needs no mask: a two-byte pixel shifted right by 11 is at most 31, the
        // last entry of Widen5.
        out[x] = static_cast<uint32_t>(Widen5[p >> 11]) << 16 |
                 static_cast<uint32_t>(Widen6[p >> 5 & 0x3F]) << 8 | Widen5[p & 0x1F];
    }
}

void Convert555(const uint8_t* source, int width, uint32_t* out) {
    for (int x = 0; x < width; ++x) {
        const uint32_t p = ReadPixel<2>(source + 2 * x);
        // Bit 15 belongs to no channel and may be set, so red is masked too: 0xFC00 >> 10 is 63,
        // beyond the 32 entries of Widen5.
        out[x] = static_cast<uint32_t>(Widen5[p >> 10 & 0x1F]) << 16 |
                 static_cast<uint32_t>(Widen5[p >> 5 & 0x1F]) << 8 | Widen5[p & 0x1F];
    }
}

void Convert888(const uint8_t* source, int width, uint32_t* out) {
    for (int x = 0; x < width; ++x) {
        out[x] = ReadPixel<3>(source + 3 * x);
    }
}

void ConvertX888(const uint8_t* source, int width, uint32_t* out) {
    std::memcpy(out, source, static_cast<size_t>(width) * 4);
    for (int x = 0; x < width; ++x) {
        // The fourth byte of a source pixel may hold anything; the result promises zero there.
        out[x] &= 0xFFFFFF;
    }
}

template <int Bytes>
void ConvertMasked(const uint8_t* source, int width, uint32_t* out, const ChannelShift& red,
                   const ChannelShift& green, const ChannelShift& blue) {
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = ReadPixel<Bytes>(source + Bytes * x);
        // Each extracted channel fits in 8 bits, so the shifted parts cannot overlap.
        out[x] = (ExtractChannel(pixel, red) << 16) | (ExtractChannel(pixel, green) << 8) |
                 ExtractChannel(pixel, blue);
    }
}

bool MasksAre(uint32_t red, uint32_t green, uint32_t blue, uint32_t r, uint32_t g, uint32_t b) {
    return red == r && green == g && blue == b;
}

}  // namespace

// Checks neither the row nor the pixel pointer: the caller passes a row inside the view and room
// for `width` pixels in `out`.
void ConvertRowToXrgb(const PixelView& view, int row, uint32_t* out) {
    uint32_t redMask = view.redMask, greenMask = view.greenMask, blueMask = view.blueMask;
    DefaultMasks(view.bitsPerPixel, redMask, greenMask, blueMask);
    // Widened before multiplying, so the offset of a far row does not overflow an int.
    const uint8_t* source = view.pixels + static_cast<ptrdiff_t>(row) * view.pitch;
    const int bytes = BytesPerPixel(view);
    const int width = view.width;
    // Compared after the defaults are filled in, so a view without masks takes the quick loops as
    // well.
    if (bytes == 2 && MasksAre(redMask, greenMask, blueMask, 0xF800, 0x07E0, 0x001F)) {
        return Convert565(source, width, out);
    }
    if (bytes == 2 && MasksAre(redMask, greenMask, blueMask, 0x7C00, 0x03E0, 0x001F)) {
        return Convert555(source, width, out);
    }
    if (bytes >= 3 && MasksAre(redMask, greenMask, blueMask, 0xFF0000, 0x00FF00, 0x0000FF)) {
        return bytes == 3 ? Convert888(source, width, out) : ConvertX888(source, width, out);
    }
    const ChannelShift red = DescribeChannel(redMask);
    const ChannelShift green = DescribeChannel(greenMask);
    const ChannelShift blue = DescribeChannel(blueMask);
    switch (bytes) {
        case 2:
            return ConvertMasked<2>(source, width, out, red, green, blue);
        case 3:
            return ConvertMasked<3>(source, width, out, red, green, blue);
        case 4:
            return ConvertMasked<4>(source, width, out, red, green, blue);
        default:
            // No other depth is ever presented; black rather than reading past the row.
            std::memset(out, 0, static_cast<size_t>(width) * 4);
            return;
    }
}

std::vector<uint32_t> ConvertToXrgb(const PixelView& view) {
    std::vector<uint32_t> converted;
    if (!IsSupported(view)) {
        return converted;
    }
    // The result is packed, `width` pixels to a row, whatever padding the source's pitch holds.
    converted.resize(static_cast<size_t>(view.width) * view.height);
    for (int y = 0; y < view.height; ++y) {
        ConvertRowToXrgb(view, y, converted.data() + static_cast<size_t>(y) * view.width);
    }
    return converted;
}

}  // namespace host
