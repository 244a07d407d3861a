// Pixel grids, the Cairo canvas and their conversions.
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace media {
namespace {

// Converts colours between floating point, straight-alpha bytes and Cairo's premultiplied words.
// Procedural art goes from Field through Set into a Picture; vector art is drawn on a Canvas and
// read back by Take, which TakeOnBlack then flattens. WritePng goes the other way and
// premultiplies again. Integer conversions add about half the divisor before dividing, so they
// round instead of truncating.
uint8_t ToByte(double v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

// t is not clamped: 0 gives a, 1 gives b, and values outside that range extrapolate.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Scale(const Rgb& c, double k) {
    return {c.r * k, c.g * k, c.b * k};
}

Rgb Add(const Rgb& a, const Rgb& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

Picture::Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}

// Channels outside 0 to 1 are clipped here, so callers may pass sums that overshoot. The position
// is not checked and must lie inside the picture.
void Picture::Set(int x, int y, const Rgb& c, double alpha) {
    uint8_t* p = At(x, y);
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(alpha);
}

// Overwrites all four channels, alpha included, with no blending. The whole of `from` must fit at
// (x, y), since nothing is clipped.
void Picture::Paste(const Picture& from, int x, int y) {
    for (int row = 0; row < from.height; ++row) {
        for (int col = 0; col < from.width; ++col) {
            const uint8_t* s = from.At(col, row);
            std::copy(s, s + 4, At(x + col, y + row));
        }
    }
}

// Set's default alpha makes every pixel opaque.
Picture Field::ToPicture() const {
    Picture out(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.Set(x, y, pixels[static_cast<size_t>(y) * width + x]);
        }
    }
    return out;
}

// The surface member is declared before the context, so it is initialised first and cairo_create
// can use it. Cairo reports a failed creation through the surface's status, not a null pointer,
// hence the check afterwards.
Canvas::Canvas(int width, int height)
    : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      context(cairo_create(surface)) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot make a drawing surface");
    }
    cairo_set_antialias(context, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
    cairo_destroy(context);
    cairo_surface_destroy(surface);
}

// Leaves the drawing untouched, so it can be called again after more drawing.
Picture Canvas::Take() {
    // Pending drawing must reach the pixel memory before it is read directly.
    cairo_surface_flush(surface);
    const int w = cairo_image_surface_get_width(surface);
    const int h = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    Picture out(w, h);
    for (int y = 0; y < h; ++y) {
        // Rows are stride bytes apart, which may exceed width * 4. Each pixel is a native-endian
        // word with alpha in the top byte, so shifts work on any byte order.
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t v = row[x];
            const int a = static_cast<int>(v >> 24);
            uint8_t* p = out.At(x, y);
            p[3] = static_cast<uint8_t>(a);
            // Fully transparent pixels hold no colour to recover, and dividing by their alpha
            // would fail.
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            // Premultiplied to straight alpha, rounded.
            const auto channel = [&](int shift) {
                const int c = static_cast<int>((v >> shift) & 0xFF);
                // With a = 128 and c = 64 this gives (16320 + 64) / 128 = 128. The cap keeps the
                // result within a byte.
                return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
            };
            p[0] = channel(16);
            p[1] = channel(8);
            p[2] = channel(0);
        }
    }
    return out;
}

Picture Canvas::TakeOnBlack() {
    Picture out = Take();
    for (size_t i = 0; i < out.rgba.size(); i += 4) {
        const int a = out.rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            // A channel of 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
            out.rgba[i + c] = static_cast<uint8_t>((out.rgba[i + c] * a + 127) / 255);
        }
        out.rgba[i + 3] = 255;
    }
    return out;
}

void SetColor(cairo_t* cr, const Rgb& c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

Picture FigureOnBlack(const Picture& figure) {
    Picture out(figure.width, figure.height);
    for (size_t i = 0; i < figure.rgba.size(); i += 4) {
        const int a = figure.rgba[i + 3];
        out.rgba[i + 3] = 255;
        // The new picture starts as zeros, so skipped pixels stay black with only their alpha set.
        if (a < 128) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            const int v = (figure.rgba[i + c] * a + 127) / 255;
            // The floor keeps dark parts of the figure distinct from the exact black background:
            // 10 at alpha 128 comes to 5 and is raised to 8.
            out.rgba[i + c] = static_cast<uint8_t>(std::max(8, v));
        }
    }
    return out;
}

void WritePng(const Picture& picture, const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            const uint32_t a = p[3];
            // Rounding cannot lift a channel above alpha, which premultiplied pixels require: 255
            // gives exactly a.
            const auto pre = [&](int c) { return static_cast<uint32_t>((p[c] * a + 127) / 255); };
            row[x] = (a << 24) | (pre(0) << 16) | (pre(1) << 8) | pre(2);
        }
    }
    // Tells Cairo that the pixels were changed behind its back, before it reads them for the PNG.
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
}

}  // namespace media
