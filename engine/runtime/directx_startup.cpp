// DirectX start-up: COM, then DirectDraw, Direct3D and DirectInput in their fixed order with the
// loading screen moving on after each, and the DirectDraw object itself with its video-memory check.
#include <cstdio>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/com.h"
#include "platform/win32/win32.h"

namespace {

using StartStep = bool (WinDX::*)();

struct StartUpStep {
    StartStep start;
    const char* succeeded;
    const char* failed;
    int loadingPercent;
};

// The DirectSound, DirectMusic and DirectShow start-up steps are not built yet: their rows only
// move the loading screen on (no start, no log line) until the sound and music playback fills in
// InitDirectSound, InitDirectMusic and InitDirectShow with their own lines.
constexpr StartUpStep StartUpSteps[] = {
    {&WinDX::InitDirectDraw, "WinDX: DirectDraw init succeeded.", "WinDX: DirectDraw init failed.", 10},
    {&WinDX::InitDirect3D, "WinDX: Direct3D init succeeded.", "WinDX: Direct3D init failed.", 20},
    {&WinDX::InitDirectInput, "WinDX: DirectInput init succeeded.", "WinDX: DirectInput init failed.", 30},
    {nullptr, nullptr, nullptr, 40},
    {nullptr, nullptr, nullptr, 50},
    {nullptr, nullptr, nullptr, 60},
};

void WarnAndLog(const char* text) {
    MessageBoxA(Tesmar.GetWindowHandle(), text, "Tesmar Notice", MB_OK | MB_ICONWARNING);
    DebugOutput.WriteLine(text);
}

}  // namespace

bool WinDX::InitDirectX() {
    if (FAILED(CoInitialize(nullptr))) {
        state = DDSTART_FAILED;
        return false;
    }
    if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) {
        RequestExit(true);
    }
    bool result = true;
    for (const StartUpStep& step : StartUpSteps) {
        if (step.start == nullptr) {
            ShowLoading(step.loadingPercent);
            continue;
        }
        if ((this->*step.start)()) {
            DebugOutput.WriteLine(step.succeeded);
        } else {
            result = false;
            ShowError();
            DebugOutput.WriteLine(step.failed);
        }
        ShowLoading(step.loadingPercent);
    }
    MeasureRefresh();
    ShowLoading(70);
    typedCount = 0;
    return result;
}

bool WinDX::InitDirectDraw() {
    lastDirectXError = 0;
    const HRESULT created =
        DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&directDraw), IID_IDirectDraw7, nullptr);
    if (FAILED(created)) {
        ReportDirectDrawError(created);
        state = DDSTART_FAILED;
        return false;
    }
    state = 10;
    // The draw state's fields go back to their defaults here as soon as the draw state exists;
    // so do the 3D queue's mode.
    sceneOpen = false;
    memoryInUseKB = 0;
    memoryPeakKB = 0;

    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    if (SUCCEEDED(directDraw->GetCaps(&caps, nullptr))) {
        char line[96];
        std::snprintf(line, sizeof line, "WinDX: Video memory available: %d megabytes.",
                      static_cast<int32_t>(caps.dwVidMemFree >> 20));
        DebugOutput.WriteLine(line);
        if (!softwareOnly) {
            if (static_cast<int32_t>(caps.dwVidMemFree) < 1500000) {
                WarnAndLog("Warning: Lack of video acceleration detected!");
            } else if (static_cast<int32_t>(caps.dwVidMemTotal) < 22000000) {
                WarnAndLog(
                    "Warning: Your video card appears to be outdated.\nConsider updating it if this game "
                    "plays slowly or looks odd.");
            }
        }
    }
    return SetDisplayMode() && CreateSurfaces();
}
