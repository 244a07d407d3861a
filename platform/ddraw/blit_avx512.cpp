// The stretches with AVX-512. Nearest: masked loads read just the bytes a step needs (never past
// the source rectangle), one two-register byte permute places them, and a masked store writes
// the step's pixels less the keyed ones. Bilinear: texel pairs picked from two 16-texel windows
// of the row of vertical blends by one permute each (gathered where they lie farther apart).
#include "platform/ddraw/blit_avx512.h"

#include <algorithm>

namespace ddraw_internal::blit_avx512 {

namespace {

// Pixels a step: 64 bytes' worth, or 21 pixels (63 bytes) of three bytes.
int StepPixels(int bytes) {
    return 64 / bytes;
}

// A shift by 64 is undefined in C++, so a full mask is made separately. LowBits(3) is 0b111 and
// LowBits(0) is 0.
constexpr uint64_t LowBits(int count) {
    return count >= 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
}

}  // namespace

// Works out once, from the offsets alone, what each step loads and how its bytes are permuted, so
// NearestRow can apply the plan to any row with the same offsets. The offsets must rise. On false
// the plan is only partly filled and must not be drawn with. This function is compiled without the
// AVX-512 target, so it does not depend on Available().
bool PlanNearest(int bytes, const int* offsets, int count, NearestPlan& plan) {
    const int step = StepPixels(bytes);
    // Rounds up so that a short last step gets its own entry: 40 pixels of 4 bytes make (40 + 15)
    // / 16 = 3 steps, the last with 8 pixels.
    const int steps = (count + step - 1) / step;
    plan.bytes = bytes;
    plan.count = count;
    plan.starts.resize(steps);
    plan.lowMasks.resize(steps);
    plan.highMasks.resize(steps);
    // Clears whatever an earlier plan left. Entries the loop does not set (byte 63 at three bytes
    // a pixel, and the tail of a short last step) stay 0 and pick a byte that the store mask then
    // drops.
    plan.permutations.assign(static_cast<size_t>(steps) * 64, 0);
    for (int s = 0; s < steps; ++s) {
        const int first = s * step;
        const int pixels = std::min(step, count - first);
        const int start = offsets[first];
        // Bytes from the start of the step's first pixel to the end of its last. Halving a row of
        // 4-byte pixels gives offsets 0, 8, ... 120 and a reach of 124, which fits; a third of the
        // width gives 0, 12, ... 180 and a reach of 184, which does not.
        const int reach = offsets[first + pixels - 1] + bytes - start;
        // Two 64-byte registers are all that one permute can pick from.
        if (reach > 128) {
            return false;
        }
        plan.starts[s] = start;
        // A reach of 100 loads all 64 bytes of the first window and 36 of the second. Masked-out
        // bytes are not accessed, so a window may hang over the end of readable memory.
        plan.lowMasks[s] = LowBits(std::min(reach, 64));
        plan.highMasks[s] = reach > 64 ? LowBits(reach - 64) : 0;
        uint8_t* permutation = &plan.permutations[static_cast<size_t>(s) * 64];
        for (int p = 0; p < pixels; ++p) {
            for (int b = 0; b < bytes; ++b) {
                // Indexes run from 0 to 127, and those from 64 up fall in the second window: byte
                // 1 of a pixel 72 bytes past the start has index 73, which is byte 9 of that
                // window.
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

// GCC 12's AVX-512 headers start some results from a register left undefined on purpose, which
// -Wmaybe-uninitialized takes for a mistake wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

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
    // The shifts bring the results for a pixel's second and third bytes down to the bit of its
    // first, so a bit survives only where three bytes in a row match. FirstBytesOf24 then drops
    // runs that straddle two pixels, such as bits 1 to 3. A surviving bit 3 is widened again to
    // bits 3 to 5, so that a keyed pixel is left out whole.
    const uint64_t equal = _mm512_cmpeq_epi8_mask(pixels, keyPattern);
    const uint64_t keyedPixels = equal & (equal >> 1) & (equal >> 2) & FirstBytesOf24;
    return wanted & ~(keyedPixels | keyedPixels << 1 | keyedPixels << 2);
}

// `bytes` must equal plan.bytes, since the step here comes from the template argument and the
// plan's entries were laid out for the other. Both arguments are fixed at compile time, which
// keeps format and key tests out of the loop.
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
            // Repeats the key's low three bytes, lowest first: 0x112233 becomes 33 22 11 33 22 11
            // and so on. Byte 63 belongs to no whole pixel, and DrawnBytes24 never lets its result
            // count.
            pattern[i] = static_cast<uint8_t>(key >> (8 * (i % 3)));
        }
        keyPattern = _mm512_load_si512(pattern);
    }
    // The plan read through locals: the stores could alias its vectors' storage otherwise.
    const int steps = static_cast<int>(plan.starts.size());
    const int* starts = plan.starts.data();
    const uint64_t* lowMasks = plan.lowMasks.data();
    const uint64_t* highMasks = plan.highMasks.data();
    const uint8_t* permutations = plan.permutations.data();
    // Which units (pixels, or bytes at three bytes a pixel) a step writes: all, or the last step's.
    constexpr int units = bytes == 3 ? 63 : step;
    // With 40 pixels in 3 steps of 16 this is 40 - 32 = 8. An empty plan has no steps, so the loop
    // does not run and the value goes unused.
    const int lastPixels = plan.count - (steps - 1) * step;
    const uint64_t lastUnits = LowBits(bytes == 3 ? 3 * lastPixels : lastPixels);
    for (int s = 0; s < steps; ++s) {
        const uint8_t* window = from + starts[s];
        const __m512i low = _mm512_maskz_loadu_epi8(lowMasks[s], window);
        // Where the reach is 64 or less this mask is 0: nothing is read at window + 64 and the
        // register is zero.
        const __m512i high = _mm512_maskz_loadu_epi8(highMasks[s], window + 64);
        const __m512i permutation = _mm512_loadu_si512(permutations + static_cast<size_t>(s) * 64);
        const __m512i pixels = _mm512_permutex2var_epi8(low, permutation, high);
        const uint64_t wanted = s + 1 < steps ? LowBits(units) : lastUnits;
        // Steps advance by whole pixels, so at three bytes a pixel each one starts 63 bytes after
        // the last, not 64.
        uint8_t* out = to + s * step * bytes;
        if constexpr (bytes == 2) {
            __mmask32 drawn = static_cast<__mmask32>(wanted);
            if constexpr (keyed) {
                // Keyed pixels are taken out of the store mask, so the destination keeps its old
                // pixels there without being read.
                drawn &= ~_mm512_cmpeq_epi16_mask(pixels, keyPattern);
            }
            _mm512_mask_storeu_epi16(out, drawn, pixels);
        } else if constexpr (bytes == 4) {
            __mmask16 drawn = static_cast<__mmask16>(wanted);
            if constexpr (keyed) {
                // The compare covers all four bytes: a pixel that differs from the key only in its
                // top byte is drawn.
                drawn &= ~_mm512_cmpeq_epi32_mask(pixels, keyPattern);
            }
            _mm512_mask_storeu_epi32(out, drawn, pixels);
        } else {
            uint64_t drawn = wanted;
            if constexpr (keyed) {
                drawn = DrawnBytes24(pixels, keyPattern, drawn);
            }
            _mm512_mask_storeu_epi8(out, drawn, pixels);
        }
    }
}

// ((a * (32 - w) + b * w + rounding) >> 5) & mask, in 32-bit lanes.
__m512i Lerp16(__m512i a, __m512i b, __m512i w, __m512i mask, __m512i rounding) {
    // The weights add up to 32, which the shift by 5 divides out again. A field of 10 blended with
    // 20 at w = 8 and a rounding of 16 gives (10 * 24 + 20 * 8 + 16) >> 5 = 13. Several fields
    // share a lane, so the mask must leave room above each for the product, and it clears the
    // fraction bits that shift down into the gaps.
    const __m512i inverse = _mm512_sub_epi32(_mm512_set1_epi32(32), w);
    const __m512i sum = _mm512_add_epi32(
        _mm512_add_epi32(_mm512_mullo_epi32(a, inverse), _mm512_mullo_epi32(b, w)), rounding);
    return _mm512_and_si512(_mm512_srli_epi32(sum, 5), mask);
}

// ((a * (256 - w) + b * w + 0x80) >> 8) in 16-bit lanes, each holding one channel.
__m512i LerpChannels(__m512i a, __m512i b, __m512i w) {
    // The largest sum, 255 * 256 + 128 = 65408, still fits 16 unsigned bits, which is why the
    // shift must be the logical one. For example, 100 and 200 at w = 64 give (19200 + 12800 + 128)
    // >> 8 = 125.
    const __m512i inverse = _mm512_sub_epi16(_mm512_set1_epi16(256), w);
    const __m512i sum = _mm512_add_epi16(
        _mm512_add_epi16(_mm512_mullo_epi16(a, inverse), _mm512_mullo_epi16(b, w)), _mm512_set1_epi16(0x80));
    return _mm512_srli_epi16(sum, 8);
}

// Sixteen 32-bit pixels blended channel by channel, the weights one per channel as unpacking
// places them.
__m512i LerpBytes(__m512i a, __m512i b, __m512i lowWeights, __m512i highWeights) {
    // Interleaving with zero widens each byte to 16 bits. Unpack and pack both work within 128-bit
    // lanes, so the pack puts the pixels back in their order with no further permute. Results
    // never exceed 255, so its saturation changes nothing.
    const __m512i zero = _mm512_setzero_si512();
    const __m512i low =
        LerpChannels(_mm512_unpacklo_epi8(a, zero), _mm512_unpacklo_epi8(b, zero), lowWeights);
    const __m512i high =
        LerpChannels(_mm512_unpackhi_epi8(a, zero), _mm512_unpackhi_epi8(b, zero), highWeights);
    return _mm512_packus_epi16(low, high);
}

// The texels at sixteen rising indexes `firsts` and `seconds` of `line`.
[[gnu::always_inline]] inline void PickPairs(const uint32_t* line, const int* firsts, const int* seconds,
                                             __m512i& a, __m512i& b) {
    const __m512i first = _mm512_loadu_si512(firsts);
    const __m512i second = _mm512_loadu_si512(seconds);
    const int start = firsts[0];
    // Both lists rise, so firsts[0] and seconds[15] bound every texel wanted. From a start of 100
    // the two windows hold texels 100 to 131; a last index of 132 has to be gathered.
    if (seconds[15] - start >= 32) {
        a = _mm512_i32gather_epi32(first, line, 4);
        b = _mm512_i32gather_epi32(second, line, 4);
        return;
    }
    // These loads are unmasked: `line` must be readable up to start + 31 even when the pairs span
    // fewer texels.
    const __m512i low = _mm512_loadu_si512(line + start);
    const __m512i high = _mm512_loadu_si512(line + start + 16);
    const __m512i origin = _mm512_set1_epi32(start);
    // Relative indexes 0 to 15 pick from `low` and 16 to 31 from `high`, so no blend of two
    // permutes is needed.
    a = _mm512_permutex2var_epi32(low, _mm512_sub_epi32(first, origin), high);
    b = _mm512_permutex2var_epi32(low, _mm512_sub_epi32(second, origin), high);
}

// 48 bytes of sixteen 24-bit pixels as sixteen 32-bit ones with a zero top byte, and back.
constexpr uint64_t Bytes48 = (uint64_t{1} << 48) - 1;

// The masked load reads exactly 48 bytes, so the last pixels of a row can be loaded without
// touching what follows them.
__m512i Load24(const uint8_t* p) {
    alignas(64) static constexpr uint8_t spread[64] = {
        0,  1,  2,  0,  3,  4,  5,  0,  6,  7,  8,  0,  9,  10, 11, 0,  12, 13, 14, 0,  15, 16,
        17, 0,  18, 19, 20, 0,  21, 22, 23, 0,  24, 25, 26, 0,  27, 28, 29, 0,  30, 31, 32, 0,
        33, 34, 35, 0,  36, 37, 38, 0,  39, 40, 41, 0,  42, 43, 44, 0,  45, 46, 47, 0};
    // The mask has three of every four bits set, which zeroes each pixel's fourth byte; the 0
    // entries there in the table are only fillers.
    return _mm512_maskz_permutexvar_epi8(0x7777777777777777ull, _mm512_load_si512(spread),
                                         _mm512_maskz_loadu_epi8(Bytes48, p));
}

// Closes up the pixels by dropping each fourth byte. The sixteen trailing 0 indexes are fillers,
// as the store mask ends at 48 bytes and leaves the memory beyond untouched.
void Store24(uint8_t* p, __m512i pixels) {
    alignas(64) static constexpr uint8_t squeeze[64] = {
        0,  1,  2,  4,  5,  6,  8,  9,  10, 12, 13, 14, 16, 17, 18, 20, 21, 22, 24, 25, 26, 28,
        29, 30, 32, 33, 34, 36, 37, 38, 40, 41, 42, 44, 45, 46, 48, 49, 50, 52, 53, 54, 56, 57,
        58, 60, 61, 62, 0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0};
    _mm512_mask_storeu_epi8(p, Bytes48, _mm512_permutexvar_epi8(_mm512_load_si512(squeeze), pixels));
}

template <int bytes>
__m512i LoadSixteen(const uint8_t* p) {
    if constexpr (bytes == 3) {
        return Load24(p);
    } else {
        return _mm512_loadu_si512(p);
    }
}

template <int bytes>
void StoreSixteen(uint8_t* p, __m512i pixels) {
    if constexpr (bytes == 3) {
        Store24(p, pixels);
    } else {
        _mm512_storeu_si512(p, pixels);
    }
}

// The vertical pass. It widens 24-bit pixels to 32 bits in `out`, so BlendColumnsOf reads the same
// kind of line for both sizes. It returns a multiple of 16, and pixels from there to `count` are
// not written.
template <int bytes>
int BlendRowsOf(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out) {
    const __m512i w = _mm512_set1_epi16(static_cast<short>(weight));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        __m512i result = LoadSixteen<bytes>(upper + i * bytes);
        // At weight 0 the formula gives back the upper pixel exactly, so the blend is skipped and
        // `lower` is never read.
        if (weight != 0) {
            result = LerpBytes(result, LoadSixteen<bytes>(lower + i * bytes), w, w);
        }
        _mm512_storeu_si512(out + i, result);
    }
    return i;
}

