// The steps of the span pipeline: texel coordinates, sampling, the stage-0 operations, the
// alpha and depth tests, and blending into each target layout.
#include "platform/d3d/raster/span_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/d3d/raster/span_steps_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
// On x86 the AVX2 forms are compiled in next to the general ones. Whether a batch uses them is
// decided at run time by vectorSteps_ in Prepare, so this macro alone does not mean the processor
// runs them.
#define TESMAR_SPAN_AVX2 1
#else
// With zero the guarded blocks vanish and the `TESMAR_SPAN_AVX2 &&` in Prepare is constantly
// false, so vectorSteps_ stays false and the general steps do the work.
#define TESMAR_SPAN_AVX2 0
#endif

namespace d3d_raster {
namespace {

using Sampler = SpanPipeline::Sampler;
using Writer = SpanPipeline::Writer;

// ---------------------------------------------------------------------------------------------
// Texel fetch and addressing

inline int Address(int index, int size, TextureAddress mode) {
    switch (mode) {
        case TextureAddress::Wrap: {
            // The % operator truncates towards zero, so a negative index leaves a negative
            // remainder that has to be moved up by one size. With size 4, index -1 gives -1 and
            // then 3, and index 5 gives 1.
            const int wrapped = index % size;
            return wrapped < 0 ? wrapped + size : wrapped;
        }
        case TextureAddress::Mirror: {
            // A mirrored texture repeats every two sizes, the second half running backwards. With
            // size 4, index 4 reads texel 3, index 5 reads texel 2, and index -1 becomes 7 and
            // reads texel 0, so the edge texel appears twice in a row at each turn.
            int period = index % (2 * size);
            if (period < 0) {
                period += 2 * size;
            }
            return period < size ? period : 2 * size - 1 - period;
        }
        case TextureAddress::Clamp:
        case TextureAddress::Border:
            break;
    }
    // Border has no colour of its own here: it reads the edge texel just as Clamp does, which is
    // why Prepare counts both modes as clamped.
    return index < 0 ? 0 : (index >= size ? size - 1 : index);
}

// Returns the texel exactly as stored, because the colour key is compared before any widening. The
// caller must already have brought x and y inside the texture; nothing is checked here. The pitch
// is in bytes, and memcpy reads the pixel without assuming that the row is aligned.
template <PixelLayout L>
inline uint32_t FetchRaw(const Sampler& sampler, int x, int y) {
    const uint8_t* row = sampler.bits + static_cast<ptrdiff_t>(y) * sampler.pitch;
    if constexpr (L == PixelLayout::R5G6B5 || L == PixelLayout::X1R5G5B5) {
        uint16_t pixel;
        std::memcpy(&pixel, row + 2 * x, 2);
        return pixel;
    } else {
        uint32_t pixel;
        std::memcpy(&pixel, row + 4 * x, 4);
        return pixel;
    }
}

template <PixelLayout L>
inline uint32_t Decode(uint32_t raw) {
    if constexpr (L == PixelLayout::R5G6B5) {
        return Widen565(raw);
    } else if constexpr (L == PixelLayout::X1R5G5B5) {
        return Widen555(raw);
    } else if constexpr (L == PixelLayout::X8R8G8B8) {
        // The top byte of this layout carries no alpha, so it is replaced by 255. Otherwise
        // whatever the surface holds there would reach the alpha operation, the alpha test and the
        // blend.
        return raw | 0xFF000000u;
    } else {
        return raw;
    }
}

// Moves each 8-bit channel into the high byte of an 8.8 value, so 255 becomes 0xFF00 and not
// 0xFFFF. The stage arithmetic therefore divides by kWideOne rather than shifting by 16. The
// fields are in the order b, g, r, a, and the SSE2 code relies on that order when it loads and
// stores a Wide as four lanes.
inline Wide WideOf(uint32_t argb) {
    return Wide{static_cast<uint16_t>((argb & 0xFF) << 8), static_cast<uint16_t>(argb & 0xFF00),
                static_cast<uint16_t>((argb >> 8) & 0xFF00), static_cast<uint16_t>((argb >> 16) & 0xFF00)};
}

// Both ends of the range belong to the key. The value compared is the stored texel, so the bounds
// must be in the texture's own layout and not in widened 8-bit channels.
inline bool IsKeyed(const Sampler& sampler, uint32_t raw) {
    return raw >= sampler.keyLow && raw <= sampler.keyHigh;
}

// ---------------------------------------------------------------------------------------------
// Sampling. Coordinates are 16.16 texel positions: for point sampling u * size, for bilinear
// u * size - 0.5, so texel i's centre is at (i + 0.5) / size either way.

template <PixelLayout L, bool Clamped>
void SamplePoint(const Sampler& sampler, const int32_t* s, const int32_t* t, int n, Wide* out, uint8_t* live,
                 bool& killed) {
    for (int i = 0; i < n; ++i) {
        // The shift rounds down for negative positions too: -0.25 texel is -0x4000 and gives texel
        // -1, which the addressing then clamps, wraps or mirrors. Rounding towards zero would make
        // texel 0 two texels wide.
        int x = s[i] >> 16;
        int y = t[i] >> 16;
        if constexpr (Clamped) {
            x = std::clamp(x, 0, sampler.width - 1);
            y = std::clamp(y, 0, sampler.height - 1);
        } else {
            x = Address(x, sampler.width, sampler.addressU);
            y = Address(y, sampler.height, sampler.addressV);
        }
        const uint32_t raw = FetchRaw<L>(sampler, x, y);
        // A keyed pixel is marked dead, yet its colour is still written to out so that the later
        // steps can run over the whole chunk without gaps. live is cleared here but not set:
        // DrawChunk fills it with ones beforehand whenever the sampler is keyed.
        if (sampler.keyed && IsKeyed(sampler, raw)) {
            live[i] = 0;
            killed = true;
        }
        out[i] = WideOf(Decode<L>(raw));
    }
}

// Red and blue, alpha and green, of 0xAARRGGBB in two 32-bit lanes each: room for the exact
// sums of a bilinear filter with 12-bit weights.
inline uint64_t RedBlue(uint32_t c) {
    // Red moves from bits 16..23 to bits 32..39 and blue stays at the bottom. The two 12-bit
    // weights of a tap multiply to at most 2^24, and the four taps' weights sum to 2^24, so a lane
    // peaks at 255 * 2^24, which is below 2^32. Blue therefore cannot carry into red.
    return (static_cast<uint64_t>(c & 0x00FF0000) << 16) | (c & 0xFF);
}
inline uint64_t AlphaGreen(uint32_t c) {
    return (static_cast<uint64_t>(c & 0xFF000000) << 8) | ((c >> 8) & 0xFF);
}
inline uint16_t LaneToWide(uint64_t lanes, int shift) {
    // The lane holds the channel times 2^24, and dropping 16 bits leaves 8.8. The added 0x8000
    // rounds to nearest; full white, 255 * 2^24, comes out as exactly 0xFF00.
    return static_cast<uint16_t>((((lanes >> shift) & 0xFFFFFFFFu) + 0x8000) >> 16);
}

#if defined(__SSE2__)
// Keeps the low four lanes, which must be in the order b, g, r, a to match the fields of Wide. A
// texel unpacked from its 32-bit value already has that order.
inline Wide ToWide(__m128i channels16) {
    Wide result;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&result), channels16);
    return result;
}
#endif

// The four texels' weighted sum, exact to 1/4096 texel: horizontal sums with 12-bit weights
// in 32 bits, kept at 15 bits, then the vertical sum likewise.
inline Wide Bilerp(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t fx, uint32_t fy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Two texels are widened to 16 bits in one register, the left one in the low half and the
    // right one in the high half. Shifting the register by 8 bytes then brings the right texel
    // level with the left for interleaving.
    const __m128i top = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c00)),
                                                             _mm_cvtsi32_si128(static_cast<int>(c10))),
                                          zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(c01)),
                                                                _mm_cvtsi32_si128(static_cast<int>(c11))),
                                             zero);
    // Each 32-bit element holds the left weight in its low half and the right weight in its high
    // half, matching the interleaved (left, right) pairs that madd multiplies and adds. The
    // weights sum to 4096 and fit the signed 16-bit inputs of that instruction.
    const __m128i weightsX = _mm_set1_epi32(static_cast<int>((fx << 16) | (4096 - fx)));
    const __m128i weightsY = _mm_set1_epi32(static_cast<int>((fy << 16) | (4096 - fy)));
    // Pairs (left, right) of each channel, then (top, bottom).
    const __m128i h0 = _mm_madd_epi16(_mm_unpacklo_epi16(top, _mm_srli_si128(top, 8)), weightsX);
    const __m128i h1 = _mm_madd_epi16(_mm_unpacklo_epi16(bottom, _mm_srli_si128(bottom, 8)), weightsX);
    // The horizontal sums reach 255 * 4096 = 1044480. Shifted by 5 that is 32640, which still fits
    // the signed 16-bit pack; a shift of 4 would give 65280 and saturate.
    const __m128i packed = _mm_packs_epi32(_mm_srli_epi32(h0, 5), _mm_srli_epi32(h1, 5));
    const __m128i v = _mm_madd_epi16(_mm_unpacklo_epi16(packed, _mm_srli_si128(packed, 8)), weightsY);
    // The vertical sum reaches 32640 * 4096, and shifting by 11 turns it into 65280, which is 255
    // in 8.8. The added 1 << 10 is half of the last kept step, so this shift rounds to nearest.
    const __m128i wide = _mm_srli_epi32(_mm_add_epi32(v, _mm_set1_epi32(1 << 10)), 11);
    // 0..65280 does not fit a signed pack: pack it offset by 32768 and flip the top bit back.
    const __m128i offset = _mm_packs_epi32(_mm_sub_epi32(wide, _mm_set1_epi32(32768)), zero);
    return ToWide(_mm_xor_si128(offset, _mm_set1_epi16(-32768)));
#else
    const uint32_t gx = 4096 - fx;
    const uint32_t gy = 4096 - fy;
    // Here the products of both weights are kept in full and rounded once in LaneToWide. The SSE2
    // form drops five bits after the horizontal pass, so the two builds can differ by a couple of
    // 1/256ths of a colour level.
    const uint64_t rb =
        (RedBlue(c00) * gx + RedBlue(c10) * fx) * gy + (RedBlue(c01) * gx + RedBlue(c11) * fx) * fy;
    const uint64_t ag = (AlphaGreen(c00) * gx + AlphaGreen(c10) * fx) * gy +
                        (AlphaGreen(c01) * gx + AlphaGreen(c11) * fx) * fy;
    return Wide{LaneToWide(rb, 0), LaneToWide(ag, 0), LaneToWide(rb, 32), LaneToWide(ag, 32)};
