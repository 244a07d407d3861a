// The default font of every device context: a sans-serif face that fontconfig finds, rendered by
// FreeType in monochrome so that each pixel is either the text colour or untouched.
#pragma once

#include <cstdint>
#include <vector>

namespace gdi_internal {

struct Glyph {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the cell's top to the first row
    int width = 0;
    int height = 0;
    int advance = 0;                // pen movement to the next character
    std::vector<uint8_t> coverage;  // width x height, 1 where the glyph is
};

class SystemFont {
  public:
    // The one font, loaded on first use; null when no face can be found or loaded.
    static const SystemFont* Get();

    // The glyph of a byte of Windows-1252 text.
    const Glyph& GlyphFor(unsigned char character) const { return glyphs[character]; }
    int CellHeight() const { return cellHeight; }

  private:
    std::vector<Glyph> glyphs = std::vector<Glyph>(256);
    int cellHeight = 0;
    friend struct SystemFontLoader;
};

}  // namespace gdi_internal
