// The bitmap font's glyph table with its kerning, the width functions and the drawing of a line of
// text glyph by glyph.
#include "samples/puzzle/bitmap_font.h"

#include <array>
#include <cmath>
#include <cstring>

#include "engine/runtime/windx.h"

BitmapFont font;

namespace {

constexpr int CellSize = 16;
constexpr int UnmappedTrim = 8;  // a space and every byte the table does not map: half the size
constexpr int LongestText = 32767;
constexpr float RadiansPerDegree = 0.017453292f;

// The glyph table, cell row by cell row, each cell with the bytes drawn from it and their base
// trim. Bytes 0x91 to 0x94 are the curly quotation marks of Windows-1252; 0x94 and 0x92 share the
// cells of the straight double and single quote.
struct GlyphCell {
    const char* bytes;
    int trim;
};
constexpr GlyphCell GlyphCells[6][16] = {
    {{"~", 6},
     {"!", 13},
     {"@", 1},
     {"#", 4},
     {"$", 7},
     {"%", 2},
     {"^", 7},
     {"&", 3},
     {"*", 5},
     {"(", 10},
     {")", 11},
     {"_", 8},
     {"+", 7},
     {",", 12},
     {".", 12},
     {"/", 6}},
    {{"`", 11},
     {"0", 5},
     {"1", 11},
     {"2", 6},
     {"3", 7},
     {"4", 5},
     {"5", 7},
     {"6", 5},
     {"7", 7},
     {"8", 6},
     {"9", 5},
     {"-", 10},
     {"=", 5},
     {";", 12},
     {":", 12},
     {"?", 7}},
    {{"A", 4},
     {"B", 7},
     {"C", 4},
     {"D", 4},
     {"E", 6},
     {"F", 7},
     {"G", 4},
     {"H", 5},
     {"I", 12},
     {"J", 9},
     {"K", 6},
     {"L", 7},
     {"M", 3},
     {"N", 5},
     {"O", 3},
     {"P", 7}},
    {{"Q", 1},
     {"R", 5},
     {"S", 7},
     {"T", 3},
     {"U", 6},
     {"V", 4},
     {"W", 1},
     {"X", 4},
     {"Y", 5},
     {"Z", 5},
     {"a", 7},
     {"b", 6},
     {"c", 7},
     {"d", 5},
     {"e", 7},
     {"f", 8}},
    {{"g", 5},
     {"h", 6},
     {"i", 12},
     {"j", 9},
     {"k", 6},
     {"l", 12},
     {"m", 1},
     {"n", 7},
     {"o", 6},
     {"p", 6},
     {"q", 6},
     {"r", 9},
     {"s", 8},
     {"t", 10},
     {"u", 7},
     {"v", 5}},
    {{"w", 2},
     {"x", 6},
     {"y", 5},
     {"z", 6},
     {"<", 6},
     {">", 6},
     {"\\", 7},
     {"|", 12},
     {"\x93", 9},
     {"\"\x94", 8},
     {"\x91", 12},
     {"'\x92", 12},
     {"[", 10},
     {"]", 10},
     {"{", 10},
     {"}", 10}},
};

// Kerning: a byte followed by one of `next` (the terminator written as '\0' at the end of the list
// never matches; a space is ' ') changes its trim by `change`.
struct KerningPair {
    unsigned char byte;
    const char* next;
    int change;
};
constexpr KerningPair Kerning[] = {
    {'1', "1", +1},  {'L', "v ", +4},   {'R', "aeo", +1},    {'T', "eoy", +4}, {'Y', "eo., ", +2},
    {'c', "eo", +1}, {'k', "eod ", +1}, {'r', "eod., ", +1}, {'t', "u", -1},   {'y', "eo., ", +1},
};
// Bytes whose glyph an A that follows moves 3 sixteenths closer, after the kerning above.
constexpr char BeforeA[] = "WPTFfrVY7/^\"'\x91\x92\x93\x94";
constexpr int BeforeAChange = 3;

struct GlyphEntry {
    int cellX = 0;
    int cellY = 0;
    int trim = UnmappedTrim;
    bool visible = false;
};

constexpr std::array<GlyphEntry, 256> BuildGlyphEntries() {
    std::array<GlyphEntry, 256> entries{};
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 16; ++col) {
            const GlyphCell& cell = GlyphCells[row][col];
            for (const char* byte = cell.bytes; *byte != '\0'; ++byte) {
                entries[static_cast<unsigned char>(*byte)] = {col * CellSize, row * CellSize, cell.trim,
                                                              true};
            }
        }
    }
    return entries;
}
constexpr std::array<GlyphEntry, 256> GlyphEntries = BuildGlyphEntries();