#endif
}

// Colour key under bilinear filtering: the pixel is killed when the texel nearest to it is
// keyed, so a sprite's outline stays where its key pixels begin; otherwise keyed texels take
// no part in the filter and the others' weights are renormalised, so no key colour (black)
// bleeds into the sprite's edge pixels.
inline Wide BilerpKeyed(const uint32_t raw[4], const uint32_t color[4], uint32_t fx, uint32_t fy,
                        const Sampler& sampler, bool& kill) {
    // The weights are in the order of raw and color: top left, top right, bottom left, bottom
    // right. They sum to 4096 * 4096 = 2^24.
    const uint32_t weights[4] = {(4096 - fx) * (4096 - fy), fx * (4096 - fy), (4096 - fx) * fy, fx * fy};
    // Bit 0 picks the right column and bit 1 the bottom row, the same numbering as the taps. With
    // fx = 3000 and fy = 100 the nearest texel is tap 1, the top right one.
    const int nearest = (fx >= 2048 ? 1 : 0) + (fy >= 2048 ? 2 : 0);
    // This early return also protects the division below. Once the nearest texel is known to be
    // unkeyed, both of its weights are at least 2048, so total is at least 2048 * 2048 and cannot
    // be zero.
    if (IsKeyed(sampler, raw[nearest])) {
        kill = true;
        return Wide{};
    }
    uint64_t sum[4] = {0, 0, 0, 0};
    uint64_t total = 0;
    for (int tap = 0; tap < 4; ++tap) {
        if (IsKeyed(sampler, raw[tap])) {
            continue;
        }
        // Only unkeyed taps count towards the divisor. With fx = 1024, fy = 0, a left texel of 200
        // and keyed texels on the right, sum and total both carry the weight 3072 * 4096, so the
        // result is 200 in full and not the 150 that a black right texel would give.
        total += weights[tap];
        for (int channel = 0; channel < 4; ++channel) {
            sum[channel] += static_cast<uint64_t>((color[tap] >> (8 * channel)) & 0xFF) * weights[tap];
        }
    }
    Wide result;
    // The pointers follow the byte order of a packed colour, blue lowest, so channel n matches the
    // shift by 8 * n used for the sums.
    uint16_t* channels[4] = {&result.b, &result.g, &result.r, &result.a};
    for (int channel = 0; channel < 4; ++channel) {
        *channels[channel] = static_cast<uint16_t>((sum[channel] * 256 + total / 2) / total);
    }
    return result;
}

#if defined(__SSE2__)
// The bilinear filter of two horizontally adjacent pairs of 32-bit texels loaded as they lie.
inline Wide BilerpPairs(const uint8_t* top, const uint8_t* bottom, uint32_t fx, uint32_t fy,
                        uint32_t alphaBits) {
    const __m128i zero = _mm_setzero_si128();
    // ORed into both texels of each row before widening: it forces the alpha of a layout without
    // one to 255, and is zero where the stored alpha counts. The arithmetic that follows matches
    // Bilerp step for step, so pixels at the texture's edge and inside it are filtered alike.
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(alphaBits));
    const __m128i row0 =
        _mm_unpacklo_epi8(_mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top)), alpha), zero);
    const __m128i row1 = _mm_unpacklo_epi8(
        _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom)), alpha), zero);
    const __m128i weightsX = _mm_set1_epi32(static_cast<int>((fx << 16) | (4096 - fx)));
    const __m128i weightsY = _mm_set1_epi32(static_cast<int>((fy << 16) | (4096 - fy)));
    const __m128i h0 = _mm_madd_epi16(_mm_unpacklo_epi16(row0, _mm_srli_si128(row0, 8)), weightsX);
    const __m128i h1 = _mm_madd_epi16(_mm_unpacklo_epi16(row1, _mm_srli_si128(row1, 8)), weightsX);
    const __m128i packed = _mm_packs_epi32(_mm_srli_epi32(h0, 5), _mm_srli_epi32(h1, 5));
    const __m128i v = _mm_madd_epi16(_mm_unpacklo_epi16(packed, _mm_srli_si128(packed, 8)), weightsY);
    const __m128i wide = _mm_srli_epi32(_mm_add_epi32(v, _mm_set1_epi32(1 << 10)), 11);
    const __m128i offset = _mm_packs_epi32(_mm_sub_epi32(wide, _mm_set1_epi32(32768)), zero);
    return ToWide(_mm_xor_si128(offset, _mm_set1_epi16(-32768)));
}
#endif

// Filters the four texels around each position, picking one of three routes: a paired load for
// unkeyed, clamped 32-bit textures under SSE2, four separate fetches otherwise, and BilerpKeyed
// when a colour key touches one of the four. The half-texel shift has already been applied by
// GenerateCoordinates, so the integer part names the top left texel.
template <PixelLayout L, bool Clamped>
void SampleLinear(const Sampler& sampler, const int32_t* s, const int32_t* t, int n, Wide* out, uint8_t* live,
                  bool& killed) {
#if defined(__SSE2__)
    // 32-bit texels away from the texture's right and bottom edges: both pairs load at once.
    if constexpr (Clamped && (L == PixelLayout::A8R8G8B8 || L == PixelLayout::X8R8G8B8)) {
        // A keyed texture goes to the general loop below, because the key test needs the four raw
        // texels one by one.
        if (!sampler.keyed) {
            const uint32_t alphaBits = L == PixelLayout::X8R8G8B8 ? 0xFF000000u : 0;
            for (int i = 0; i < n; ++i) {
                const int x0 = s[i] >> 16;
                const int y0 = t[i] >> 16;
                // The top 12 bits of the 16-bit fraction become the weight, 0..4095. Masking the
                // unsigned value works for negative positions as well: -0.25 is -0x4000, giving
                // texel -1 and the fraction 0xC00 = 3072, three quarters of the way to texel 0.
                const uint32_t fx = (static_cast<uint32_t>(s[i]) & 0xFFFF) >> 4;
                const uint32_t fy = (static_cast<uint32_t>(t[i]) & 0xFFFF) >> 4;
                // Each paired load reads 8 bytes, the texels x0 and x0 + 1, from rows y0 and y0 +
                // 1. All four must exist, or the load would run past the end of a row or of the
                // texture. A texture one texel wide or high fails this test at every position.
                if (x0 >= 0 && y0 >= 0 && x0 + 1 < sampler.width && y0 + 1 < sampler.height) {
                    const uint8_t* top = sampler.bits + static_cast<ptrdiff_t>(y0) * sampler.pitch + 4 * x0;
                    out[i] = BilerpPairs(top, top + sampler.pitch, fx, fy, alphaBits);
                    continue;
                }
                // Near an edge each tap is clamped on its own. Beyond the edge both taps land on
                // the same texel, so the filter returns the edge colour whatever the fraction is.
                const int xa = std::clamp(x0, 0, sampler.width - 1),
                          xb = std::clamp(x0 + 1, 0, sampler.width - 1);
                const int ya = std::clamp(y0, 0, sampler.height - 1),
                          yb = std::clamp(y0 + 1, 0, sampler.height - 1);
                out[i] = Bilerp(
                    Decode<L>(FetchRaw<L>(sampler, xa, ya)), Decode<L>(FetchRaw<L>(sampler, xb, ya)),
                    Decode<L>(FetchRaw<L>(sampler, xa, yb)), Decode<L>(FetchRaw<L>(sampler, xb, yb)), fx, fy);
            }
            return;
        }
    }
#endif
    for (int i = 0; i < n; ++i) {
        const uint32_t fx = (static_cast<uint32_t>(s[i]) & 0xFFFF) >> 4;
        const uint32_t fy = (static_cast<uint32_t>(t[i]) & 0xFFFF) >> 4;
        int x0 = s[i] >> 16;
        int y0 = t[i] >> 16;
        int x1 = x0 + 1;
        int y1 = y0 + 1;
        if constexpr (Clamped) {
            x0 = std::clamp(x0, 0, sampler.width - 1);
            x1 = std::clamp(x1, 0, sampler.width - 1);
            y0 = std::clamp(y0, 0, sampler.height - 1);
            y1 = std::clamp(y1, 0, sampler.height - 1);
        } else {
            // Each of the two taps is addressed separately, so a wrapped texture filters across
            // its seam: with width 4 and x0 = 3, the right tap is texel 4 and wraps to texel 0.
            x0 = Address(x0, sampler.width, sampler.addressU);
            x1 = Address(x1, sampler.width, sampler.addressU);
            y0 = Address(y0, sampler.height, sampler.addressV);
            y1 = Address(y1, sampler.height, sampler.addressV);
        }
        const uint32_t raw[4] = {FetchRaw<L>(sampler, x0, y0), FetchRaw<L>(sampler, x1, y0),
                                 FetchRaw<L>(sampler, x0, y1), FetchRaw<L>(sampler, x1, y1)};
        const uint32_t color[4] = {Decode<L>(raw[0]), Decode<L>(raw[1]), Decode<L>(raw[2]),
                                   Decode<L>(raw[3])};
        // The slower keyed filter is needed only when at least one of the four texels is keyed.
        // Elsewhere in the sprite the ordinary filter gives the pixel.
        if (sampler.keyed && (IsKeyed(sampler, raw[0]) || IsKeyed(sampler, raw[1]) ||
                              IsKeyed(sampler, raw[2]) || IsKeyed(sampler, raw[3]))) {
            bool kill = false;
            out[i] = BilerpKeyed(raw, color, fx, fy, sampler, kill);
            if (kill) {
                live[i] = 0;
                killed = true;
            }
            continue;
        }
        out[i] = Bilerp(color[0], color[1], color[2], color[3], fx, fy);
    }
}

template <PixelLayout L>
void ChooseSamplers(bool clamped, SpanPipeline::SampleFn& point, SpanPipeline::SampleFn& linear) {
    // The addressing is settled here once per batch, so the clamped samplers carry no switch on
    // the mode. If just one axis clamps, the general form serves both, since Address handles
    // clamping too.
    if (clamped) {
        point = SamplePoint<L, true>;
        linear = SampleLinear<L, true>;
    } else {
        point = SamplePoint<L, false>;
        linear = SampleLinear<L, false>;
    }
}

// ---------------------------------------------------------------------------------------------
// Stage 0

