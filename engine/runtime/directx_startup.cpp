// DirectX start-up: COM, then DirectDraw, Direct3D, DirectInput, DirectSound, DirectMusic and
// DirectShow in their fixed order with the loading screen moving on after each, and the DirectDraw object
// itself with its video-memory check.
#include <cstdio>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/com.h"
#include "platform/win32/win32.h"

namespace {

using StartStep = bool (WinDX::*)();

// One row of the start-up table: the member function to call, the log line for either result and
// the loading figure shown afterwards, whether or not the step succeeded.
struct StartUpStep {
    StartStep start;
    const char* succeeded;
    const char* failed;
    int loadingPercent;
    bool WinDX::*outcome;  // where the step's result is also kept, if anywhere
};

// The rows run from top to bottom and the order matters: Direct3D is obtained from the DirectDraw
// object and needs the back buffer made in the first step.
constexpr StartUpStep StartUpSteps[] = {
    {&WinDX::InitDirectDraw, "WinDX: DirectDraw init succeeded.", "WinDX: DirectDraw init failed.", 10,
     nullptr},
    {&WinDX::InitDirect3D, "WinDX: Direct3D init succeeded.", "WinDX: Direct3D init failed.", 20, nullptr},
    {&WinDX::InitDirectInput, "WinDX: DirectInput init succeeded.", "WinDX: DirectInput init failed.", 30,
     nullptr},
    {&WinDX::InitDirectSound, "WinDX: DirectSound init succeeded.", "WinDX: DirectSound init failed.", 40,
     nullptr},
    {&WinDX::InitDirectMusic, "WinDX: DirectMusic init succeeded.", "WinDX: DirectMusic init failed.", 50,
     nullptr},
    {&WinDX::InitDirectShow, "WinDX: DirectShow init succeeded.", "WinDX: DirectShow init failed.", 60,
     &WinDX::directShowAvailable},
};

// The target stays what the game set.
void ResetDrawStateFields(DrawState* current) {
    if (current == nullptr) {
        return;
    }
    DrawState& s = *current;
    s.sourceRect[0] = 0;
    s.sourceRect[1] = 0;
    s.sourceRect[2] = WHOLE_AREA;
    s.sourceRect[3] = WHOLE_AREA;
    s.colors = CornerColors();
    s.colorOp = D3DTOP_MODULATE;
    s.angle = 0.0f;
    s.scaleX = 1.0f;
    s.scaleY = 1.0f;
    s.offsetX = 0.0f;
    s.offsetY = 0.0f;
    s.depth2D = 1.0f;
    s.rhwMode = 0;
    for (float& rhw : s.rhw) {
        rhw = 1.0f;
    }
    s.flags = DRAW_NORMAL;
}

void WarnAndLog(const char* text) {
    // The message box holds start-up until the player closes it; the log line is written after
    // that.
    MessageBoxA(Tesmar.GetWindowHandle(), text, "Tesmar Notice", MB_OK | MB_ICONWARNING);
    DebugOutput.WriteLine(text);
}

}  // namespace

bool WinDX::InitDirectX() {
    if (FAILED(CoInitialize(nullptr))) {
        state = DDSTART_FAILED;
        return false;
    }
    // The high bit means that Escape is down at this moment. The exit is only requested here, and
    // the steps below still run.
    if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) {
        RequestExit(true);
    }
    bool result = true;
    for (const StartUpStep& step : StartUpSteps) {
        const bool started = (this->*step.start)();
        if (step.outcome != nullptr) {
            this->*step.outcome = started;
        }
        if (started) {
            DebugOutput.WriteLine(step.succeeded);
        } else {
            // A failed step does not end the loop. Later steps still run and must cope with what
            // is missing, as InitDirect3D does with a null DirectDraw object; the caller learns of
            // the failure only from the final result.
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

// Creates the DirectDraw object and resets the draw state and memory counters before the display
// mode and surfaces are set up. A failed capability query only skips the memory checks.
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
    ResetDrawStateFields(drawState);
    sceneOpen = false;
    queueMode = 0;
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
            // The first check looks at free memory and the second at total memory, both in bytes,
            // and at most one warning appears.
            if (static_cast<int32_t>(caps.dwVidMemFree) < 1500000) {
                WarnAndLog("Warning: Lack of video acceleration detected!");
            } else if (static_cast<int32_t>(caps.dwVidMemTotal) < 22000000) {
                WarnAndLog(
                    "Warning: Your video card appears to be outdated.\nConsider updating it if this game "
                    "plays slowly or looks odd.");
            }
        }
    }
    // Surfaces are created only if the display mode was set.
    return SetDisplayMode() && CreateSurfaces();
}
