// TextOutA: the system font's glyphs drawn in the text colour, converted to the picture's format
// by truncation; in OPAQUE mode the text's cell is filled with the background colour first.
#include <algorithm>

#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/system_font.h"

namespace gdi_internal {
namespace {

// A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red. Alpha is set to 0.
Rgba ColorOf(COLORREF color) {
    return {GetRValue(color), GetGValue(color), GetBValue(color), 0};
}

// Adds up the same advances that move the pen in TextOutA, so the filled cell ends where the pen
// does. A length of zero gives 0.
int TextWidth(const SystemFont& font, LPCSTR text, int length) {
    int width = 0;
    for (int i = 0; i < length; ++i) {
        width += font.GlyphFor(static_cast<unsigned char>(text[i])).advance;
    }
    return width;
}

// Clips first, because Write does no bounds check. With x = -3 and width 10 it fills columns 0 to
// 6; a cell wholly outside the picture leaves the loops empty.
void FillCell(BitmapRecord& target, int x, int y, int width, int height, Rgba color) {
    const int left = std::max(x, 0);
    const int right = std::min(x + width, target.width);
    const int top = std::max(y, 0);
    const int bottom = std::min(y + height, target.height);
    for (int row = top; row < bottom; ++row) {
        for (int column = left; column < right; ++column) {
            target.Write(column, row, color);
        }
    }
}

// The top argument is the cell's top row, to which the glyph's own offset is added: 20 with an
// offset of 3 starts at row 23. Each pixel is tested against the picture, so text across an edge
// still shows its visible part. Uncovered pixels are left alone.
void DrawGlyph(BitmapRecord& target, const Glyph& glyph, int penX, int top, Rgba color) {
    for (int gy = 0; gy < glyph.height; ++gy) {
        const int y = top + glyph.top + gy;
        if (y < 0 || y >= target.height) {
            continue;
        }
        for (int gx = 0; gx < glyph.width; ++gx) {
            const int x = penX + glyph.left + gx;
            if (x >= 0 && x < target.width &&
                glyph.coverage[static_cast<size_t>(gy) * static_cast<size_t>(glyph.width) +
                               static_cast<size_t>(gx)] != 0) {
                target.Write(x, y, color);
            }
        }
    }
}

}  // namespace
}  // namespace gdi_internal

using namespace gdi_internal;

// Fails without drawing if the handle is unknown, the context has no bitmap to draw on or no font
// could be loaded. A null text is accepted only with length 0, which succeeds and draws nothing.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    const DcRecord* dc = FindDc(hdc);
    BitmapRecord* target = DrawingTarget(hdc);
    const SystemFont* font = SystemFont::Get();
    if (dc == nullptr || target == nullptr || font == nullptr || length < 0 ||
        (text == nullptr && length > 0)) {
        return FALSE;
    }
    // The fill must come before the glyphs, or it would cover them.
    if (dc->backgroundMode == OPAQUE) {
        FillCell(*target, x, y, TextWidth(*font, text, length), font->CellHeight(),
                 ColorOf(dc->backgroundColor));
    }
    const Rgba color = ColorOf(dc->textColor);
    int penX = x;
    for (int i = 0; i < length; ++i) {
        const Glyph& glyph = font->GlyphFor(static_cast<unsigned char>(text[i]));
        DrawGlyph(*target, glyph, penX, y, color);
        // The pen moves even when the glyph lay outside the picture, so text starting left of the
        // edge can still come into view.
        penX += glyph.advance;
    }
    return TRUE;
}