inline uint32_t MulWide(uint32_t a, uint32_t b) {
    // Rounds to nearest, and multiplying by kWideOne returns the other factor unchanged. The
    // largest sum, 0xFF00 * 0xFF00 plus half of kWideOne, still fits in 32 bits, which holds as
    // long as neither input exceeds kWideOne.
    return (a * b + kWideOne / 2) / kWideOne;
}
inline uint16_t Saturate(int64_t value) {
    // The ceiling is kWideOne and not 65535. Later steps compute kWideOne minus a channel in
    // unsigned arithmetic and would wrap around on anything larger.
    return static_cast<uint16_t>(value < 0 ? 0 : (value > kWideOne ? kWideOne : value));
}

// The common stage: texture (or white) times diffuse, times 1, 2 or 4, alpha by the alpha op.
#if defined(__SSE2__)
// a * b / 0xFF00 in 8.8 for four channels: b widened so that 0xFF00 becomes 0xFFFF, then the
// high half of the product (off by at most 1/256 of a level).
inline __m128i MulWide4(__m128i a, __m128i b) {
    // Adding b >> 8 maps 0xFF00 to 0xFFFF, as near to one as a 16-bit high product gets. White
    // times white gives 0xFEFF rather than 0xFF00, which ToByte still rounds to 255.
    const __m128i scaled = _mm_adds_epu16(b, _mm_srli_epi16(b, 8));
    return _mm_mulhi_epu16(a, scaled);
}
#endif

template <int Scale, AlphaSource Alpha, bool Flat>
void CombineModulate(SpanPipeline& pipeline, int n) {
    const Wide* tex = pipeline.tex_;
    // For a flat triangle DrawChunk does not generate per-pixel colours, so diffuse_ holds nothing
    // for it and the single flat colour must be read instead.
    const Wide* diffuse = Flat ? &pipeline.flatDiffuse_ : pipeline.diffuse_;
    Wide* out = pipeline.src_;
#if defined(__SSE2__)
    // This form serves just the case in which all four channels get the same unscaled product. A
    // scale of 2 or 4 has to saturate, and another alpha source needs different treatment for one
    // lane.
    if constexpr (Scale == 1 && Alpha == AlphaSource::Modulate) {
        for (int i = 0; i < n; ++i) {
            const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&tex[i]));
            const __m128i d =
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Flat ? &diffuse[0] : &diffuse[i]));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&out[i]), MulWide4(t, d));
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        const Wide& d = Flat ? diffuse[0] : diffuse[i];
        const Wide& t = tex[i];
        Wide result;
        if constexpr (Scale == 1) {
            result.b = static_cast<uint16_t>(MulWide(t.b, d.b));
            result.g = static_cast<uint16_t>(MulWide(t.g, d.g));
            result.r = static_cast<uint16_t>(MulWide(t.r, d.r));
        } else {
            // The product is rounded first and then scaled, as Apply does for the same operations,
            // so the fast and the general stage agree. At 2x, 200 times 200 is about 157 of 255,
            // doubled to 314 and held at 255.
            result.b = Saturate(Scale * MulWide(t.b, d.b));
            result.g = Saturate(Scale * MulWide(t.g, d.g));
            result.r = Saturate(Scale * MulWide(t.r, d.r));
        }
        if constexpr (Alpha == AlphaSource::Modulate) {
            result.a = static_cast<uint16_t>(MulWide(t.a, d.a));
        } else if constexpr (Alpha == AlphaSource::Texture) {
            result.a = t.a;
        } else {
            result.a = d.a;
        }
        out[i] = result;
    }
}

template <AlphaSource Alpha, bool Flat>
SpanPipeline::CombineFn ModulateByScale(int scale) {
    switch (scale) {
        case 1:
            return CombineModulate<1, Alpha, Flat>;
        case 2:
            return CombineModulate<2, Alpha, Flat>;
        // Stands for a scale of 4. SetTriangle asks for a modulate only when its scale is not
        // zero, so no value but 1, 2 or 4 arrives here.
        default:
            return CombineModulate<4, Alpha, Flat>;
    }
}

#if TESMAR_SPAN_AVX2
template <AlphaSource Alpha, bool Flat>
SpanPipeline::CombineFn VectorModulateByScale(int scale) {
    switch (scale) {
        case 1:
            return span_avx2::Modulate<1, Alpha, Flat>;
        case 2:
            return span_avx2::Modulate<2, Alpha, Flat>;
        default:
            return span_avx2::Modulate<4, Alpha, Flat>;
    }
}

// The AVX2 modulate of the stage: the exact one, or for 1x with a modulated alpha the SSE2
// step's rounding.
SpanPipeline::CombineFn VectorModulate(int scale, AlphaSource alpha, bool flat) {
    if (scale == 1 && alpha == AlphaSource::Modulate) {
        return flat ? span_avx2::ModulateHigh<true> : span_avx2::ModulateHigh<false>;
    }
    switch (alpha) {
        case AlphaSource::Modulate:
            return flat ? VectorModulateByScale<AlphaSource::Modulate, true>(scale)
                        : VectorModulateByScale<AlphaSource::Modulate, false>(scale);
        case AlphaSource::Texture:
            return flat ? VectorModulateByScale<AlphaSource::Texture, true>(scale)
                        : VectorModulateByScale<AlphaSource::Texture, false>(scale);
        case AlphaSource::Diffuse:
            break;
    }
    return flat ? VectorModulateByScale<AlphaSource::Diffuse, true>(scale)
                : VectorModulateByScale<AlphaSource::Diffuse, false>(scale);
}
#endif

// Untextured draws whose stage leaves the diffuse colour as it is: the source is the diffuse.
template <bool Flat>
void CombineDiffuse(SpanPipeline& pipeline, int n) {
    // SetTriangle and DrawChunk compare combine_ with the address of this function to recognise
    // spans that can be filled. Choosing another function with the same result would draw the same
    // pixels but lose the fill.
    Wide* out = pipeline.src_;
    if constexpr (Flat) {
        std::fill(out, out + n, pipeline.flatDiffuse_);
    } else {
        std::copy(pipeline.diffuse_, pipeline.diffuse_ + n, out);
    }
}

// Resolves one stage argument: first the source is picked, then complemented, then its alpha is
// copied to all channels. The order shows when both modifiers are set: an alpha of 0x4000 is
// complemented to 0xBF00, and that value fills every channel.
inline Wide Argument(uint32_t selector, const Wide& tex, const Wide& diffuse, const Wide& specular,
                     uint32_t textureFactor) {
    Wide value;
    switch (selector & arg::SelectMask) {
        case arg::Texture:
            value = tex;
            break;
        case arg::TFactor:
            value = WideOf(textureFactor);
            break;
        case arg::Specular:
            value = specular;
            break;
        case arg::Diffuse:
        case arg::Current:  // at stage 0 the current colour is the diffuse colour
        default:
            value = diffuse;
            break;
    }
    if (selector & arg::Complement) {
        // The subtraction stays in range because colours reaching the stage are no larger than
        // kWideOne.
        value = Wide{static_cast<uint16_t>(kWideOne - value.b), static_cast<uint16_t>(kWideOne - value.g),
                     static_cast<uint16_t>(kWideOne - value.r), static_cast<uint16_t>(kWideOne - value.a)};
    }
    if (selector & arg::AlphaReplicate) {
        value = Wide{value.a, value.a, value.a, value.a};
    }
    return value;
}

// Computes one channel without limiting it: sums can exceed kWideOne and differences can be
// negative, hence the signed 64-bit type. The caller must pass the result through Saturate before
// storing it.
inline int64_t Apply(TextureOp op, int64_t a1, int64_t a2, int64_t current) {
    const int64_t one = kWideOne;
    const int64_t half = kWideOne / 2;
    switch (op) {
        case TextureOp::Disable:
            return current;
        case TextureOp::SelectArg1:
            return a1;
        case TextureOp::SelectArg2:
            return a2;
        case TextureOp::Modulate:
            return (a1 * a2 + half) / one;
        case TextureOp::Modulate2x:
            return 2 * ((a1 * a2 + half) / one);
        case TextureOp::Modulate4x:
            return 4 * ((a1 * a2 + half) / one);
        case TextureOp::Add:
            return a1 + a2;
        case TextureOp::AddSigned:
            // One argument acts as a signed offset around one half. With kWideOne = 65280, 49152
            // and 32768 give 49152 + 32768 - 32640 = 49280.
            return a1 + a2 - half;
        case TextureOp::AddSigned2x:
            return 2 * (a1 + a2 - half);
        case TextureOp::Subtract:
            return a1 - a2;
        case TextureOp::AddSmooth:
            // Adds what is left after overlap, so two values within range cannot sum past one: one
            // half with one half gives 32640 + 32640 - 16320 = 48960, three quarters.
            return a1 + a2 - (a1 * a2 + half) / one;
        // As a colour operation this is worked out in CombineGeneric, which needs all three
        // channels at once. It gets here only as an alpha operation, and then yields the first
        // argument.
        case TextureOp::DotProduct3:
            break;
    }
    return a1;
}

// Any stage-0 configuration, one pixel at a time.
void CombineGeneric(SpanPipeline& pipeline, int n) {
    // The reference step for every stage the fast forms do not cover. It also is the one combine
    // step that reads specular colours; GenerateColors checks for exactly this function before it
    // fills specular_, so another step that needs specular must be added to that check.
    const RasterState& state = *pipeline.state_;
    const TextureStage& stage = state.stage;
    Wide* out = pipeline.src_;
    for (int i = 0; i < n; ++i) {
        const Wide& tex = pipeline.tex_[i];
        const Wide& diffuse = pipeline.flatColor_ ? pipeline.flatDiffuse_ : pipeline.diffuse_[i];
        const Wide& specular = pipeline.flatColor_ ? pipeline.flatSpecular_ : pipeline.specular_[i];
        const Wide c1 = Argument(stage.colorArg1, tex, diffuse, specular, state.textureFactor);
        const Wide c2 = Argument(stage.colorArg2, tex, diffuse, specular, state.textureFactor);
        const Wide a1 = Argument(stage.alphaArg1, tex, diffuse, specular, state.textureFactor);
        const Wide a2 = Argument(stage.alphaArg2, tex, diffuse, specular, state.textureFactor);
        Wide result;
        if (stage.colorOp == TextureOp::DotProduct3) {
            const int64_t half = kWideOne / 2;
            // Each channel is taken as a signed value around one half, and the scale of 4 makes up
            // for the two halves. If red is one in both arguments while green and blue are one
            // half, the result is 4 * 32640 * 32640 / 65280 = 65280, exactly one. The value also
            // replaces alpha, so the alpha operation is not consulted.
            const int64_t dot =
                (c1.r - half) * (c2.r - half) + (c1.g - half) * (c2.g - half) + (c1.b - half) * (c2.b - half);
            const uint16_t value = Saturate(4 * dot / static_cast<int64_t>(kWideOne));
            result = Wide{value, value, value, value};
        } else {
            result.b = Saturate(Apply(stage.colorOp, c1.b, c2.b, diffuse.b));
            result.g = Saturate(Apply(stage.colorOp, c1.g, c2.g, diffuse.g));
            result.r = Saturate(Apply(stage.colorOp, c1.r, c2.r, diffuse.r));
            result.a = Saturate(Apply(stage.alphaOp, a1.a, a2.a, diffuse.a));
        }
        // Specular is added after the stage and limited again, since the stage result may already
        // be at full brightness. Alpha is left as the stage made it.
        if (state.specularEnable) {
            result.b = Saturate(result.b + specular.b);
            result.g = Saturate(result.g + specular.g);
            result.r = Saturate(result.r + specular.r);
        }
        out[i] = result;
    }
}

