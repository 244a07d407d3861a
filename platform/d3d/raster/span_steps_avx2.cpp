// The AVX2 forms of the general span steps (span_steps_avx2.h): eight pixels' filter, four
// pixels' doubles, sixteen channels' modulate per step, with the one-pixel steps' arithmetic.
#include "platform/d3d/raster/span_steps_avx2.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)

// Every function from here on is compiled for AVX2 (without FMA, so that no product and sum is
// fused into a differently rounded one); the standard headers come first so that no shared
// inline function of theirs is compiled that way.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include <immintrin.h>

namespace d3d_raster::span_avx2 {
namespace {

// Eight 32-bit lanes of a span's arrays, the lanes from `count` on read as zero.
inline __m256i LoadLanes(const int32_t* values, int count) {
    if (count >= 8) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
    }
    alignas(32) int32_t padded[8] = {};
    std::memcpy(padded, values, sizeof(int32_t) * static_cast<size_t>(count));
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(padded));
}

// 5- or 6-bit fields (in both 16-bit halves of each lane) widened to 8 bits by repeating their
// top bits, as the widening tables do.
inline __m256i WidenFive(__m256i field) {
    return _mm256_or_si256(_mm256_slli_epi16(field, 3), _mm256_srli_epi16(field, 2));
}
inline __m256i WidenSix(__m256i field) {
    return _mm256_or_si256(_mm256_slli_epi16(field, 2), _mm256_srli_epi16(field, 4));
}

// One channel of a row's texel pairs (left in the low half of each lane, right in the high)
// blended across: (left * (4096 - fx) + right * fx) >> 5, as the general filter's first step.
inline __m256i Across(__m256i pairs, __m256i weightsX) {
    return _mm256_srli_epi32(_mm256_madd_epi16(pairs, weightsX), 5);
}

// The vertical step of one channel: (top * (4096 - fy) + bottom * fy + 1024) >> 11.
inline __m256i Down(__m256i top, __m256i bottom, __m256i weightsY) {
    const __m256i pairs = _mm256_or_si256(top, _mm256_slli_epi32(bottom, 16));
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(pairs, weightsY), _mm256_set1_epi32(1024)),
                             11);
}

// (4096 - f) in the low half of each lane and f in the high, for 12-bit weights f.
inline __m256i WeightPairs(__m256i f) {
    return _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(4096), f), _mm256_slli_epi32(f, 16));
}

// A pixel's 16.16 position along one axis as the index of the first texel of the pair it reads
// and its weight: inside the texture as it lies; hanging over an edge, the pair at that edge with
// the weight moved to its edge texel (which reads the edge texel twice, as the clamp does).
inline void PairAndWeight(__m256i position, __m256i lastPair, __m256i& first, __m256i& weight) {
    const __m256i whole = _mm256_srai_epi32(position, 16);
    weight = _mm256_srli_epi32(_mm256_and_si256(position, _mm256_set1_epi32(0xFFFF)), 4);
    const __m256i below = _mm256_cmpgt_epi32(_mm256_setzero_si256(), whole);
    const __m256i above = _mm256_cmpgt_epi32(whole, lastPair);
    weight = _mm256_andnot_si256(below, weight);
    weight = _mm256_blendv_epi8(weight, _mm256_set1_epi32(4096), above);
    first = _mm256_min_epi32(_mm256_max_epi32(whole, _mm256_setzero_si256()), lastPair);
}

// 8.8 results of eight pixels, one channel per register (32-bit lanes), to their Wide records.
inline void StoreWide(__m256i b, __m256i g, __m256i r, __m256i a, Wide* out, int count) {
    const __m256i bg = _mm256_or_si256(b, _mm256_slli_epi32(g, 16));
    const __m256i ra = _mm256_or_si256(r, _mm256_slli_epi32(a, 16));
    const __m256i low = _mm256_unpacklo_epi32(bg, ra);   // pixels 0, 1 | 4, 5
    const __m256i high = _mm256_unpackhi_epi32(bg, ra);  // pixels 2, 3 | 6, 7
    const __m256i first = _mm256_permute2x128_si256(low, high, 0x20);
    const __m256i second = _mm256_permute2x128_si256(low, high, 0x31);
    if (count >= 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4), second);
        return;
    }
    alignas(32) Wide pixels[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(pixels), first);
    _mm256_store_si256(reinterpret_cast<__m256i*>(pixels + 4), second);
    std::memcpy(out, pixels, sizeof(Wide) * static_cast<size_t>(count));
}

// WideFromDouble of four values: 0 unless above 0, 0xFF00 from 0xFF00 on, else rounded.
inline __m128i WideOfDoubles(__m256d value) {
    const __m256d scaled = _mm256_mul_pd(value, _mm256_set1_pd(256.0));
    const __m256d positive = _mm256_cmp_pd(scaled, _mm256_setzero_pd(), _CMP_GT_OQ);
    const __m256d rounded =
        _mm256_min_pd(_mm256_add_pd(scaled, _mm256_set1_pd(0.5)), _mm256_set1_pd(double(kWideOne)));
    return _mm256_cvttpd_epi32(_mm256_and_pd(rounded, positive));
}

