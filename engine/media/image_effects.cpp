// ImageQ's colour effects in place: filling with one colour, inverting, brightness, contrast and
// levels per channel, saturation and grey scale, setting one channel and random noise, on the
// surface through pixel access within the filter area.
#include <array>
#include <cstdint>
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
            const uint32_t top = (image.format & IMG_EMBEDALPHA) ? static_cast<uint32_t>(a) << 24 : 0;
            const uint32_t word = top | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
                                  static_cast<uint32_t>(b);
            for (size_t i = 0; i < count; ++i) {
                std::memcpy(image.pixels + i * 4, &word, 4);
            }
            break;
        }
        default:
            break;
    }
}

// Random amounts are bounded so that the range of the random draw (twice the amount plus one)
// always fits an int; beyond a few hundred every result clamps to 0 or 255 anyway.
constexpr int kLargestNoise = 1 << 29;

int NoiseFor(int amount) {
    if (amount < 0) {
        return Tesmar.GetRandomInt(amount < -kLargestNoise ? -kLargestNoise : amount, 0);
    }
    if (amount > 0) {
        const int n = amount > kLargestNoise ? kLargestNoise : amount;
        return Tesmar.GetRandomInt(-n, n);
    }
    return 0;
}

// v / 255 in single precision for every channel value, worked out once instead of per pixel.
const std::array<float, 256> kUnitOf = [] {
    std::array<float, 256> unit{};
    for (int v = 0; v < 256; ++v) {
        unit[v] = static_cast<float>(v) / 255.0f;
    }
    return unit;
}();

}  // namespace