// The horizontal pass over a row made by the vertical one. The indexes count 32-bit elements of
// `line`, whatever the size of the pixels written to `to`.
template <int bytes>
int BlendColumnsOf(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to) {
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        __m512i a;
        __m512i b;
        PickPairs(line, firsts + x, seconds + x, a, b);
        const __m512i w = _mm512_loadu_si512(weights + x);
        // LerpBytes needs the weight once per 16-bit channel. A weight of 64 becomes 0x00400040,
        // and unpacking the lanes with themselves doubles that to four channels, in the same pixel
        // order as the byte unpacking there: pixels 0 and 1 of each 128-bit lane low, 2 and 3
        // high.
        const __m512i doubled = _mm512_or_si512(w, _mm512_slli_epi32(w, 16));
        StoreSixteen<bytes>(to + x * bytes, LerpBytes(a, b, _mm512_unpacklo_epi32(doubled, doubled),
                                                      _mm512_unpackhi_epi32(doubled, doubled)));
    }
    return x;
}

}  // namespace

// Tests the same three features the functions around it are compiled for; running those on a
// processor without one of them would hit an illegal instruction.
bool Available() {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}

// Picks the loop by the plan's own pixel size, so the step always agrees with the plan. `from`
// must be the address that the planned offsets count from.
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

