// The frame the pixel effects and copies of ImageQ share: the screen's colour steps, the key-pixel
// test, the filter area kept inside the image, and the one walk over that area that visits one
// image pixel per stored pixel.
#pragma once

#include <algorithm>
#include <cstddef>

#include "engine/media/image.h"
#include "engine/runtime/windx.h"

namespace image_effects {

// 256 over each channel's largest field value on the screen: the thresholds of key pixels.
struct ColorSteps {
    int r, g, b;
};

inline ColorSteps CurrentColorSteps() {
    return {Tesmar.redStep, Tesmar.greenStep, Tesmar.blueStep};
}

inline bool IsKeyColor(const ColorSteps& k, int r, int g, int b) {
    return r < k.r && g < k.g && b < k.b;
}

// Key pixels exist only on images that are transparent by colour key.
inline bool IsKeyPixel(const ImageQ& image, const ColorSteps& k, int r, int g, int b) {
    return (image.options & IMGOPT_COLORKEY) && IsKeyColor(k, r, g, b);
}

// One pixel's four channels as the pixel routines deliver and take them.
struct Rgba {
    int r, g, b, a;
};

// The filter area cut to the image: the field is public and callers set it by hand, so an area
// reaching past the image (or turned inside out) must not lead the pixel routines outside it.
struct Area {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    size_t Entries() const { return static_cast<size_t>(Width()) * static_cast<size_t>(Height()); }
    size_t EntryOf(int x, int y) const {
        return static_cast<size_t>(y - top) * static_cast<size_t>(Width()) + static_cast<size_t>(x - left);
    }
};

inline Area AreaOf(const ImageQ& image) {
    Area area{std::max(image.filterArea[0], 0), std::max(image.filterArea[1], 0),
              std::min(image.filterArea[2], image.width), std::min(image.filterArea[3], image.height)};
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    return area;
}

// Where the surface is smaller than the image, several image rows (or columns) share one stored
// row: only the first of them is visited.
inline bool StartsStoredLine(float scale, int v, int first) {
    return scale == 1.0f || v == first || static_cast<int>((v - 1) * scale) != static_cast<int>(v * scale);
}

// Calls visit(x, y) for the pixels of the image's filter area, rows outer; thinned by the image's
// scales when asked.
template <typename Visit>
void ForEachAreaPixel(const ImageQ& image, bool thinned, Visit&& visit) {
    const Area area = AreaOf(image);
    for (int y = area.top; y < area.bottom; ++y) {
        if (thinned && !StartsStoredLine(image.scaleY, y, area.top)) {
            continue;
        }
        for (int x = area.left; x < area.right; ++x) {
            if (thinned && !StartsStoredLine(image.scaleX, x, area.left)) {
                continue;
            }
            visit(x, y);
        }
    }
}

// The whole frame of an in-place effect: pixel access, every visited pixel read and handed to
// change(x, y, pixel), written back when change says so, then the filter area reset.
template <typename Change>
void ChangeAreaPixels(ImageQ& image, bool thinned, Change&& change) {
    Tesmar.AccessPixels(&image);
    ForEachAreaPixel(image, thinned, [&](int x, int y) {
        Rgba p;
        Tesmar.ReadPixel(x, y, &p.r, &p.g, &p.b, &p.a);
        if (change(x, y, p)) {
            Tesmar.DrawPixel(x, y, p.r, p.g, p.b, p.a);
        }
    });
    Tesmar.EndPixelAccess();
    image.ResetFilterArea();
}

inline int Clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Truncates toward zero and clamps to a channel: a product too large for an int (a huge factor),
// or not a number at all, still lands in 0 to 255 instead of being undefined.
inline int TruncateToChannel(double v) {
    return v >= 255.0 ? 255 : v > 0.0 ? static_cast<int>(v) : 0;
}

// Truncates toward zero into an int, saturating where the value does not fit (0 for not a number).
inline int TruncateSaturated(double v) {
    constexpr double kLargest = 2147483647.0, kSmallest = -2147483648.0;
    return v >= kLargest ? 2147483647 : v <= kSmallest ? -2147483647 - 1 : v == v ? static_cast<int>(v) : 0;
}

}  // namespace image_effects
