// Blit kernels. Stretching works in 16.16 fixed point with pixel centres at i + 0.5 on both
// sides; bilinear filtering spreads the channels of a pixel apart in one integer so that all of
// them are weighted with one multiplication each, and blends each source row pair once per
// destination row. The stretches' inner loops run as AVX-512 or AVX2 loops where the processor
// has them (blit_avx512, blit_avx2), with the same integer arithmetic and so the same pixels.
#include "platform/ddraw/blit.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/ddraw/blit_avx2.h"
#include "platform/ddraw/blit_avx512.h"
#include "platform/ddraw/rect_math.h"

namespace ddraw_internal {

namespace {

// One setting for the whole process, handed out by reference so that ChooseBlitLoops can write
// what the two tests below and StretchNearestOf read. It starts at Best.
BlitLoops& ChosenLoops() {
    static BlitLoops loops = BlitLoops::Best;
    return loops;
}

// The processor is asked once, on the first call; the chosen loops are read again on every call,
// so a new choice takes effect from the next blit on.
bool UseAvx2() {
    static const bool available = blit_avx2::Available();
    return available && ChosenLoops() != BlitLoops::Plain;
}

// Needs Best exactly, where UseAvx2 accepts whatever is not Plain: a choice between the two leaves
// the AVX2 loops running without the AVX-512 ones.
bool UseAvx512() {
    static const bool available = blit_avx512::Available();
    return available && ChosenLoops() == BlitLoops::Best;
}

// The pixel comes back in the low bits with zeros above it, so that it compares directly with a
// raw key. memcpy allows for any alignment, and three-byte pixels are read byte by byte so that
// the last one in a row touches nothing beyond itself. Sizes other than 2 and 3 are read as four
// bytes.
uint32_t LoadPixel(const uint8_t* p, int bytes) {
    switch (bytes) {
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 3:
            return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16);
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// The counterpart of LoadPixel: bits of v above the pixel's size are dropped, and a three-byte
// store leaves the neighbouring byte alone.
void StorePixel(uint8_t* p, int bytes, uint32_t v) {
    switch (bytes) {
        case 2: {
            const uint16_t w = static_cast<uint16_t>(v);
            std::memcpy(p, &w, 2);
            return;
        }
        case 3:
            p[0] = static_cast<uint8_t>(v);
            p[1] = static_cast<uint8_t>(v >> 8);
            p[2] = static_cast<uint8_t>(v >> 16);
            return;
        default:
            std::memcpy(p, &v, 4);
            return;
    }
}

// ---- Sampling positions -----------------------------------------------------------------------

// Source positions, in 16.16 fixed point, of the destination pixels [first, first + count) of a
// span of `destLength` pixels showing `sourceLength` source pixels from `sourceStart`.
struct Axis {
    // Source pixels per destination pixel in 16.16, rounded down: 3 pixels shown in 2 give
    // 0x18000, which is 1.5.
    int64_t step;
    int64_t origin;  // position of the centre of destination pixel 0, less half a pixel
    int sourceStart;
    int sourceEnd;  // exclusive

    // destLength must not be 0. The initialisers run in the order the members are declared, so
    // step has to stay declared before origin, which uses it. Example: 2 source pixels from 0
    // shown in 4 give step 0x8000 and origin 0x4000 - 0x8000 = -0x4000, so destination pixels 0 to
    // 3 lie at -0.25, 0.25, 0.75 and 1.25.
    Axis(int sourceStart, int sourceLength, int destLength)
        : step((int64_t{sourceLength} << 16) / destLength),
          origin((int64_t{sourceStart} << 16) + step / 2 - 0x8000),
          sourceStart(sourceStart),
          sourceEnd(sourceStart + sourceLength) {}

    // The two neighbours and the weight of the second, for bilinear filtering.
    void Linear(int i, int weightBits, int& first, int& second, unsigned& weight) const {
        // Positions left of the first source pixel's centre are raised to it before the shift;
        // otherwise -0.25 would round down to pixel -1, outside the source rectangle.
        int64_t position = origin + step * i;
        if (position < (int64_t{sourceStart} << 16)) {
            position = int64_t{sourceStart} << 16;
        }
        first = static_cast<int>(position >> 16);
        // Keeps the top weightBits bits of the fraction: 0.75 (0xC000) is 24 of 32 with 5 bits and
        // 192 of 256 with 8. The weight therefore never reaches the full 32 or 256.
        weight = static_cast<unsigned>((position & 0xFFFF) >> (16 - weightBits));
        second = first + 1;
        // At or past the last source pixel both neighbours become that pixel, so second never
        // names a pixel outside the rectangle, even though first + 1 would.
        if (first >= sourceEnd - 1) {
            first = second = sourceEnd - 1;
            weight = 0;
        }
    }

    // Adding 0x8000 takes back the half pixel that origin leaves out, and the shift then gives the
    // pixel containing the centre. With 2 pixels shown in 4, the centres 0.25, 0.75, 1.25 and 1.75
    // give 0, 0, 1, 1. The clamp keeps the index inside the source rectangle.
    int Nearest(int i) const {
        const int index = static_cast<int>((origin + 0x8000 + step * i) >> 16);
        return std::clamp(index, sourceStart, sourceEnd - 1);
    }
};

// ---- Channel spreading for bilinear filtering -------------------------------------------------

// 16-bit pixels: the word is doubled into 32 bits and masked so that each field has five free
// bits above it, then blended with 5-bit weights.
struct Spread16 {
    using Wide = uint32_t;
    static constexpr int WeightBits = 5;
    // The bits that the fields occupy in the doubled word. For 5-6-5 it is 0x07E0F81F: green in
    // the high half, red and blue in the low half.
    uint32_t mask;
    // Half of the weight total, 16, placed at the lowest bit of each field, so that the shift in
    // Lerp rounds to nearest.
    uint32_t rounding;

    Wide Spread(uint32_t p) const { return (p | (p << 16)) & mask; }
    // The two halves hold different fields, so folding the high one onto the low one puts the
    // pixel together again. The final mask removes the copy left in the high half.
    uint32_t Pack(Wide s) const { return (s | (s >> 16)) & 0xFFFF; }
    // The weights add up to 32, so a field's sum needs five more bits than the field, which is the
    // room SpreadFor16 checks for. The mask then removes the fractions that the shift leaves below
    // each field. Example: 31 and 0 with w = 8 give (31 * 24 + 16) >> 5 = 23.
    Wide Lerp(Wide a, Wide b, unsigned w) const { return ((a * (32 - w) + b * w + rounding) >> 5) & mask; }
    // A row of vertical blends is kept spread.
    uint32_t Keep(Wide s) const { return s; }
    Wide Take(uint32_t kept) const { return kept; }
};

// 24- and 32-bit pixels: four bytes spread over 64 bits, 8-bit weights.
struct Spread32 {
    using Wide = uint64_t;
    static constexpr int WeightBits = 8;

    // Bytes 0 and 2 stay where they are, and bytes 1 and 3 move up to bits 32 and 48, so that each
    // has eight clear bits above it: 0xAABBCCDD becomes 0x00AA00CC00BB00DD. The top byte of a
    // 24-bit pixel is 0 and stays 0 through the blends.
    Wide Spread(uint32_t p) const { return (p & 0x00FF00FFu) | (uint64_t{p & 0xFF00FF00u} << 24); }
    uint32_t Pack(Wide s) const {
        return static_cast<uint32_t>(s & 0x00FF00FFu) | static_cast<uint32_t>((s >> 24) & 0xFF00FF00u);
    }
    // A field's largest sum is 255 * 256 + 128 = 65408, which fits its 16 bits, so nothing carries
    // into the next field. Example: 255 and 0 with w = 64 give (255 * 192 + 128) >> 8 = 191.
    Wide Lerp(Wide a, Wide b, unsigned w) const {
        return ((a * (256 - w) + b * w + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
    }
    // A blend has a byte in each field, so it packs into a pixel and spreads back unchanged: a row
    // of vertical blends is kept packed, as the vector loops blend bytes spread by unpacking.
    uint32_t Keep(Wide s) const { return Pack(s); }
    Wide Take(uint32_t kept) const { return Spread(kept); }
};

// A 16-bit layout can be spread when each field, moved to its place in the doubled word, keeps
// five clear bits above it.
std::optional<Spread16> SpreadFor16(const PixelFormat& format) {
    const uint32_t fields[] = {format.redMask, format.greenMask, format.blueMask, format.alphaMask};
    uint32_t mask = 0;
    uint32_t rounding = 0;
    uint32_t lowHalf = 0;
    uint32_t highHalf = 0;
    for (uint32_t field : fields) {
        if (field == 0) {
            continue;
        }
        // Alternate fields go to the high half so that neighbours are far enough apart.
        const bool high = (field & format.greenMask) != 0;
        const uint32_t placed = high ? field << 16 : field;
        // The rounding bit sits four above the field's lowest bit and must still be inside the
        // 32-bit word.
        if (std::countr_zero(placed) + 4 > 31) {
            return std::nullopt;
        }
        (high ? highHalf : lowHalf) |= placed;
        mask |= placed;
        rounding |= 1u << (std::countr_zero(placed) + 4);
    }
    // Each field grows by five bits when weighted; it must not reach the next field.
    for (uint32_t half : {lowHalf, highHalf}) {
        for (uint32_t rest = half; rest != 0;) {
            const int low = std::countr_zero(rest);
            // Adding 1 carries through the lowest ones and leaves the bits above the next zero
            // unchanged, so the and-not keeps just the lowest run: 0xF81F gives 0x001F.
            const uint32_t run = (rest >> low) & ~((rest >> low) + 1);  // contiguous run
            const int length = std::popcount(run);
            const uint32_t grown = ((uint64_t{1} << (length + 5)) - 1) << low;
            // Refuses the layout if the grown run covers another placed bit or passes bit 31.
            // Green of 5-6-5 just fits: 21 + 6 + 5 = 32. With four-bit fields, blue at bit 0 grows
            // to bits 0 to 8 and meets a red that starts at bit 8, so BlitPixels uses the
            // nearest-pixel stretch for that layout.
            if ((grown & (mask & ~(run << low))) != 0 || low + length + 5 > 32) {
                return std::nullopt;
            }
            rest &= ~(run << low);
        }
    }
    return Spread16{mask, rounding};
}

// ---- Kernels ----------------------------------------------------------------------------------

// Destination pixel x of the mapping's destination rectangle, relative to it.
struct ClipSpan {
    int firstColumn;  // relative to mapping.dest.left
    int columns;
    int firstRow;  // relative to mapping.dest.top
    int rows;
};

// Expects a clip inside mapping.dest. The same-size copies use these offsets without clamping, so
// a clip reaching outside would make them read outside the source rectangle.
ClipSpan SpanOf(const BlitMapping& mapping, const RECT& clip) {
    return ClipSpan{clip.left - mapping.dest.left, RectWidth(clip), clip.top - mapping.dest.top,
                    RectHeight(clip)};
}

// For equal sizes only: source and destination advance together, one pixel at a time. Where the
// source pixel equals the key, the destination pixel is written back with its own value, which
// keeps the inner loop free of branches.
template <typename Pixel>
void CopyKeyed(Pixels target, ConstPixels source, const BlitMapping& mapping, const RECT& clip, Pixel key) {
    const ClipSpan span = SpanOf(mapping, clip);
    for (int row = 0; row < span.rows; ++row) {
        const int sourceY = mapping.source.top + span.firstRow + row;
        const Pixel* from = reinterpret_cast<const Pixel*>(source.bits + sourceY * source.pitch) +
                            mapping.source.left + span.firstColumn;
        Pixel* to = reinterpret_cast<Pixel*>(target.bits + (clip.top + row) * target.pitch) + clip.left;
        for (int x = 0; x < span.columns; ++x) {
            const Pixel p = from[x];
            to[x] = p == key ? to[x] : p;
        }
    }
}

// Copies the clipped rows whole, leaving whatever lies between the clip and the pitch untouched.
// memcpy requires that a source row and its target row do not overlap.
void CopyExact(int bytes, Pixels target, ConstPixels source, const BlitMapping& mapping, const RECT& clip) {
    const ClipSpan span = SpanOf(mapping, clip);
    const size_t rowBytes = static_cast<size_t>(span.columns) * bytes;
    for (int row = 0; row < span.rows; ++row) {
        const int sourceY = mapping.source.top + span.firstRow + row;
        const uint8_t* from =
            source.bits + sourceY * source.pitch + (mapping.source.left + span.firstColumn) * bytes;
        uint8_t* to = target.bits + (clip.top + row) * target.pitch + clip.left * bytes;
        std::memcpy(to, from, rowBytes);
    }
}

// Per thread, so blits on different threads do not share it, and it keeps its capacity from one
// blit to the next. The stretch loops of all pixel sizes use the same vector, so its contents
// count only until the next stretch on that thread.
std::vector<int>& ScratchColumns() {
    thread_local std::vector<int> columns;
    return columns;
}

// The pixel size and whether there is a key are fixed per loop, so the inner loop is a plain
// indexed load and store.
template <int bytes, bool keyed>
void StretchNearestOf(Pixels target, ConstPixels source, const BlitMapping& mapping, const RECT& clip,
                      uint32_t key) {
    const ClipSpan span = SpanOf(mapping, clip);
    const Axis across(mapping.source.left, RectWidth(mapping.source), RectWidth(mapping.dest));
    const Axis down(mapping.source.top, RectHeight(mapping.source), RectHeight(mapping.dest));
    std::vector<int>& columns = ScratchColumns();
    columns.resize(span.columns);
    for (int x = 0; x < span.columns; ++x) {
        // Byte offsets from the start of the source row, not from the source rectangle, because
        // `from` below points at the row's first byte.
        columns[x] = across.Nearest(span.firstColumn + x) * bytes;
    }
    // The Plain choice turns off the copying of repeated rows as well, so each row is then worked
    // out pixel by pixel.
    const bool fast = ChosenLoops() != BlitLoops::Plain;
    thread_local blit_avx512::NearestPlan plan;
    // The columns are the same for every row, so one plan serves the whole blit. If none can be
    // made, the AVX2 loop or the plain one takes over.
    const bool permuting = UseAvx512() && blit_avx512::PlanNearest(bytes, columns.data(), span.columns, plan);
    const bool avx2 = !permuting && UseAvx2();
    const int rowEnd = across.sourceEnd * bytes;  // the bytes of a source row the loops may read
    const size_t rowBytes = static_cast<size_t>(span.columns) * bytes;
    // Matches no row of a source rectangle that starts at 0 or below it, so the first row is never
    // taken for a repeat and nothing above the clip is copied.
    int previousSourceRow = -1;
    for (int row = 0; row < span.rows; ++row) {
        const int sourceRow = down.Nearest(span.firstRow + row);
        const uint8_t* from = source.bits + sourceRow * source.pitch;
        uint8_t* to = target.bits + (clip.top + row) * target.pitch + clip.left * bytes;
        // Not for keyed stretches: the row above then also holds destination pixels that showed
        // through, and they belong to that row alone. At twice the height, rows 0 and 1 both show
        // source row 0, and the second is a plain copy of the first.
        if (!keyed && fast && sourceRow == previousSourceRow) {
            // A row made from the same source row as the one above: the same pixels.
            std::memcpy(to, to - target.pitch, rowBytes);
            continue;
        }
        previousSourceRow = sourceRow;
        if (permuting) {
            blit_avx512::NearestRow(plan, keyed, key, from, to);
            continue;
        }
        // The AVX2 loop returns how many pixels it did, and the loop below finishes the row from
        // there; without AVX2 it does the whole row.
        int x = avx2
                    ? blit_avx2::NearestRow(bytes, keyed, key, from, columns.data(), span.columns, rowEnd, to)
                    : 0;
        for (; x < span.columns; ++x) {
            const uint32_t p = LoadPixel(from + columns[x], bytes);
            if constexpr (keyed) {
                // Without a branch: keyed and drawn pixels mix unpredictably in sprites.
                uint8_t* pixel = to + x * bytes;
                StorePixel(pixel, bytes, p == key ? LoadPixel(pixel, bytes) : p);
            } else {
                StorePixel(to + x * bytes, bytes, p);
            }
        }
    }
}

// Turns the pixel size and the presence of a key into template arguments, once per blit. Sizes
// other than 2 and 3 run as four-byte pixels.
void StretchNearest(int bytes, Pixels target, ConstPixels source, const BlitMapping& mapping,
                    const RECT& clip, std::optional<uint32_t> key) {
    // A key outside the pixels' range matches none of them.
    if (key && bytes < 4 && *key >> (bytes * 8) != 0) {
        // A 16-bit stretch with key 0x12345 has 1 left after the shift, so it goes on as a stretch
        // without a key. Four-byte pixels are excluded before the shift because shifting a 32-bit
        // value by 32 is undefined.
        key.reset();
    }
    const uint32_t value = key.value_or(0);
    switch (bytes) {
        case 2:
            return key ? StretchNearestOf<2, true>(target, source, mapping, clip, value)
                       : StretchNearestOf<2, false>(target, source, mapping, clip, value);
        case 3:
            return key ? StretchNearestOf<3, true>(target, source, mapping, clip, value)
                       : StretchNearestOf<3, false>(target, source, mapping, clip, value);
        default:
            return key ? StretchNearestOf<4, true>(target, source, mapping, clip, value)
                       : StretchNearestOf<4, false>(target, source, mapping, clip, value);
    }
}

// The bilinear stretch's vector loops for a pixel size: AVX-512 steps first, then AVX2 ones for
// what is left; each pass returns how many pixels they did.
template <int bytes, typename Spreader>
struct BilinearLoops {
    // Held by reference, so the spreader must outlive this object.
    const Spreader& spreader;
    bool avx512;
    bool avx2;

    // Returns how many pixels of the blended line are finished, counted from the left; 0 when
    // neither set is in use. The caller's plain loop does the others.
    int Rows(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out) const {
        int done = 0;
        if (avx512) {
            done = RowsOf<Avx512>(upper, lower, weight, count, out);
        }
        if (avx2) {
            // The source rows advance by bytes and the output by whole words, since the blended
            // line holds one 32-bit word per pixel at every pixel size.
            done +=
                RowsOf<Avx2>(upper + done * bytes, lower + done * bytes, weight, count - done, out + done);
        }
        return done;
    }

    // The second pass, chained like Rows.
    int Columns(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                int count, uint8_t* to) const {
        int done = 0;
        if (avx512) {
            done = ColumnsOf<Avx512>(line, firsts, seconds, weights, count, to);
        }
        if (avx2) {
            // `line` is not advanced with the other pointers: firsts and seconds are indices from
            // its beginning, whichever destination pixel they belong to.
            done += ColumnsOf<Avx2>(line, firsts + done, seconds + done, weights + done, count - done,
                                    to + done * bytes);
        }
        return done;
    }

  private:
    // Empty tags that select the instruction set at compile time.
    struct Avx512 {};
    struct Avx2 {};

    // Has to branch with if constexpr: the mask and rounding exist in Spread16 alone, so the
    // two-byte calls would not compile for Spread32. Two-byte pixels must therefore come with a
    // Spread16.
    template <typename Set>
    int RowsOf(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out) const {
        if constexpr (bytes == 2) {
            const auto* up = reinterpret_cast<const uint16_t*>(upper);
            const auto* down = reinterpret_cast<const uint16_t*>(lower);
            if constexpr (std::is_same_v<Set, Avx512>) {
                return blit_avx512::BlendRows16(up, down, weight, spreader.mask, spreader.rounding, count,
                                                out);
            } else {
                return blit_avx2::BlendRows16(up, down, weight, spreader.mask, spreader.rounding, count, out);
            }
        } else if constexpr (bytes == 3) {
            return std::is_same_v<Set, Avx512> ? blit_avx512::BlendRows24(upper, lower, weight, count, out)
                                               : blit_avx2::BlendRows24(upper, lower, weight, count, out);
        } else {
            return std::is_same_v<Set, Avx512> ? blit_avx512::BlendRows32(upper, lower, weight, count, out)
                                               : blit_avx2::BlendRows32(upper, lower, weight, count, out);
        }
    }

    template <typename Set>
    int ColumnsOf(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                  int count, uint8_t* to) const {
        if constexpr (bytes == 2) {
            auto* out = reinterpret_cast<uint16_t*>(to);
            if constexpr (std::is_same_v<Set, Avx512>) {
                return blit_avx512::BlendColumns16(line, firsts, seconds, weights, spreader.mask,
                                                   spreader.rounding, count, out);
            } else {
                return blit_avx2::BlendColumns16(line, firsts, seconds, weights, spreader.mask,
                                                 spreader.rounding, count, out);
            }
        } else if constexpr (bytes == 3) {
            return std::is_same_v<Set, Avx512>
                       ? blit_avx512::BlendColumns24(line, firsts, seconds, weights, count, to)
                       : blit_avx2::BlendColumns24(line, firsts, seconds, weights, count, to);
        } else {
            return std::is_same_v<Set, Avx512>
                       ? blit_avx512::BlendColumns32(line, firsts, seconds, weights, count, to)
                       : blit_avx2::BlendColumns32(line, firsts, seconds, weights, count, to);
        }
    }
};

// Filters in two passes: two source rows are blended into one line, then pairs of that line's
// pixels are blended into destination pixels. Each pass rounds, so changing their order could
// change the resulting pixels. The clip must not be empty, which BlitPixels sees to.
template <int bytes, typename Spreader>
void StretchBilinear(const Spreader& spreader, Pixels target, ConstPixels source, const BlitMapping& mapping,
                     const RECT& clip) {
    using Wide = typename Spreader::Wide;
    constexpr int weightBits = Spreader::WeightBits;
    const ClipSpan span = SpanOf(mapping, clip);
    const Axis across(mapping.source.left, RectWidth(mapping.source), RectWidth(mapping.dest));
    const Axis down(mapping.source.top, RectHeight(mapping.source), RectHeight(mapping.dest));

    thread_local std::vector<int> firsts;
    thread_local std::vector<int> seconds;
    thread_local std::vector<unsigned> weights;
    thread_local std::vector<uint32_t> blended;
    firsts.resize(span.columns);
    seconds.resize(span.columns);
    weights.resize(span.columns);
    for (int x = 0; x < span.columns; ++x) {
        across.Linear(span.firstColumn + x, weightBits, firsts[x], seconds[x], weights[x]);
    }
    // Positions never decrease from left to right, so the first entry of firsts and the last of
    // seconds bound the source columns in use. Only those are blended, and the indices are made
    // relative to the leftmost one.
    const int leftmost = firsts.front();
    const int rightmost = seconds.back();
    for (int x = 0; x < span.columns; ++x) {
        firsts[x] -= leftmost;
        seconds[x] -= leftmost;
    }
    // The vector loops read whole windows of the line from any index: room for 32 more.
    const int lineLength = rightmost - leftmost + 1;
    blended.resize(lineLength + 32);
    const BilinearLoops<bytes, Spreader> vector{spreader, UseAvx512(), UseAvx2()};

    int lastTop = -1;
    int lastBottom = -1;
    // No weight has this value, so the first row always blends its line.
    unsigned lastWeight = ~0u;
    for (int row = 0; row < span.rows; ++row) {
        int top;
        int bottom;
        unsigned weight;
        down.Linear(span.firstRow + row, weightBits, top, bottom, weight);
        // The blended line is kept while consecutive rows need the same source rows and weight, as
        // happens when several rows are clamped to the top or bottom edge.
        if (top != lastTop || bottom != lastBottom || weight != lastWeight) {
            // One vertical blend per source column, shared by the destination pixels of the row.
            const uint8_t* upper = source.bits + top * source.pitch + leftmost * bytes;
            const uint8_t* lower = source.bits + bottom * source.pitch + leftmost * bytes;
            const int count = lineLength;
            const int done = vector.Rows(upper, lower, weight, count, blended.data());
            // A weight of 0 gives the upper row unchanged, since (a * 32 + 16) >> 5 is a again, so
            // the plain loop does not load the lower row.
            if (weight == 0) {
                for (int i = done; i < count; ++i) {
                    blended[i] = spreader.Keep(spreader.Spread(LoadPixel(upper + i * bytes, bytes)));
                }
            } else {
                for (int i = done; i < count; ++i) {
                    blended[i] = spreader.Keep(
                        spreader.Lerp(spreader.Spread(LoadPixel(upper + i * bytes, bytes)),
                                      spreader.Spread(LoadPixel(lower + i * bytes, bytes)), weight));
                }
            }
            lastTop = top;
            lastBottom = bottom;
            lastWeight = weight;
        }
        uint8_t* to = target.bits + (clip.top + row) * target.pitch + clip.left * bytes;
        const uint32_t* line = blended.data();
        // The vector loops do the left part of the row and the plain loop the remaining pixels,
        // reading the line in the form that Keep gave it.
        int x = vector.Columns(line, firsts.data(), seconds.data(), weights.data(), span.columns, to);
        for (; x < span.columns; ++x) {
            const Wide mixed =
                spreader.Lerp(spreader.Take(line[firsts[x]]), spreader.Take(line[seconds[x]]), weights[x]);
            StorePixel(to + x * bytes, bytes, spreader.Pack(mixed));
        }
    }
}

// ---- Conversion -------------------------------------------------------------------------------

struct Channel {
    uint32_t mask;
    int shift;
    int bits;
};

// An absent channel is marked by bits = 0, which Expand and Narrow test first; the shift is the
// lowest set bit's place. The bit count stands for the field's width only if the mask is
// contiguous.
Channel ChannelOf(uint32_t mask) {
    if (mask == 0) {
        return Channel{0, 0, 0};
    }
    return Channel{mask, std::countr_zero(mask), std::popcount(mask)};
}

// Scales a field to 0..255, rounding to nearest, so that its largest value becomes 255: 16 of five
// bits gives (4080 + 15) / 31 = 132. Fields wider than eight bits keep their top eight. `absent`
// is the result where the format lacks the channel.
uint32_t Expand(uint32_t pixel, const Channel& c, uint32_t absent) {
    if (c.bits == 0) {
        return absent;
    }
    const uint32_t value = (pixel & c.mask) >> c.shift;
    if (c.bits >= 8) {
        return value >> (c.bits - 8);
    }
    const uint32_t top = (1u << c.bits) - 1;
    return (value * 255 + top / 2) / top;
}

// Drops the low bits instead of rounding: 132 becomes 16 in five bits, the value that Expand made
// it from. Fields wider than eight bits get zeros below, so 255 becomes 1020 in ten bits.
uint32_t Narrow(uint32_t value, const Channel& c) {
    if (c.bits == 0) {
        return 0;
    }
    const uint32_t field = c.bits >= 8 ? value << (c.bits - 8) : value >> (8 - c.bits);
    return (field << c.shift) & c.mask;
}

// Both arrays hold red, green, blue and alpha in that order, so equal indices pair the same
// channel of the two formats.
struct Converter {
    Channel from[4];
    Channel to[4];

    Converter(const PixelFormat& source, const PixelFormat& target)
        : from{ChannelOf(source.redMask), ChannelOf(source.greenMask), ChannelOf(source.blueMask),
               ChannelOf(source.alphaMask)},
          to{ChannelOf(target.redMask), ChannelOf(target.greenMask), ChannelOf(target.blueMask),
             ChannelOf(target.alphaMask)} {}

    // Each channel passes through eight bits. A source without alpha counts as opaque (255) and a
    // missing colour as 0; a channel that the target lacks is dropped. Pure red in 5-6-5, 0xF800,
    // becomes 0xFFFF0000 where alpha, red, green and blue run down from the top byte.
    uint32_t operator()(uint32_t pixel) const {
        uint32_t result = 0;
        for (int i = 0; i < 4; ++i) {
            result |= Narrow(Expand(pixel, from[i], i == 3 ? 255 : 0), to[i]);
        }
        return result;
    }
};

}  // namespace

// Affects later blits on all threads, since the setting belongs to the process.
void ChooseBlitLoops(BlitLoops loops) {
    ChosenLoops() = loops;
}

// The area is in target pixels and is not clipped here, so it must lie inside the target. The
// value is raw in the target's format and loses the bits above the pixel's size. An empty area
// writes nothing.
void FillPixels(Pixels target, int bytesPerPixel, const RECT& area, uint32_t value) {
    const int columns = RectWidth(area);
    for (int y = area.top; y < area.bottom; ++y) {
        uint8_t* row = target.bits + y * target.pitch + area.left * bytesPerPixel;
        switch (bytesPerPixel) {
            case 2:
                std::fill_n(reinterpret_cast<uint16_t*>(row), columns, static_cast<uint16_t>(value));
                break;
            case 4:
                std::fill_n(reinterpret_cast<uint32_t*>(row), columns, value);
                break;
            default:
                for (int x = 0; x < columns; ++x) {
                    StorePixel(row + x * bytesPerPixel, bytesPerPixel, value);
                }
                break;
        }
    }
}

// Both sides have the same format. The cases run from the most specific to the most general: exact
// copies, keyed copies, nearest-pixel stretches, then bilinear ones.
void BlitPixels(const PixelFormat& format, Pixels target, ConstPixels source, const BlitMapping& mapping,
                const RECT& clip, std::optional<uint32_t> key) {
    if (IsEmpty(clip)) {
        return;
    }
    const int bytes = format.bytesPerPixel;
    const bool sameSize = RectWidth(mapping.dest) == RectWidth(mapping.source) &&
                          RectHeight(mapping.dest) == RectHeight(mapping.source);
    if (sameSize && !key) {
        CopyExact(bytes, target, source, mapping, clip);
        return;
    }
    if (sameSize && bytes == 2) {
        CopyKeyed<uint16_t>(target, source, mapping, clip, static_cast<uint16_t>(*key));
        return;
    }
    if (sameSize && bytes == 4) {
        CopyKeyed<uint32_t>(target, source, mapping, clip, *key);
        return;
    }
    // A keyed 24-bit blit of equal size also arrives here, having no copy loop of its own. Its
    // step is exactly 0x10000, so every destination pixel takes the source pixel at its own place.
    if (key || format.depth) {
        // Keys and depth values are exact: never blended.
        StretchNearest(bytes, target, source, mapping, clip, key);
        return;
    }
    if (bytes == 2) {
        if (const std::optional<Spread16> spreader = SpreadFor16(format)) {
            StretchBilinear<2>(*spreader, target, source, mapping, clip);
            return;
        }
        StretchNearest(bytes, target, source, mapping, clip, std::nullopt);
        return;
    }
    if (bytes == 3) {
        // The temporary spreader lives until the call returns, which is as long as BilinearLoops
        // refers to it.
        StretchBilinear<3>(Spread32{}, target, source, mapping, clip);
        return;
    }
    StretchBilinear<4>(Spread32{}, target, source, mapping, clip);
}

// Takes the nearest source pixel at any scale and never filters. The key is a raw value of the
// source format and is compared before conversion; a pixel equal to it leaves the destination as
// it is.
void BlitConverting(const PixelFormat& from, ConstPixels source, const PixelFormat& to, Pixels target,
                    const BlitMapping& mapping, const RECT& clip, std::optional<uint32_t> key) {
    if (IsEmpty(clip)) {
        return;
    }
    const Converter convert(from, to);
    const ClipSpan span = SpanOf(mapping, clip);
    const Axis across(mapping.source.left, RectWidth(mapping.source), RectWidth(mapping.dest));
    const Axis down(mapping.source.top, RectHeight(mapping.source), RectHeight(mapping.dest));
    for (int row = 0; row < span.rows; ++row) {
        const uint8_t* line = source.bits + down.Nearest(span.firstRow + row) * source.pitch;
        uint8_t* out = target.bits + (clip.top + row) * target.pitch + clip.left * to.bytesPerPixel;
        for (int x = 0; x < span.columns; ++x) {
            const uint32_t p = LoadPixel(line + across.Nearest(span.firstColumn + x) * from.bytesPerPixel,
                                         from.bytesPerPixel);
            if (!key || p != *key) {
                StorePixel(out + x * to.bytesPerPixel, to.bytesPerPixel, convert(p));
            }
        }
    }
}

// Converts without scaling or a key. `area` is a rectangle of the source, and its top left pixel
// goes to the target's first pixel, so the target needs room for the area's size only.
void ConvertPixels(const PixelFormat& from, ConstPixels source, const RECT& area, const PixelFormat& to,
                   Pixels target) {
    const Converter convert(from, to);
    for (int y = 0; y < RectHeight(area); ++y) {
        const uint8_t* line = source.bits + (area.top + y) * source.pitch + area.left * from.bytesPerPixel;
        uint8_t* out = target.bits + y * target.pitch;
        for (int x = 0; x < RectWidth(area); ++x) {
            StorePixel(out + x * to.bytesPerPixel, to.bytesPerPixel,
                       convert(LoadPixel(line + x * from.bytesPerPixel, from.bytesPerPixel)));
        }
    }
}

}  // namespace ddraw_internal