// 1 / rhw for four pixels, 0 where rhw is 0.
inline __m256d Reciprocal(__m256d rhw) {
    const __m256d zero = _mm256_cmp_pd(rhw, _mm256_setzero_pd(), _CMP_EQ_OQ);
    return _mm256_andnot_pd(zero, _mm256_div_pd(_mm256_set1_pd(1.0), rhw));
}

// (a * b + 0x7F80) / 0xFF00 for sixteen 8.8 channels: the product's 32 bits, shifted down by 8
// (exact, 0xFF00 being 255 * 256), then divided by 255 in single precision, where every value
// involved (below 2^24) is exact: the quotient by a multiply with 1/255 is never below the true
// one and at most one above it (as a run over all 2^24 values shows), which the remainder, exact
// too, corrects.
inline __m256i WideQuotient(__m256i product) {
    const __m256i shifted = _mm256_srli_epi32(_mm256_add_epi32(product, _mm256_set1_epi32(0x7F80)), 8);
    const __m256 value = _mm256_cvtepi32_ps(shifted);
    const __m256 guess = _mm256_floor_ps(_mm256_mul_ps(value, _mm256_set1_ps(1.0f / 255.0f)));
    const __m256 remainder = _mm256_sub_ps(value, _mm256_mul_ps(guess, _mm256_set1_ps(255.0f)));
    const __m256 over =
        _mm256_and_ps(_mm256_cmp_ps(remainder, _mm256_setzero_ps(), _CMP_LT_OQ), _mm256_set1_ps(1.0f));
    return _mm256_cvttps_epi32(_mm256_sub_ps(guess, over));
}
inline __m256i MulWideExact(__m256i a, __m256i b) {
    const __m256i low = _mm256_mullo_epi16(a, b);
    const __m256i high = _mm256_mulhi_epu16(a, b);
    return _mm256_packus_epi32(WideQuotient(_mm256_unpacklo_epi16(low, high)),
                               WideQuotient(_mm256_unpackhi_epi16(low, high)));
}

// A flat colour's channels as 8-bit levels D, with floor(D * 65536 / 255) (at most 65535).
struct FlatFactor {
    __m256i levels;
    __m256i reciprocals;
};
inline FlatFactor FlatFactorOf(const Wide& flat) {
    const auto reciprocal = [](uint16_t wide) {
        return std::min<uint64_t>(65535, (uint64_t{wide} >> 8) * 65536 / 255);
    };
    return FlatFactor{
        _mm256_set1_epi64x(static_cast<long long>((uint64_t{flat.a} >> 8) << 48 |
                                                  (uint64_t{flat.r} >> 8) << 32 |
                                                  (uint64_t{flat.g} >> 8) << 16 | (uint64_t{flat.b} >> 8))),
        _mm256_set1_epi64x(static_cast<long long>(reciprocal(flat.a) << 48 | reciprocal(flat.r) << 32 |
                                                  reciprocal(flat.g) << 16 | reciprocal(flat.b)))};
}

// (t * 256 D + 0x7F80) / 0xFF00, which is (t D + 127) / 255, for sixteen 8.8 channels t and levels
// D, in 16-bit lanes: t times D / 255 by the reciprocal's high half, which is at most two below
// the quotient (for every t and D, as a run over all of them shows), then the remainder, below
// 3 * 255 and so exact in 16 bits, brings it up.
inline __m256i MulLevelExact(__m256i t, const FlatFactor& factor) {
    __m256i quotient = _mm256_mulhi_epu16(t, factor.reciprocals);
    __m256i remainder =
        _mm256_sub_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t, factor.levels), _mm256_set1_epi16(127)),
                         _mm256_mullo_epi16(quotient, _mm256_set1_epi16(255)));
    for (int step = 0; step < 2; ++step) {
        const __m256i over = _mm256_cmpgt_epi16(remainder, _mm256_set1_epi16(254));
        quotient = _mm256_sub_epi16(quotient, over);
        remainder = _mm256_sub_epi16(remainder, _mm256_and_si256(over, _mm256_set1_epi16(255)));
    }
    return quotient;
}

// One channel of a texel quad filtered: across both rows, then down.
inline __m256i Filter(__m256i upper, __m256i lower, __m256i weightsX, __m256i weightsY) {
    return Down(Across(upper, weightsX), Across(lower, weightsX), weightsY);
}

// (start + step * index) * w * size - offset for four pixels, as the one-pixel step orders it.
inline __m256d TexelOf(double start, double step, __m256d index, __m256d w, double size, double offset) {
    const __m256d along = _mm256_add_pd(_mm256_set1_pd(start), _mm256_mul_pd(_mm256_set1_pd(step), index));
    return _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(along, w), _mm256_set1_pd(size)),
                         _mm256_set1_pd(offset));
}

