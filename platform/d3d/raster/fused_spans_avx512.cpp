// The fused spans compiled for AVX-512 (F, BW and VL): sixteen pixels per step, packed from a
// triangle's consecutive rows, with masked loads and stores per row. Chosen at run time on
// processors that have those; the arithmetic is the SSE2 and AVX2 kernels', so the bits are the
// same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/d3d/raster/fused_spans.h"
#include "platform/d3d/raster/span_pipeline.h"

#if defined(__x86_64__) || defined(__i386__)

// Every function from here on is compiled for AVX-512; the standard headers come first so that
// no shared inline function of theirs is compiled that way. AVX-512 brings fused multiply-add,
// which must not fuse the kernel's double arithmetic (plane values, depth): it would round
// differently from the other builds and the general steps.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#pragma clang fp contract(off)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vl")
#pragma GCC optimize("fp-contract=off")
// GCC 12's AVX-512 intrinsics start some results from _mm512_undefined_*, which its
// uninitialised-use check reports falsely in every function inlining them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <immintrin.h>

namespace d3d_raster {
namespace fused_avx512 {
namespace {
#define FUSED_AVX2 1
#define FUSED_AVX512 1
#include "platform/d3d/raster/fused_span_kernel.inc"
#undef FUSED_AVX512
#undef FUSED_AVX2
}  // namespace

FusedSpanFn Choose(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither, bool depth) {
    return ChooseForTexture(texture, target, blend, dither, depth);
}

}  // namespace fused_avx512
}  // namespace d3d_raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif
