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
namespace {

inline bool PassesDepth(CompareFunc func, uint32_t value, uint32_t reference) {
    switch (func) {
        case CompareFunc::Never:
            return false;
        case CompareFunc::Less:
            return value < reference;
        case CompareFunc::Equal:
            return value == reference;
        case CompareFunc::LessEqual:
            return value <= reference;
        case CompareFunc::Greater:
            return value > reference;
        case CompareFunc::NotEqual:
            return value != reference;
        case CompareFunc::GreaterEqual:
            return value >= reference;
        case CompareFunc::Always:
            break;
    }
    return true;
}

// 5-6-5 pixels, each repeated across the four lanes of its pixel, widened to 8-bit channels
// (b, g, r, a = 255) by repeating their top bits, as the widening tables do.
inline __m128i Widen565Lanes(__m128i pixels) {
    const __m128i fieldsAtTop = _mm_mullo_epi16(pixels, _mm_setr_epi16(2048, 32, 1, 0, 2048, 32, 1, 0));
    const __m128i top = _mm_and_si128(_mm_srli_epi16(fieldsAtTop, 8),
                                      _mm_setr_epi16(0xF8, 0xFC, 0xF8, 0, 0xF8, 0xFC, 0xF8, 0));
    const __m128i repeated = _mm_mulhi_epu16(top, _mm_setr_epi16(2048, 1024, 2048, 0, 2048, 1024, 2048, 0));
    return _mm_or_si128(_mm_or_si128(top, repeated), _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255));
}

// floor((left * (4096 - f) + right * f) / 32) for 8-bit channels and 0 <= f <= 4096, exactly
// as the general filter's horizontal step (products split into their low and high halves).
inline __m128i LerpAcross(__m128i left, __m128i right, __m128i f) {
    const __m128i d = _mm_sub_epi16(right, left);
    const __m128i low = _mm_mullo_epi16(d, f);
    const __m128i high = _mm_mulhi_epi16(d, f);
    return _mm_add_epi16(_mm_slli_epi16(left, 7),
                         _mm_or_si128(_mm_slli_epi16(high, 11), _mm_srli_epi16(low, 5)));
}

// (top * (4096 - f) + bottom * f + 1024) >> 11 for the 15-bit results of LerpAcross: the
// filtered channel in 8.8, as the general filter's vertical step.
inline __m128i LerpDown(__m128i top, __m128i bottom, __m128i f) {
    const __m128i d = _mm_sub_epi16(bottom, top);
    const __m128i low = _mm_mullo_epi16(d, f);
    const __m128i high = _mm_mulhi_epi16(d, f);
    const __m128i rounded = _mm_srli_epi16(_mm_add_epi16(_mm_srli_epi16(low, 1), _mm_set1_epi16(512)), 10);
    return _mm_add_epi16(_mm_slli_epi16(top, 1), _mm_add_epi16(_mm_slli_epi16(high, 5), rounded));
}

// The source channels (8.8) over the destination's (8-bit values in 16-bit lanes), two pixels,
// giving 8-bit results in 16-bit lanes (above 255 saturates when packed).
template <FusedBlend B>
inline __m128i Blend(__m128i src, __m128i dest) {
    if constexpr (B == FusedBlend::Replace) {
        return _mm_srli_epi16(_mm_add_epi16(src, _mm_set1_epi16(0x80)), 8);
    } else if constexpr (B == FusedBlend::Add) {
        return _mm_adds_epu16(dest, _mm_srli_epi16(_mm_add_epi16(src, _mm_set1_epi16(0x80)), 8));
    } else {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
        if constexpr (B == FusedBlend::Alpha) {
            // The general writer's arithmetic: alpha in 1/32768ths, high halves of the products.
            const __m128i a15 = _mm_mulhi_epu16(alpha, _mm_set1_epi16(static_cast<short>(32897)));
            const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(32768)), a15);
            const __m128i sum =
                _mm_add_epi16(_mm_mulhi_epu16(src, a15), _mm_mulhi_epu16(_mm_slli_epi16(dest, 8), inverse));
            return _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(sum, 1), _mm_set1_epi16(0x80)), 8);
        } else {
            // dest + round(round(src * alpha / 0xFF00) / 256): both roundings fold into
            // floor((src * alpha + 8388480) / 16711680), a 32-bit product's high half plus a
            // carry, then an exact division by 255.
            const __m128i low = _mm_mullo_epi16(src, alpha);
            const __m128i high = _mm_mulhi_epu16(src, alpha);
            const __m128i noCarry = _mm_cmpeq_epi16(_mm_srli_epi16(low, 7), _mm_setzero_si128());
            const __m128i n = _mm_add_epi16(_mm_add_epi16(high, _mm_set1_epi16(128)), noCarry);
            const __m128i scaled =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(n, _mm_srli_epi16(n, 8)), _mm_set1_epi16(1)), 8);
            return _mm_adds_epu16(dest, scaled);
        }
    }
}