// ---------------------------------------------------------------------------------------------
// Blending and writing

inline uint32_t ToByte(uint32_t wide) {
    // Rounds 8.8 to the nearest whole level, so 0xFF00 gives 255. A sum of two colours can exceed
    // 255 here, which is why the additive blends apply their own limit afterwards.
    return (wide + 0x80) >> 8;
}

// The members must lie in 0..255: Store uses them as table indexes for 16-bit targets and packs
// them without masking for 32-bit ones.
struct Channels {
    uint32_t b, g, r, a;  // 8-bit results
};

// The destination pixel in 8-bit channels.
template <PixelLayout L>
inline uint32_t ReadDest(const uint8_t* row, int x) {
    if constexpr (L == PixelLayout::R5G6B5 || L == PixelLayout::X1R5G5B5) {
        uint16_t pixel;
        std::memcpy(&pixel, row + 2 * x, 2);
        return L == PixelLayout::R5G6B5 ? Widen565(pixel) : Widen555(pixel);
    } else {
        uint32_t pixel;
        std::memcpy(&pixel, row + 4 * x, 4);
        // A target without alpha reads as fully opaque, whatever its top byte holds, so blend
        // factors based on destination alpha see one.
        return L == PixelLayout::A8R8G8B8 ? pixel : (pixel | 0xFF000000u);
    }
}

template <PixelLayout L>
inline void Store(uint8_t* row, int x, const Channels& c, int rank) {
    // The rank selects which quantising table turns an 8-bit channel into 5 or 6 bits: one of the
    // dither pattern's, or the undithered one. For 32-bit targets nothing is quantised and the
    // rank has no effect.
    if constexpr (L == PixelLayout::R5G6B5) {
        const uint16_t pixel =
            static_cast<uint16_t>((kQuantising.five[rank][c.r] << 11) | (kQuantising.six[rank][c.g] << 5) |
                                  kQuantising.five[rank][c.b]);
        std::memcpy(row + 2 * x, &pixel, 2);
    } else if constexpr (L == PixelLayout::X1R5G5B5) {
        // Five bits for each channel leave the top bit of the pixel zero.
        const uint16_t pixel =
            static_cast<uint16_t>((kQuantising.five[rank][c.r] << 10) | (kQuantising.five[rank][c.g] << 5) |
                                  kQuantising.five[rank][c.b]);
        std::memcpy(row + 2 * x, &pixel, 2);
    } else {
        const uint32_t pixel = (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b;
        std::memcpy(row + 4 * x, &pixel, 4);
    }
}

// 8.8 factor for one channel; source and destination in 8.8, the destination's alpha in 8.8.
inline uint32_t Factor(BlendFactor factor, uint32_t srcChannel, uint32_t srcAlpha, uint32_t destChannel,
                       uint32_t destAlpha, bool alphaChannel) {
    // The factors have the same scale as colours, with kWideOne as one. For the alpha channel the
    // caller passes alpha as srcChannel and destChannel, so the colour-based factors become
    // alpha-based there.
    switch (factor) {
        case BlendFactor::Zero:
            return 0;
        case BlendFactor::One:
            return kWideOne;
        case BlendFactor::SrcColor:
            return srcChannel;
        case BlendFactor::InvSrcColor:
            return kWideOne - srcChannel;
        case BlendFactor::SrcAlpha:
        case BlendFactor::BothSrcAlpha:
            return srcAlpha;
        case BlendFactor::InvSrcAlpha:
        case BlendFactor::BothInvSrcAlpha:
            return kWideOne - srcAlpha;
        case BlendFactor::DestAlpha:
            return destAlpha;
        case BlendFactor::InvDestAlpha:
            return kWideOne - destAlpha;
        case BlendFactor::DestColor:
            return destChannel;
        case BlendFactor::InvDestColor:
            return kWideOne - destChannel;
        case BlendFactor::SrcAlphaSat:
            // The colour channels are held to the room left in the destination's alpha: with a
            // source alpha of 0xC000 and a destination alpha of 0x8000 the factor is 0x7F00. The
            // alpha channel itself takes one.
            return alphaChannel ? kWideOne : std::min<uint32_t>(srcAlpha, kWideOne - destAlpha);
    }
    return 0;
}

inline uint32_t BlendGeneric(const Writer& writer, uint32_t s, uint32_t sa, uint32_t d, uint32_t da,
                             bool alpha) {
    BlendFactor srcFactor = writer.src;
    BlendFactor destFactor = writer.dest;
    // The two combined source factors fix both sides of the blend, so the destination factor set
    // in the state is ignored for them.
    if (srcFactor == BlendFactor::BothSrcAlpha) {
        destFactor = BlendFactor::InvSrcAlpha;
    } else if (srcFactor == BlendFactor::BothInvSrcAlpha) {
        destFactor = BlendFactor::SrcAlpha;
    }
    const uint64_t f = Factor(srcFactor, s, sa, d, da, alpha);
    const uint64_t g = Factor(destFactor, s, sa, d, da, alpha);
    // Each product can come close to 2^32, so their sum needs 64 bits. Dividing by kWideOne * 256
    // removes the factor's scale and the 8.8 fraction together, and half the divisor is added for
    // rounding: full source times one gives 255.
    const uint64_t sum = s * f + d * g;
    const uint64_t result = (sum + uint64_t{kWideOne} * 128) / (uint64_t{kWideOne} * 256);
    return result > 255 ? 255 : static_cast<uint32_t>(result);
}

template <PixelLayout L, BlendKind K>
void WriteSpan(const Writer& writer, int x, int y, int n, const Wide* src, const uint8_t* live) {
    uint8_t* row = writer.bits + static_cast<ptrdiff_t>(y) * writer.pitch;
    constexpr bool kSixteen = L == PixelLayout::R5G6B5 || L == PixelLayout::X1R5G5B5;
    // The dither pattern repeats every four pixels, so four ranks serve the whole span. They come
    // from the pixel's position in the target and not from its place in the triangle, which keeps
    // the pattern continuous across chunks and neighbouring triangles.
    int ranks[4] = {kNoDitherRank, kNoDitherRank, kNoDitherRank, kNoDitherRank};
    if (kSixteen && writer.dither) {
        for (int i = 0; i < 4; ++i) {
            ranks[i] = DitherRank(x + i, y);
        }
    }
    for (int i = 0; i < n; ++i) {
        // A null mask means that no test applied and every pixel is written; otherwise a zero
        // leaves the destination pixel untouched.
        if (live != nullptr && !live[i]) {
            continue;
        }
        const int px = x + i;
        const Wide& s = src[i];
        Channels out;
        if constexpr (K == BlendKind::Replace) {
            out = Channels{ToByte(s.b), ToByte(s.g), ToByte(s.r), ToByte(s.a)};
        } else {
            const uint32_t dest = ReadDest<L>(row, px);
            const uint32_t db = (dest & 0xFF) << 8;
            const uint32_t dg = dest & 0xFF00;
            const uint32_t dr = (dest >> 8) & 0xFF00;
            const uint32_t da = (dest >> 16) & 0xFF00;
            if constexpr (K == BlendKind::Alpha) {
#if defined(__SSE2__)
                // src * a + dest * (1 - a) with a in 1/32768ths: the high halves of the products
                // lose at most 2/256 of a level.
                const __m128i src16 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&s));
                // Copies lane 3, the alpha, into all four lanes, so the alpha channel is blended
                // by the same factor as the colours.
                const __m128i alpha16 = _mm_shufflelo_epi16(src16, 0xFF);
                // Multiplying by 32897 and keeping the high half maps an alpha of 0xFF00 to
                // exactly 32768, which is one on the 15-bit scale. The inverse is then exactly
                // zero, so an opaque source lets nothing of the destination through.
                const __m128i a15 = _mm_mulhi_epu16(alpha16, _mm_set1_epi16(static_cast<short>(32897)));
                const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(32768)), a15);
                // Interleaving with zero in the low position puts each destination byte in the
                // high half of its lane, which is the 8.8 form that the source already has.
                const __m128i dest16 =
                    _mm_unpacklo_epi8(_mm_setzero_si128(), _mm_cvtsi32_si128(static_cast<int>(dest)));
                const __m128i sum =
                    _mm_add_epi16(_mm_mulhi_epu16(src16, a15), _mm_mulhi_epu16(dest16, inverse));
                // The weights have 15 bits but the high product drops 16, so the sum is half of
                // the 8.8 value, at most 32640. Doubling it therefore cannot overflow, and 0x80
                // rounds it to a whole level.
                const __m128i bytes =
                    _mm_srli_epi16(_mm_adds_epu16(_mm_slli_epi16(sum, 1), _mm_set1_epi16(0x80)), 8);
                const uint32_t packed =
                    static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes)));
                if constexpr (kSixteen) {
                    out = Channels{packed & 0xFF, (packed >> 8) & 0xFF, (packed >> 16) & 0xFF, packed >> 24};
                } else {
                    // The packed bytes already lie in the order of a 32-bit pixel, so they go
                    // straight to memory without Store. The 16-bit layouts still have to be
                    // quantised.
                    std::memcpy(row + 4 * px, &packed, 4);
                    continue;
                }
