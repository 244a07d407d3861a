// Finds the sans-serif face through fontconfig and renders its 256 Windows-1252 glyphs once with
// FreeType's monochrome rasteriser, at the size whose line is about 16 pixels high.
#include "platform/gdi/system_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <string>

namespace gdi_internal {
namespace {

// Pixels per em; DejaVu Sans and its kin then have a 16-pixel line like the stock system font.
constexpr int emPixels = 13;

// The printable characters Windows-1252 puts at 0x80 to 0x9F; 0 marks an unassigned code.
constexpr char32_t windows1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80 to 0x9F a Windows-1252 byte equals its Unicode code point and passes through.
// Within it, 0x80 becomes 0x20AC, while 0x81 becomes 0, which RenderGlyph turns into an empty
// glyph.
char32_t CodePointOf(unsigned char character) {
    if (character >= 0x80 && character < 0xA0) {
        return windows1252High[character - 0x80];
    }
    return character;
}

// A font file can hold several faces, so the path alone does not settle which one to open.
struct FaceFile {
    std::string path;
    int index = 0;
};

bool FindSansSerif(FaceFile& found) {
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return false;
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    // Both substitutions must come before FcFontMatch, which expects a pattern already completed
    // by the configuration's rules and the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    bool ok = false;
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the match pattern, so it is copied before the pattern is destroyed
        // below.
        found.path = reinterpret_cast<const char*>(file);
        // The result may be ignored: if the pattern has no index, found.index keeps its initial 0,
        // the first face.
        FcPatternGetInteger(match, FC_INDEX, 0, &found.index);
        ok = true;
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return ok;
}

Glyph RenderGlyph(FT_Face face, char32_t codePoint, int ascent) {
    Glyph glyph;
    // An unassigned code or a failed load gives a glyph with no pixels and no advance, so drawing
    // it leaves both the picture and the pen as they were.
    if (codePoint == 0 ||
        FT_Load_Char(face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
        return glyph;
    }
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // FreeType advances are in 64ths of a pixel; adding 32 rounds to the nearest pixel, so 468
    // gives 7 and 480 gives 8.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    // The loop below reads one bit per pixel, so any other pixel layout keeps its advance but gets
    // no coverage.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
        return glyph;
    }
    glyph.left = slot->bitmap_left;
    // bitmap_top counts upwards from the baseline, while top counts down from the cell's top. With
    // an ascent of 13 and a bitmap_top of 10 the glyph starts at row 3.
    glyph.top = ascent - slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.height));
    for (int y = 0; y < glyph.height; ++y) {
        // Rows are stepped by pitch, not by the width, because FreeType may pad them.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < glyph.width; ++x) {
            // The leftmost pixel is the highest bit of its byte: x = 10 reads bit 5 of byte 1.
            glyph.coverage[static_cast<size_t>(y) * static_cast<size_t>(glyph.width) +
                           static_cast<size_t>(x)] = (row[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return glyph;
}

}  // namespace

// A friend of SystemFont, which lets it fill the private glyphs and cell height.
struct SystemFontLoader {
    // Returns null if any step up to setting the size fails. The glyphs are copied out of
    // FreeType's buffers, so the finished font needs neither the face nor the library.
    static std::unique_ptr<SystemFont> Load() {
        FaceFile file;
        if (!FindSansSerif(file)) {
            return nullptr;
        }
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0) {
            return nullptr;
        }
        std::unique_ptr<SystemFont> font;
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.path.c_str(), file.index, &face) == 0 &&
            FT_Set_Pixel_Sizes(face, 0, emPixels) == 0) {
            font = std::make_unique<SystemFont>();
            // Metrics are in 64ths of a pixel too, but are rounded up so the cell is not cut
            // short: 780 gives 13.
            const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
            // The descender is negative below the baseline, so it is negated before rounding up:
            // -180 gives 3.
            const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
            font->cellHeight = ascent + descent;
            // The counter is an int because an unsigned char could never reach 256 and the loop
            // would not end.
            for (int character = 0; character < 256; ++character) {
                font->glyphs[static_cast<size_t>(character)] =
                    RenderGlyph(face, CodePointOf(static_cast<unsigned char>(character)), ascent);
            }
        }
        // The face can be open even when setting its size failed, so it is released on its own
        // test, and before the library that owns it.
        if (face != nullptr) {
            FT_Done_Face(face);
        }
        FT_Done_FreeType(library);
        return font;
    }
};

// The load runs once, on the first call. A failure is remembered as well: later calls return null
// without trying again.
const SystemFont* SystemFont::Get() {
    // Never destroyed: text may still be drawn while the program's globals are torn down.
    static const SystemFont* font = SystemFontLoader::Load().release();
    return font;
}

}  // namespace gdi_internal
