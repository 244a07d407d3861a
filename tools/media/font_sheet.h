// The puzzle game's bitmap font sheet: 16 x 6 cells of 16 x 16 pixels rendered from a TrueType font,
// each glyph left-aligned in its cell with its ink ending before the cell's advance.
#pragma once

#include <string>

#include "picture.h"

namespace media {

struct FontCell {
    int column, row;
    unsigned codePoint;  // the character drawn in the cell
    int trim;            // sixteenths of the cell the advance leaves out
};

// The cells in the sheet and the trims the game's glyph table gives them.
const FontCell* FontCells(int* count);

// White glyphs (grey where partly covered) on black, 256 x 96.
Picture RenderFontSheet(const std::string& fontPath);

}  // namespace media
