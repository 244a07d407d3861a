// The row conversion's per-format loops against a plain per-pixel, per-channel reference (narrow
// channels widened by repeating their bits): the same 0x00RRGGBB for every 16-bit value and for random 24-
// and 32-bit pixels, under any mask layout.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/host/pixel_conversion.h"

namespace {

// One channel the slow, obvious way: cut it out, keep its top 8 bits, and fill the output byte bit
// by bit from the top with the channel's bits, starting again from its top bit when they run out.
uint32_t ReferenceChannel(uint32_t pixel, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    int bits = std::popcount(mask);
    if (bits > 8) {
        value >>= bits - 8;
        bits = 8;
    }
    uint32_t wide = 0;
    for (int out = 0; out < 8; ++out) {
        const int from = bits - 1 - out % bits;
        wide = wide << 1 | (value >> from & 1);
    }
    return wide;
}

struct Layout {
    int bits;
    uint32_t red, green, blue;
};

uint32_t ReferencePixel(const Layout& layout, const uint8_t* p) {
    uint32_t red = layout.red, green = layout.green, blue = layout.blue;
    if (red == 0 && green == 0 && blue == 0) {
        if (layout.bits == 15) {
            red = 0x7C00, green = 0x03E0, blue = 0x001F;
        } else if (layout.bits == 16) {
            red = 0xF800, green = 0x07E0, blue = 0x001F;
        } else {
            red = 0xFF0000, green = 0xFF00, blue = 0xFF;
        }
    }
    const int bytes = (layout.bits + 7) / 8;
    uint32_t pixel = 0;
    for (int i = 0; i < bytes; ++i) {
        pixel |= static_cast<uint32_t>(p[i]) << (8 * i);
    }
    return (ReferenceChannel(pixel, red) << 16) | (ReferenceChannel(pixel, green) << 8) |
           ReferenceChannel(pixel, blue);
}

// A picture of `width` x `height` in `layout` with padded rows, filled by `byteAt`.
template <typename ByteAt>
std::vector<uint8_t> MakePicture(const Layout& layout, int width, int height, int pitch, ByteAt byteAt) {
    const int bytes = (layout.bits + 7) / 8;
    std::vector<uint8_t> picture(static_cast<size_t>(pitch) * height, 0xAB);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * bytes; ++x) {
            picture[static_cast<size_t>(y) * pitch + x] = byteAt(y, x);
        }
    }
    return picture;
}

void ExpectMatchesReference(const Layout& layout, const std::vector<uint8_t>& picture, int width, int height,
                            int pitch) {
    const host::PixelView view{picture.data(), pitch,      width,        height,
                               layout.bits,    layout.red, layout.green, layout.blue};
    const std::vector<uint32_t> converted = host::ConvertToXrgb(view);
    ASSERT_EQ(converted.size(), static_cast<size_t>(width) * height);
    const int bytes = (layout.bits + 7) / 8;
    int mismatches = 0;
    for (int y = 0; y < height && mismatches < 5; ++y) {
        for (int x = 0; x < width && mismatches < 5; ++x) {
            const uint8_t* p = picture.data() + static_cast<size_t>(y) * pitch + x * bytes;
            const uint32_t expected = ReferencePixel(layout, p);
            const uint32_t actual = converted[static_cast<size_t>(y) * width + x];
            if (actual != expected) {
                ++mismatches;
                ADD_FAILURE() << layout.bits << " bits, masks " << std::hex << layout.red << "/"
                              << layout.green << "/" << layout.blue << ", pixel (" << std::dec << x << ", "
                              << y << "): " << std::hex << actual << " instead of " << expected;
            }
        }
    }
}

TEST(PixelConversion, EverySixteenBitValueMatchesTheReference) {
    const Layout layouts[] = {
        {16, 0xF800, 0x07E0, 0x001F},  // 565
        {16, 0, 0, 0},                 // 565 by default
        {15, 0, 0, 0},                 // 555 by default
        {16, 0x7C00, 0x03E0, 0x001F},  // 555
        {16, 0x001F, 0x07E0, 0xF800},  // 565 with red and blue swapped
        {16, 0x0F00, 0x00F0, 0x000F},  // 444
    };
    // 256 x 256 covers each value once; the odd pitch leaves the rows unaligned.
    constexpr int width = 256, height = 256, pitch = width * 2 + 3;
    for (const Layout& layout : layouts) {
        const auto picture = MakePicture(layout, width, height, pitch, [](int y, int x) {
            return static_cast<uint8_t>(x % 2 == 0 ? x / 2 : y);
        });
        ExpectMatchesReference(layout, picture, width, height, pitch);
    }
}

TEST(PixelConversion, RandomDeepPixelsMatchTheReference) {
    const Layout layouts[] = {
        {24, 0xFF0000, 0x00FF00, 0x0000FF},       {24, 0, 0, 0}, {24, 0x0000FF, 0x00FF00, 0xFF0000},
        {32, 0xFF0000, 0x00FF00, 0x0000FF},       {32, 0, 0, 0}, {32, 0x000000FF, 0x0000FF00, 0x00FF0000},
        {32, 0xFF000000, 0x00FF0000, 0x0000FF00},  // colour in the top three bytes
        {32, 0x3FF00000, 0x000FFC00, 0x000003FF},  // ten bits a channel
        {32, 0x00FF0000, 0, 0x000000FF},           // no green
    };
    std::mt19937 random(1234);
    // An odd width exercises the tail of any vectorised loop.
    constexpr int width = 37, height = 9;
    for (const Layout& layout : layouts) {
        const int pitch = width * ((layout.bits + 7) / 8) + 5;
        const auto picture = MakePicture(layout, width, height, pitch,
                                         [&random](int, int) { return static_cast<uint8_t>(random()); });
        ExpectMatchesReference(layout, picture, width, height, pitch);
    }
}

}  // namespace