// Per-lane constants of 5-6-5 quantising, in the b, g, r lanes of each pixel (alpha's lane 0).
struct ChannelLanes {
    alignas(32) int16_t lanes[16];
};
constexpr ChannelLanes PerChannel(int b, int g, int r) {
    ChannelLanes result{};
    for (int pixel = 0; pixel < 4; ++pixel) {
        result.lanes[4 * pixel] = static_cast<int16_t>(b);
        result.lanes[4 * pixel + 1] = static_cast<int16_t>(g);
        result.lanes[4 * pixel + 2] = static_cast<int16_t>(r);
    }
    return result;
}
inline __m256i Load(const ChannelLanes& constant) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(constant.lanes));
}
constexpr ChannelLanes kLevelOfValue = PerChannel(8192, 16384, 8192);     // v >> 3, v >> 2, v >> 3
constexpr ChannelLanes kLevelShiftUp = PerChannel(8, 4, 8);               // level << 3, << 2, << 3
constexpr ChannelLanes kLevelShiftDown = PerChannel(16384, 4096, 16384);  // level >> 2, >> 4, >> 2
constexpr ChannelLanes kLevelPlace = PerChannel(1, 32, 2048);             // blue, green, red fields

// A 5- or 6-bit level widened to 8 bits, per lane.
inline __m256i WidenLevel(__m256i level) {
    return _mm256_or_si256(_mm256_mullo_epi16(level, Load(kLevelShiftUp)),
                           _mm256_mulhi_epu16(level, Load(kLevelShiftDown)));
}

// 8-bit channels (b g r a in 16-bit lanes, four pixels) to 5-6-5 pixels as the quantising
// tables give them: between the levels below and above the value, the upper one when the value's
// fraction of the way between them, k / d, exceeds the pixel's threshold (rank + 0.5) / 16,
// decided exactly as 64 k > (4 rank + 2) d; undithered, 64 k > 31 d, which for the steps of 5 and 6
// bits is the tables' rounding of halves up. `thresholds` holds 4 rank + 2 (or 31) per pixel.
inline __m128i Quantise565(__m256i channels, __m256i thresholds) {
    const __m256i guess = _mm256_mulhi_epu16(channels, Load(kLevelOfValue));
    // The guess is the level below or the one above it: step down where it widens past the value.
    const __m256i lower = _mm256_add_epi16(guess, _mm256_cmpgt_epi16(WidenLevel(guess), channels));
    const __m256i low = WidenLevel(lower);
    const __m256i gap = _mm256_sub_epi16(WidenLevel(_mm256_add_epi16(lower, _mm256_set1_epi16(1))), low);
    const __m256i above = _mm256_cmpgt_epi16(_mm256_slli_epi16(_mm256_sub_epi16(channels, low), 6),
                                             _mm256_mullo_epi16(thresholds, gap));
    const __m256i level = _mm256_sub_epi16(lower, above);
    // Each pixel's fields summed: b + 32 g in one 32-bit lane, 2048 r in the next, then the two.
    const __m256i fields = _mm256_madd_epi16(level, Load(kLevelPlace));
    const __m256i pixels = _mm256_hadd_epi32(fields, fields);  // 0 1 0 1 | 2 3 2 3
    const __m128i ordered =
        _mm_unpacklo_epi64(_mm256_castsi256_si128(pixels), _mm256_extracti128_si256(pixels, 1));
    return _mm_packus_epi32(ordered, ordered);  // four 5-6-5 pixels in the low 64 bits
}

// Four 5-6-5 pixels (the low 64 bits) widened to 8-bit channels in 16-bit lanes, alpha 255.
inline __m256i Widen565(__m128i pixels) {
    // Pixel k's 16 bits in each lane of its four.
    const __m256i spread =
        _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(pixels),
                            _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 4, 5, 4, 5, 4, 5,
                                             4, 5, 6, 7, 6, 7, 6, 7, 6, 7));
    // Each lane's field moved to the top of its byte pair's high byte, then widened: blue by
    // 2^11, green by 2^5, red as it lies.
    const __m256i atTop = _mm256_mullo_epi16(spread, Load(PerChannel(2048, 32, 1)));
    const __m256i level = _mm256_and_si256(_mm256_srli_epi16(atTop, 8), Load(PerChannel(0xF8, 0xFC, 0xF8)));
    const __m256i repeated = _mm256_mulhi_epu16(level, Load(PerChannel(2048, 1024, 2048)));
    return _mm256_or_si256(_mm256_or_si256(level, repeated),
                           _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255));
}

