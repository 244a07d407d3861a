// Rebuilding the video set-up: a new window, display mode, surfaces, 3D device and input on the
// same DirectDraw object, for the switch between window and full screen and a new game size.
#include "engine/runtime/interface_release.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/win32/win32.h"

namespace {

// The rebuild starts input afresh, and its first poll still sees Alt+Enter held down: that must
// not switch again from inside the switch.
bool toggling = false;

}  // namespace

bool WinDX::ToggleFullScreen() {
    if (toggling) {
        return false;
    }
    DebugOutput.WriteLine("WindowsDX: Toggling full-screen mode...");
    displayRequest = fullScreen ? 0 : 1;
    toggling = true;
    const bool result = ResetVideo();
    toggling = false;
    SetInGameRun(false);
    GameDraw();
    return result;
}

bool WinDX::SetGameSize(int width, int height) {
    if (width == gameWidth && height == gameHeight) {
        return true;
    }
    requestedWidth = width;
    requestedHeight = height;
    return ResetVideo();
}

bool WinDX::ResetVideo() {
    state = 10;
    if (sceneOpen) {
        EndScene();
    }
    UnlockBackBuffer();
    ReleaseInputDevice(mouseDevice);
    ReleaseInputDevice(keyboardDevice);
    ReleaseInterface(directInput);
    ReleaseInterface(device3D);
    ReleaseInterface(direct3D);
    ReleaseInterface(zBuffer);
    ReleaseInterface(backBuffer);
    ReleaseInterface(primarySurface);
    // The old window stays hidden: destroying it would end the program.
    ShowWindow(mainWindow, SW_HIDE);
    if (!CreateMainWindow() || !ShowMainWindow() || !SetDisplayMode() || !CreateSurfaces() ||
        !InitDirect3D() || !InitDirectInput()) {
        return false;
    }
    MeasureRefresh();
    state = STATE_RUNNING;
    return true;
}
