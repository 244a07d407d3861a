// The engine object Tesmar: its construction, the rate setters and the small accessors.
#include <cstring>

#include "engine/runtime/windx.h"

// Tesmar is constructed before every other global: before the game's own globals (which may not use
// it) and before the debug log, which the C runtime constructs after the unprioritised objects of
// the program; its destructor does nothing, so its late destruction at exit is harmless.
WinDX Tesmar __attribute__((init_priority(101)));

// Writes nothing to the log: the log object does not exist yet when Tesmar is built.
WinDX::WinDX() {
    requestedWidth = -1;
    requestedHeight = -1;
    state = NO_INIT;
    initialized = false;
    soundReady = false;
    backBufferLocked = false;
    inGameRun = false;
    std::strcpy(title, "Tesmar");
    CreateDrawState();
    for (bool& reported : errorReported) {
        reported = false;
    }
}

// All shut-down happens in CleanUp.
WinDX::~WinDX() {}

void WinDX::SetInstance(HINSTANCE programInstance, int32_t command) {
    instance = programInstance;
    showCommand = command;
}

void WinDX::SetCps(int32_t n) {
    if (n <= 0) {
        n = 1;
    }
    if (n > 600) {
        n = 600;
    }
    cyclesPerSecond = n;
}

void WinDX::SetMaxCyclesPerFrame(int32_t n) {
    if (n == 0) {
        n = 65535;
    }
    if (n < 3) {
        n = 3;
    }
    maxCyclesPerFrame = n;
}

void WinDX::SetFps(int32_t n) {
    frameRateLimit = n;
    if (refreshRate < n) {
        refreshSyncOn = false;
    }
}

// The refresh rate comes back only with the next refresh measurement.
void WinDX::ResetFps() {
    frameRateLimit = -1;
}

bool WinDX::HidesCursor() const {
    if (keepCursor) {
        return false;
    }
    return hideCursor || fullScreen;
}

void WinDX::SetClick(int button) {
    clickState[button & 3] = 1;
}

void WinDX::SetDoubleClick(int button) {
    clickState[button & 3] = 2;
}

bool WinDX::IsReadyToDraw() {
    return initialized && state == STATE_RUNNING && backBuffer != nullptr && backBuffer->IsLost() == DD_OK;
}
