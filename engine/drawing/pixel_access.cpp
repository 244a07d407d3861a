// Direct pixel access on an image's surface, an image's pixel copy or the back buffer: the target
// is chosen and locked once, and two routines fitted to its pixel format do the per-pixel work.
#include <cstring>

#include "engine/drawing/pixel_routines.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"

namespace {

using namespace pixel_routines;

// Of all image pixels that land on one stored pixel, only the first writes it.
inline bool SharesStoredPixel(int x, int y) {
    // At scale 0.5, columns 2 and 3 both land on stored column 1: for x = 3 the left neighbour
    // gives the same column, so it is skipped, while x = 2 writes.
    const float sx = Tesmar.pixelScaleX, sy = Tesmar.pixelScaleY;
    if (sx != 1.0f && x != 0 && static_cast<int>((x - 1) * sx) == static_cast<int>(x * sx))
        return true;
    if (sy != 1.0f && y != 0 && static_cast<int>((y - 1) * sy) == static_cast<int>(y * sy))
        return true;
    return false;
}
// Only the column is scaled. The scaled routines pass y on as it is, so pixelRowOffsets is indexed
// by image row, not stored row.
inline int ScaledColumn(int x) {
    return static_cast<int>(x * Tesmar.pixelScaleX);
}

// Any depth other than 32 gets the 16-bit pair. Both pointers change together, so reading and
// writing agree on the format.
void InstallFor(int bits, bool scaled) {
    if (bits == 32) {
        Tesmar.drawPixelRoutine = scaled ? WinDX::DrawPixelScaled32 : WinDX::DrawPixel32;
        Tesmar.readPixelRoutine = scaled ? WinDX::ReadPixelScaled32 : WinDX::ReadPixel32;
    } else {
        Tesmar.drawPixelRoutine = scaled ? WinDX::DrawPixelScaled16 : WinDX::DrawPixel16;
        Tesmar.readPixelRoutine = scaled ? WinDX::ReadPixelScaled16 : WinDX::ReadPixel16;
    }
}

void InstallWithoutAccess() {
    Tesmar.drawPixelRoutine = WinDX::DrawPixelWithoutAccess;
    Tesmar.readPixelRoutine = WinDX::ReadPixelWithoutAccess;
}

}  // namespace

void WinDX::DrawPixel16(int x, int y, int r, int g, int b, int) {
    Draw16(x, y, r, g, b);
}
void WinDX::ReadPixel16(int x, int y, int* r, int* g, int* b, int* a) {
    Read16(x, y, r, g, b, a);
}
void WinDX::DrawPixel32(int x, int y, int r, int g, int b, int a) {
    Draw32(x, y, r, g, b, a);
}
void WinDX::ReadPixel32(int x, int y, int* r, int* g, int* b, int* a) {
    Read32(x, y, r, g, b, a);
}
void WinDX::DrawPixelScaled16(int x, int y, int r, int g, int b, int) {
    if (!SharesStoredPixel(x, y)) {
        *At16(ScaledColumn(x), y) = Pack16(r, g, b);
    }
}
// Reading needs no sharing test: at scale 0.5, columns 2 and 3 simply return the same stored
// pixel.
void WinDX::ReadPixelScaled16(int x, int y, int* r, int* g, int* b, int* a) {
    Unpack16(*At16(ScaledColumn(x), y), r, g, b, a);
}
void WinDX::DrawPixelScaled32(int x, int y, int r, int g, int b, int a) {
    if (!SharesStoredPixel(x, y)) {
        *At32(ScaledColumn(x), y) = Pack32(r, g, b, a);
    }
}
void WinDX::ReadPixelScaled32(int x, int y, int* r, int* g, int* b, int* a) {
    Unpack32(*At32(ScaledColumn(x), y), r, g, b, a);
}
void WinDX::DrawPixelWithoutAccess(int, int, int, int, int, int) {
    Tesmar.ReportError(PIXEL_ACCESS_FAILURE);
}
// The outputs are left untouched, so they hold whatever the caller had in them.
void WinDX::ReadPixelWithoutAccess(int, int, int*, int*, int*, int*) {
    Tesmar.ReportError(PIXEL_ACCESS_FAILURE);
}

// Chooses among the locked back buffer, an image's memory copy and an image's locked surface, then
// sets the memory, row table and routine pair that later pixel calls use. Access to an image
// surface must be closed with EndPixelAccess.
void WinDX::AccessPixels(ImageQ* target) {
    if (target == VIEWPORT && inGameRun) {
        ReportError(INVALID_DRAW_TIME_FAIL);
        ResetDrawState();
        return;
    }
    if (target == VIEWPORT || target == nullptr) {
        accessedSurface = backBuffer;
        // Without a locked back buffer there is no memory to touch: the failing pair stays safe.
        if (!LockBackBuffer()) {
            InstallWithoutAccess();
            return;
        }
        // EndPixelAccess compares these two pointers to recognise back buffer access.
        pixelMemory = lockedPixels;
        pixelRowOffsets = rowOffsets;
        InstallFor(colorDepth, false);
        return;
    }
    // An image without a surface is reached through its memory copy, in the screen's colour depth.
    // Nothing is locked, and the null accessedSurface leaves EndPixelAccess with nothing to
    // unlock.
    if (target->surface == nullptr) {
        accessedSurface = nullptr;
        pixelMemory = target->pixels;
        pixelRowOffsets = target->rowOffsets;
        if (pixelMemory == nullptr) {
            InstallWithoutAccess();
            return;
        }
        InstallFor(colorDepth, false);
        return;
    }
    accessedSurface = target->surface;
    const bool scaled = !(target->scaleX == 1.0f && target->scaleY == 1.0f);
    InstallFor(target->surfaceBits == 32 ? 32 : 16, scaled);
    // The scale fields may keep old values for an unscaled image, because only the scaled routines
    // read them.
    if (scaled) {
        pixelScaleX = target->scaleX;
        pixelScaleY = target->scaleY;
    }
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    const HRESULT result = accessedSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    ReportDirectDrawError(result);
    if (result != DD_OK) {
        // Clearing the surface keeps EndPixelAccess from unlocking one that was never locked.
        accessedSurface = nullptr;
        InstallWithoutAccess();
        return;
    }
    // This pointer is valid only until Unlock. The row offsets count pixels, not bytes, since they
    // are added after the cast to the pixel type.
    pixelMemory = static_cast<uint8_t*>(desc.lpSurface);
    pixelRowOffsets = target->rowOffsets;
    target->hasContent = true;
}

void WinDX::EndPixelAccess() {
    // Back buffer access is left locked here; SubmitDraw releases it before a blit that involves
    // the screen. For an image, the reporting pair is installed so that a late pixel call cannot
    // write to released memory.
    if (pixelMemory != lockedPixels && accessedSurface != nullptr) {
        accessedSurface->Unlock(nullptr);
        accessedSurface = nullptr;
        InstallWithoutAccess();
    }
}

void WinDX::ReadPixelRGB(int x, int y, int* r, int* g, int* b) {
    int alpha;
    ReadPixel(x, y, r, g, b, &alpha);
}