#else
                const uint64_t alpha = s.a;
                const uint64_t inverse = kWideOne - alpha;
                constexpr uint64_t kRound = uint64_t{kWideOne} * 128;
                constexpr uint64_t kDivisor = uint64_t{kWideOne} * 256;
                out.b = static_cast<uint32_t>((s.b * alpha + db * inverse + kRound) / kDivisor);
                out.g = static_cast<uint32_t>((s.g * alpha + dg * inverse + kRound) / kDivisor);
                out.r = static_cast<uint32_t>((s.r * alpha + dr * inverse + kRound) / kDivisor);
                out.a = static_cast<uint32_t>((s.a * alpha + da * inverse + kRound) / kDivisor);
#endif
            } else if constexpr (K == BlendKind::Add) {
                // The sum is limited after rounding: 200 plus 100 becomes 300 and is held at 255.
                // Without the limit the value would run over into the next channel when packed.
                out.b = std::min<uint32_t>(255, ToByte(s.b + db));
                out.g = std::min<uint32_t>(255, ToByte(s.g + dg));
                out.r = std::min<uint32_t>(255, ToByte(s.r + dr));
                out.a = std::min<uint32_t>(255, ToByte(s.a + da));
            } else if constexpr (K == BlendKind::AlphaAdd) {
                const uint32_t alpha = s.a;
                out.b = std::min<uint32_t>(255, ToByte(MulWide(s.b, alpha) + db));
                out.g = std::min<uint32_t>(255, ToByte(MulWide(s.g, alpha) + dg));
                out.r = std::min<uint32_t>(255, ToByte(MulWide(s.r, alpha) + dr));
                // Alpha is scaled by itself before the addition, the same factor that Factor
                // returns for SrcAlpha when given the alpha channel.
                out.a = std::min<uint32_t>(255, ToByte(MulWide(s.a, alpha) + da));
            } else {
                out.b = BlendGeneric(writer, s.b, s.a, db, da, false);
                out.g = BlendGeneric(writer, s.g, s.a, dg, da, false);
                out.r = BlendGeneric(writer, s.r, s.a, dr, da, false);
                out.a = BlendGeneric(writer, s.a, s.a, da, da, true);
            }
        }
        Store<L>(row, px, out, ranks[i & 3]);
    }
}

// A span of one flat colour written without blending: a repeating pattern of four pixels.
template <PixelLayout L>
void FillSpan(const Writer& writer, int x, int y, int n, const Wide* src, const uint8_t* live) {
    // The fill reads src[0] alone, while a masked span must look at each pixel, so it goes to the
    // ordinary writer, which reads all n source colours.
    if (live != nullptr) {
        WriteSpan<L, BlendKind::Replace>(writer, x, y, n, src, live);
        return;
    }
    uint8_t* row = writer.bits + static_cast<ptrdiff_t>(y) * writer.pitch;
    const Wide& s = src[0];
    const Channels c{ToByte(s.b), ToByte(s.g), ToByte(s.r), ToByte(s.a)};
    if constexpr (L == PixelLayout::R5G6B5 || L == PixelLayout::X1R5G5B5) {
        // Entry 0 belongs to the pixel at x, not to a column that is a multiple of four. Indexing
        // by the offset into the span, i & 3, thus gives each pixel the rank of its own column.
        uint16_t pattern[4];
        for (int i = 0; i < 4; ++i) {
            const int rank = writer.dither ? DitherRank(x + i, y) : kNoDitherRank;
            Store<L>(reinterpret_cast<uint8_t*>(pattern), i, c, rank);
        }
        uint16_t* pixels = reinterpret_cast<uint16_t*>(row) + x;
        int i = 0;
#if defined(__SSE2__)
        // Eight pixels a store: the four-pixel pattern twice, so lane j is pixel i + j's.
        uint64_t four = 0;
        std::memcpy(&four, pattern, sizeof four);
        const __m128i eight = _mm_set1_epi64x(static_cast<long long>(four));
        for (; i + 8 <= n; i += 8) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), eight);
        }
#endif
        // Writes the remaining pixels, up to seven of them after the SSE2 loop. That loop advances
        // by eight, so i & 3 continues the pattern without a jump.
        for (; i < n; ++i) {
            pixels[i] = pattern[i & 3];
        }
    } else {
        const uint32_t pixel = (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b;
        uint32_t* pixels = reinterpret_cast<uint32_t*>(row) + x;
        std::fill(pixels, pixels + n, pixel);
    }
}

template <PixelLayout L>
SpanPipeline::WriteFn ChooseWriter(BlendKind kind) {
    // The blend is fixed when the writer is chosen, so the common kinds have no switch inside
    // their pixel loop. The generic writer alone reads its factors from the Writer for each pixel.
    switch (kind) {
        case BlendKind::Replace:
            return WriteSpan<L, BlendKind::Replace>;
        case BlendKind::Alpha:
            return WriteSpan<L, BlendKind::Alpha>;
        case BlendKind::Add:
            return WriteSpan<L, BlendKind::Add>;
        case BlendKind::AlphaAdd:
            return WriteSpan<L, BlendKind::AlphaAdd>;
        case BlendKind::Generic:
            break;
    }
    return WriteSpan<L, BlendKind::Generic>;
}

#if TESMAR_SPAN_AVX2
// The AVX2 writer into a 5-6-5 target for the blend, or the general one it replaces.
SpanPipeline::WriteFn VectorWriter565(BlendKind kind, SpanPipeline::WriteFn general) {
    switch (kind) {
        case BlendKind::Replace:
            return span_avx2::Write565<BlendKind::Replace>;
        case BlendKind::Alpha:
            return span_avx2::Write565<BlendKind::Alpha>;
        case BlendKind::Add:
            return span_avx2::Write565<BlendKind::Add>;
        case BlendKind::AlphaAdd:
            return span_avx2::Write565<BlendKind::AlphaAdd>;
        case BlendKind::Generic:
            // The remaining factor combinations have no AVX2 form, so the writer already chosen by
            // the caller is handed back.
            break;
    }
    return general;
}
#endif

#if TESMAR_SPAN_AVX2
// The AVX2 writer into a 32-bit target for the blend, or the general one it replaces.
template <bool DestAlpha>
SpanPipeline::WriteFn VectorWriter8888(BlendKind kind, SpanPipeline::WriteFn general) {
    switch (kind) {
        case BlendKind::Replace:
            return span_avx2::Write8888<BlendKind::Replace, DestAlpha>;
        case BlendKind::Alpha:
            return span_avx2::Write8888<BlendKind::Alpha, DestAlpha>;
        case BlendKind::Add:
            return span_avx2::Write8888<BlendKind::Add, DestAlpha>;
        case BlendKind::AlphaAdd:
            return span_avx2::Write8888<BlendKind::AlphaAdd, DestAlpha>;
        case BlendKind::Generic:
            break;
    }
    return general;
}
#endif

BlendKind KindOf(const RasterState& state) {
    // One and Zero leave the source as it is, so such a blend counts as a plain replace. That
    // spares reading the target and lets Prepare offer the fill writer.
    if (!state.alphaBlendEnable || state.brokenBlend ||
        (state.srcBlend == BlendFactor::One && state.destBlend == BlendFactor::Zero)) {
        return BlendKind::Replace;
    }
    if (state.srcBlend == BlendFactor::SrcAlpha && state.destBlend == BlendFactor::InvSrcAlpha) {
        return BlendKind::Alpha;
    }
    if (state.srcBlend == BlendFactor::One && state.destBlend == BlendFactor::One) {
        return BlendKind::Add;
    }
    if (state.srcBlend == BlendFactor::SrcAlpha && state.destBlend == BlendFactor::One) {
        return BlendKind::AlphaAdd;
    }
    return BlendKind::Generic;
}

// The order of the arguments matters: value is the new pixel's alpha or depth, and reference is
// the set alpha limit or the depth already stored. Less therefore passes when the new pixel is
// nearer zero than the stored one.
inline bool Compare(CompareFunc func, uint32_t value, uint32_t reference) {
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

inline uint16_t WideFromDouble(double value) {
    const double scaled = value * 256.0;
    // Written as a negated comparison so that NaN gives 0 along with negative values. A plain
    // `scaled <= 0` would let NaN reach the integer conversion, which is undefined for it.
    // Interpolated colours are in levels, so 127.5 becomes 32640.
    if (!(scaled > 0)) {
        return 0;
    }
    return scaled >= kWideOne ? static_cast<uint16_t>(kWideOne) : static_cast<uint16_t>(scaled + 0.5);
}

// A texel coordinate as 16.16, kept where the fixed point cannot overflow: far outside the
// texture a clamped coordinate reads the edge anyway and a wrapped one repeats.
inline int32_t TexelFixed(double texel, int size, TextureAddress mode) {
    // A position of 16384 in 16.16 is 2^30, which leaves room in 32 bits for the samplers to work
    // around it.
    constexpr double kLimit = 16384.0;
    if (!(std::fabs(texel) < kLimit)) {
        if (std::isfinite(texel) && (mode == TextureAddress::Wrap || mode == TextureAddress::Mirror)) {
            const double period = mode == TextureAddress::Mirror ? 2.0 * size : size;
            // Whole periods are removed before the conversion: for a wrapped texture 256 wide,
            // 20000 loses 78 * 256 = 19968 and reads position 32. A mirrored texture needs two
            // sizes as its period, or it could land in the half that runs the other way.
            texel -= std::floor(texel / period) * period;
        }
        // Tested again because clamped and infinite positions have not been reduced, and a large
        // texture's period can itself exceed the limit.
        if (!(std::fabs(texel) < kLimit)) {
            texel = texel < 0 ? -kLimit : (texel > 0 ? kLimit : 0.0);  // NaN reads texel 0
        }
    }
    return static_cast<int32_t>(std::floor(texel * 65536.0));
}

// The fused span of a draw whose states it serves: a clamped, unkeyed texture without alpha
// test, of a size and pitch its fixed-point positions hold; nullptr otherwise. Whether each
// triangle qualifies (flat colour, no perspective, bilinear, plain modulate) is decided per
// triangle.
FusedSpanFn ChooseFused(const ddraw_internal::SurfaceMemory& texture, PixelLayout textureLayout,
                        PixelLayout targetLayout, BlendKind kind, bool depth, const RasterState& state,
                        const Sampler& sampler, FusedSpans allowed) {
    const bool clamped =
        (state.stage.addressU == TextureAddress::Clamp) && (state.stage.addressV == TextureAddress::Clamp);
    // Unlike the samplers' choice in Prepare, Border does not qualify here. Both sides need at
    // least two texels, and the upper limits on size and pitch bound the positions and row offsets
    // the fused span has to handle.
    if (!clamped || sampler.keyed || state.alphaTestEnable || texture.width < 2 || texture.height < 2 ||
        texture.width > 16384 || texture.height > 16384 || texture.pitch <= 0 || texture.pitch > 32767) {
        return nullptr;
    }
    FusedBlend blend;
    switch (kind) {
        case BlendKind::Replace:
            blend = FusedBlend::Replace;
            break;
        case BlendKind::Alpha:
            blend = FusedBlend::Alpha;
            break;
        case BlendKind::AlphaAdd:
            blend = FusedBlend::AlphaAdd;
            break;
        case BlendKind::Add:
            blend = FusedBlend::Add;
            break;
        default:
            // Other blends have no fused form, so their triangles are drawn by the separate steps.
            return nullptr;
    }
    return ChooseFusedSpan(textureLayout, targetLayout, blend, state.ditherEnable, depth, allowed);
}

}  // namespace