// The source (8.8) over the destination (8-bit values), four pixels, as the general writer
// blends: 8-bit results in 16-bit lanes.
template <BlendKind K>
inline __m256i BlendFour(__m256i src, __m256i dest) {
    const __m256i half = _mm256_set1_epi16(0x80);
    if constexpr (K == BlendKind::Replace) {
        return _mm256_srli_epi16(_mm256_add_epi16(src, half), 8);
    } else if constexpr (K == BlendKind::Add) {
        // (s + 256 d + 0x80) >> 8 is d + ((s + 0x80) >> 8), at most 255.
        return _mm256_min_epu16(_mm256_add_epi16(dest, _mm256_srli_epi16(_mm256_add_epi16(src, half), 8)),
                                _mm256_set1_epi16(255));
    } else {
        const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
        if constexpr (K == BlendKind::Alpha) {
            // Alpha in 1/32768ths and the products' high halves, as the general writer.
            const __m256i a15 = _mm256_mulhi_epu16(alpha, _mm256_set1_epi16(static_cast<short>(32897)));
            const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(static_cast<short>(32768)), a15);
            const __m256i sum = _mm256_add_epi16(_mm256_mulhi_epu16(src, a15),
                                                 _mm256_mulhi_epu16(_mm256_slli_epi16(dest, 8), inverse));
            return _mm256_srli_epi16(_mm256_adds_epu16(_mm256_slli_epi16(sum, 1), half), 8);
        } else {
            const __m256i scaled = _mm256_srli_epi16(_mm256_add_epi16(MulWideExact(src, alpha), half), 8);
            return _mm256_min_epu16(_mm256_add_epi16(dest, scaled), _mm256_set1_epi16(255));
        }
    }
}

// 8.8 channels widened so that 0xFF00 becomes 0xFFFF, for products taken by their high half.
inline __m256i WidenedToFull(__m256i channels) {
    return _mm256_adds_epu16(channels, _mm256_srli_epi16(channels, 8));
}

}  // namespace

bool Available() {
    return __builtin_cpu_supports("avx2");
}

bool ServesLinear(int width, int height, int pitch) {
    return width >= 2 && height >= 2 && pitch > 0 &&
           static_cast<int64_t>(height) * pitch < (int64_t{1} << 31);
}

void SampleLinear565(const SpanPipeline::Sampler& sampler, const int32_t* s, const int32_t* t, int n,
                     Wide* out, uint8_t*, bool&) {
    const __m256i lastX = _mm256_set1_epi32(sampler.width - 2);
    const __m256i lastY = _mm256_set1_epi32(sampler.height - 2);
    const __m256i pitch = _mm256_set1_epi32(sampler.pitch);
    const __m256i fiveBits = _mm256_set1_epi32(0x001F001F);
    const __m256i sixBits = _mm256_set1_epi32(0x003F003F);
    const __m256i opaque = _mm256_set1_epi32(kWideOne);
    const int* top = reinterpret_cast<const int*>(sampler.bits);
    const int* bottom = reinterpret_cast<const int*>(sampler.bits + sampler.pitch);
    for (int i = 0; i < n; i += 8) {
        const int count = n - i < 8 ? n - i : 8;
        __m256i x, y, fx, fy;
        PairAndWeight(LoadLanes(s + i, count), lastX, x, fx);
        PairAndWeight(LoadLanes(t + i, count), lastY, y, fy);
        const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), _mm256_add_epi32(x, x));
        // Each lane: the left texel in its low 16 bits, the right one in its high 16.
        const __m256i upper = _mm256_i32gather_epi32(top, offsets, 1);
        const __m256i lower = _mm256_i32gather_epi32(bottom, offsets, 1);
        const __m256i weightsX = WeightPairs(fx);
        const __m256i weightsY = WeightPairs(fy);
        const __m256i blue = Filter(WidenFive(_mm256_and_si256(upper, fiveBits)),
                                    WidenFive(_mm256_and_si256(lower, fiveBits)), weightsX, weightsY);
        const __m256i green =
            Filter(WidenSix(_mm256_and_si256(_mm256_srli_epi16(upper, 5), sixBits)),
                   WidenSix(_mm256_and_si256(_mm256_srli_epi16(lower, 5), sixBits)), weightsX, weightsY);
        const __m256i red = Filter(WidenFive(_mm256_srli_epi16(upper, 11)),
                                   WidenFive(_mm256_srli_epi16(lower, 11)), weightsX, weightsY);
        StoreWide(blue, green, red, opaque, out + i, count);  // 5-6-5 texels are opaque
    }
}

void FixedTexels(int32_t s0, int32_t ds, int32_t t0, int32_t dt, int n, int32_t* s, int32_t* t) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i sLanes =
        _mm256_add_epi32(_mm256_set1_epi32(s0), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(ds)));
    __m256i tLanes =
        _mm256_add_epi32(_mm256_set1_epi32(t0), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dt)));
    const __m256i sStep = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(ds) * 8));
    const __m256i tStep = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(dt) * 8));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + i), sLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + i), tLanes);
        sLanes = _mm256_add_epi32(sLanes, sStep);
        tLanes = _mm256_add_epi32(tLanes, tStep);
    }
    for (; i < n; ++i) {
        s[i] = static_cast<int32_t>(static_cast<uint32_t>(s0) +
                                    static_cast<uint32_t>(ds) * static_cast<uint32_t>(i));
        t[i] = static_cast<int32_t>(static_cast<uint32_t>(t0) +
                                    static_cast<uint32_t>(dt) * static_cast<uint32_t>(i));
    }
}

