// Renders the font sheet with FreeType. The outlines are rendered unhinted, so the sheet does not
// depend on the hinting engine; a glyph wider than its advance allows is narrowed by a horizontal
// transform until its ink, placed from the cell's left edge, leaves the last column before the
// advance empty.
#include "font_sheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace media {
namespace {

// Turns a table of characters and trims into one picture. RenderFontSheet opens the font, has
// RenderNarrowed make a fitting bitmap for each entry, finds its ink with InkColumns and copies
// those columns through Brightened into the cell. The glyph slot belongs to the face and the next
// load overwrites it, so each bitmap must be copied before another is rendered. FontCells hands
// out the same table, so its callers read the trims the drawing used.
constexpr int kCell = 16;
constexpr int kPixelSize = 13;
// Rows 0 to 11 lie above the baseline, which leaves rows 12 to 15 for descenders.
constexpr int kBaseline = 12;  // from the top of the cell

// Columns must stay within 0 to 15 and rows within 0 to 5, the size RenderFontSheet gives the
// picture. A trim of 12, as for 'I', means an advance of 4 and ink at most 3 columns wide.
constexpr FontCell kCells[] = {
    {0, 0, '~', 6},      {1, 0, '!', 13},   {2, 0, '@', 1},   {3, 0, '#', 4},    {4, 0, '$', 7},
    {5, 0, '%', 2},      {6, 0, '^', 7},    {7, 0, '&', 3},   {8, 0, '*', 5},    {9, 0, '(', 10},
    {10, 0, ')', 11},    {11, 0, '_', 8},   {12, 0, '+', 7},  {13, 0, ',', 12},  {14, 0, '.', 12},
    {15, 0, '/', 6},     {0, 1, '`', 11},   {1, 1, '0', 5},   {2, 1, '1', 11},   {3, 1, '2', 6},
    {4, 1, '3', 7},      {5, 1, '4', 5},    {6, 1, '5', 7},   {7, 1, '6', 5},    {8, 1, '7', 7},
    {9, 1, '8', 6},      {10, 1, '9', 5},   {11, 1, '-', 10}, {12, 1, '=', 5},   {13, 1, ';', 12},
    {14, 1, ':', 12},    {15, 1, '?', 7},   {0, 2, 'A', 4},   {1, 2, 'B', 7},    {2, 2, 'C', 4},
    {3, 2, 'D', 4},      {4, 2, 'E', 6},    {5, 2, 'F', 7},   {6, 2, 'G', 4},    {7, 2, 'H', 5},
    {8, 2, 'I', 12},     {9, 2, 'J', 9},    {10, 2, 'K', 6},  {11, 2, 'L', 7},   {12, 2, 'M', 3},
    {13, 2, 'N', 5},     {14, 2, 'O', 3},   {15, 2, 'P', 7},  {0, 3, 'Q', 1},    {1, 3, 'R', 5},
    {2, 3, 'S', 7},      {3, 3, 'T', 3},    {4, 3, 'U', 6},   {5, 3, 'V', 4},    {6, 3, 'W', 1},
    {7, 3, 'X', 4},      {8, 3, 'Y', 5},    {9, 3, 'Z', 5},   {10, 3, 'a', 7},   {11, 3, 'b', 6},
    {12, 3, 'c', 7},     {13, 3, 'd', 5},   {14, 3, 'e', 7},  {15, 3, 'f', 8},   {0, 4, 'g', 5},
    {1, 4, 'h', 6},      {2, 4, 'i', 12},   {3, 4, 'j', 9},   {4, 4, 'k', 6},    {5, 4, 'l', 12},
    {6, 4, 'm', 1},      {7, 4, 'n', 7},    {8, 4, 'o', 6},   {9, 4, 'p', 6},    {10, 4, 'q', 6},
    {11, 4, 'r', 9},     {12, 4, 's', 8},   {13, 4, 't', 10}, {14, 4, 'u', 7},   {15, 4, 'v', 5},
    {0, 5, 'w', 2},      {1, 5, 'x', 6},    {2, 5, 'y', 5},   {3, 5, 'z', 6},    {4, 5, '<', 6},
    {5, 5, '>', 6},      {6, 5, '\\', 7},   {7, 5, '|', 12},  {8, 5, 0x201C, 9}, {9, 5, '"', 8},
    {10, 5, 0x2018, 12}, {11, 5, '\'', 12}, {12, 5, '[', 10}, {13, 5, ']', 10},  {14, 5, '{', 10},
    {15, 5, '}', 10},
};

struct Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    explicit Library(const std::string& path) {
        if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path.c_str(), 0, &face) != 0) {
            throw std::runtime_error("cannot open the font " + path);
        }
        // A width of 0 tells FreeType to use the height for both directions.
        FT_Set_Pixel_Sizes(face, 0, kPixelSize);
    }
    ~Library() {
        // The face goes first, because FT_Done_FreeType also destroys the faces still open in the
        // library.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
    }
};

