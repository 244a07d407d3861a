// A small DirectDraw program in a window: it paints colour bars into an off-screen surface with
// colour fills, writes a line of text on it through the surface's GDI device context, and blits
// the surface to the primary under the window's client area once a frame, pumping messages as a
// game loop does. It ends after GDI_BLIT_DEMO_FRAMES frames (default 300) or when closed.
// On the headless host a script captures its frames; on the sdl host it shows a real window.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gdi_blit_demo_picture.h"
#include "platform/ddraw/ddraw.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/win32.h"

namespace {

using namespace gdi_blit_demo;

// WinMain opens the window, creates the surfaces and paints the picture once; its frame loop then
// only copies that finished picture to the screen. The cooperative level is set before any surface
// is created, and the clipper gets its window before the primary gets the clipper. Closing is
// recorded in this flag, set by DemoProc when the window is destroyed and by the loop when it
// takes WM_QUIT, and at the end it tells WinMain whether a window is left to destroy.
bool closing = false;

LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A close request goes to DefWindowProcA, which destroys the window and so leads back here.
    if (message == WM_DESTROY) {
        closing = true;
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The colour as a pixel value of `format` (its top bits of each channel).
DWORD PackColour(const DDPIXELFORMAT& format, COLORREF colour) {
    const auto channel = [](DWORD mask, int value) -> DWORD {
        // A zero mask has no set bit, so the search below would never end.
        if (mask == 0) {
            return 0;
        }
        int shift = 0;
        while (((mask >> shift) & 1) == 0) {
            ++shift;
        }
        int bits = 0;
        while (((mask >> (shift + bits)) & 1) != 0) {
            ++bits;
        }
        // Masks may be at most 8 bits wide, or the right shift would be negative. With green mask
        // 0x07E0 the shift is 5 and the width 6, so 200 becomes 200 >> 2 = 50, then 50 << 5 =
        // 0x640.
        return (static_cast<DWORD>(value) >> (8 - bits)) << shift;
    };
    return channel(format.dwRBitMask, GetRValue(colour)) | channel(format.dwGBitMask, GetGValue(colour)) |
           channel(format.dwBBitMask, GetBValue(colour));
}

bool FillRect(IDirectDrawSurface7* surface, const DDPIXELFORMAT& format, RECT area, COLORREF colour) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = PackColour(format, colour);
    return surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx) == DD_OK;
}

bool PaintPicture(IDirectDrawSurface7* picture) {
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof format);
    format.dwSize = sizeof format;
    // The format is asked for because WinMain requests none when creating the surface; it depends
    // on the desktop's depth.
    if (picture->GetPixelFormat(&format) != DD_OK) {
        return false;
    }
    for (int i = 0; i < Bars; ++i) {
        // The right edge is exclusive, so neighbouring bars meet without overlap: bar 3 covers x
        // from 120 to 159.
        const RECT bar{BarLeft(i), 0, BarLeft(i + 1), BarHeight};
        if (!FillRect(picture, format, bar, BarColours[i])) {
            return false;
        }
    }
    if (!FillRect(picture, format, RECT{0, BarHeight, ClientWidth, ClientHeight}, FooterColour)) {
        return false;
    }
    // The fills come first because the surface stays locked from GetDC to ReleaseDC and cannot be
    // blitted in between.
    HDC dc = nullptr;
    if (picture->GetDC(&dc) != DD_OK) {
        return false;
    }
    // Transparent mode leaves the footer colour around the letters instead of filling a box behind
    // them.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, TextColour);
    // The result is kept rather than returned at once, so that the device context is released even
    // when the text fails.
    const bool written = TextOutA(dc, TextX, TextY, Text, static_cast<int>(std::strlen(Text)));
    picture->ReleaseDC(dc);
    return written;
}

HWND OpenWindow(HINSTANCE instance, int showCommand) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = DemoProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "Tesmar";
    if (RegisterClassA(&windowClass) == 0) {
        return nullptr;
    }
    // Centres the window: on an 800 x 600 desktop it opens at (240, 180).
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - ClientWidth / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - ClientHeight / 2;
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, "Tesmar", "GDI and Blt demo - Tesmar 5.0",
                                  WS_SYSMENU | WS_MINIMIZEBOX, x, y, ClientWidth, ClientHeight, nullptr,
                                  nullptr, instance, nullptr);
    if (window != nullptr) {
        ShowWindow(window, showCommand);
        UpdateWindow(window);
    }
    return window;
}

int Fail(const char* what) {
    std::fprintf(stderr, "gdi_blit_demo: %s failed\n", what);
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    const char* framesText = std::getenv("GDI_BLIT_DEMO_FRAMES");
    // Text that is not a number gives 0 frames: the picture is still painted, but the loop is not
    // entered and the exit code is 0.
    const int frames = framesText != nullptr ? std::atoi(framesText) : 300;
    HWND window = OpenWindow(instance, showCommand);
    if (window == nullptr) {
        return Fail("opening the window");
    }
    void* object = nullptr;
    if (DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr) != DD_OK) {
        return Fail("DirectDrawCreateEx");
    }
    IDirectDraw7* directDraw = static_cast<IDirectDraw7*>(object);
    if (directDraw->SetCooperativeLevel(window, DDSCL_NORMAL) != DD_OK) {
        return Fail("SetCooperativeLevel");
    }
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* primary = nullptr;
    if (directDraw->CreateSurface(&desc, &primary, nullptr) != DD_OK) {
        return Fail("creating the primary");
    }
    IDirectDrawClipper* clipper = nullptr;
    // The conditions run left to right and stop at the first failure, so SetHWnd is not called
    // without a clipper. The clipper confines blits on the primary, which is the whole screen, to
    // the visible part of this window.
    if (directDraw->CreateClipper(0, &clipper, nullptr) != DD_OK || clipper->SetHWnd(0, window) != DD_OK ||
        primary->SetClipper(clipper) != DD_OK) {
        return Fail("clipping to the window");
    }
    // The description is used a second time, so the primary's settings are cleared first.
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = ClientWidth;
    desc.dwHeight = ClientHeight;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* picture = nullptr;
    if (directDraw->CreateSurface(&desc, &picture, nullptr) != DD_OK) {
        return Fail("creating the off-screen surface");
    }
    if (!PaintPicture(picture)) {
        return Fail("painting the picture");
    }

    int exitCode = 0;
    for (int frame = 0; frame < frames && !closing; ++frame) {
        MSG message;
        // The queue is emptied before each frame, without blocking when there are no messages.
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                closing = true;
                break;
            }
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
        // The break on WM_QUIT leaves only the message loop; this one leaves the frame loop before
        // anything is drawn to a window that is gone.
        if (closing) {
            break;
        }
        // The primary takes screen coordinates, so the client area is located again each frame and
        // the picture follows a moved window. The target has the picture's own size, so nothing is
        // scaled.
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        RECT client{origin.x, origin.y, origin.x + ClientWidth, origin.y + ClientHeight};
        if (primary->Blt(&client, picture, nullptr, DDBLT_WAIT, nullptr) != DD_OK) {
            // Leaving the loop rather than returning lets the releases below run.
            exitCode = Fail("presenting");
            break;
        }
        // At least 16 ms a frame makes the default 300 frames last about 5 seconds.
        Sleep(16);
    }
    picture->Release();
    clipper->Release();
    primary->Release();
    directDraw->Release();
    // After a failed blit or the last frame the window still exists; if it was closed, it has
    // already been destroyed.
    if (!closing) {
        DestroyWindow(window);
    }
    return exitCode;
}
