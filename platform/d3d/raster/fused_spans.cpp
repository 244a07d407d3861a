// The fused spans, four pixels per step in SSE2: two pixels' four channels share one register of
// 16-bit lanes, so the filter, the modulate and the blend each work on two pixels per instruction.
#include "platform/d3d/raster/fused_spans.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/d3d/raster/span_pipeline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d_raster {

#if defined(__SSE2__)
namespace fused_sse2 {
namespace {
#define FUSED_AVX2 0
#include "platform/d3d/raster/fused_span_kernel.inc"
#undef FUSED_AVX2
}  // namespace

FusedSpanFn Choose(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither, bool depth) {
    return ChooseForTexture(texture, target, blend, dither, depth);
}

}  // namespace fused_sse2

FusedSpanFn ChooseFusedSpan(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither,
                            bool depth, FusedSpans allowed) {
    if (allowed == FusedSpans::Off) {
        return nullptr;
    }
#if defined(__x86_64__) || defined(__i386__)
    if (allowed == FusedSpans::Fastest && __builtin_cpu_supports("avx2")) {
        return fused_avx2::Choose(texture, target, blend, dither, depth);
    }
#endif
    return fused_sse2::Choose(texture, target, blend, dither, depth);
}

#else

FusedSpanFn ChooseFusedSpan(PixelLayout, PixelLayout, FusedBlend, bool, bool, FusedSpans) {
    return nullptr;
}

#endif

}  // namespace d3d_raster
