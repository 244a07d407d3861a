// Shut-down: the memory statistics, then every DirectX object released, newest layer first, and COM
// uninitialised.
#include <cstdio>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/com.h"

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

void LogMemory(const char* format, int kilobytes) {
    char line[96];
    std::snprintf(line, sizeof line, format, kilobytes);
    DebugOutput.WriteLine(line);
}

}  // namespace

bool WinDX::ShutDownDirectX() {
    // Music first: the registered MIDI music is unloaded before the performance closes; then the
    // performance, the loader and DirectSound.
    ShutDownDirectMusic();
    ShutDownDirectSound();
    ReleaseInputDevice(mouseDevice);
    ReleaseInputDevice(keyboardDevice);
    Release(directInput);
    UnlockBackBuffer();
    Release(device3D);
    Release(direct3D);
    Release(zBuffer);
    Release(backBuffer);
    Release(primarySurface);
    Release(directDraw);
    CoUninitialize();
    return true;
}

bool WinDX::CleanUp() {
    LogMemory("-- Maximum Graphic/Sound memory in use: %d KB", memoryPeakKB);
    LogMemory("-- Graphic/Sound memory in use on exit: %d KB", memoryInUseKB);
    return ShutDownDirectX();
}