template <PixelLayout TexL>
inline void LoadTexelPairs(const uint8_t* row, int pitch, __m128i& top, __m128i& bottom) {
    if constexpr (TexL == PixelLayout::R5G6B5) {
        uint32_t a, b;
        std::memcpy(&a, row, 4);
        std::memcpy(&b, row + pitch, 4);
        top = _mm_cvtsi32_si128(static_cast<int>(a));
        bottom = _mm_cvtsi32_si128(static_cast<int>(b));
    } else {
        top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row));
        bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + pitch));
    }
}

// The left and right texels of a row for two pixels, as 8-bit channels in 16-bit lanes.
template <PixelLayout TexL>
inline void Unpack(__m128i first, __m128i second, __m128i& left, __m128i& right) {
    if constexpr (TexL == PixelLayout::R5G6B5) {
        const __m128i pairs = _mm_unpacklo_epi16(first, second);  // a0 a1 b0 b1
        const __m128i doubled = _mm_unpacklo_epi16(pairs, pairs);
        left = Widen565Lanes(_mm_unpacklo_epi32(doubled, doubled));
        right = Widen565Lanes(_mm_unpackhi_epi32(doubled, doubled));
    } else {
        __m128i texels = _mm_unpacklo_epi32(first, second);  // a0 a1 b0 b1
        if constexpr (TexL == PixelLayout::X8R8G8B8) {
            texels = _mm_or_si128(texels, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        }
        left = _mm_unpacklo_epi8(texels, _mm_setzero_si128());
        right = _mm_unpackhi_epi8(texels, _mm_setzero_si128());
    }
}

template <PixelLayout DstL>
inline void LoadDest(const uint8_t* pixels, __m128i& first, __m128i& second) {
    if constexpr (DstL == PixelLayout::R5G6B5) {
        const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pixels));
        const __m128i doubled = _mm_unpacklo_epi16(raw, raw);
        first = Widen565Lanes(_mm_unpacklo_epi32(doubled, doubled));
        second = Widen565Lanes(_mm_unpackhi_epi32(doubled, doubled));
    } else {
        __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        if constexpr (DstL == PixelLayout::X8R8G8B8) {
            raw = _mm_or_si128(raw, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
        }
        first = _mm_unpacklo_epi8(raw, _mm_setzero_si128());
        second = _mm_unpackhi_epi8(raw, _mm_setzero_si128());
    }
}

