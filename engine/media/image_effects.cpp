// ImageQ's colour effects in place: filling with one colour and adjusting brightness, contrast
// and levels per channel, on the surface through pixel access within the filter area.
#include <cstring>

#include "engine/media/image.h"
#include "engine/media/image_effect_frame.h"
#include "engine/runtime/windx.h"

using namespace image_effects;

namespace {

// The engine fills pixel copies that are 16-bit; the other layouts get the same colour in their
// own packing rather than 16-bit words that would fill only part of them.
void FillPixelCopy(ImageQ& image, int r, int g, int b, int a) {
    const size_t count = static_cast<size_t>(image.pixelCount);
    switch (ImageQ::FormatBit(image.format)) {
        case IMG_HIGHCOLOR: {
            const uint16_t word =
                static_cast<uint16_t>(((r >> 3) << Tesmar.redShift) + ((g >> 2) << Tesmar.greenShift) +
                                      ((b >> 3) << Tesmar.blueShift));
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(image.pixels + i * 2, &word, 2);
            }
            break;
        }
        case IMG_TRUECOLOR:
            for (size_t i = 0; i < count; ++i) {
                image.pixels[i * 3] = static_cast<uint8_t>(r);
                image.pixels[i * 3 + 1] = static_cast<uint8_t>(g);
                image.pixels[i * 3 + 2] = static_cast<uint8_t>(b);
            }
            break;
        case IMG_TRUECOLOR32: {
            const uint32_t top = (image.format & IMG_EMBEDALPHA) ? static_cast<uint32_t>(a & 0xFF) << 24 : 0;
            const uint32_t word = top | (static_cast<uint32_t>(r & 0xFF) << 16) |
                                  (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(image.pixels + i * 4, &word, 4);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

void ImageQ::Fill(int r, int g, int b, int a) {
    if (pixels != nullptr) {
        FillPixelCopy(*this, r, g, b, a);
    }
    if (alphaMap != nullptr) {
        std::memset(alphaMap, a, static_cast<size_t>(pixelCount));
    }
    if (surface != nullptr) {
        Tesmar.AccessPixels(this);
        ForEachAreaPixel(*this, false, [&](int x, int y) { Tesmar.DrawPixel(x, y, r, g, b, a); });
        Tesmar.EndPixelAccess();
    }
    ResetFilterArea();
}

void ImageQ::AdjustBrightness(int add, float contrast) {
    AdjustLevels(add, add, add, 0, contrast, contrast, contrast, 1.0f);
}

void ImageQ::AdjustLevels(int addR, int addG, int addB, int addA, float contrastR, float contrastG,
                          float contrastB, float contrastA) {
    const ColorSteps k = CurrentColorSteps();
    const int add[4] = {addR, addG, addB, addA};
    const float contrast[4] = {contrastR, contrastG, contrastB, contrastA};
    // Contrast scales about mid-grey; at 0 the mid-grey term is left out, so every value becomes add.
    int offset[4];
    for (int c = 0; c < 4; ++c) {
        offset[c] =
            contrast[c] != 0.0f ? add[c] + static_cast<int>((1.0f - contrast[c]) * 255.0f / 2.0f) : add[c];
    }
    Tesmar.AccessPixels(this);
    ForEachAreaPixel(*this, true, [&](int x, int y) {
        int v[4];
        Tesmar.ReadPixel(x, y, &v[0], &v[1], &v[2], &v[3]);
        if (IsKeyPixel(*this, k, v[0], v[1], v[2])) {
            return;
        }
        for (int c = 0; c < 4; ++c) {
            if (contrast[c] != 1.0f) {
                v[c] = static_cast<int>(static_cast<float>(v[c]) * contrast[c]);
            }
            v[c] = Clamp255(v[c] + offset[c]);
        }
        // A visible pixel must not turn into the key.
        if (IsKeyPixel(*this, k, v[0], v[1], v[2])) {
            v[2] = k.b;
        }
        Tesmar.DrawPixel(x, y, v[0], v[1], v[2], v[3]);
    });
    Tesmar.EndPixelAccess();
    ResetFilterArea();
}
