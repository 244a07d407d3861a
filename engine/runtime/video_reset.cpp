// Rebuilding the video set-up: a new window, display mode, surfaces, 3D device and input on the
// same DirectDraw object, for the switch between window and full screen and a new game size.
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/win32/win32.h"

namespace {

template <typename Interface>
void Release(Interface*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

void ReleaseInputDevice(IDirectInputDevice*& device) {
    if (device != nullptr) {
        device->Unacquire();
        Release(device);
    }
}

}  // namespace

bool WinDX::ToggleFullScreen() {
    DebugOutput.WriteLine("WindowsDX: Toggling full-screen mode...");
    displayRequest = fullScreen ? 0 : 1;
    const bool result = ResetVideo();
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
    Release(directInput);
    Release(device3D);
    Release(direct3D);
    Release(zBuffer);
    Release(backBuffer);
    Release(primarySurface);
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