bool SpanPipeline::Prepare(const RenderTarget& target, const RasterState& rasterState,
                           const RasterTexture* texture) {
    // Target and states are copied, so the caller may change its own afterwards. The pixels are
    // not: colour, depth and texture memory are used in place and must stay valid until the batch
    // is drawn. When this returns false the set-up is incomplete and nothing may be drawn with it.
    target_ = target;
    states_ = rasterState;
    state_ = &states_;
    const PixelLayout targetLayout = LayoutOf(target.color);
    if (targetLayout == PixelLayout::Unsupported || target.color.bits == nullptr) {
        return false;
    }
    // A texture without pixel memory counts as no texture, and the draw goes on as an untextured
    // one.
    textured_ = texture != nullptr && texture->memory.bits != nullptr;
    // The general steps' AVX2 forms go with the AVX2 spans and above (which the processor runs,
    // and TESMAR_D3D_SPANS allows).
    vectorSteps_ = TESMAR_SPAN_AVX2 && FusedSpansRun(fusedAllowed_) >= FusedSpans::Avx2;
    PixelLayout textureLayout = PixelLayout::Unsupported;
    if (textured_) {
        textureLayout = LayoutOf(texture->memory);
        // An empty texture is refused because the samplers divide by the size when wrapping and
        // clamp to size - 1, neither of which works for zero.
        if (textureLayout == PixelLayout::Unsupported || texture->memory.width <= 0 ||
            texture->memory.height <= 0) {
            return false;
        }
        sampler_.bits = texture->memory.bits;
        sampler_.pitch = texture->memory.pitch;
        sampler_.width = texWidth_ = texture->memory.width;
        sampler_.height = texHeight_ = texture->memory.height;
        sampler_.addressU = states_.stage.addressU;
        sampler_.addressV = states_.stage.addressV;
        sampler_.keyed = states_.colorKeyEnable && texture->hasColorKey;
        sampler_.keyLow = texture->colorKeyLow;
        sampler_.keyHigh = texture->colorKeyHigh;
        // This covers the samplers' addressing only when both axes clamp. Border is included
        // because Address reads the edge texel for it.
        const bool clamped = (states_.stage.addressU == TextureAddress::Clamp ||
                              states_.stage.addressU == TextureAddress::Border) &&
                             (states_.stage.addressV == TextureAddress::Clamp ||
                              states_.stage.addressV == TextureAddress::Border);
        switch (textureLayout) {
            case PixelLayout::R5G6B5:
                ChooseSamplers<PixelLayout::R5G6B5>(clamped, samplePoint_, sampleLinear_);
#if TESMAR_SPAN_AVX2
                // The vector sampler replaces the bilinear one alone, and only where it needs
                // neither a key test nor wrapping. Point sampling keeps the general form.
                if (vectorSteps_ && clamped && !sampler_.keyed &&
                    span_avx2::ServesLinear(texWidth_, texHeight_, sampler_.pitch)) {
                    sampleLinear_ = span_avx2::SampleLinear565;
                }
#endif
                break;
            case PixelLayout::X1R5G5B5:
                ChooseSamplers<PixelLayout::X1R5G5B5>(clamped, samplePoint_, sampleLinear_);
                break;
            case PixelLayout::X8R8G8B8:
                ChooseSamplers<PixelLayout::X8R8G8B8>(clamped, samplePoint_, sampleLinear_);
#if TESMAR_SPAN_AVX2
                if (vectorSteps_ && clamped && !sampler_.keyed &&
                    span_avx2::ServesLinear(texWidth_, texHeight_, sampler_.pitch)) {
                    sampleLinear_ = span_avx2::SampleLinear8888<false>;
                }
#endif
                break;
            default:
                ChooseSamplers<PixelLayout::A8R8G8B8>(clamped, samplePoint_, sampleLinear_);
#if TESMAR_SPAN_AVX2
                if (vectorSteps_ && clamped && !sampler_.keyed &&
                    span_avx2::ServesLinear(texWidth_, texHeight_, sampler_.pitch)) {
                    sampleLinear_ = span_avx2::SampleLinear8888<true>;
                }
#endif
                break;
        }
    } else {
        texWidth_ = texHeight_ = 0;
        // Without a texture DrawChunk skips sampling, so this white stays in tex_ for the whole
        // batch. A stage that reads the texture then multiplies by one instead of picking up
        // texels from an earlier draw.
        std::fill(tex_, tex_ + kChunk, Wide{kWideOne, kWideOne, kWideOne, kWideOne});
    }

    const bool hasDepth = target.depth.bits != nullptr && target.depthBits > 0;
    // Depth writing depends on the test being on: with zEnable off, nothing is written to the
    // depth buffer even if zWriteEnable is set.
    depthTest_ = hasDepth && states_.zEnable;
    depthWrite_ = depthTest_ && states_.zWriteEnable;
    // The scale is the largest stored depth, so z = 1 maps to it: 65535 for 16 bits and 16777215
    // for 24.
    depthScale_ = target.depthBits >= 32 ? 4294967295.0 : static_cast<double>((1ull << target.depthBits) - 1);

    writer_.bits = target.color.bits;
    writer_.pitch = target.color.pitch;
    writer_.dither = states_.ditherEnable;
    writer_.destHasAlpha = targetLayout == PixelLayout::A8R8G8B8;
    writer_.src = states_.srcBlend;
    writer_.dest = states_.destBlend;
    const BlendKind kind = KindOf(states_);
    switch (targetLayout) {
        case PixelLayout::R5G6B5:
            write_ = ChooseWriter<PixelLayout::R5G6B5>(kind);
#if TESMAR_SPAN_AVX2
            // The general writer is set first and passed on, so a blend without a vector form
            // keeps it.
            if (vectorSteps_) {
                write_ = VectorWriter565(kind, write_);
            }
#endif
            break;
        case PixelLayout::X1R5G5B5:
            write_ = ChooseWriter<PixelLayout::X1R5G5B5>(kind);
            break;
        case PixelLayout::X8R8G8B8:
            write_ = ChooseWriter<PixelLayout::X8R8G8B8>(kind);
#if TESMAR_SPAN_AVX2
            if (vectorSteps_) {
                write_ = VectorWriter8888<false>(kind, write_);
            }
#endif
            break;
        default:
            write_ = ChooseWriter<PixelLayout::A8R8G8B8>(kind);
#if TESMAR_SPAN_AVX2
            if (vectorSteps_) {
                write_ = VectorWriter8888<true>(kind, write_);
            }
#endif
            break;
    }
    // Cleared for each batch, since the context below is filled in only for textured ones and a
    // candidate left from an earlier batch would draw with old pointers and sizes.
    fusedCandidate_ = nullptr;
    if (fusedAllowed_ != FusedSpans::Off && textured_) {
        fusedCandidate_ = ChooseFused(texture->memory, textureLayout, targetLayout, kind, depthTest_, states_,
                                      sampler_, fusedAllowed_);
        fusedContext_.texBits = texture->memory.bits;
        fusedContext_.texPitch = texture->memory.pitch;
        fusedContext_.texWidth = texWidth_;
        fusedContext_.texHeight = texHeight_;
        fusedContext_.bits = target.color.bits;
        fusedContext_.pitch = target.color.pitch;
        fusedContext_.width = target.color.width;
        fusedContext_.height = target.color.height;
        fusedContext_.dither = states_.ditherEnable;
        fusedContext_.depthBits = target.depth.bits;
        fusedContext_.depthPitch = target.depth.pitch;
        fusedContext_.depthSixteen = target.depth.bitsPerPixel == 16;
        fusedContext_.depthWrite = depthWrite_;
        // Shifting a 32-bit one by 32 is undefined, so a full-width depth takes its mask directly.
        fusedContext_.depthMask = target.depthBits >= 32 ? 0xFFFFFFFFu : ((1u << target.depthBits) - 1);
        fusedContext_.depthScale = depthScale_;
        fusedContext_.zFunc = states_.zFunc;
    }
    // A fill is possible only when the target's old pixels do not matter, so blending batches
    // leave this null.
    fillWrite_ = nullptr;
    if (kind == BlendKind::Replace) {
        switch (targetLayout) {
            case PixelLayout::R5G6B5:
                fillWrite_ = FillSpan<PixelLayout::R5G6B5>;
                break;
            case PixelLayout::X1R5G5B5:
                fillWrite_ = FillSpan<PixelLayout::X1R5G5B5>;
                break;
            case PixelLayout::X8R8G8B8:
                fillWrite_ = FillSpan<PixelLayout::X8R8G8B8>;
                break;
            default:
                fillWrite_ = FillSpan<PixelLayout::A8R8G8B8>;
                break;
        }
    }
    return true;
}

