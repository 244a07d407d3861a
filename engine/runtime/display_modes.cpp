// The display mode: the cooperative level with its fall-backs, the full-screen mode chosen from the
// driver's list (searching other depths when none fits), the desktop depth switched for a window,
// and the refresh rate.
#include <cstdio>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/win32.h"

// Sets up the display in order: WinDX::SetDisplayMode claims the cooperative level, then picks a
// full-screen mode or matches the desktop's depth, and last records the refresh rate. The helpers
// pass their results through Tesmar: the enumeration callback keeps its best candidate in
// viewWidth and viewHeight, where zero means that nothing was found, and colorDepth is both the
// callback's filter and the value the fall-back loops change. A failing step leaves its code in
// state and returns false. The cooperative level has to come first, because its last fall-back
// clears fullScreen and so decides which branch follows.
HRESULT ChooseDisplayModeCallback(LPDDSURFACEDESC2 mode, LPVOID) {
    const int width = static_cast<int>(mode->dwWidth);
    const int height = static_cast<int>(mode->dwHeight);
    const int depth = static_cast<int>(mode->ddpfPixelFormat.dwRGBBitCount);
    const int gameWidth = Tesmar.GetWidth();
    const int gameHeight = Tesmar.GetHeight();
    int& bestWidth = Tesmar.viewWidth;
    int& bestHeight = Tesmar.viewHeight;
    // The enumeration is started without a filter, so other depths are passed over here; a chosen
    // size therefore belongs to the colorDepth of that pass.
    if (!Tesmar.IsValidDepth(depth) || depth != Tesmar.colorDepth) {
        return DDENUMRET_OK;
    }
    if (width == gameWidth && height == gameHeight) {
        bestWidth = gameWidth;
        bestHeight = gameHeight;
        return DDENUMRET_CANCEL;
    }
    const bool fitsGame = width >= gameWidth && height >= gameHeight;
    // Among modes that hold the whole game the smaller one wins, provided neither side grows: for
    // a 640x480 game, 800x600 replaces 1024x768, but 1280x720 does not.
    if (fitsGame && width <= bestWidth && height <= bestHeight) {
        bestWidth = width;
        bestHeight = height;
        return DDENUMRET_OK;
    }
    const bool bestFitsGame = bestWidth >= gameWidth && bestHeight >= gameHeight;
    // Until a candidate holds the game, larger modes replace it. For a 640x480 game starting from
    // 0x0, 320x200 is taken, then 800x600; after that this branch stays closed.
    if (!bestFitsGame && width >= bestWidth && height >= bestHeight) {
        bestWidth = width;
        bestHeight = height;
    }
    return DDENUMRET_OK;
}

namespace {

bool ModeChosen() {
    return Tesmar.viewWidth != 0 && Tesmar.viewHeight != 0;
}

void EnumerateModes() {
    Tesmar.ReportDirectDrawError(
        Tesmar.directDraw->EnumDisplayModes(0, nullptr, nullptr, ChooseDisplayModeCallback));
}

// Exclusive full screen, then exclusive without reboot and mode X, then a window.
bool SetCooperation() {
    DWORD flags = Tesmar.fullScreen
                      ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_ALLOWMODEX)
                      : DDSCL_NORMAL;
    HRESULT result = Tesmar.directDraw->SetCooperativeLevel(Tesmar.mainWindow, flags);
    if (FAILED(result) && Tesmar.fullScreen) {
        // Both bits are set at this point, so the exclusive or clears them.
        flags ^= DDSCL_ALLOWREBOOT | DDSCL_ALLOWMODEX;
        result = Tesmar.directDraw->SetCooperativeLevel(Tesmar.mainWindow, flags);
        if (FAILED(result)) {
            Tesmar.fullScreen = false;
            result = Tesmar.directDraw->SetCooperativeLevel(Tesmar.mainWindow, DDSCL_NORMAL);
        }
    }
    return SUCCEEDED(result);
}

