// The stretches' inner loops for AVX2. Bilinear: eight pixels a step, texel pairs picked from a
// window of the row of vertical blends by a permute where the step lets them (gathered by index
// where it does not), every channel weighted with the portable loops' integer formula. Nearest:
// eight pixels a step, permuted from windows of the source row or (keyed) gathered, keyed ones
// left out by a compare and a masked store.
#include "platform/ddraw/blit_avx2.h"

#if defined(__x86_64__) || defined(__i386__)

// Every function from here on is compiled for AVX2; the standard headers come first.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include <immintrin.h>

namespace ddraw_internal::blit_avx2 {
namespace {

// ((a * (32 - w) + b * w + rounding) >> 5) & mask, in 32-bit lanes.
__m256i Lerp16(__m256i a, __m256i b, __m256i w, __m256i mask, __m256i rounding) {
    const __m256i inverse = _mm256_sub_epi32(_mm256_set1_epi32(32), w);
    const __m256i sum = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(a, inverse), _mm256_mullo_epi32(b, w)), rounding);
    return _mm256_and_si256(_mm256_srli_epi32(sum, 5), mask);
}

__m256i Spread16(__m256i p, __m256i mask) {
    return _mm256_and_si256(_mm256_or_si256(p, _mm256_slli_epi32(p, 16)), mask);
}

// Each 16-bit field holds a byte, so the 64-bit formula ((a * (256 - w) + b * w + 0x80) >> 8)
// & 0x00FF... never carries from one field into the next and is the same in 16-bit lanes.
__m256i Lerp32(__m256i a, __m256i b, __m256i w) {
    const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const __m256i sum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, w)), _mm256_set1_epi16(0x80));
    return _mm256_srli_epi16(sum, 8);
}

// Eight pixels of 4 bytes each whose low three bytes are a 24-bit pixel, as 24 packed bytes.
__m256i Pack24(__m256i p) {
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,  //
                                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(p, squeeze),
                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

// Eight pixels, one in the low bytes of each 32-bit lane, to `out`, less those equal to `key`
// when keyed: a compare and a masked store or blend in place of a select per pixel.
template <int bytes, bool keyed>
void StoreNearest(uint8_t* out, __m256i p, uint32_t key) {
    if constexpr (bytes == 4) {
        if constexpr (keyed) {
            const __m256i keyedPixels = _mm256_cmpeq_epi32(p, _mm256_set1_epi32(static_cast<int>(key)));
            _mm256_maskstore_epi32(reinterpret_cast<int*>(out),
                                   _mm256_xor_si256(keyedPixels, _mm256_set1_epi32(-1)), p);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), p);
        }
    } else if constexpr (bytes == 2) {
        const __m256i low = _mm256_and_si256(p, _mm256_set1_epi32(0xFFFF));
        __m128i words = _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(low, low), 0x08));
        if constexpr (keyed) {
            const __m128i keyedPixels = _mm_cmpeq_epi16(words, _mm_set1_epi16(static_cast<short>(key)));
            words =
                _mm_blendv_epi8(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(out)), keyedPixels);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
    } else {
        const __m256i pixels = _mm256_and_si256(p, _mm256_set1_epi32(0xFFFFFF));
        __m256i packed = Pack24(pixels);
        if constexpr (keyed) {
            const __m256i keyedPixels =
                Pack24(_mm256_cmpeq_epi32(pixels, _mm256_set1_epi32(static_cast<int>(key))));
            const __m256i old = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out))),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(out + 16)), 1);
            packed = _mm256_blendv_epi8(packed, old, keyedPixels);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
}

// Eight 2- or 4-byte pixels from `p` into 32-bit lanes.
template <int bytes>
__m256i LoadWindow(const uint8_t* p) {
    if constexpr (bytes == 2) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    } else {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
}

