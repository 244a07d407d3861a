// Shut-down: the memory statistics, then every DirectX object released, newest layer first, and COM
// uninitialised.
#include <cstdio>

#include "engine/runtime/interface_release.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/com.h"

namespace {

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
    ReleaseInterface(directInput);
    UnlockBackBuffer();
    ReleaseInterface(device3D);
    ReleaseInterface(direct3D);
    ReleaseInterface(zBuffer);
    ReleaseInterface(backBuffer);
    ReleaseInterface(primarySurface);
    ReleaseInterface(directDraw);
    CoUninitialize();
    return true;
}

bool WinDX::CleanUp() {
    LogMemory("-- Maximum Graphic/Sound memory in use: %d KB", memoryPeakKB);
    LogMemory("-- Graphic/Sound memory in use on exit: %d KB", memoryInUseKB);
    return ShutDownDirectX();
}
