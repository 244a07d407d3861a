// Pictures in memory for the media maker: an RGBA pixel grid (straight alpha), the Cairo surface the
// vector art is drawn on, and the small pixel arithmetic the procedural textures share.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace media {

struct Rgb {
    double r = 0, g = 0, b = 0;  // 0 to 1
};

Rgb Mix(const Rgb& a, const Rgb& b, double t);
Rgb Scale(const Rgb& c, double k);
Rgb Add(const Rgb& a, const Rgb& b);

// An 8-bit RGBA picture with straight (unassociated) alpha, rows top to bottom.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Picture() = default;
    Picture(int w, int h);
    uint8_t* At(int x, int y) { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    void Set(int x, int y, const Rgb& c, double alpha = 1.0);
    // Copies `from` with its top-left corner at (x, y).
    void Paste(const Picture& from, int x, int y);
};

// A floating-point colour grid for textures made pixel by pixel; turned into a Picture at the end.
struct Field {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    Field(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    Picture ToPicture() const;
};

// A Cairo ARGB32 surface with its context; Take() reads it back as a straight-alpha Picture.
class Canvas {
  public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() { return context; }
    Picture Take();
    // The picture laid over black: what a file without alpha shows.
    Picture TakeOnBlack();

  private:
    cairo_surface_t* surface;
    cairo_t* context;
};

void SetColor(cairo_t* cr, const Rgb& c, double alpha = 1.0);

// Keeps a figure on black whose alpha comes from black: pixels less than half covered become exactly
// black, the others are laid over black and raised to at least 8 in every channel.
Picture FigureOnBlack(const Picture& figure);

// Writes a PNG copy for looking at the picture (not one of the game files).
void WritePng(const Picture& picture, const std::string& path);

}  // namespace media