template <bool TextureAlpha>
void SampleLinear8888(const SpanPipeline::Sampler& sampler, const int32_t* s, const int32_t* t, int n,
                      Wide* out, uint8_t*, bool&) {
    const __m256i lastX = _mm256_set1_epi32(sampler.width - 2);
    const __m256i lastY = _mm256_set1_epi32(sampler.height - 2);
    const __m256i pitch = _mm256_set1_epi32(sampler.pitch);
    const __m256i opaque = _mm256_set1_epi32(TextureAlpha ? 0 : static_cast<int>(0xFF000000u));
    const auto* top = reinterpret_cast<const long long*>(sampler.bits);
    const auto* bottom = reinterpret_cast<const long long*>(sampler.bits + sampler.pitch);
    // A pixel's texel pair (left, right: 8 bytes) to the (left, right) pairs of blue and green,
    // and of red and alpha, as 16-bit halves of 32-bit lanes.
    const __m256i blueGreen = _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 8, -1, 12, -1, 9, -1, 13, -1, 0,
                                               -1, 4, -1, 1, -1, 5, -1, 8, -1, 12, -1, 9, -1, 13, -1);
    const __m256i redAlpha = _mm256_setr_epi8(2, -1, 6, -1, 3, -1, 7, -1, 10, -1, 14, -1, 11, -1, 15, -1, 2,
                                              -1, 6, -1, 3, -1, 7, -1, 10, -1, 14, -1, 11, -1, 15, -1);
    const __m256i firstFour = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i lastFour = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    for (int i = 0; i < n; i += 8) {
        const int count = n - i < 8 ? n - i : 8;
        __m256i x, y, fx, fy;
        PairAndWeight(LoadLanes(s + i, count), lastX, x, fx);
        PairAndWeight(LoadLanes(t + i, count), lastY, y, fy);
        const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(y, pitch), _mm256_slli_epi32(x, 2));
        const __m256i weightsX = WeightPairs(fx);
        const __m256i weightsY = WeightPairs(fy);
        alignas(32) Wide pixels[8];
        for (int half = 0; half < 2; ++half) {
            const __m128i index =
                half == 0 ? _mm256_castsi256_si128(offsets) : _mm256_extracti128_si256(offsets, 1);
            const __m256i upper = _mm256_or_si256(_mm256_i32gather_epi64(top, index, 1), opaque);
            const __m256i lower = _mm256_or_si256(_mm256_i32gather_epi64(bottom, index, 1), opaque);
            const __m256i lanes = half == 0 ? firstFour : lastFour;
            const __m256i wx = _mm256_permutevar8x32_epi32(weightsX, lanes);
            const __m256i wy = _mm256_permutevar8x32_epi32(weightsY, lanes);
            const __m256i bg =
                Filter(_mm256_shuffle_epi8(upper, blueGreen), _mm256_shuffle_epi8(lower, blueGreen), wx, wy);
            const __m256i ra =
                Filter(_mm256_shuffle_epi8(upper, redAlpha), _mm256_shuffle_epi8(lower, redAlpha), wx, wy);
            // b0 g0 b1 g1 r0 a0 r1 a1 (and pixels 2, 3 in the high half) into pixel order.
            const __m256i packed = _mm256_shuffle_epi32(_mm256_packus_epi32(bg, ra), _MM_SHUFFLE(3, 1, 2, 0));
            _mm256_store_si256(reinterpret_cast<__m256i*>(pixels + 4 * half), packed);
        }
        std::memcpy(out + i, pixels, sizeof(Wide) * static_cast<size_t>(count));
    }
}
template void SampleLinear8888<true>(const SpanPipeline::Sampler&, const int32_t*, const int32_t*, int, Wide*,
                                     uint8_t*, bool&);
template void SampleLinear8888<false>(const SpanPipeline::Sampler&, const int32_t*, const int32_t*, int,
                                      Wide*, uint8_t*, bool&);

