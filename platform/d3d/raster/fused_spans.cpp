// The fused spans, four pixels per step in SSE2: two pixels' four channels share one register of
// 16-bit lanes, so the filter, the modulate and the blend each work on two pixels per instruction.
// Also the run-time choice between these and the AVX2 and AVX-512 builds of the same kernel.
#include "platform/d3d/raster/fused_spans.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d/raster/span_pipeline.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3d_raster {

#if defined(__SSE2__)
namespace fused_sse2 {
namespace {
#define FUSED_AVX2 0
#define FUSED_AVX512 0
#include "platform/d3d/raster/fused_span_kernel.inc"
#undef FUSED_AVX512
#undef FUSED_AVX2
}  // namespace

FusedSpanFn Choose(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither, bool depth) {
    return ChooseForTexture(texture, target, blend, dither, depth);
}

}  // namespace fused_sse2

namespace {

// The highest level the processor runs, and the level Fastest stands for; read once.
FusedSpans MachineLevel() {
    static const FusedSpans level = [] {
        FusedSpans machine = FusedSpans::Baseline;
#if defined(__x86_64__) || defined(__i386__)
        if (__builtin_cpu_supports("avx2")) {
            machine = FusedSpans::Avx2;
            if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                __builtin_cpu_supports("avx512vl")) {
                machine = FusedSpans::Avx512;
            }
        }
#endif
        return machine;
    }();
    return level;
}

FusedSpans FastestLevel() {
    static const FusedSpans level = [] {
        const char* setting = std::getenv("TESMAR_D3D_SPANS");
        const std::string chosen = setting != nullptr ? setting : "";
        return chosen == "off"      ? FusedSpans::Off
               : chosen == "sse2"   ? FusedSpans::Baseline
               : chosen == "avx512" ? FusedSpans::Avx512
                                    : FusedSpans::Avx2;
    }();
    return level;
}

}  // namespace

FusedSpans FusedSpansRun(FusedSpans allowed) {
    return std::min(allowed == FusedSpans::Fastest ? FastestLevel() : allowed, MachineLevel());
}

FusedSpanFn ChooseFusedSpan(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither,
                            bool depth, FusedSpans allowed) {
    switch (FusedSpansRun(allowed)) {
        case FusedSpans::Off:
            return nullptr;
#if defined(__x86_64__) || defined(__i386__)
        case FusedSpans::Avx2:
            return fused_avx2::Choose(texture, target, blend, dither, depth);
        case FusedSpans::Avx512:
            return fused_avx512::Choose(texture, target, blend, dither, depth);
#endif
        default:
            return fused_sse2::Choose(texture, target, blend, dither, depth);
    }
    return nullptr;
}

#else

FusedSpans FusedSpansRun(FusedSpans) {
    return FusedSpans::Off;
}

FusedSpanFn ChooseFusedSpan(PixelLayout, PixelLayout, FusedBlend, bool, bool, FusedSpans) {
    return nullptr;
}

#endif

}  // namespace d3d_raster
