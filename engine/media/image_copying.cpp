// Moving pixels between images and touching single ones: the scaled copy, the transfer of one
// image's luminance into another's alpha, the bounds-tested pixel writes and reads, and drawing
// one image rotated and scaled into the centre of another.
#include <algorithm>
#include <vector>

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/media/image_effect_frame.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"

using namespace image_effects;

namespace {

bool IsReady(const ImageQ& image) {
    return image.state == '*';
}

int Luminance(int r, int g, int b) {
    return static_cast<int>(static_cast<double>(0.3086f) * r + static_cast<double>(0.6094f) * g +
                            static_cast<double>(0.082f) * b);
}

// Reads the source for every pixel of the target's area, rows outer: pixel for pixel when the
// areas are the same size, else by nearest pixel (the top-left source pixel of each cell). The
// source pixel is found from the offset inside the target's area, so an area that does not start
// at the image's corner never reads outside the source. store(entry, pixel) takes each reading.
template <typename Store>
void ReadSourceForTarget(ImageQ& source, const ImageQ& target, Store&& store) {
    const Area from = AreaOf(source), to = AreaOf(target);
    const int sw = from.Width(), sh = from.Height(), tw = to.Width(), th = to.Height();
    if (sw == 0 || sh == 0) {
        return;  // nothing to read: the buffer keeps its zeros
    }
    const bool sameSize = sw == tw && sh == th;
    const double ratioX = tw != 0 ? static_cast<double>(sw) / tw : 0.0;
    const double ratioY = th != 0 ? static_cast<double>(sh) / th : 0.0;
    Tesmar.AccessPixels(&source);
    WithPixelRoutines([&](auto routines) {
        for (int dy = 0; dy < th; ++dy) {
            for (int dx = 0; dx < tw; ++dx) {
                const int sx = from.left + (sameSize ? dx : static_cast<int>(dx * ratioX));
                const int sy = from.top + (sameSize ? dy : static_cast<int>(dy * ratioY));
                Rgba p;
                routines.Read(sx, sy, p);
                store(to.EntryOf(to.left + dx, to.top + dy), p);
            }
        }
    });
    Tesmar.EndPixelAccess();
}

// Makes the whole target transparent black, its repeated surface edges included. A fill drawn
// through the draw functions would not do: a draw with alpha 0 is invisible and skipped.
void ClearToTransparentBlack(ImageQ& target) {
    if (target.surface != nullptr) {
        DDBLTFX effects{};
        effects.dwSize = sizeof effects;
        effects.dwFillColor = 0;
        const HRESULT filled =
            target.surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &effects);
        if (SUCCEEDED(filled)) {
            target.hasContent = true;
            return;
        }
        Tesmar.ReportDirectDrawError(filled);
    }
    Tesmar.AccessPixels(&target);
    for (int y = 0; y < target.height; ++y) {
        for (int x = 0; x < target.width; ++x) {
            Tesmar.DrawPixel(x, y, 0, 0, 0, 0);
        }
    }
    Tesmar.EndPixelAccess();
}

}  // namespace

void ImageQ::CopyTo(ImageQ* target) {
    if (!IsImage(target) || !IsReady(*this)) {
        return;
    }
    if (!IsReady(*target)) {
        target->Create(width, height, options);
    }
    const Area to = AreaOf(*target);
    std::vector<uint8_t> rgba(to.Entries() * 4);
    ReadSourceForTarget(*this, *target, [&](size_t entry, const Rgba& p) {
        uint8_t* bytes = &rgba[entry * 4];
        bytes[0] = static_cast<uint8_t>(p.r), bytes[1] = static_cast<uint8_t>(p.g);
        bytes[2] = static_cast<uint8_t>(p.b), bytes[3] = static_cast<uint8_t>(p.a);
    });
    Tesmar.AccessPixels(target);
    WithPixelRoutines([&](auto routines) {
        ForEachAreaPixel(*target, true, [&](int x, int y) {
            const uint8_t* bytes = &rgba[to.EntryOf(x, y) * 4];
            routines.Draw(x, y, Rgba{bytes[0], bytes[1], bytes[2], bytes[3]});
        });
    });
    Tesmar.EndPixelAccess();
}

void ImageQ::ApplyAsAlpha(ImageQ* target) {
    if (!IsImage(target) || !IsReady(*this)) {
        return;
    }
    if (!IsReady(*target)) {
        target->Create(width, height, options | IMGOPT_ALPHA);
    }
    if (!(target->options & IMGOPT_ALPHA)) {
        target->SetOptions((target->options | IMGOPT_ALPHA) & ~IMGOPT_COLORKEY);
    }
    const ColorSteps k = CurrentColorSteps();
    // A source that kept no alpha is opaque: on a 32-bit surface its top byte is not alpha (a
    // picture loaded without alpha reads 0 there), and would make every mask transparent.
    const bool sourceHasAlpha = (format & IMG_ALPHAMAP) != 0;
    const Area to = AreaOf(*target);
    std::vector<uint8_t> alpha(to.Entries());
    ReadSourceForTarget(*this, *target, [&](size_t entry, const Rgba& p) {
        alpha[entry] = static_cast<uint8_t>(Luminance(p.r, p.g, p.b) * (sourceHasAlpha ? p.a : 255) / 255);
    });
    Tesmar.AccessPixels(target);
    ForEachAreaPixel(*target, true, [&](int x, int y) {
        int r = 0, g = 0, b = 0;
        Tesmar.ReadPixelRGB(x, y, &r, &g, &b);
        int a = alpha[to.EntryOf(x, y)];
        // On a colour-keyed target the new alpha and the key must agree.
        if (target->options & IMGOPT_COLORKEY) {
            const bool key = IsKeyColor(k, r, g, b);
            if (a >= k.g && key) {
                r = k.r, g = k.g, b = k.b, a = 255;
            } else if (a < k.g && !key) {
                r = g = b = a = 0;
            }
        }
        Tesmar.DrawPixel(x, y, r, g, b, a);
    });
    Tesmar.EndPixelAccess();
}

// Where the surface is larger than the image, its repeated edge column and row can be set too.
bool ImageQ::SetPixel(int x, int y, int r, int g, int b, int a) {
    if (x < 0 || y < 0) {
        return false;
    }
    if (x >= std::min(width + 1, surfaceWidth) || y >= std::min(height + 1, surfaceHeight)) {
        return false;
    }
    Tesmar.AccessPixels(this);
    Tesmar.DrawPixel(x, y, Clamp255(r), Clamp255(g), Clamp255(b), Clamp255(a));
    Tesmar.EndPixelAccess();
    return true;
}

bool ImageQ::GetPixel(int x, int y, int* r, int* g, int* b, int* a) {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        *r = *g = *b = *a = 0;
        return false;
    }
    Tesmar.AccessPixels(this);
    Tesmar.ReadPixel(x, y, r, g, b, a);
    Tesmar.EndPixelAccess();
    return true;
}

// The screen is no image to draw into here: its width would be read from the marker.
void ImageQ::DrawInto(ImageQ* target, float angle, float scale) {
    if (!IsImage(target)) {
        DebugOutput.WriteLine("ImageQ::DrawInto: the target is not an image; nothing is drawn");
        return;
    }
    Tesmar.ResetDrawState();
    ClearToTransparentBlack(*target);
    Tesmar.SetDrawTarget(target);
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_CENTERED);
    Tesmar.DrawImageRotated(this, target->width / 2, target->height / 2, angle, scale);
    Tesmar.ResetDrawState();
}
