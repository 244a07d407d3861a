// Pixel layout recognition and the widening and quantising tables.
#include "platform/d3d/raster/pixel_layout.h"

#include <cstddef>
#include <cstring>

namespace d3d_raster {
namespace {

uint32_t Replicate(uint32_t value, int bits) {
    const uint32_t widened = value << (8 - bits);
    return widened | (widened >> bits);
}

WideningTables BuildWidening() {
    WideningTables tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        // 5-6-5: the low byte holds blue and green's low three bits; the high byte red and
        // green's high three. Green's widened bits split cleanly between the two bytes.
        const uint32_t blue = Replicate(byte & 31, 5);
        const uint32_t greenLow = (byte >> 5) << 2;
        tables.rgb565[byte] = 0xFF000000u | (greenLow << 8) | blue;
        const uint32_t red = Replicate(byte >> 3, 5);
        const uint32_t greenHigh = ((byte & 7) << 5) | ((byte & 6) >> 1);
        tables.rgb565[256 + byte] = (red << 16) | (greenHigh << 8);
        // 5-5-5: green's low three bits in the low byte, its high two in the high byte; the
        // widened green's bits again come apart by byte.
        const uint32_t green555Low = ((byte >> 5) << 3) | (byte >> 7);
        tables.rgb555[byte] = 0xFF000000u | (green555Low << 8) | blue;
        const uint32_t red5 = Replicate((byte >> 2) & 31, 5);
        const uint32_t green555High = ((byte & 3) << 6) | ((byte & 3) << 1);
        tables.rgb555[256 + byte] = (red5 << 16) | (green555High << 8);
    }
    return tables;
}

// The level for value v: between the two levels whose widened values enclose v, the upper one
// when v's fraction of the way between them exceeds the threshold. A value that a level widens
// to exactly is kept under any threshold, so a 16-bit texture drawn 1:1 onto a dithered 16-bit
// target reproduces exactly.
uint8_t Quantise(int value, int bits, double threshold) {
    const int top = (1 << bits) - 1;
    int lower = 0;
    while (lower < top && static_cast<int>(Replicate(lower + 1, bits)) <= value) {
        ++lower;
    }
    if (lower == top) {
        return static_cast<uint8_t>(top);
    }
    const double low = Replicate(lower, bits);
    const double fraction = (value - low) / (Replicate(lower + 1, bits) - low);
    return static_cast<uint8_t>(fraction > threshold ? lower + 1 : lower);
}

QuantisingTables BuildQuantising() {
    QuantisingTables tables{};
    for (int rank = 0; rank <= kNoDitherRank; ++rank) {
        // Undithered values round to the nearer level (halfway goes up).
        const double threshold = rank == kNoDitherRank ? 0.5 - 1e-9 : (rank + 0.5) / 16.0;
        for (int value = 0; value < 256; ++value) {
            tables.five[rank][value] = Quantise(value, 5, threshold);
            tables.six[rank][value] = Quantise(value, 6, threshold);
        }
    }
    return tables;
}

}  // namespace

const WideningTables kWidening = BuildWidening();
const QuantisingTables kQuantising = BuildQuantising();

PixelLayout LayoutOf(const ddraw_internal::SurfaceMemory& memory) {
    if (memory.bitsPerPixel == 16) {
        if (memory.redMask == 0xF800 && memory.greenMask == 0x07E0 && memory.blueMask == 0x001F) {
            return PixelLayout::R5G6B5;
        }
        if (memory.redMask == 0x7C00 && memory.greenMask == 0x03E0 && memory.blueMask == 0x001F) {
            return PixelLayout::X1R5G5B5;
        }
        return PixelLayout::Unsupported;
    }
    if (memory.bitsPerPixel == 32 && memory.redMask == 0xFF0000 && memory.greenMask == 0xFF00 &&
        memory.blueMask == 0xFF) {
        return memory.alphaMask == 0xFF000000u ? PixelLayout::A8R8G8B8 : PixelLayout::X8R8G8B8;
    }
    return PixelLayout::Unsupported;
}

uint32_t ReadArgb(const ddraw_internal::SurfaceMemory& memory, PixelLayout layout, int x, int y) {
    const uint8_t* row = memory.bits + static_cast<ptrdiff_t>(y) * memory.pitch;
    switch (layout) {
        case PixelLayout::R5G6B5: {
            uint16_t pixel;
            std::memcpy(&pixel, row + 2 * x, 2);
            return Widen565(pixel);
        }
        case PixelLayout::X1R5G5B5: {
            uint16_t pixel;
            std::memcpy(&pixel, row + 2 * x, 2);
            return Widen555(pixel);
        }
        case PixelLayout::X8R8G8B8:
        case PixelLayout::A8R8G8B8: {
            uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, 4);
            return layout == PixelLayout::A8R8G8B8 ? pixel : (pixel | 0xFF000000u);
        }
        case PixelLayout::Unsupported:
            break;
    }
    return 0;
}

uint32_t PackArgb(PixelLayout layout, uint32_t argb) {
    const int red = (argb >> 16) & 0xFF;
    const int green = (argb >> 8) & 0xFF;
    const int blue = argb & 0xFF;
    const auto& five = kQuantising.five[kNoDitherRank];
    switch (layout) {
        case PixelLayout::R5G6B5:
            return (five[red] << 11) | (kQuantising.six[kNoDitherRank][green] << 5) | five[blue];
        case PixelLayout::X1R5G5B5:
            return (five[red] << 10) | (five[green] << 5) | five[blue];
        case PixelLayout::X8R8G8B8:
        case PixelLayout::A8R8G8B8:
            return argb;
        case PixelLayout::Unsupported:
            break;
    }
    return 0;
}

}  // namespace d3d_raster