void SpanPipeline::SetTriangle(const AttributePlanes& planes, bool flatColor, uint32_t flatDiffuse,
                               uint32_t flatSpecular, bool perspective, bool minified) {
    // Chooses the steps for one triangle from what Prepare set for the batch, so Prepare must have
    // succeeded first. The planes are copied because the fused context points at the copy while
    // the triangle's rows are drawn.
    planes_ = planes;
    // A count of zero makes GenerateColors ignore the kept reciprocals. Otherwise a chunk at the
    // same x and y in this triangle would be shaded with the last triangle's perspective.
    reciprocalCount_ = 0;  // of the last triangle's planes
    flatColor_ = flatColor;
    perspective_ = perspective;
    const TextureStage& stage = states_.stage;
    // Any filter other than Point is drawn as bilinear. The choice also sets the half-texel shift
    // in GenerateCoordinates, so linear_ and sample_ must change together.
    linear_ = (minified ? stage.minFilter : stage.magFilter) != TextureFilter::Point;
    sample_ = linear_ ? sampleLinear_ : samplePoint_;
    if (flatColor) {
        flatDiffuse_ = WideOf(flatDiffuse);
        // Specular alpha is dropped, which matches the zero that GenerateColors stores for
        // interpolated colours.
        flatSpecular_ = WideOf(flatSpecular & 0x00FFFFFF);
    }

    // The stage: the fast modulate family when its arguments are the defaults.
    const bool defaultColorArgs = stage.colorArg1 == arg::Texture &&
                                  (stage.colorArg2 == arg::Current || stage.colorArg2 == arg::Diffuse);
    const bool alphaArgsPlain = stage.alphaArg1 == arg::Texture &&
                                (stage.alphaArg2 == arg::Current || stage.alphaArg2 == arg::Diffuse);
    // Zero means that the colour operation is not a modulate, and keeps the stage out of the fast
    // modulate family.
    int scale = 0;
    if (stage.colorOp == TextureOp::Modulate) {
        scale = 1;
    } else if (stage.colorOp == TextureOp::Modulate2x) {
        scale = 2;
    } else if (stage.colorOp == TextureOp::Modulate4x) {
        scale = 4;
    }
    AlphaSource alpha = AlphaSource::Modulate;
    bool alphaKnown = alphaArgsPlain;
    if (stage.alphaOp == TextureOp::Modulate) {
        alpha = AlphaSource::Modulate;
    } else if (stage.alphaOp == TextureOp::SelectArg1) {
        // With plain arguments the first is the texture and the second the diffuse colour, so
        // SelectArg2 and Disable in the next branch both come down to the diffuse alpha.
        alpha = AlphaSource::Texture;
    } else if (stage.alphaOp == TextureOp::SelectArg2 || stage.alphaOp == TextureOp::Disable) {
        alpha = AlphaSource::Diffuse;
    } else {
        alphaKnown = false;
    }
    const bool plain = !states_.specularEnable && defaultColorArgs && alphaKnown;
    // The texture times the diffuse colour, alpha too: the fused spans' stage.
    const bool plainModulate = plain && textured_ && scale == 1 && alpha == AlphaSource::Modulate;
    // Correct for every stage, so it stays in place unless a faster step below is known to cover
    // the states.
    combine_ = CombineGeneric;
    // An alpha taken from the texture is excluded: without a texture that alpha is white, not the
    // diffuse alpha. Scales 2 and 4 change the colour and so cannot pass the diffuse through
    // either.
    if (plain && !textured_ && (scale == 1 || stage.colorOp == TextureOp::SelectArg2) &&
        (alpha != AlphaSource::Texture)) {
        // White times the diffuse colour is the diffuse colour (alpha likewise).
        combine_ = flatColor ? CombineDiffuse<true> : CombineDiffuse<false>;
    } else if (plain && scale != 0) {
#if TESMAR_SPAN_AVX2
        const CombineFn vector = vectorSteps_ ? VectorModulate(scale, alpha, flatColor) : nullptr;
#else
        const CombineFn vector = nullptr;
#endif
        switch (alpha) {
            case AlphaSource::Modulate:
                combine_ = flatColor ? ModulateByScale<AlphaSource::Modulate, true>(scale)
                                     : ModulateByScale<AlphaSource::Modulate, false>(scale);
                break;
            case AlphaSource::Texture:
                combine_ = flatColor ? ModulateByScale<AlphaSource::Texture, true>(scale)
                                     : ModulateByScale<AlphaSource::Texture, false>(scale);
                break;
            case AlphaSource::Diffuse:
                combine_ = flatColor ? ModulateByScale<AlphaSource::Diffuse, true>(scale)
                                     : ModulateByScale<AlphaSource::Diffuse, false>(scale);
                break;
        }
        if (vector != nullptr) {
            combine_ = vector;
        }
    }
    fused_ = nullptr;
    // The fused span does sampling, stage and write in one, so every condition of its fixed form
    // must hold for this triangle. If one fails, fused_ stays null and DrawRows and DrawSpan use
    // the separate steps.
    if (fusedCandidate_ != nullptr && flatColor && !perspective && linear_ && plainModulate) {
        fused_ = fusedCandidate_;
        fusedContext_.planes = &planes_;
        const double ds = planes_.dx[kU] * static_cast<double>(texWidth_);
        const double dt = planes_.dx[kV] * static_cast<double>(texHeight_);
        constexpr double kLimit = 1 << 14;
        // The step is the texel distance between neighbouring pixels in 16.16. Below the limit it
        // stays within 2^30; a larger one, or NaN, is replaced by zero so that the conversion
        // cannot overflow.
        fusedContext_.dsFixed = std::fabs(ds) < kLimit ? static_cast<int32_t>(std::lround(ds * 65536.0)) : 0;
        fusedContext_.dtFixed = std::fabs(dt) < kLimit ? static_cast<int32_t>(std::lround(dt * 65536.0)) : 0;
        const auto steps = [](int32_t step, uint32_t count) {
            // The product is taken unsigned because it may exceed 32 bits, which is undefined for
            // signed numbers. A step of 8192 texels is 2^29, and eight of them wrap to zero.
            return static_cast<int32_t>(static_cast<uint32_t>(step) * count);  // wraps as lanes do
        };
        for (uint32_t k = 0; k < 8; ++k) {
            // Lane k holds the offset of pixel k from the first of a group of eight, and the two
            // Step8 values move the whole group on to the next eight pixels.
            fusedContext_.sLanes[k] = steps(fusedContext_.dsFixed, k);
            fusedContext_.tLanes[k] = steps(fusedContext_.dtFixed, k);
        }
        fusedContext_.sStep8 = steps(fusedContext_.dsFixed, 8);
        fusedContext_.tStep8 = steps(fusedContext_.dtFixed, 8);
        fusedContext_.diffuse[0] = flatDiffuse_.b;
        fusedContext_.diffuse[1] = flatDiffuse_.g;
        fusedContext_.diffuse[2] = flatDiffuse_.r;
        fusedContext_.diffuse[3] = flatDiffuse_.a;
    }
    // Must agree with the same test in DrawChunk. A draw that needs the mask cannot be filled,
    // since single pixels may have to be left out.
    const bool needMask = sampler_.keyed || states_.alphaTestEnable || depthTest_;
    // Lets DrawSpan fill a whole row at once. The test reads combine_ and, through
    // ColorsConstantAlongRow, planes_ and perspective_, so it has to come after all of them are
    // set.
    fillsRows_ = fillWrite_ != nullptr && !textured_ && !needMask &&
                 ((flatColor && combine_ == static_cast<CombineFn>(CombineDiffuse<true>)) ||
                  (!flatColor && combine_ == static_cast<CombineFn>(CombineDiffuse<false>) &&
                   ColorsConstantAlongRow()));
}

void SpanPipeline::GenerateCoordinates(int x, int y, int n) {
    const AttributePlanes& p = planes_;
    // Texel centres lie at half positions. Taking off one half for bilinear filtering makes a
    // position on a centre come out whole with zero fraction, so that texel is returned unmixed.
    const double offset = linear_ ? 0.5 : 0.0;
    const double width = texWidth_;
    const double height = texHeight_;
    if (!perspective_) {
        const double u0 = p.c[kU] + p.dx[kU] * x + p.dy[kU] * y;
        const double v0 = p.c[kV] + p.dx[kV] * x + p.dy[kV] * y;
        const double s0 = u0 * width - offset;
        const double t0 = v0 * height - offset;
        const double ds = p.dx[kU] * width;
        const double dt = p.dx[kV] * height;
        const double s1 = s0 + ds * n;
        const double t1 = t0 + dt * n;
        constexpr double kSafe = 16000.0;
        // Positions change evenly along the row, so checking both ends covers everything between
        // them. A NaN fails the comparisons and goes to TexelFixed. As both ends lie within 16000,
        // the step is below 32000 texels and also fits in 16.16.
        if (std::fabs(s0) < kSafe && std::fabs(s1) < kSafe && std::fabs(t0) < kSafe &&
            std::fabs(t1) < kSafe) {
            // Stepped in fixed point: the rounding of the step moves a coordinate by at most
            // a chunk's length in 2^-17 texels.
            const int32_t sFixed = static_cast<int32_t>(std::floor(s0 * 65536.0));
            const int32_t tFixed = static_cast<int32_t>(std::floor(t0 * 65536.0));
            const int32_t dsFixed = static_cast<int32_t>(std::lround(ds * 65536.0));
            const int32_t dtFixed = static_cast<int32_t>(std::lround(dt * 65536.0));
#if TESMAR_SPAN_AVX2
            if (vectorSteps_) {
                span_avx2::FixedTexels(sFixed, dsFixed, tFixed, dtFixed, n, s_, t_);
                return;
            }
#endif
            for (int i = 0; i < n; ++i) {
                s_[i] = sFixed + dsFixed * i;
                t_[i] = tFixed + dtFixed * i;
            }
            return;
        }
        for (int i = 0; i < n; ++i) {
            // Far positions are computed and reduced one at a time, since stepping in fixed point
            // would overflow.
            s_[i] = TexelFixed(s0 + ds * i, texWidth_, states_.stage.addressU);
            t_[i] = TexelFixed(t0 + dt * i, texHeight_, states_.stage.addressV);
        }
        return;
    }
    // In perspective the planes hold u and v already multiplied by rhw, as those products are
    // linear on the screen. Each pixel has to divide by its own rhw to get the coordinates back.
    const double rhw0 = p.c[kRhw] + p.dx[kRhw] * x + p.dy[kRhw] * y;
    const double u0 = p.c[kU] + p.dx[kU] * x + p.dy[kU] * y;
    const double v0 = p.c[kV] + p.dx[kV] * x + p.dy[kV] * y;
#if TESMAR_SPAN_AVX2
    if (vectorSteps_) {
        double farS[kChunk], farT[kChunk];
        uint8_t far[kChunk];
        const span_avx2::PerspectiveRow row{rhw0,     p.dx[kRhw], u0,     p.dx[kU], v0,
                                            p.dx[kV], width,      height, offset};
        // Records which pixels the reciprocals belong to, so that GenerateColors can tell whether
        // they fit the chunk it is given.
        reciprocalX_ = x;
        reciprocalY_ = y;
        reciprocalCount_ = n;
        // Positions too far out for the vector form are flagged and returned as doubles, and then
        // go through the same reduction as in the scalar loop.
        if (span_avx2::PerspectiveTexels(row, n, s_, t_, reciprocals_, farS, farT, far) > 0) {
            for (int i = 0; i < n; ++i) {
                if (far[i]) {
                    s_[i] = TexelFixed(farS[i], texWidth_, states_.stage.addressU);
                    t_[i] = TexelFixed(farT[i], texHeight_, states_.stage.addressV);
                }
            }
        }
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        const double rhw = rhw0 + p.dx[kRhw] * i;
        // A zero rhw gives w = 0 instead of infinity, so the pixel reads a position near the
        // texture's origin.
        const double w = rhw != 0 ? 1.0 / rhw : 0.0;
        s_[i] = TexelFixed((u0 + p.dx[kU] * i) * w * width - offset, texWidth_, states_.stage.addressU);
        t_[i] = TexelFixed((v0 + p.dx[kV] * i) * w * height - offset, texHeight_, states_.stage.addressV);
    }
}