int PerspectiveTexels(const PerspectiveRow& row, int n, int32_t* s, int32_t* t, double* reciprocals,
                      double* farS, double* farT, uint8_t* unconverted) {
    const __m256d limit = _mm256_set1_pd(16384.0);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d fixedOne = _mm256_set1_pd(65536.0);
    int far = 0;
    for (int i = 0; i < n; i += 4) {
        const int count = n - i < 4 ? n - i : 4;
        const __m256d index = _mm256_add_pd(_mm256_set1_pd(double(i)), _mm256_setr_pd(0, 1, 2, 3));
        const __m256d w = Reciprocal(
            _mm256_add_pd(_mm256_set1_pd(row.rhw), _mm256_mul_pd(_mm256_set1_pd(row.dRhw), index)));
        _mm256_storeu_pd(reciprocals + i, w);
        const __m256d sTexel = TexelOf(row.u, row.dU, index, w, row.width, row.offset);
        const __m256d tTexel = TexelOf(row.v, row.dV, index, w, row.height, row.offset);
        // Lanes inside the fixed-point range (NaN is not).
        const __m256d near =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(sTexel, magnitude), limit, _CMP_LT_OQ),
                          _mm256_cmp_pd(_mm256_and_pd(tTexel, magnitude), limit, _CMP_LT_OQ));
        const int nearLanes = _mm256_movemask_pd(near);
        const __m128i sFixed =
            _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(_mm256_and_pd(sTexel, near), fixedOne)));
        const __m128i tFixed =
            _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(_mm256_and_pd(tTexel, near), fixedOne)));
        if (count == 4 && nearLanes == 0xF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(s + i), sFixed);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + i), tFixed);
            std::memset(unconverted + i, 0, 4);
            continue;
        }
        alignas(32) double sLanes[4], tLanes[4];
        alignas(16) int32_t sInts[4], tInts[4];
        _mm256_store_pd(sLanes, sTexel);
        _mm256_store_pd(tLanes, tTexel);
        _mm_store_si128(reinterpret_cast<__m128i*>(sInts), sFixed);
        _mm_store_si128(reinterpret_cast<__m128i*>(tInts), tFixed);
        for (int k = 0; k < count; ++k) {
            const bool isNear = (nearLanes >> k) & 1;
            unconverted[i + k] = isNear ? 0 : 1;
            if (isNear) {
                s[i + k] = sInts[k];
                t[i + k] = tInts[k];
            } else {
                farS[i + k] = sLanes[k];
                farT[i + k] = tLanes[k];
                ++far;
            }
        }
    }
    return far;
}

void ShadedColors(const double start[4], const double step[4], bool perspective, double rhw, double dRhw,
                  const double* reciprocals, int n, Wide* out) {
    for (int i = 0; i < n; i += 4) {
        const int count = n - i < 4 ? n - i : 4;
        const __m256d index = _mm256_add_pd(_mm256_set1_pd(double(i)), _mm256_setr_pd(0, 1, 2, 3));
        __m256d w = _mm256_set1_pd(1.0);
        if (perspective) {
            w = reciprocals != nullptr
                    ? _mm256_loadu_pd(reciprocals + i)
                    : Reciprocal(
                          _mm256_add_pd(_mm256_set1_pd(rhw), _mm256_mul_pd(_mm256_set1_pd(dRhw), index)));
        }
        __m128i channel[4];
        for (int c = 0; c < 4; ++c) {
            const __m256d along =
                _mm256_add_pd(_mm256_set1_pd(start[c]), _mm256_mul_pd(_mm256_set1_pd(step[c]), index));
            channel[c] = WideOfDoubles(_mm256_mul_pd(along, w));
        }
        const __m128i bg = _mm_unpacklo_epi16(_mm_packus_epi32(channel[0], channel[0]),
                                              _mm_packus_epi32(channel[1], channel[1]));
        const __m128i ra = _mm_unpacklo_epi16(_mm_packus_epi32(channel[2], channel[2]),
                                              _mm_packus_epi32(channel[3], channel[3]));
        const __m256i pixels =
            _mm256_set_m128i(_mm_unpackhi_epi32(bg, ra), _mm_unpacklo_epi32(bg, ra));  // b g r a each
        if (count == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
        } else {
            alignas(32) Wide four[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(four), pixels);
            std::memcpy(out + i, four, sizeof(Wide) * static_cast<size_t>(count));
        }
    }
}

template <int Scale, AlphaSource Alpha, bool Flat>
void Modulate(SpanPipeline& pipeline, int n) {
    const Wide* tex = pipeline.tex_;
    const Wide* diffuse = pipeline.diffuse_;
    Wide* out = pipeline.src_;
    const Wide& flat = pipeline.flatDiffuse_;
    const __m256i flatLanes = _mm256_set1_epi64x(static_cast<long long>(
        (uint64_t{flat.a} << 48) | (uint64_t{flat.r} << 32) | (uint64_t{flat.g} << 16) | flat.b));
    const __m256i top = _mm256_set1_epi16(static_cast<short>(kWideOne));
    // A flat colour is whole 8-bit levels (0xFF00 the most): its products go the shorter way.
    const bool levels = Flat && ((flat.b | flat.g | flat.r | flat.a) & 0xFF) == 0;
    const FlatFactor factor = levels ? FlatFactorOf(flat) : FlatFactor{};
    for (int i = 0; i < n; i += 4) {
        const int count = n - i < 4 ? n - i : 4;
        alignas(32) Wide in[2][4] = {};
        const Wide* texels = tex + i;
        const Wide* colors = diffuse + i;
        if (count < 4) {
            std::memcpy(in[0], texels, sizeof(Wide) * static_cast<size_t>(count));
            texels = in[0];
            if constexpr (!Flat) {
                std::memcpy(in[1], colors, sizeof(Wide) * static_cast<size_t>(count));
                colors = in[1];
            }
        }
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels));
        const __m256i d = Flat ? flatLanes : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colors));
        const __m256i product = levels ? MulLevelExact(t, factor) : MulWideExact(t, d);
        __m256i color = product;
        for (int k = 1; k < Scale; k *= 2) {
            color = _mm256_adds_epu16(color, color);
        }
        color = _mm256_min_epu16(color, top);
        const __m256i alpha =
            Alpha == AlphaSource::Modulate ? product : (Alpha == AlphaSource::Texture ? t : d);
        const __m256i result = _mm256_blend_epi16(color, alpha, 0x88);
        if (count == 4) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
        } else {
            alignas(32) Wide four[4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(four), result);
            std::memcpy(out + i, four, sizeof(Wide) * static_cast<size_t>(count));
        }
    }
}

