// The frame the pixel effects and copies of ImageQ share: the screen's colour steps, the key-pixel
// test and the walk over an image's filter area that visits one image pixel per stored pixel.
#pragma once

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

// Where the surface is smaller than the image, several image rows (or columns) share one stored
// row: only the first of them is visited.
inline bool StartsStoredLine(float scale, int v, int first) {
    return scale == 1.0f || v == first || static_cast<int>((v - 1) * scale) != static_cast<int>(v * scale);
}

// Calls visit(x, y) for the pixels of the image's filter area, rows outer; thinned by the image's
// scales when asked.
template <typename Visit>
void ForEachAreaPixel(const ImageQ& image, bool thinned, Visit&& visit) {
    const int left = image.filterArea[0], top = image.filterArea[1];
    const int right = image.filterArea[2], bottom = image.filterArea[3];
    for (int y = top; y < bottom; ++y) {
        if (thinned && !StartsStoredLine(image.scaleY, y, top)) {
            continue;
        }
        for (int x = left; x < right; ++x) {
            if (thinned && !StartsStoredLine(image.scaleX, x, left)) {
                continue;
            }
            visit(x, y);
        }
    }
}

inline int Clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

}  // namespace image_effects