// The columns of the rendered bitmap that hold ink.
void InkColumns(const FT_Bitmap& bitmap, int* first, int* last) {
    *first = static_cast<int>(bitmap.width);
    *last = -1;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        for (unsigned x = 0; x < bitmap.width; ++x) {
            // Rows are pitch bytes apart, which can be more than the width.
            if (bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + x] != 0) {
                *first = std::min(*first, static_cast<int>(x));
                *last = std::max(*last, static_cast<int>(x));
            }
        }
    }
}

// Tries widths from full size down in steps of 0.04, rendering afresh from the outline each time,
// and returns the first that fits. The transform stays set on the face, but each call starts again
// at 1.0, so one glyph's narrowing does not carry over to the next.
FT_GlyphSlot RenderNarrowed(FT_Face face, unsigned codePoint, int widthLimit) {
    for (double squeeze = 1.0; squeeze > 0.2; squeeze -= 0.04) {
        // The matrix is in 16.16 fixed point, where 0x10000 is 1; only x is scaled, so the height
        // is kept.
        FT_Matrix matrix{static_cast<FT_Fixed>(squeeze * 0x10000), 0, 0, 0x10000};
        FT_Set_Transform(face, &matrix, nullptr);
        if (FT_Load_Char(face, codePoint, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) != 0) {
            throw std::runtime_error("the font has no glyph for a sheet character");
        }
        int first = 0, last = 0;
        InkColumns(face->glyph->bitmap, &first, &last);
        // A bitmap without ink gives a count of zero or less and passes at once.
        if (last - first + 1 <= widthLimit) {
            return face->glyph;
        }
    }
    throw std::runtime_error("a glyph does not fit its advance");
}

// Unhinted strokes cover few pixels fully; a gamma below 1 keeps thin glyphs as light as thick ones.
uint8_t Brightened(uint8_t coverage) {
    // The ends stay put, 0 at 0 and 255 at 255, while a coverage of 64 rises to 97.
    return static_cast<uint8_t>(std::lround(255.0 * std::pow(coverage / 255.0, 0.7)));
}

}  // namespace

const FontCell* FontCells(int* count) {
    *count = static_cast<int>(std::size(kCells));
    return kCells;
}

Picture RenderFontSheet(const std::string& fontPath) {
    Library font(fontPath);
    Picture sheet(16 * kCell, 6 * kCell);
    // The glyph loop writes only the three colour bytes, so the alpha is made opaque here.
    for (size_t i = 0; i < sheet.rgba.size(); i += 4) {
        sheet.rgba[i + 3] = 255;
    }
    for (const FontCell& cell : kCells) {
        const int advance = kCell - cell.trim;
        const FT_GlyphSlot glyph = RenderNarrowed(font.face, cell.codePoint, advance - 1);
        const FT_Bitmap& bitmap = glyph->bitmap;
        int first = 0, last = 0;
        InkColumns(bitmap, &first, &last);
        // bitmap_top counts upward from the baseline: a value of 9 puts the bitmap's first row at
        // row 3 of the cell.
        const int top = kBaseline - glyph->bitmap_top;
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            const int row = top + static_cast<int>(y);
            // Rows beyond the cell are dropped, or they would land in the cell above or below.
            if (row < 0 || row >= kCell) {
                continue;
            }
            for (int x = first; x <= last; ++x) {
                const uint8_t v = Brightened(
                    bitmap.buffer[y * static_cast<unsigned>(bitmap.pitch) + static_cast<unsigned>(x)]);
                // Subtracting first moves the ink to the cell's left edge, whatever the glyph's
                // own bearing.
                uint8_t* p = sheet.At(cell.column * kCell + (x - first), cell.row * kCell + row);
                p[0] = p[1] = p[2] = v;
            }
        }
    }
    return sheet;
}

}  // namespace media
