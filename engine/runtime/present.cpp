// Presentation: the back buffer copied into the window's client area (stretched or centred), after
// restoring lost surfaces and re-creating a 3D device lost with them.
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"

namespace {

// Only a device that lost its surfaces is made anew; it gets back alpha blending and nothing else.
void RestoreLostDevice(WinDX& engine) {
    DWORD passes = 0xFFFFFFFF;
    if (engine.device3D->ValidateDevice(&passes) != DDERR_SURFACELOST) {
        return;
    }
    engine.device3D->Release();
    engine.device3D = nullptr;
    // A device that cannot be made again leaves the game drawing without one, so the failure's
    // status code must not stop presentation.
    const int runningState = engine.state;
    if (engine.CreateDevice3D(&engine.device3D, &engine.backBuffer)) {
        engine.device3D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        DebugOutput.WriteLine("WinDX: The 3D rendering device has been lost and is now properly restored.");
    } else {
        engine.state = runningState;
        DebugOutput.WriteLine("WinDX: The 3D rendering device has been lost and could NOT be restored.");
    }
}

// False while another program keeps the display.
bool RestoreLostSurfaces(WinDX& engine) {
    engine.primarySurface->Restore();
    if (engine.primarySurface->IsLost() != DD_OK) {
        return false;
    }
    DebugOutput.WriteLine("WinDX: DirectX surfaces were lost, but have now been properly restored.");
    engine.directDraw->RestoreAllSurfaces();
    engine.UnlockBackBuffer();
    if (engine.device3D != nullptr) {
        RestoreLostDevice(engine);
    }
    return true;
}

}  // namespace

bool WinDX::Present() {
    if (state != STATE_RUNNING || primarySurface == nullptr || backBuffer == nullptr) {
        return false;
    }
    if (sceneOpen) {
        EndScene();
    }
    if (primarySurface->IsLost() != DD_OK && !RestoreLostSurfaces(*this)) {
        return false;
    }
    UnlockBackBuffer();
    RECT source{0, 0, gameWidth, gameHeight};
    const int left = clientOriginX + viewOffsetX;
    const int top = clientOriginY + viewOffsetY;
    RECT destination{left, top, left + viewWidth, top + viewHeight};
    if (refreshSyncOn) {
        WaitForRaster();
    }
    return SUCCEEDED(primarySurface->Blt(&destination, backBuffer, &source, DDBLT_WAIT, nullptr));
}

void WinDX::EndScene() {
    sceneOpen = false;
    if (sceneDevice != nullptr) {
        sceneDevice->EndScene();
    }
}