bool Contains(const char* list, unsigned char byte) {
    return byte != '\0' && std::strchr(list, byte) != nullptr;
}

int KerningChange(unsigned char byte, unsigned char next) {
    int change = 0;
    for (const KerningPair& pair : Kerning) {
        if (pair.byte == byte && Contains(pair.next, next)) {
            change += pair.change;
        }
    }
    if (next == 'A' && Contains(BeforeA, byte)) {
        change += BeforeAChange;
    }
    return change;
}

float Advance(float size, float trim) {
    return size - size * trim / CellSize;
}

}  // namespace

bool BitmapFont::Load(const char* path) {
    return ImageQ::Load(path, false);
}

void BitmapFont::GetGlyph(const char* text, int index, int* cellX, int* cellY, float* trim,
                          bool* visible) const {
    const auto byte = static_cast<unsigned char>(text[index]);
    // The successor is read only before the terminator, which ends the text.
    const auto next =
        byte == '\0' ? static_cast<unsigned char>('\0') : static_cast<unsigned char>(text[index + 1]);
    const GlyphEntry& entry = GlyphEntries[byte];
    *cellX = entry.cellX;
    *cellY = entry.cellY;
    *trim = static_cast<float>(entry.trim + KerningChange(byte, next));
    *visible = entry.visible;
}

float BitmapFont::RangeWidth(const char* text, int from, int to, float size) const {
    if (size <= 0) {
        return 0;
    }
    // A range that starts past the terminator is empty: nothing after it is read.
    for (int i = 0; i < from; ++i) {
        if (text[i] == '\0') {
            return 0;
        }
    }
    float width = 0;
    for (int i = from < 0 ? 0 : from; i <= to && text[i] != '\0'; ++i) {
        int cellX, cellY;
        float trim;
        bool visible;
        GetGlyph(text, i, &cellX, &cellY, &trim, &visible);
        width += Advance(size, trim);
    }
    return width;
}

float BitmapFont::CharWidth(const char* text, int index, float size) const {
    return RangeWidth(text, index, index, size);
}

float BitmapFont::TextWidth(const char* text, float size) const {
    return RangeWidth(text, 0, LongestText, size);
}

std::vector<PlacedGlyph> BitmapFont::LayoutText(int flags, float size, const char* text, int x, int y,
                                                float angle, bool rotateLayout, bool altSpacing) const {
    std::vector<PlacedGlyph> placed;
    if (size <= 0) {
        return placed;
    }
    float px = static_cast<float>(x);
    float py = static_cast<float>(y);
    const float c = std::cos(angle * RadiansPerDegree);
    const float s = std::sin(angle * RadiansPerDegree);
    if ((flags & DRAW_CENTERED) != 0) {
        const float off = size / 2 - TextWidth(text, size) / 2;
        if (angle != 0 && rotateLayout) {
            px += off * c;
            py += off * s;
        } else {
            px += off;
        }
    }
    const float ox = px;
    const float oy = py;
    for (int i = 0; text[i] != '\0'; ++i) {
        int cellX, cellY;
        float trim;
        bool visible;
        GetGlyph(text, i, &cellX, &cellY, &trim, &visible);
        if (altSpacing) {
            px += trim * size / 32;
        }
        const bool lowered = text[i] == 'g';  // the g sits one pixel lower
        if (lowered) {
            py += 1;
        }
        float drawX = px;
        float drawY = py;
        if (rotateLayout) {
            const float dx = px - ox;
            const float dy = py - oy;
            drawX = ox + dx * c - dy * s;
            drawY = oy + dx * s + dy * c;
        }
        if (visible) {
            placed.push_back({cellX, cellY, static_cast<int>(drawX), static_cast<int>(drawY)});
        }
        px += altSpacing ? (15 * size - trim * size) / 16 : Advance(size, trim);
        if (lowered) {
            py -= 1;
        }
    }
    return placed;
}

void BitmapFont::DrawText(int flags, float size, const char* text, int x, int y, const CornerColors& colour,
                          float angle, float heightRatio, bool rotateLayout, bool altSpacing) {
    const float sx = size / CellSize;
    const float sy = heightRatio * sx;
    for (const PlacedGlyph& glyph : LayoutText(flags, size, text, x, y, angle, rotateLayout, altSpacing)) {
        Tesmar.SetDrawAngle(-angle);
        Tesmar.SetDrawScaleXY(sx, sy);
        Tesmar.SetDrawColor(CornerColors(colour));
        Tesmar.SetSourceRect(glyph.cellX, glyph.cellY, glyph.cellX + CellSize, glyph.cellY + CellSize);
        Tesmar.SetDrawFlags(flags);
        Tesmar.DrawImage(this, glyph.x, glyph.y);
    }
}