// One span drawn in steps of four pixels; the last step, when short, works on a copy of the
// remaining destination pixels so that nothing outside the span is read or written.
template <PixelLayout TexL, PixelLayout DstL, FusedBlend B, bool Dither, bool Depth>
bool FusedSpan(const FusedSpanContext& c, int y, int x, int n) {
    const AttributePlanes& p = *c.planes;
    const double width = c.texWidth;
    const double height = c.texHeight;
    const double s0 = (p.c[kU] + p.dx[kU] * x + p.dy[kU] * y) * width - 0.5;
    const double t0 = (p.c[kV] + p.dx[kV] * x + p.dy[kV] * y) * height - 0.5;
    const double ds = p.dx[kU] * width;
    const double dt = p.dx[kV] * height;
    constexpr double kSafe = 16000.0;
    if (!(std::fabs(s0) < kSafe && std::fabs(s0 + ds * n) < kSafe && std::fabs(t0) < kSafe &&
          std::fabs(t0 + dt * n) < kSafe)) {
        return false;
    }
    const int32_t sFixed = static_cast<int32_t>(std::floor(s0 * 65536.0));
    const int32_t tFixed = static_cast<int32_t>(std::floor(t0 * 65536.0));
    const int32_t dsFixed = static_cast<int32_t>(std::lround(ds * 65536.0));
    const int32_t dtFixed = static_cast<int32_t>(std::lround(dt * 65536.0));

    constexpr bool kSixteen = DstL == PixelLayout::R5G6B5;
    constexpr int kBytes = kSixteen ? 2 : 4;
    constexpr int kTexBytes = TexL == PixelLayout::R5G6B5 ? 2 : 4;
    uint8_t* row = c.bits + static_cast<ptrdiff_t>(y) * c.pitch + kBytes * x;
    // The rows of a small triangle lie in lines the cache rarely holds (sprites land anywhere
    // on the screen): ask for the next rows' pixels around this span while this one is drawn.
    for (int ahead = 1; ahead <= 2; ++ahead) {
        if (y + ahead < c.height) {
            const uint8_t* next = row + static_cast<ptrdiff_t>(ahead) * c.pitch;
            _mm_prefetch(reinterpret_cast<const char*>(next) - 32, _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(next) + kBytes * n + 32, _MM_HINT_T0);
        }
    }
    const uint8_t* texels = c.texBits;
    const int texPitch = c.texPitch;

    __m128i s = _mm_add_epi32(_mm_set1_epi32(sFixed), _mm_setr_epi32(0, dsFixed, 2 * dsFixed, 3 * dsFixed));
    __m128i t = _mm_add_epi32(_mm_set1_epi32(tFixed), _mm_setr_epi32(0, dtFixed, 2 * dtFixed, 3 * dtFixed));
    const __m128i sStep = _mm_set1_epi32(4 * dsFixed);
    const __m128i tStep = _mm_set1_epi32(4 * dtFixed);
    const __m128i limits =
        _mm_setr_epi16(static_cast<short>(c.texWidth - 2), static_cast<short>(c.texWidth - 2),
                       static_cast<short>(c.texWidth - 2), static_cast<short>(c.texWidth - 2),
                       static_cast<short>(c.texHeight - 2), static_cast<short>(c.texHeight - 2),
                       static_cast<short>(c.texHeight - 2), static_cast<short>(c.texHeight - 2));
    const __m128i offsetWeights = _mm_set1_epi32((texPitch << 16) | kTexBytes);
    const __m128i fraction = _mm_set1_epi32(0xFFFF);
    const __m128i full = _mm_set1_epi16(4096);
    // The flat diffuse widened so that 0xFF00 multiplies as 0xFFFF (the general modulate's way).
    const __m128i diffuse = _mm_set_epi16(static_cast<short>(c.diffuse[3]), static_cast<short>(c.diffuse[2]),
                                          static_cast<short>(c.diffuse[1]), static_cast<short>(c.diffuse[0]),
                                          static_cast<short>(c.diffuse[3]), static_cast<short>(c.diffuse[2]),
                                          static_cast<short>(c.diffuse[1]), static_cast<short>(c.diffuse[0]));
    const __m128i diffuseScaled = _mm_adds_epu16(diffuse, _mm_srli_epi16(diffuse, 8));

    const uint8_t* five[4];
    const uint8_t* six[4];
    if constexpr (kSixteen) {
        for (int k = 0; k < 4; ++k) {
            const int rank = Dither ? DitherRank(x + k, y) : kNoDitherRank;
            five[k] = kQuantising.five[rank];
            six[k] = kQuantising.six[rank];
        }
    }

    double z0 = 0, dz = 0;
    uint8_t* depthRow = nullptr;
    if constexpr (Depth) {
        z0 = p.c[kZ] + p.dx[kZ] * x + p.dy[kZ] * y;
        dz = p.dx[kZ];
        depthRow = c.depthBits + static_cast<ptrdiff_t>(y) * c.depthPitch;
    }

    for (int i = 0; i < n; i += 4, s = _mm_add_epi32(s, sStep), t = _mm_add_epi32(t, tStep)) {
        const int count = n - i < 4 ? n - i : 4;
        unsigned live = (1u << count) - 1;
        if constexpr (Depth) {
            for (int k = 0; k < count; ++k) {
                double z = z0 + dz * (i + k);
                z = z > 0 ? (z < 1 ? z : 1.0) : 0.0;
                const uint32_t depth = static_cast<uint32_t>(z * c.depthScale + 0.5);
                uint8_t* cell = depthRow + (c.depthSixteen ? 2 : 4) * (x + i + k);
                uint32_t stored;
                if (c.depthSixteen) {
                    uint16_t value;
                    std::memcpy(&value, cell, 2);
                    stored = value;
                } else {
                    std::memcpy(&stored, cell, 4);
                    stored &= c.depthMask;
                }
                if (!PassesDepth(c.zFunc, depth, stored)) {
                    live &= ~(1u << k);
                    continue;
                }
                if (c.depthWrite) {
                    if (c.depthSixteen) {
                        const uint16_t value = static_cast<uint16_t>(depth);
                        std::memcpy(cell, &value, 2);
                    } else {
                        uint32_t word;
                        std::memcpy(&word, cell, 4);
                        word = (word & ~c.depthMask) | depth;
                        std::memcpy(cell, &word, 4);
                    }
                }
            }
            if (live == 0) {
                continue;
            }
        }

        // Texel positions: a pair of texels clamped inside the texture, and the weights moved
        // to the pair's one end where the filter's footprint hangs over the texture's edge
        // (the same as reading the edge texel twice).
        const __m128i whole = _mm_packs_epi32(_mm_srai_epi32(s, 16), _mm_srai_epi32(t, 16));
        __m128i weights = _mm_packs_epi32(_mm_srli_epi32(_mm_and_si128(s, fraction), 4),
                                          _mm_srli_epi32(_mm_and_si128(t, fraction), 4));
        const __m128i below = _mm_cmpgt_epi16(_mm_setzero_si128(), whole);
        const __m128i above = _mm_cmpgt_epi16(whole, limits);
        weights = _mm_andnot_si128(below, weights);
        weights = _mm_or_si128(_mm_andnot_si128(above, weights), _mm_and_si128(above, full));
        const __m128i clamped = _mm_min_epi16(_mm_max_epi16(whole, _mm_setzero_si128()), limits);
        alignas(16) int32_t offsets[4];
        _mm_store_si128(
            reinterpret_cast<__m128i*>(offsets),
            _mm_madd_epi16(_mm_unpacklo_epi16(clamped, _mm_srli_si128(clamped, 8)), offsetWeights));

        __m128i top[4], bottom[4];
        for (int k = 0; k < 4; ++k) {
            LoadTexelPairs<TexL>(texels + offsets[k], texPitch, top[k], bottom[k]);
        }
        const __m128i wx = _mm_unpacklo_epi16(weights, weights);
        const __m128i wy = _mm_unpackhi_epi16(weights, weights);
        const __m128i fx[2] = {_mm_unpacklo_epi32(wx, wx), _mm_unpackhi_epi32(wx, wx)};
        const __m128i fy[2] = {_mm_unpacklo_epi32(wy, wy), _mm_unpackhi_epi32(wy, wy)};
        __m128i src[2];
        for (int half = 0; half < 2; ++half) {
            __m128i topLeft, topRight, bottomLeft, bottomRight;
            Unpack<TexL>(top[2 * half], top[2 * half + 1], topLeft, topRight);
            Unpack<TexL>(bottom[2 * half], bottom[2 * half + 1], bottomLeft, bottomRight);
            const __m128i filtered = LerpDown(LerpAcross(topLeft, topRight, fx[half]),
                                              LerpAcross(bottomLeft, bottomRight, fx[half]), fy[half]);
            src[half] = _mm_mulhi_epu16(filtered, diffuseScaled);
        }
        if constexpr (B == FusedBlend::Alpha || B == FusedBlend::AlphaAdd) {
            // Fully transparent pixels leave the target as it is (a stored level re-quantises to
            // itself), so four of them need no blend and no store.
            const __m128i alphas =
                _mm_and_si128(_mm_or_si128(src[0], src[1]), _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(alphas, _mm_setzero_si128())) == 0xFFFF) {
                continue;
            }
        }

        alignas(16) uint8_t copy[16];
        uint8_t* pixels = row + kBytes * i;
        if (count < 4) {
            std::memcpy(copy, pixels, static_cast<size_t>(kBytes) * count);
            pixels = copy;
        }
        __m128i dest[2] = {_mm_setzero_si128(), _mm_setzero_si128()};
        if constexpr (B != FusedBlend::Replace) {
            LoadDest<DstL>(pixels, dest[0], dest[1]);
        }
        const __m128i bytes = _mm_packus_epi16(Blend<B>(src[0], dest[0]), Blend<B>(src[1], dest[1]));
        if constexpr (kSixteen) {
            alignas(16) uint8_t channels[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(channels), bytes);
            for (int k = 0; k < 4; ++k) {
                if (live & (1u << k)) {
                    const uint8_t* px = channels + 4 * k;
                    const uint16_t value =
                        static_cast<uint16_t>((five[k][px[2]] << 11) | (six[k][px[1]] << 5) | five[k][px[0]]);
                    std::memcpy(pixels + 2 * k, &value, 2);
                }
            }
        } else {
            __m128i result = bytes;
            if (live != 0xF) {
                const __m128i keep = _mm_cmpeq_epi32(
                    _mm_and_si128(_mm_set1_epi32(static_cast<int>(live)), _mm_setr_epi32(1, 2, 4, 8)),
                    _mm_setzero_si128());
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
                result = _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, bytes));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), result);
        }
        if (count < 4) {
            std::memcpy(row + kBytes * i, copy, static_cast<size_t>(kBytes) * count);
        }
    }
    return true;
}

