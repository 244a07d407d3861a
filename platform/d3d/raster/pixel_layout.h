// The pixel layouts the rasteriser reads and writes, recognised from a surface's masks, and
// the conversions between them and 8-bit ARGB.
//
// 16-bit channels widen by repeating their top bits (a 5-bit 31 becomes 255), as graphics
// hardware does, so white stays white through a texture and a blend.
#pragma once

#include <cstdint>

#include "platform/ddraw/surface_memory.h"

namespace d3d_raster {

enum class PixelLayout : uint8_t { Unsupported, R5G6B5, X1R5G5B5, X8R8G8B8, A8R8G8B8 };

PixelLayout LayoutOf(const ddraw_internal::SurfaceMemory& memory);
inline bool IsSixteenBit(PixelLayout layout) {
    return layout == PixelLayout::R5G6B5 || layout == PixelLayout::X1R5G5B5;
}

// Lookup tables that widen a 16-bit pixel to 0xAARRGGBB: table[low byte] | table[256 + high byte].
struct WideningTables {
    uint32_t rgb565[512];
    uint32_t rgb555[512];
};
extern const WideningTables kWidening;

inline uint32_t Widen565(uint32_t pixel) {
    return kWidening.rgb565[pixel & 0xFF] | kWidening.rgb565[256 + (pixel >> 8)];
}
inline uint32_t Widen555(uint32_t pixel) {
    return kWidening.rgb555[pixel & 0xFF] | kWidening.rgb555[256 + ((pixel >> 8) & 0x7F)];
}

// Reads the pixel at (x, y) as 0xAARRGGBB (alpha 255 for layouts without alpha).
uint32_t ReadArgb(const ddraw_internal::SurfaceMemory& memory, PixelLayout layout, int x, int y);

// Packs 0xAARRGGBB into the layout, each channel rounded to its nearest level (no dithering).
uint32_t PackArgb(PixelLayout layout, uint32_t argb);

// Quantisation of 8-bit channel values to 5 or 6 bits under a 4 x 4 ordered dither: a value
// between two levels goes to the upper one when its fraction of the way exceeds (rank + 0.5) /
// 16, rank from the Bayer matrix at (x & 3, y & 3); undithered, it goes to the nearer level.
struct QuantisingTables {
    uint8_t five[17][256];  // [rank 0..15, 16 = no dither][value]
    uint8_t six[17][256];
};
extern const QuantisingTables kQuantising;
constexpr int kNoDitherRank = 16;
inline constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
constexpr int DitherRank(int x, int y) {
    return kBayer[y & 3][x & 3];
}

}  // namespace d3d_raster
