// The nearest stretch with AVX-512 byte permutes: masked loads read just the bytes a step needs
// (never past the source rectangle), one two-register permute places them, and a masked store
// writes the step's pixels less the keyed ones.
#include "platform/ddraw/blit_avx512.h"

#include <algorithm>

namespace ddraw_internal::blit_avx512 {

namespace {

// Pixels a step: 64 bytes' worth, or 21 pixels (63 bytes) of three bytes.
int StepPixels(int bytes) {
    return 64 / bytes;
}

uint64_t LowBits(int count) {
    return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

}  // namespace

bool PlanNearest(int bytes, const int* offsets, int count, NearestPlan& plan) {
    const int step = StepPixels(bytes);
    const int steps = (count + step - 1) / step;
    plan.bytes = bytes;
    plan.count = count;
    plan.starts.resize(steps);
    plan.lowMasks.resize(steps);
    plan.highMasks.resize(steps);
    plan.permutations.assign(static_cast<size_t>(steps) * 64, 0);
    for (int s = 0; s < steps; ++s) {
        const int first = s * step;
        const int pixels = std::min(step, count - first);
        const int start = offsets[first];
        const int reach = offsets[first + pixels - 1] + bytes - start;
        if (reach > 128) {
            return false;
        }
        plan.starts[s] = start;
        plan.lowMasks[s] = LowBits(std::min(reach, 64));
        plan.highMasks[s] = reach > 64 ? LowBits(reach - 64) : 0;
        uint8_t* permutation = &plan.permutations[static_cast<size_t>(s) * 64];
        for (int p = 0; p < pixels; ++p) {
            for (int b = 0; b < bytes; ++b) {
                permutation[p * bytes + b] = static_cast<uint8_t>(offsets[first + p] - start + b);
            }
        }
    }
    return true;
}

}  // namespace ddraw_internal::blit_avx512

#if defined(__x86_64__) || defined(__i386__)

// Every function from here on is compiled for AVX-512 with byte permutes; the standard headers
// come first.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw,avx512vbmi"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512vbmi")
#endif

#include <immintrin.h>

namespace ddraw_internal::blit_avx512 {

namespace {

// Bit 3i set for each of the 21 three-byte pixels of a step.
constexpr uint64_t FirstBytesOf24 = [] {
    uint64_t bits = 0;
    for (int i = 0; i < 21; ++i) {
        bits |= uint64_t{1} << (3 * i);
    }
    return bits;
}();

// The byte mask of a step's pixels of three bytes that are not the key.
uint64_t DrawnBytes24(__m512i pixels, __m512i keyPattern, uint64_t wanted) {
    const uint64_t equal = _mm512_cmpeq_epi8_mask(pixels, keyPattern);
    const uint64_t keyedPixels = equal & (equal >> 1) & (equal >> 2) & FirstBytesOf24;
    return wanted & ~(keyedPixels | keyedPixels << 1 | keyedPixels << 2);
}

template <int bytes, bool keyed>
void NearestRowOf(const NearestPlan& plan, uint32_t key, const uint8_t* from, uint8_t* to) {
    constexpr int step = 64 / bytes;
    __m512i keyPattern;
    if constexpr (bytes == 2) {
        keyPattern = _mm512_set1_epi16(static_cast<short>(key));
    } else if constexpr (bytes == 4) {
        keyPattern = _mm512_set1_epi32(static_cast<int>(key));
    } else {
        alignas(64) uint8_t pattern[64];
        for (int i = 0; i < 64; ++i) {
            pattern[i] = static_cast<uint8_t>(key >> (8 * (i % 3)));
        }
        keyPattern = _mm512_load_si512(pattern);
    }
    const int steps = static_cast<int>(plan.starts.size());
    for (int s = 0; s < steps; ++s) {
        const uint8_t* window = from + plan.starts[s];
        const __m512i low = _mm512_maskz_loadu_epi8(plan.lowMasks[s], window);
        const __m512i high = _mm512_maskz_loadu_epi8(plan.highMasks[s], window + 64);
        const __m512i permutation = _mm512_loadu_si512(&plan.permutations[static_cast<size_t>(s) * 64]);
        const __m512i pixels = _mm512_permutex2var_epi8(low, permutation, high);
        const int count = std::min(step, plan.count - s * step);
        uint8_t* out = to + s * step * bytes;
        if constexpr (bytes == 2) {
            __mmask32 drawn = static_cast<__mmask32>(LowBits(count));
            if constexpr (keyed) {
                drawn &= ~_mm512_cmpeq_epi16_mask(pixels, keyPattern);
            }
            _mm512_mask_storeu_epi16(out, drawn, pixels);
        } else if constexpr (bytes == 4) {
            __mmask16 drawn = static_cast<__mmask16>(LowBits(count));
            if constexpr (keyed) {
                drawn &= ~_mm512_cmpeq_epi32_mask(pixels, keyPattern);
            }
            _mm512_mask_storeu_epi32(out, drawn, pixels);
        } else {
            uint64_t drawn = LowBits(3 * count);
            if constexpr (keyed) {
                drawn = DrawnBytes24(pixels, keyPattern, drawn);
            }
            _mm512_mask_storeu_epi8(out, drawn, pixels);
        }
    }
}

}  // namespace

bool Available() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

void NearestRow(const NearestPlan& plan, bool keyed, uint32_t key, const uint8_t* from, uint8_t* to) {
    switch (plan.bytes) {
        case 2:
            return keyed ? NearestRowOf<2, true>(plan, key, from, to)
                         : NearestRowOf<2, false>(plan, key, from, to);
        case 3:
            return keyed ? NearestRowOf<3, true>(plan, key, from, to)
                         : NearestRowOf<3, false>(plan, key, from, to);
        default:
            return keyed ? NearestRowOf<4, true>(plan, key, from, to)
                         : NearestRowOf<4, false>(plan, key, from, to);
    }
}

}  // namespace ddraw_internal::blit_avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace ddraw_internal::blit_avx512 {
bool Available() {
    return false;
}
void NearestRow(const NearestPlan&, bool, uint32_t, const uint8_t*, uint8_t*) {}
}  // namespace ddraw_internal::blit_avx512

#endif