// The eight pixels at byte offsets `offsets` (rising) from one or two eight-pixel windows of the
// row by a permute, where they lie within 16 pixels of each other and the windows end by `end`.
template <int bytes>
bool PickByWindows(const uint8_t* from, const int* offsets, int end, __m256i& p) {
    const int start = offsets[0];
    const int reach = offsets[7] - start;
    const int windowPixels = reach < 8 * bytes ? 8 : 16;
    if (reach >= 16 * bytes || start + windowPixels * bytes > end) {
        return false;
    }
    const __m256i relative = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets)),
                                              _mm256_set1_epi32(start));
    const __m256i index = bytes == 2 ? _mm256_srli_epi32(relative, 1) : _mm256_srli_epi32(relative, 2);
    p = _mm256_permutevar8x32_epi32(LoadWindow<bytes>(from + start), index);
    if (windowPixels == 16) {
        // The permute looks at the low three bits: the same indexes pick from the second window.
        const __m256i high = _mm256_permutevar8x32_epi32(LoadWindow<bytes>(from + start + 8 * bytes), index);
        p = _mm256_blendv_epi8(p, high, _mm256_cmpgt_epi32(index, _mm256_set1_epi32(7)));
    }
    return true;
}

// Gathers measure slower than the plain loop's loads and stores on their own, so only keyed rows
// fall back on them where the windows do not reach; unkeyed ones leave the rest to the caller.
template <int bytes, bool keyed>
int NearestRowOf(uint32_t key, const uint8_t* from, const int* offsets, int count, int end, uint8_t* to) {
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i p;
        if constexpr (bytes == 3) {
            // Three-byte pixels do not permute as lanes: gathered, each read as four bytes.
            if (!keyed || offsets[x + 7] + 4 > end) {
                break;
            }
            p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(from),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + x)), 1);
        } else if (!PickByWindows<bytes>(from, offsets + x, end, p)) {
            if (!keyed || offsets[x + 7] + 4 > end) {
                break;
            }
            p = _mm256_i32gather_epi32(reinterpret_cast<const int*>(from),
                                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + x)), 1);
        }
        StoreNearest<bytes, keyed>(to + x * bytes, p, key);
    }
    return x;
}

}  // namespace

bool Available() {
    return __builtin_cpu_supports("avx2");
}

int BlendRows16(const uint16_t* upper, const uint16_t* lower, unsigned weight, uint32_t mask,
                uint32_t rounding, int count, uint32_t* out) {
    const __m256i m = _mm256_set1_epi32(static_cast<int>(mask));
    const __m256i r = _mm256_set1_epi32(static_cast<int>(rounding));
    const __m256i w = _mm256_set1_epi32(static_cast<int>(weight));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a =
            Spread16(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + i))), m);
        __m256i result = a;
        if (weight != 0) {
            const __m256i b = Spread16(
                _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + i))), m);
            result = Lerp16(a, b, w, m, r);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    return i;
}

namespace {

// The texels at `first` and `second` (eight rising indexes each) of `line`, from one or two
// eight-texel windows by a permute where they lie within 16 of each other, else gathered.
[[gnu::always_inline]] inline void PickPairs(const uint32_t* line, const int* firsts, const int* seconds,
                                             __m256i& a, __m256i& b) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(firsts));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(seconds));
    // Both lists rise, so the texels lie in [firsts[0], seconds[7]].
    const int start = firsts[0];
    const int reach = seconds[7] - start;
    if (reach >= 16) {
        const int* base = reinterpret_cast<const int*>(line);
        a = _mm256_i32gather_epi32(base, first, 4);
        b = _mm256_i32gather_epi32(base, second, 4);
        return;
    }
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + start));
    const __m256i origin = _mm256_set1_epi32(start);
    const __m256i ia = _mm256_sub_epi32(first, origin);
    const __m256i ib = _mm256_sub_epi32(second, origin);
    a = _mm256_permutevar8x32_epi32(low, ia);
    b = _mm256_permutevar8x32_epi32(low, ib);
    if (reach >= 8) {
        // The permute looks at the low three bits: the same indexes pick from the second window.
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(line + start + 8));
        const __m256i seven = _mm256_set1_epi32(7);
        a = _mm256_blendv_epi8(a, _mm256_permutevar8x32_epi32(high, ia), _mm256_cmpgt_epi32(ia, seven));
        b = _mm256_blendv_epi8(b, _mm256_permutevar8x32_epi32(high, ib), _mm256_cmpgt_epi32(ib, seven));
    }
}