int BlendRows16(const uint16_t* upper, const uint16_t* lower, unsigned weight, uint32_t mask,
                uint32_t rounding, int count, uint32_t* out) {
    const __m512i m = _mm512_set1_epi32(static_cast<int>(mask));
    const __m512i r = _mm512_set1_epi32(static_cast<int>(rounding));
    const __m512i w = _mm512_set1_epi32(static_cast<int>(weight));
    // Copies the pixel into both halves of its lane, and the mask then keeps each field from one
    // copy, with gaps between them for the products. Under a mask of 0x07E0F81F the pixel 0x07E0
    // becomes 0x07E007E0 and then 0x07E00000.
    const auto spread = [&](const uint16_t* p) {
        const __m512i wide = _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
        return _mm512_and_si512(_mm512_or_si512(wide, _mm512_slli_epi32(wide, 16)), m);
    };
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        __m512i result = spread(upper + i);
        if (weight != 0) {
            result = Lerp16(result, spread(lower + i), w, m, r);
        }
        _mm512_storeu_si512(out + i, result);
    }
    return i;
}

// `mask` and `rounding` must be those given to BlendRows16 for this line, as its elements are
// still spread and are folded back into 16 bits only here.
int BlendColumns16(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   uint32_t mask, uint32_t rounding, int count, uint16_t* to) {
    const __m512i m = _mm512_set1_epi32(static_cast<int>(mask));
    const __m512i r = _mm512_set1_epi32(static_cast<int>(rounding));
    int x = 0;
    for (; x + 16 <= count; x += 16) {
        __m512i a;
        __m512i b;
        PickPairs(line, firsts + x, seconds + x, a, b);
        const __m512i s = Lerp16(a, b, _mm512_loadu_si512(weights + x), m, r);
        // Pack: (s | s >> 16), its low 16 bits a pixel.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x),
                            _mm512_cvtepi32_epi16(_mm512_or_si512(s, _mm512_srli_epi32(s, 16))));
    }
    return x;
}