template <PixelLayout TexL, PixelLayout DstL, FusedBlend B>
FusedSpanFn ChooseDitherDepth(bool dither, bool depth) {
    if (DstL == PixelLayout::R5G6B5 && dither) {
        return depth ? FusedSpan<TexL, DstL, B, true, true> : FusedSpan<TexL, DstL, B, true, false>;
    }
    return depth ? FusedSpan<TexL, DstL, B, false, true> : FusedSpan<TexL, DstL, B, false, false>;
}

template <PixelLayout TexL, PixelLayout DstL>
FusedSpanFn ChooseBlend(FusedBlend blend, bool dither, bool depth) {
    switch (blend) {
        case FusedBlend::Replace:
            return ChooseDitherDepth<TexL, DstL, FusedBlend::Replace>(dither, depth);
        case FusedBlend::Alpha:
            return ChooseDitherDepth<TexL, DstL, FusedBlend::Alpha>(dither, depth);
        case FusedBlend::AlphaAdd:
            return ChooseDitherDepth<TexL, DstL, FusedBlend::AlphaAdd>(dither, depth);
        case FusedBlend::Add:
            return ChooseDitherDepth<TexL, DstL, FusedBlend::Add>(dither, depth);
    }
    return nullptr;
}

template <PixelLayout TexL>
FusedSpanFn ChooseTarget(PixelLayout target, FusedBlend blend, bool dither, bool depth) {
    switch (target) {
        case PixelLayout::R5G6B5:
            return ChooseBlend<TexL, PixelLayout::R5G6B5>(blend, dither, depth);
        case PixelLayout::X8R8G8B8:
            return ChooseBlend<TexL, PixelLayout::X8R8G8B8>(blend, dither, depth);
        case PixelLayout::A8R8G8B8:
            return ChooseBlend<TexL, PixelLayout::A8R8G8B8>(blend, dither, depth);
        default:
            return nullptr;
    }
}

}  // namespace

FusedSpanFn ChooseFusedSpan(PixelLayout texture, PixelLayout target, FusedBlend blend, bool dither,
                            bool depth) {
    switch (texture) {
        case PixelLayout::R5G6B5:
            return ChooseTarget<PixelLayout::R5G6B5>(target, blend, dither, depth);
        case PixelLayout::X8R8G8B8:
            return ChooseTarget<PixelLayout::X8R8G8B8>(target, blend, dither, depth);
        case PixelLayout::A8R8G8B8:
            return ChooseTarget<PixelLayout::A8R8G8B8>(target, blend, dither, depth);
        default:
            return nullptr;
    }
}

#else

FusedSpanFn ChooseFusedSpan(PixelLayout, PixelLayout, FusedBlend, bool, bool) {
    return nullptr;
}

#endif

}  // namespace d3d_raster