// Eight 32-bit pixels blended channel by channel in 16-bit lanes, `weights` being 16-bit weights
// one per channel: ((a * (256 - w) + b * w + 0x80) >> 8), as the portable loop's spread formula.
__m256i LerpBytes(__m256i a, __m256i b, __m256i lowWeights, __m256i highWeights) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = Lerp32(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), lowWeights);
    const __m256i high = Lerp32(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), highWeights);
    return _mm256_packus_epi16(low, high);
}

// Eight 24-bit pixels (24 bytes, read exactly) as eight 32-bit ones with a zero top byte.
__m256i Load24(const uint8_t* p) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));  // pixels 0 to 3 and a third
    const __m128i rest = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));  // pixels 5.33 to 7
    const __m128i second = _mm_alignr_epi8(rest, first, 12);                         // pixels 4 to 7
    return _mm256_setr_m128i(_mm_shuffle_epi8(first, spread), _mm_shuffle_epi8(second, spread));
}

template <int bytes>
__m256i LoadEight(const uint8_t* p) {
    if constexpr (bytes == 3) {
        return Load24(p);
    } else {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
}

template <int bytes>
void StoreEight(uint8_t* p, __m256i eight) {
    if constexpr (bytes == 3) {
        const __m256i packed = Pack24(eight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), eight);
    }
}

template <int bytes>
int BlendRowsOf(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out) {
    const __m256i w = _mm256_set1_epi16(static_cast<short>(weight));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i result = LoadEight<bytes>(upper + i * bytes);
        if (weight != 0) {
            result = LerpBytes(result, LoadEight<bytes>(lower + i * bytes), w, w);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
    }
    return i;
}

template <int bytes>
int BlendColumnsOf(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to) {
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i a;
        __m256i b;
        PickPairs(line, firsts + x, seconds + x, a, b);
        // Each pixel's weight in both halves of its lane, then in all four channels of the pixel
        // as unpacking places them.
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + x));
        const __m256i doubled = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
        StoreEight<bytes>(to + x * bytes, LerpBytes(a, b, _mm256_unpacklo_epi32(doubled, doubled),
                                                    _mm256_unpackhi_epi32(doubled, doubled)));
    }
    return x;
}

}  // namespace

int BlendColumns16(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   uint32_t mask, uint32_t rounding, int count, uint16_t* to) {
    const __m256i m = _mm256_set1_epi32(static_cast<int>(mask));
    const __m256i r = _mm256_set1_epi32(static_cast<int>(rounding));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        __m256i a;
        __m256i b;
        PickPairs(line, firsts + x, seconds + x, a, b);
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + x));
        const __m256i s = Lerp16(a, b, w, m, r);
        // Pack: (s | s >> 16) & 0xFFFF, then eight 32-bit lanes to eight 16-bit pixels.
        const __m256i packed =
            _mm256_and_si256(_mm256_or_si256(s, _mm256_srli_epi32(s, 16)), _mm256_set1_epi32(0xFFFF));
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(packed, packed), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), _mm256_castsi256_si128(words));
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

int BlendRows24(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out) {
    return BlendRowsOf<3>(upper, lower, weight, count, out);
}

int BlendColumns24(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to) {
    return BlendColumnsOf<3>(line, firsts, seconds, weights, count, to);
}

int NearestRow(int bytes, bool keyed, uint32_t key, const uint8_t* from, const int* offsets, int count,
               int end, uint8_t* to) {
    switch (bytes) {
        case 2:
            return keyed ? NearestRowOf<2, true>(key, from, offsets, count, end, to)
                         : NearestRowOf<2, false>(key, from, offsets, count, end, to);
        case 3:
            return keyed ? NearestRowOf<3, true>(key, from, offsets, count, end, to)
                         : NearestRowOf<3, false>(key, from, offsets, count, end, to);
        default:
            return keyed ? NearestRowOf<4, true>(key, from, offsets, count, end, to)
                         : NearestRowOf<4, false>(key, from, offsets, count, end, to);
    }
}

}  // namespace ddraw_internal::blit_avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace ddraw_internal::blit_avx2 {
bool Available() {
    return false;
}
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
int NearestRow(int, bool, uint32_t, const uint8_t*, const int*, int, int, uint8_t*) {
    return 0;
}
}  // namespace ddraw_internal::blit_avx2

#endif
