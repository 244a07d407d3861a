// The software rasteriser: draws pre-transformed triangles into a surface by Direct3D 7's rules
// and clears colour and depth.
//
// Coverage: pixel centres sit at integer vertex coordinates; vertices snap to 1/256 pixel; a
// pixel is drawn when its centre is inside the triangle or on a top or left edge, so triangles
// that share an edge neither leave a gap nor draw a pixel twice. Pixels are limited to the
// viewport and the target. Vertices beyond a guard band (far off screen, or huge after a w
// near zero) are clipped to it first; non-finite vertices drop the triangle.
#pragma once

#include <cstdint>

#include "platform/d3d/raster/raster_types.h"
#include "platform/d3d/raster/span_pipeline.h"

namespace d3d_raster {

// How four vertices make two triangles: a strip's (v0 v1 v2, then v1 v2 v3 culled as turned
// back) or a fan's (v0 v1 v2, then v0 v2 v3).
enum class QuadOrder : uint8_t { Strip, Fan };

class Rasterizer {
  public:
    // Starts a batch of triangles under these states; false when the target or texture layout
    // is not one the rasteriser handles (nothing is then drawn).
    bool Begin(const RenderTarget& target, const RasterState& state, const RasterTexture* texture);

    // Draws one triangle, culled by its winding as the cull mode says. `flipWinding` reverses
    // the winding used for culling (every other triangle of a strip).
    void DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                      bool flipWinding = false);

    // Draws the two triangles of four vertices (v[0] .. v[3]) with the same pixels as two
    // DrawTriangle calls, the first triangle before the second. Where both take the same fused
    // span, a row in which one's span ends where the other's begins (a quad's rows along its
    // diagonal) is drawn as one span, each part's texel coordinates from its own triangle.
    void DrawQuad(const RasterVertex* v, QuadOrder order);

    // Limits the batch to rows top .. bottom - 1 (after Begin). A triangle drawn in bands this
    // way writes the same pixels as drawn whole: edges are walked in exact integers from each
    // row, and every attribute comes from the triangle's planes at the pixel itself.
    void LimitRows(int top, int bottom);

    // Which fused spans draws may use (the fastest by default); set before Begin. Tests
    // compare each kind with the general steps.
    void SetFusedSpans(FusedSpans allowed) { pipeline_.SetFusedSpans(allowed); }

  private:
    RenderTarget target_{};
    RasterState state_{};
    SpanPipeline pipeline_;
    bool ready_ = false;
    int clipLeft_ = 0;
    int clipTop_ = 0;
    int clipRight_ = 0;   // exclusive
    int clipBottom_ = 0;  // exclusive
};

// Fills the rectangle (clipped to the surface) with a colour packed into the surface's layout.
void ClearColor(const ddraw_internal::SurfaceMemory& surface, const Viewport& rect, uint32_t argb);

// Fills the rectangle of the target's z-buffer with depth z (0..1).
void ClearDepth(const RenderTarget& target, const Viewport& rect, float z);

}  // namespace d3d_raster