int BlendRows32(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out) {
    return BlendRowsOf<4>(upper, lower, weight, count, out);
}

int BlendColumns32(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to) {
    return BlendColumnsOf<4>(line, firsts, seconds, weights, count, to);
}

// `count` is in pixels, so each step reads 48 bytes of a row but writes 64 bytes of `out`.
int BlendRows24(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out) {
    return BlendRowsOf<3>(upper, lower, weight, count, out);
}

int BlendColumns24(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to) {
    return BlendColumnsOf<3>(line, firsts, seconds, weights, count, to);
}

}  // namespace ddraw_internal::blit_avx512

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace ddraw_internal::blit_avx512 {
// On other processors this is always false. PlanNearest above is still built there and can still
// return true, so a finished plan alone does not mean that NearestRow can draw it.
bool Available() {
    return false;
}
// Draws nothing and has no count to say so, unlike the blends below; callers have to go by
// Available().
void NearestRow(const NearestPlan&, bool, uint32_t, const uint8_t*, uint8_t*) {}
// A count of 0 means that no pixel was done, which leaves the whole row to the caller's own loop.
int BlendRows16(const uint16_t*, const uint16_t*, unsigned, uint32_t, uint32_t, int, uint32_t*) {
    return 0;
}
int BlendColumns16(const uint32_t*, const int*, const int*, const unsigned*, uint32_t, uint32_t, int,
                   uint16_t*) {
    return 0;
}
int BlendRows32(const uint8_t*, const uint8_t*, unsigned, int, uint32_t*) {
    return 0;
}
int BlendColumns32(const uint32_t*, const int*, const int*, const unsigned*, int, uint8_t*) {
    return 0;
}
int BlendRows24(const uint8_t*, const uint8_t*, unsigned, int, uint32_t*) {
    return 0;
}
int BlendColumns24(const uint32_t*, const int*, const int*, const unsigned*, int, uint8_t*) {
    return 0;
}
}  // namespace ddraw_internal::blit_avx512

#endif