bool SetFullScreenMode() {
    // The zeros must be in place before enumerating: ModeChosen reads them as "nothing found", and
    // the callback grows its first candidate from them.
    Tesmar.viewWidth = 0;
    Tesmar.viewHeight = 0;
    EnumerateModes();
    if (!ModeChosen()) {
        // Deeper modes are tried first. From 16 the passes run at 24, 32 and 40, then the second
        // loop steps down through 36, 32, 28 and so on to 0, stopping at the first valid depth
        // that yields a mode.
        while (Tesmar.colorDepth <= 32 && (!ModeChosen() || !Tesmar.IsValidDepth(Tesmar.colorDepth))) {
            Tesmar.colorDepth += 8;
            EnumerateModes();
        }
        while (Tesmar.colorDepth > 0 && (!ModeChosen() || !Tesmar.IsValidDepth(Tesmar.colorDepth))) {
            Tesmar.colorDepth -= 4;
            EnumerateModes();
        }
        if (!ModeChosen()) {
            Tesmar.state = SETMODE_FAILED;
            return false;
        }
    }
    const HRESULT set = Tesmar.directDraw->SetDisplayMode(static_cast<DWORD>(Tesmar.viewWidth),
                                                          static_cast<DWORD>(Tesmar.viewHeight),
                                                          static_cast<DWORD>(Tesmar.colorDepth), 0, 0);
    Tesmar.screenWidth = GetSystemMetrics(SM_CXSCREEN);
    Tesmar.screenHeight = GetSystemMetrics(SM_CYSCREEN);
    if (FAILED(set)) {
        Tesmar.ReportDirectDrawError(set);
        Tesmar.state = SETMODE_FAILED;
        return false;
    }
    return true;
}

HRESULT SetDesktopDepth() {
    return Tesmar.directDraw->SetDisplayMode(static_cast<DWORD>(Tesmar.screenWidth),
                                             static_cast<DWORD>(Tesmar.screenHeight),
                                             static_cast<DWORD>(Tesmar.colorDepth), 0, 0);
}

int DesktopDepth() {
    HDC context = GetDC(Tesmar.mainWindow);
    const int depth = GetDeviceCaps(context, BITSPIXEL);
    ReleaseDC(Tesmar.mainWindow, context);
    return depth;
}

// A window shows the game at the desktop's depth, so a game that asks for another depth switches
// the whole desktop to it (or to the nearest depth the driver takes).
bool SetWindowedDepth() {
    if (DesktopDepth() == Tesmar.colorDepth) {
        return true;
    }
    HRESULT result = Tesmar.IsValidDepth(Tesmar.colorDepth) ? SetDesktopDepth() : E_FAIL;
    if (FAILED(result)) {
        // A depth ends the search only if the driver takes it and IsValidDepth accepts it, so a
        // successful switch alone is not enough.
        while (Tesmar.colorDepth <= 32 && (FAILED(result) || !Tesmar.IsValidDepth(Tesmar.colorDepth))) {
            Tesmar.colorDepth += 8;
            result = SetDesktopDepth();
        }
        while (Tesmar.colorDepth > 0 && (FAILED(result) || !Tesmar.IsValidDepth(Tesmar.colorDepth))) {
            Tesmar.colorDepth -= 4;
            result = SetDesktopDepth();
        }
    }
    // The last resort gives up the desktop's size as well as the wanted depth.
    if (FAILED(result)) {
        Tesmar.screenWidth = 640;
        Tesmar.screenHeight = 480;
        Tesmar.colorDepth = 16;
        if (FAILED(Tesmar.directDraw->SetDisplayMode(640, 480, 16, 0, 0))) {
            Tesmar.state = SETMODE_FAILED;
            return false;
        }
    }
    UpdateWindow(Tesmar.mainWindow);
    return true;
}

}  // namespace

bool WinDX::SetDisplayMode() {
    if (!SetCooperation()) {
        state = DDSETLEVEL_FAILED;
        return false;
    }
    state = 12;
    // fullScreen is read only now, after SetCooperation may have turned it off.
    if (fullScreen ? !SetFullScreenMode() : !SetWindowedDepth()) {
        return false;
    }
    state = 14;
    DWORD frequency = 0;
    directDraw->GetMonitorFrequency(&frequency);
    // The call's result is not checked; a frequency still at zero becomes 60.
    refreshRate = frequency != 0 ? static_cast<int32_t>(frequency) : 60;
    refreshSyncOn = false;
    char line[128];
    std::snprintf(line, sizeof line, "WinDX: Chosen display mode: %dx%d %d-bit %dHz %sexclusive.",
                  screenWidth, screenHeight, colorDepth, refreshRate, fullScreen ? "" : "non");
    DebugOutput.WriteLine(line);
    // The mouse code adds this origin to the view offset when it converts between screen and game
    // positions.
    clientOriginX = 0;
    clientOriginY = 0;
    return true;
}