// Channels are clamped: the pixel routines add their fields, so red above 255 would spill into
// alpha on a 32-bit surface (and into the other fields of a 16-bit word).
void ImageQ::Fill(int r, int g, int b, int a) {
    r = Clamp255(r), g = Clamp255(g), b = Clamp255(b), a = Clamp255(a);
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

// With the hue kept, the lightness is mirrored about 75: white becomes L 50 and black L 150, which
// comes back as white. Near-white on a keyed image is first pulled down to the steps, so that its
// inverse lands on them and stays visible.
void ImageQ::Invert(bool keepHue) {
    const ColorSteps k = CurrentColorSteps();
    const bool keyed = (options & IMGOPT_COLORKEY) != 0;
    auto invert = [&](int r, int g, int b, Rgba& out) {
        if (keyed && r > 255 - k.r && g > 255 - k.g && b > 255 - k.b) {
            r = 255 - k.r, g = 255 - k.g, b = 255 - k.b;
        }
        if (keepHue) {
            int L, A, B;
            RgbToLab(r, g, b, L, A, B);
            LabToRgb(150 - L, A, B, out.r, out.g, out.b);
        } else {
            out.r = 255 - r, out.g = 255 - g, out.b = 255 - b;
        }
        return true;
    };
    if (keepHue) {
        ColorMemo memo(AreaOf(*this).Entries());
        ChangeAreaPixels(*this, false, [&](int, int, Rgba& p) {
            return !IsKeyPixel(*this, k, p.r, p.g, p.b) && memo.Change(p, invert);
        });
        return;
    }
    ChangeAreaPixels(*this, false, [&](int, int, Rgba& p) {
        return !IsKeyPixel(*this, k, p.r, p.g, p.b) && invert(p.r, p.g, p.b, p);
    });
}

void ImageQ::AdjustBrightness(int add, float contrast) {
    AdjustLevels(add, add, add, 0, contrast, contrast, contrast, 1.0f);
}

// The values read are 0 to 255, so each channel's change is worked out once per value, into a
// table, before the loop.
void ImageQ::AdjustLevels(int addR, int addG, int addB, int addA, float contrastR, float contrastG,
                          float contrastB, float contrastA) {
    const ColorSteps k = CurrentColorSteps();
    const float contrast[4] = {contrastR, contrastG, contrastB, contrastA};
    const int add[4] = {addR, addG, addB, addA};
    uint8_t levels[4][256];
    for (int c = 0; c < 4; ++c) {
        // Contrast scales about mid-grey; at 0 the mid-grey term is left out, so every value becomes add.
        int64_t offset = add[c];
        if (contrast[c] != 0.0f) {
            offset += TruncateSaturated((1.0f - contrast[c]) * 255.0f / 2.0f);
        }
        for (int v = 0; v < 256; ++v) {
            int64_t value = v;
            if (contrast[c] != 1.0f) {
                value = TruncateSaturated(static_cast<float>(v) * contrast[c]);
            }
            value += offset;
            levels[c][v] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
        }
    }
    ChangeAreaPixels(*this, true, [&](int, int, Rgba& p) {
        if (IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            return false;
        }
        p.r = levels[0][p.r & 0xFF], p.g = levels[1][p.g & 0xFF];
        p.b = levels[2][p.b & 0xFF], p.a = levels[3][p.a & 0xFF];
        // A visible pixel must not turn into the key.
        if (IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            p.b = k.b;
        }
        return true;
    });
}

void ImageQ::AdjustSaturation(float s) {
    AdjustSaturation(s, s, s);
}

// Each channel moves toward (factor below 1) or away from (above 1) the pixel's luminance.
void ImageQ::AdjustSaturation(float sR, float sG, float sB) {
    const ColorSteps k = CurrentColorSteps();
    ChangeAreaPixels(*this, true, [&](int, int, Rgba& p) {
        if (IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            return false;
        }
        const float fr = kUnitOf[p.r & 0xFF], fg = kUnitOf[p.g & 0xFF], fb = kUnitOf[p.b & 0xFF];
        const float lum = 0.3086f * fr + 0.6094f * fg + 0.082f * fb;
        p.r = TruncateToChannel((fr * sR + (1.0f - sR) * lum) * 255.0f);
        p.g = TruncateToChannel((fg * sG + (1.0f - sG) * lum) * 255.0f);
        p.b = TruncateToChannel((fb * sB + (1.0f - sB) * lum) * 255.0f);
        if (IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            p.r = k.r, p.g = k.g, p.b = k.b;
        }
        return true;
    });
}

void ImageQ::MakeGrayscale() {
    AdjustSaturation(0.0f);
}

// Channel 0 is red, 1 green, 2 blue, 3 alpha, taken modulo 4 with the sign of the number: a
// negative channel rewrites every pixel unchanged.
void ImageQ::SetChannel(int channel, int value) {
    const ColorSteps k = CurrentColorSteps();
    channel %= 4;
    value = Clamp255(value);
    const int steps[3] = {k.r, k.g, k.b};
    ChangeAreaPixels(*this, false, [&](int, int, Rgba& p) {
        if (IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            return false;
        }
        int* v[4] = {&p.r, &p.g, &p.b, &p.a};
        if (channel >= 0) {
            *v[channel] = value;
        }
        if (channel >= 0 && channel < 3 && IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            *v[channel] = steps[channel];
        }
        return true;
    });
}

void ImageQ::AddNoise(int amount) {
    AddNoise(amount, amount, amount, 0);
}

// A negative amount only darkens (or lowers alpha); a positive one scatters both ways. A channel
// with amount 0 draws no random number.
void ImageQ::AddNoise(int amountR, int amountG, int amountB, int amountA) {
    const ColorSteps k = CurrentColorSteps();
    ChangeAreaPixels(*this, true, [&](int, int, Rgba& p) {
        if (IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            return false;
        }
        p.r = Clamp255(p.r + NoiseFor(amountR));
        p.g = Clamp255(p.g + NoiseFor(amountG));
        p.b = Clamp255(p.b + NoiseFor(amountB));
        p.a = Clamp255(p.a + NoiseFor(amountA));
        if (IsKeyPixel(*this, k, p.r, p.g, p.b)) {
            p.b = k.b;
        }
        return true;
    });
}
