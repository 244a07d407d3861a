// The frame the pixel effects and copies of ImageQ share: the screen's colour steps, the key-pixel
// test, the filter area kept inside the image, and the one walk over that area that visits one
// image pixel per stored pixel.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/drawing/pixel_routines.h"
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

// The pixel routines an effect's loop calls. Where pixel access has installed one of the plain
// (unscaled) pairs, the loop calls that pair's bodies directly, which the compiler can inline;
// otherwise it calls through the installed pointers. Either way each pixel is read and written by
// the same routine.
struct InstalledRoutines {
    static void Read(int x, int y, Rgba& p) { Tesmar.ReadPixel(x, y, &p.r, &p.g, &p.b, &p.a); }
    static void Draw(int x, int y, const Rgba& p) { Tesmar.DrawPixel(x, y, p.r, p.g, p.b, p.a); }
};
struct PlainRoutines32 {
    static void Read(int x, int y, Rgba& p) { pixel_routines::Read32(x, y, &p.r, &p.g, &p.b, &p.a); }
    static void Draw(int x, int y, const Rgba& p) { pixel_routines::Draw32(x, y, p.r, p.g, p.b, p.a); }
};
struct PlainRoutines16 {
    static void Read(int x, int y, Rgba& p) { pixel_routines::Read16(x, y, &p.r, &p.g, &p.b, &p.a); }
    static void Draw(int x, int y, const Rgba& p) { pixel_routines::Draw16(x, y, p.r, p.g, p.b); }
};

// Calls run(routines) with the routines of the pixel access now open.
template <typename Run>
void WithPixelRoutines(Run&& run) {
    if (Tesmar.readPixelRoutine == &WinDX::ReadPixel32 && Tesmar.drawPixelRoutine == &WinDX::DrawPixel32) {
        run(PlainRoutines32{});
    } else if (Tesmar.readPixelRoutine == &WinDX::ReadPixel16 &&
               Tesmar.drawPixelRoutine == &WinDX::DrawPixel16) {
        run(PlainRoutines16{});
    } else {
        run(InstalledRoutines{});
    }
}

// The whole frame of an in-place effect: pixel access, every visited pixel read and handed to
// change(x, y, pixel), written back when change says so, then the filter area reset.
// Flattened: the change is inlined into each of the three loops, which keeps the pixel in
// registers instead of passing it through memory on every call.
template <typename Change>
[[gnu::flatten]] void ChangeAreaPixels(ImageQ& image, bool thinned, Change&& change) {
    Tesmar.AccessPixels(&image);
    WithPixelRoutines([&](auto routines) {
        ForEachAreaPixel(image, thinned, [&](int x, int y) {
            Rgba p;
            routines.Read(x, y, p);
            if (change(x, y, p)) {
                routines.Draw(x, y, p);
            }
        });
    });
    Tesmar.EndPixelAccess();
    image.ResetFilterArea();
}

// Remembers the results of a costly change that depends on a pixel's colour alone (the Lab
// conversions), so that a colour met again is not worked out again. Direct-mapped: a colour
// evicts the one before it in its slot. Sized by the image, from 256 to 65536 slots.
class ColorMemo {
  public:
    explicit ColorMemo(size_t pixels) {
        int bits = 8;
        while (bits < 16 && (size_t{1} << bits) < pixels / 8) {
            ++bits;
        }
        shift_ = 32 - bits;
        keys_.assign(size_t{1} << bits, kEmpty);
        results_.resize(size_t{1} << bits);
    }

    // work(r, g, b, out) computes the new colour into out and tells whether the pixel changes.
    template <typename Work>
    bool Change(Rgba& p, Work&& work) {
        const uint32_t key = (static_cast<uint32_t>(p.r) << 16) | (static_cast<uint32_t>(p.g) << 8) |
                             static_cast<uint32_t>(p.b);
        const size_t slot = (key * 2654435761u) >> shift_;
        if (keys_[slot] != key) {
            Rgba out = p;
            const bool changes = work(p.r, p.g, p.b, out);
            keys_[slot] = key;
            results_[slot] = (changes ? kChanges : 0) | (static_cast<uint32_t>(out.r) << 16) |
                             (static_cast<uint32_t>(out.g) << 8) | static_cast<uint32_t>(out.b);
        }
        const uint32_t result = results_[slot];
        p.r = static_cast<int>((result >> 16) & 0xFF), p.g = static_cast<int>((result >> 8) & 0xFF);
        p.b = static_cast<int>(result & 0xFF);
        return (result & kChanges) != 0;
    }

  private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no colour of 0 to 255 per channel has this key
    static constexpr uint32_t kChanges = 0x1000000u;
    int shift_;
    std::vector<uint32_t> keys_;
    std::vector<uint32_t> results_;
};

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
