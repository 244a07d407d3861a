// The fused spans compiled for AVX2: eight pixels per step, four pixels' channels in a register,
// texel pairs gathered, 5-6-5 quantising and dithering done in registers. Chosen at run time on processors
// that have AVX2; the arithmetic is the SSE2 kernel's, so the bits are the same.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/d3d/raster/fused_spans.h"
#include "platform/d3d/raster/span_pipeline.h"

#if defined(__x86_64__) || defined(__i386__)

// Every function from here on is compiled for AVX2; the standard headers come first so that no
// shared inline function of theirs is compiled that way.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include <immintrin.h>

namespace d3d_raster {
namespace fused_avx2 {
namespace {
#define FUSED_AVX2 1
#define FUSED_AVX512 0
#include "platform/d3d/raster/fused_span_kernel.inc"
#undef FUSED_AVX512
#undef FUSED_AVX2
}  // namespace

FusedSpanFn Choose(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither, bool depth) {
    return ChooseForTexture(texture, target, blend, dither, depth);
}

}  // namespace fused_avx2
}  // namespace d3d_raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