// Four pixels' new 5-6-5 values in the low 64 bits, from their sources over the old values there.
template <BlendKind K>
inline __m128i WriteFour(const Wide* source, __m128i before, __m256i ranks) {
    __m256i dest = _mm256_setzero_si256();
    if constexpr (K != BlendKind::Replace) {
        dest = Widen565(before);
    }
    return Quantise565(BlendFour<K>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source)), dest),
                       ranks);
}

template <BlendKind K>
void Write565(const SpanPipeline::Writer& writer, int x, int y, int n, const Wide* src, const uint8_t* live) {
    uint16_t* row = reinterpret_cast<uint16_t*>(writer.bits + static_cast<ptrdiff_t>(y) * writer.pitch) + x;
    // Every step starts at the same column modulo four, so one set of thresholds serves them all.
    alignas(32) int16_t thresholds[16] = {};
    for (int k = 0; k < 4; ++k) {
        const int threshold = writer.dither ? 4 * DitherRank(x + k, y) + 2 : 31;
        for (int channel = 0; channel < 3; ++channel) {
            thresholds[4 * k + channel] = static_cast<int16_t>(threshold);
        }
    }
    const __m256i ranks = _mm256_load_si256(reinterpret_cast<const __m256i*>(thresholds));
    int i = 0;
    // Eight pixels a step, two independent fours.
    for (; i + 8 <= n; i += 8) {
        uint16_t* pixels = row + i;
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        __m128i result = _mm_unpacklo_epi64(WriteFour<K>(src + i, before, ranks),
                                            WriteFour<K>(src + i + 4, _mm_srli_si128(before, 8), ranks));
        if (live != nullptr) {
            // Lanes of dead pixels (flag byte 0) keep the old pixel.
            const __m128i dead = _mm_cmpeq_epi16(
                _mm_cvtepu8_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(live + i))),
                _mm_setzero_si128());
            result = _mm_blendv_epi8(result, before, dead);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), result);
    }
    // The span's last pixels, through copies: nothing past the span is read or written.
    for (; i < n; i += 4) {
        const int count = n - i < 4 ? n - i : 4;
        uint16_t* pixels = row + i;
        alignas(32) Wide sources[4] = {};
        uint16_t old[4] = {};
        uint32_t flags = 0;
        std::memcpy(sources, src + i, sizeof(Wide) * static_cast<size_t>(count));
        std::memcpy(old, pixels, sizeof(uint16_t) * static_cast<size_t>(count));
        const __m128i before = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(old));
        __m128i result = WriteFour<K>(sources, before, ranks);
        if (live != nullptr) {
            std::memcpy(&flags, live + i, static_cast<size_t>(count));
            const __m128i dead = _mm_cmpeq_epi16(
                _mm_cvtepu8_epi16(_mm_cvtsi32_si128(static_cast<int>(flags))), _mm_setzero_si128());
            result = _mm_blendv_epi8(result, before, dead);
        }
        alignas(16) uint16_t written[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(written), result);
        std::memcpy(pixels, written, sizeof(uint16_t) * static_cast<size_t>(count));
    }
}
template void Write565<BlendKind::Replace>(const SpanPipeline::Writer&, int, int, int, const Wide*,
                                           const uint8_t*);
template void Write565<BlendKind::Alpha>(const SpanPipeline::Writer&, int, int, int, const Wide*,
                                         const uint8_t*);
template void Write565<BlendKind::Add>(const SpanPipeline::Writer&, int, int, int, const Wide*,
                                       const uint8_t*);
template void Write565<BlendKind::AlphaAdd>(const SpanPipeline::Writer&, int, int, int, const Wide*,
                                            const uint8_t*);

