// Print Screen and the clipboard: the back buffer written to "screenshot.bmp" and put on the
// clipboard as a bitmap, and the same clipboard copy for any ready image.
#include "engine/media/image.h"
#include "engine/media/image_files.h"
#include "engine/runtime/windx.h"
#include "platform/win32/win32.h"

void WinDX::TakeScreenshot() {
    // With the statistics on, the back buffer holds their text over the last frame: draw the game
    // afresh so that the picture is the game's alone.
    if (ShowsStatistics()) {
        SetInGameRun(false);
        GameDraw();
    }
    ImageExt saver;
    saver.Save("screenshot.bmp", VIEWPORT);
    CopyToClipboard(VIEWPORT);
}

bool WinDX::CopyToClipboard(ImageQ* target) {
    if (target == VIEWPORT) {
        return CopySurfaceToClipboard(backBuffer);
    }
    if (target == nullptr || target->state != '*' || target->surfaceKind == 0 || target->surface == nullptr) {
        return false;
    }
    return CopySurfaceToClipboard(target->surface);
}

bool WinDX::CopySurfaceToClipboard(IDirectDrawSurface7* surface) {
    // No surface yet (Print Screen before DirectDraw started) or one whose context cannot be had
    // (lost, locked) leaves the clipboard as it was.
    HDC surfaceDc = nullptr;
    if (surface == nullptr || surface->GetDC(&surfaceDc) != DD_OK) {
        return false;
    }
    bool result = true;
    HDC memoryDc = CreateCompatibleDC(surfaceDc);
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    surface->GetSurfaceDesc(&desc);
    const int width = static_cast<int>(desc.dwWidth);
    const int height = static_cast<int>(desc.dwHeight);
    HBITMAP bitmap = CreateCompatibleBitmap(surfaceDc, width, height);
    if (bitmap == nullptr) {
        result = false;
    } else {
        HGDIOBJ old = SelectObject(memoryDc, bitmap);
        BitBlt(memoryDc, 0, 0, width, height, surfaceDc, 0, 0, SRCCOPY);
        if (OpenClipboard(mainWindow)) {
            EmptyClipboard();
            // The clipboard owns the bitmap once it takes it; one it refuses is still ours.
            if (SetClipboardData(CF_BITMAP, bitmap) == nullptr) {
                result = false;
            }
            CloseClipboard();
        } else {
            result = false;
        }
        SelectObject(memoryDc, old);
        if (!result) {
            DeleteObject(bitmap);
        }
    }
    DeleteDC(memoryDc);
    surface->ReleaseDC(surfaceDc);
    return result;
}
