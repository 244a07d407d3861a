// Fused span functions for the draws the engine makes most: a bilinear, clamped texture
// modulated by one flat colour, blended into the target (replace, alpha, additive), with or
// without a z test. Coordinates, filter, modulate, blend and store run together, several pixels
// per step, with no pass through memory between them.
//
// A fused span gives the same bits as the general pipeline (same fixed-point coordinates, same
// filter, modulate and blend arithmetic, same quantising tables), only faster; the pipeline uses
// one when a draw's states allow it and falls back to the general steps otherwise.
#pragma once

#include <cstdint>

#include "platform/d3d/raster/pixel_layout.h"
#include "platform/d3d/raster/raster_types.h"

namespace d3d_raster {

struct AttributePlanes;

enum class FusedBlend : uint8_t { Replace, Alpha, AlphaAdd, Add };

// Which fused spans draws may use: none (the general steps only), the SSE2 ones, the AVX2 ones,
// the AVX-512 ones (F, BW and VL; each falling back to the level below on a processor without
// it), or the fastest: the AVX2 spans where the processor has AVX2. The AVX-512 spans measured
// no faster than the AVX2 ones on the processor they were built on (Zen 4, which splits 512-bit
// work in halves) once a quad's rows came as one span, so they are used when asked for.
// TESMAR_D3D_SPANS=off, sse2, avx2 or avx512 sets what Fastest means for the whole process.
enum class FusedSpans : uint8_t { Off, Baseline, Avx2, Avx512, Fastest };

// What a fused span reads of its draw and of the triangle being drawn.
struct FusedSpanContext {
    const uint8_t* texBits = nullptr;
    int texPitch = 0;
    int texWidth = 0;
    int texHeight = 0;
    uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;   // pixels of a row of the target
    int height = 0;  // rows of the target
    bool dither = false;
    // The z-buffer, when the draw tests depth.
    uint8_t* depthBits = nullptr;
    int depthPitch = 0;
    bool depthSixteen = false;
    bool depthWrite = false;
    uint32_t depthMask = 0;
    double depthScale = 0;
    CompareFunc zFunc = CompareFunc::LessEqual;
    // The triangle: its planes and its one diffuse colour in 8.8 (b, g, r, a).
    const AttributePlanes* planes = nullptr;
    uint16_t diffuse[4] = {0, 0, 0, 0};
    // The texel step per pixel in 16.16, rounded as the general steps round it (only read for
    // spans whose coordinates stay in range).
    int32_t dsFixed = 0;
    int32_t dtFixed = 0;
    // 0, 1, ... 7 steps, for the first pixels of a span, and 8 steps (wrapping as 32-bit lanes do).
    int32_t sLanes[8] = {};
    int32_t tLanes[8] = {};
    int32_t sStep8 = 0;
    int32_t tStep8 = 0;
    // The other triangle of a pair drawn together (same draw, same diffuse colour), whose pixels
    // follow this one's in rows that have a `rightCount`; null when rows have none.
    const FusedSpanContext* right = nullptr;
};

// A span of a triangle's row: pixels x .. x + count - 1 of row y; then, for a pair of triangles
// meeting in the row, the next rightCount pixels from the other triangle (FusedSpanContext::right).
// Each part is drawn as it would be alone: chunks start where its part starts, and the right
// part's texel coordinates restart from its own planes at the seam, so the bits are the same.
struct FusedRow {
    int y;
    int x;
    int count;
    int rightCount;  // left without a default, so that batches of rows cost no stores to make
};

// Draws a triangle's rows in order and returns how many it finished. It stops early at a chunk
// whose texel coordinates leave the fixed-point range, with that row advanced to the chunk (x at
// the chunk, count and rightCount what is left of each part), for the general pipeline to draw.
using FusedSpanFn = int (*)(const FusedSpanContext& context, FusedRow* rows, int count);

// The fused span for these layouts and blend, or nullptr when there is none.
FusedSpanFn ChooseFusedSpan(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither,
                            bool depth, FusedSpans allowed = FusedSpans::Fastest);

// The level a request for these spans gets on this processor (and under TESMAR_D3D_SPANS):
// never Fastest.
FusedSpans FusedSpansRun(FusedSpans allowed);

// The same, compiled for AVX2 and for AVX-512 (call only where the processor has them).
namespace fused_avx2 {
FusedSpanFn Choose(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither, bool depth);
}
namespace fused_avx512 {
FusedSpanFn Choose(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither, bool depth);
}

}  // namespace d3d_raster
