// A slow, plain per-pixel rasteriser written straight from Direct3D 7's formulas, in double
// precision, to check the product's fast path against. It shares no code with it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d/raster/raster_types.h"

namespace reference {

// One target pixel before quantisation: channels 0..255 as doubles, and whether it was drawn.
struct Pixel {
    double b = 0, g = 0, r = 0, a = 0;
    bool drawn = false;
};

// 0xAARRGGBB widened from a stored pixel of the surface's layout (16-bit channels replicated).
uint32_t Decode(const ddraw_internal::SurfaceMemory& surface, int x, int y);

// Draws one triangle over `target` (read for blending, not written) and returns the result
// per pixel, row-major, target-sized. Pixels the triangle does not cover keep drawn = false.
std::vector<Pixel> DrawTriangle(const d3d_raster::RenderTarget& target, const d3d_raster::RasterState& state,
                                const d3d_raster::RasterTexture* texture, const d3d_raster::RasterVertex& a,
                                const d3d_raster::RasterVertex& b, const d3d_raster::RasterVertex& c);

// Whether pixel centre (x, y) is covered by the triangle under the top-left rule.
bool Covers(const d3d_raster::RasterVertex& a, const d3d_raster::RasterVertex& b,
            const d3d_raster::RasterVertex& c, int x, int y);

}  // namespace reference