void SpanPipeline::GenerateColors(int x, int y, int n) {
    const AttributePlanes& p = planes_;
    double start[kAttributeCount];
    // Relies on the colour attributes being numbered without gaps from kB to kSpecR.
    for (int a = kB; a <= kSpecR; ++a) {
        start[a] = p.c[a] + p.dx[a] * x + p.dy[a] * y;
    }
    const double rhw0 = p.c[kRhw] + p.dx[kRhw] * x + p.dy[kRhw] * y;
    // Specular is skipped for the fast stages because none of them reads it.
    const bool withSpecular = combine_ == CombineGeneric;
#if TESMAR_SPAN_AVX2
    if (vectorSteps_ && !withSpecular) {
        // The chunk's texel positions, worked out first, leave their reciprocals of rhw.
        const bool known = perspective_ && x == reciprocalX_ && y == reciprocalY_ && n <= reciprocalCount_;
        // The reciprocals are reused only if the chunk starts at the same pixel and is no longer
        // than the one they were made for; a shorter one, such as the single pixel of a constant
        // row, is fine. This depends on DrawChunk generating the coordinates before the colours.
        span_avx2::ShadedColors(start + kB, p.dx + kB, perspective_, rhw0, p.dx[kRhw],
                                known ? reciprocals_ : nullptr, n, diffuse_);
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        double w = 1.0;
        if (perspective_) {
            const double rhw = rhw0 + p.dx[kRhw] * i;
            w = rhw != 0 ? 1.0 / rhw : 0.0;
        }
        diffuse_[i] = Wide{
            WideFromDouble((start[kB] + p.dx[kB] * i) * w), WideFromDouble((start[kG] + p.dx[kG] * i) * w),
            WideFromDouble((start[kR] + p.dx[kR] * i) * w), WideFromDouble((start[kA] + p.dx[kA] * i) * w)};
        if (withSpecular) {
            specular_[i] = Wide{WideFromDouble((start[kSpecB] + p.dx[kSpecB] * i) * w),
                                WideFromDouble((start[kSpecG] + p.dx[kSpecG] * i) * w),
                                WideFromDouble((start[kSpecR] + p.dx[kSpecR] * i) * w), 0};
        }
    }
}

bool SpanPipeline::ColorsConstantAlongRow() const {
    const AttributePlanes& p = planes_;
    // Colours are divided by rhw in perspective, so a changing rhw makes them vary along the row
    // even where their own planes are level.
    if (perspective_ && p.dx[kRhw] != 0) {
        return false;
    }
    for (int a = kB; a <= kSpecR; ++a) {
        // The comparison with zero is exact. Specular slopes count too, even for a stage that
        // ignores them, which costs some speed but cannot change a pixel.
        if (p.dx[a] != 0) {
            return false;
        }
    }
    return true;
}

bool SpanPipeline::TestAlpha(int n) {
    bool killed = false;
    const uint32_t reference = states_.alphaRef;
    for (int i = 0; i < n; ++i) {
        // The alpha is rounded to 8 bits first, so that it is compared on the scale of alphaRef.
        // Pixels already dead are skipped, so the result reports only kills made here.
        if (live_[i] && !Compare(states_.alphaFunc, ToByte(src_[i].a), reference)) {
            live_[i] = 0;
            killed = true;
        }
    }
    return killed;
}

bool SpanPipeline::TestDepth(int x, int y, int n) {
    const AttributePlanes& p = planes_;
    // Depth is linear on the screen and needs no division by rhw, even for triangles in
    // perspective.
    const double z0 = p.c[kZ] + p.dx[kZ] * x + p.dy[kZ] * y;
    uint8_t* row = target_.depth.bits + static_cast<ptrdiff_t>(y) * target_.depth.pitch;
    const bool sixteen = target_.depth.bitsPerPixel == 16;
    const uint32_t mask = target_.depthBits >= 32 ? 0xFFFFFFFFu : ((1u << target_.depthBits) - 1);
    bool killed = false;
    for (int i = 0; i < n; ++i) {
        if (!live_[i]) {
            continue;
        }
        double z = z0 + p.dx[kZ] * i;
        // Limits z to 0..1 so that the integer conversion stays in range; NaN fails the first
        // comparison and becomes 0.
        z = z > 0 ? (z < 1 ? z : 1.0) : 0.0;
        // Rounds to the nearest step: with 16 bits, z = 0.5 is 32767.5 and becomes 32768.
        const uint32_t depth = static_cast<uint32_t>(z * depthScale_ + 0.5);
        uint32_t stored;
        if (sixteen) {
            uint16_t value;
            std::memcpy(&value, row + 2 * (x + i), 2);
            stored = value;
        } else {
            std::memcpy(&stored, row + 4 * (x + i), 4);
            // Bits above the depth value, such as the top eight beside a 24-bit depth, must not
            // take part in the comparison.
            stored &= mask;
        }
        if (!Compare(states_.zFunc, depth, stored)) {
            live_[i] = 0;
            killed = true;
            continue;
        }
        if (depthWrite_) {
            if (sixteen) {
                const uint16_t value = static_cast<uint16_t>(depth);
                std::memcpy(row + 2 * (x + i), &value, 2);
            } else {
                uint32_t word;
                std::memcpy(&word, row + 4 * (x + i), 4);
                // Puts the new depth in and keeps the bits outside the mask, so whatever shares
                // the word with the depth is preserved.
                word = (word & ~mask) | depth;
                std::memcpy(row + 4 * (x + i), &word, 4);
            }
        }
    }
    return killed;
}

void SpanPipeline::DrawRows(FusedRow* rows, int count) {
    if (fused_ == nullptr) {
        for (int i = 0; i < count; ++i) {
            DrawSpan(rows[i].y, rows[i].x, rows[i].count);
        }
        return;
    }
    int done = 0;
    while (done < count) {
        // The return value is the number of rows finished. Anything less than what was asked for
        // means that the row at rows[done] still has pixels the general steps must draw before the
        // fused span is tried again.
        done += fused_(fusedContext_, rows + done, count - done);
        if (done == count) {
            break;
        }
        // A chunk out of the fused span's range: the general steps draw it.
        FusedRow& row = rows[done];
        // The step buffers hold kChunk pixels, so a longer row is taken over in parts. Moving x
        // and count on in place changes the caller's rows, and lets the fused span resume right
        // after this chunk.
        const int n = row.count < kChunk ? row.count : kChunk;
        DrawChunk(row.y, row.x, n);
        row.x += n;
        row.count -= n;
        if (row.count == 0) {
            ++done;
        }
    }
}

void SpanPipeline::DrawSpan(int y, int x, int count) {
    if (fused_ == nullptr && fillsRows_) {
        // One colour along the row: the whole span is one fill, its pattern worked out once.
        if (!flatColor_) {
            // One pixel is enough, because fillsRows_ was set only if the colours do not change
            // along a row.
            GenerateColors(x, y, 1);
        }
        src_[0] = flatColor_ ? flatDiffuse_ : diffuse_[0];
        // The count may be larger than kChunk here: the fill reads src_[0] alone and gets no mask,
        // so no step buffer is overrun.
        fillWrite_(writer_, x, y, count, src_, nullptr);
        return;
    }
    while (count > 0) {
        const int n = count < kChunk ? count : kChunk;
        FusedRow row{y, x, n, 0};
        // The fused span is offered each chunk as a single row, and a result of zero sends that
        // chunk through the general steps.
        if (fused_ == nullptr || fused_(fusedContext_, &row, 1) == 0) {
            DrawChunk(y, x, n);
        }
        x += n;
        count -= n;
    }
}

void SpanPipeline::DrawChunk(int y, int x, int n) {
    bool killed = false;
    const bool needMask = sampler_.keyed || states_.alphaTestEnable || depthTest_;
    if (needMask) {
        // The mask starts as all ones because sampling and the two tests can only clear entries.
        // It has to be set before sampling, where the colour key makes the first kills.
        std::memset(live_, 1, n);
    }
    if (textured_) {
        GenerateCoordinates(x, y, n);
        sample_(sampler_, s_, t_, n, tex_, live_, killed);
    }
    // Colours that do not change along the row are worked out once; a plain untextured replace of
    // such a span is a fill, as for a flat colour.
    const bool rowColor = !flatColor_ && ColorsConstantAlongRow();
    if (!flatColor_) {
        GenerateColors(x, y, rowColor ? 1 : n);
    }
    const bool fill = fillWrite_ != nullptr && !textured_ && !needMask &&
                      ((flatColor_ && combine_ == static_cast<CombineFn>(CombineDiffuse<true>)) ||
                       (rowColor && combine_ == static_cast<CombineFn>(CombineDiffuse<false>)));
    if (fill) {
        src_[0] = flatColor_ ? flatDiffuse_ : diffuse_[0];
        fillWrite_(writer_, x, y, n, src_, nullptr);
    } else {
        if (rowColor) {
            // The combine step reads a colour for every pixel, so the one that was worked out is
            // spread over the chunk. Specular is copied too, for the general stage.
            std::fill(diffuse_ + 1, diffuse_ + n, diffuse_[0]);
            std::fill(specular_ + 1, specular_ + n, specular_[0]);
        }
        combine_(*this, n);
        // The alpha test must come before the depth test, because TestDepth also writes depth: a
        // pixel rejected by key or alpha would otherwise leave its depth behind and hide what is
        // drawn later.
        if (states_.alphaTestEnable) {
            killed |= TestAlpha(n);
        }
        if (depthTest_) {
            killed |= TestDepth(x, y, n);
        }
        // Passing null when no test applies spares the writer the check of a mask, which in that
        // case has not been set either.
        write_(writer_, x, y, n, src_, needMask ? live_ : nullptr);
    }
}

}  // namespace d3d_raster
