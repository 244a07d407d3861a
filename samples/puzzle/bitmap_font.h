// BitmapFont: the puzzle game's own font, one image of 16 x 6 glyph cells of 16 x 16 pixels drawn
// glyph by glyph through the engine's image drawing, so that text can be scaled, stretched, tinted,
// blended, rotated, centred and kerned like any picture.
#pragma once

#include <vector>

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"

// A visible glyph of a laid-out line: its cell and the whole-pixel position it is drawn at.
struct PlacedGlyph {
    int cellX;
    int cellY;
    int x;
    int y;
};

class BitmapFont : public ImageQ {
  public:
    // The font picture, without alpha (the glyphs are light on black).
    bool Load(const char* path);

    // The glyph of text[index], kerned by the byte after it (the terminator included).
    void GetGlyph(const char* text, int index, int* cellX, int* cellY, float* trim, bool* visible) const;

    // Widths always count the normal advance, size - size * trim / 16, also for text drawn with the
    // alternative spacing. All are 0 for a size of 0 or less.
    float RangeWidth(const char* text, int from, int to, float size) const;
    float CharWidth(const char* text, int index, float size) const;
    float TextWidth(const char* text, float size) const;

    // Draws one line of text with the draw flags given (DRAW_CENTERED centres it on x, y).
    void DrawText(int flags, float size, const char* text, int x, int y, const CornerColors& colour,
                  float angle, float heightRatio, bool rotateLayout, bool altSpacing);

    // Where DrawText puts each visible glyph; nothing for a size of 0 or less.
    // (The height ratio stretches each glyph in its draw and does not move it.)
    std::vector<PlacedGlyph> LayoutText(int flags, float size, const char* text, int x, int y, float angle,
                                        bool rotateLayout, bool altSpacing) const;
};

extern BitmapFont font;