template <bool Flat>
void ModulateHigh(SpanPipeline& pipeline, int n) {
    const Wide& flat = pipeline.flatDiffuse_;
    const __m256i flatScaled = WidenedToFull(_mm256_set1_epi64x(static_cast<long long>(
        (uint64_t{flat.a} << 48) | (uint64_t{flat.r} << 32) | (uint64_t{flat.g} << 16) | flat.b)));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pipeline.tex_ + i));
        const __m256i d =
            Flat ? flatScaled
                 : WidenedToFull(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pipeline.diffuse_ + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pipeline.src_ + i), _mm256_mulhi_epu16(t, d));
    }
    for (; i < n; ++i) {
        const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pipeline.tex_ + i));
        const __m128i d = Flat ? _mm256_castsi256_si128(flatScaled)
                               : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pipeline.diffuse_ + i));
        const __m128i scaled = Flat ? d : _mm_adds_epu16(d, _mm_srli_epi16(d, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pipeline.src_ + i), _mm_mulhi_epu16(t, scaled));
    }
}
template void ModulateHigh<true>(SpanPipeline&, int);
template void ModulateHigh<false>(SpanPipeline&, int);

template <BlendKind K, bool DestAlpha>
void Write8888(const SpanPipeline::Writer& writer, int x, int y, int n, const Wide* src,
               const uint8_t* live) {
    uint32_t* row = reinterpret_cast<uint32_t*>(writer.bits + static_cast<ptrdiff_t>(y) * writer.pitch) + x;
    const __m128i opaque = _mm_set1_epi32(DestAlpha ? 0 : static_cast<int>(0xFF000000u));
    for (int i = 0; i < n; i += 4) {
        const int count = n - i < 4 ? n - i : 4;
        uint32_t* pixels = row + i;
        __m256i source;
        __m128i before;
        uint32_t flags = 0;
        if (count == 4) {
            source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
            before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
            if (live != nullptr) {
                std::memcpy(&flags, live + i, 4);
            }
        } else {
            // The span's last pixels, through copies: nothing past the span is read or written.
            alignas(32) Wide sources[4] = {};
            alignas(16) uint32_t old[4] = {};
            std::memcpy(sources, src + i, sizeof(Wide) * static_cast<size_t>(count));
            std::memcpy(old, pixels, sizeof(uint32_t) * static_cast<size_t>(count));
            if (live != nullptr) {
                std::memcpy(&flags, live + i, static_cast<size_t>(count));
            }
            source = _mm256_load_si256(reinterpret_cast<const __m256i*>(sources));
            before = _mm_load_si128(reinterpret_cast<const __m128i*>(old));
        }
        __m256i dest = _mm256_setzero_si256();
        if constexpr (K != BlendKind::Replace) {
            dest = _mm256_cvtepu8_epi16(_mm_or_si128(before, opaque));
        }
        const __m256i blended = BlendFour<K>(source, dest);
        __m128i result =
            _mm_packus_epi16(_mm256_castsi256_si128(blended), _mm256_extracti128_si256(blended, 1));
        if (live != nullptr) {
            // Dead pixels (flag byte 0) keep their old value.
            const __m128i dead = _mm_cmpeq_epi32(
                _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(flags))), _mm_setzero_si128());
            result = _mm_blendv_epi8(result, before, dead);
        }
        if (count == 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), result);
        } else {
            alignas(16) uint32_t written[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(written), result);
            std::memcpy(pixels, written, sizeof(uint32_t) * static_cast<size_t>(count));
        }
    }
}
#define TESMAR_WRITE8888(kind)                                                                    \
    template void Write8888<kind, true>(const SpanPipeline::Writer&, int, int, int, const Wide*,  \
                                        const uint8_t*);                                          \
    template void Write8888<kind, false>(const SpanPipeline::Writer&, int, int, int, const Wide*, \
                                         const uint8_t*);
TESMAR_WRITE8888(BlendKind::Replace)
TESMAR_WRITE8888(BlendKind::Alpha)
TESMAR_WRITE8888(BlendKind::Add)
TESMAR_WRITE8888(BlendKind::AlphaAdd)
#undef TESMAR_WRITE8888

#define TESMAR_MODULATE(scale)                                                       \
    template void Modulate<scale, AlphaSource::Modulate, true>(SpanPipeline&, int);  \
    template void Modulate<scale, AlphaSource::Modulate, false>(SpanPipeline&, int); \
    template void Modulate<scale, AlphaSource::Texture, true>(SpanPipeline&, int);   \
    template void Modulate<scale, AlphaSource::Texture, false>(SpanPipeline&, int);  \
    template void Modulate<scale, AlphaSource::Diffuse, true>(SpanPipeline&, int);   \
    template void Modulate<scale, AlphaSource::Diffuse, false>(SpanPipeline&, int);
TESMAR_MODULATE(1)
TESMAR_MODULATE(2)
TESMAR_MODULATE(4)
#undef TESMAR_MODULATE

}  // namespace d3d_raster::span_avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace d3d_raster::span_avx2 {
bool Available() {
    return false;
}
}  // namespace d3d_raster::span_avx2

#endif
