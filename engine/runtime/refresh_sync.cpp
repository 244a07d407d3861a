// Refresh synchronisation: how fast the display's raster moves, whether presenting waits for it to
// leave the picture, and that wait.
#include <cstdio>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"

namespace {

// The raster's speed is measured by sampling the scanline register, and only a plausible result
// switches refreshSyncOn on. Present then calls WaitForRaster just before its blit, which uses
// scanlinesPerMs to turn the picture lines still to be drawn into a waiting time. MeasureRefresh
// also settles frameRateLimit and logs the outcome, so it needs refreshRate, screenHeight and a
// DirectDraw object beforehand.
constexpr int RasterSamples = 80;

// Scanline steps of about a millisecond each; wraps to the top and failed reads give no step.
int MeasureScanlinesPerMs(WinDX& engine, int& steps) {
    const int64_t ticksPerMs = GetTickFrequency() / 1000;
    DWORD samples[RasterSamples] = {};
    for (DWORD& sample : samples) {
        const int64_t start = GetTicks();
        // A busy wait, since a sleep could overshoot the millisecond; all samples together take
        // about 80 ms.
        while (GetTicks() - start < ticksPerMs) {
        }
        engine.directDraw->GetScanLine(&sample);
    }
    int64_t sum = 0;
    steps = 0;
    for (int i = 1; i < RasterSamples; ++i) {
        if (samples[i] != 0 && samples[i] > samples[i - 1]) {
            sum += samples[i] - samples[i - 1];
            ++steps;
        }
    }
    return steps != 0 ? static_cast<int>(sum / steps) : 0;
}

}  // namespace

void WinDX::MeasureRefresh() {
    char result[128];
    std::snprintf(result, sizeof result, "WinDX: Refresh synchronization OFF.");
    // A limit of -1 takes the refresh rate; a higher limit is lowered to it only when
    // synchronisation is wanted.
    if ((refreshSyncWanted != 0 && frameRateLimit > refreshRate) || frameRateLimit == -1) {
        frameRateLimit = refreshRate;
    }
    if (refreshSyncWanted != 0) {
        int steps = 0;
        const int measured = MeasureScanlinesPerMs(*this, steps);
        if (steps < 3) {
            refreshSyncWanted = 0;
        } else {
            scanlinesPerMs = measured;
            if (scanlinesPerMs >= 1) {
                // One sweep in whole milliseconds, times the refresh rate, must fit in a second:
                // 1080 lines at 67 per ms give 16, and 16 * 60 = 960 passes.
                if (screenHeight / scanlinesPerMs * refreshRate <= 1000) {
                    refreshSyncOn = true;
                    std::snprintf(result, sizeof result,
                                  "WinDX: Refresh synchronization on, %d scanlines per millisecond.",
                                  scanlinesPerMs);
                } else {
                    std::snprintf(
                        result, sizeof result,
                        "WinDX: Refresh synchronization OFF; %d scanlines per millisecond is too high.",
                        scanlinesPerMs);
                }
            }
        }
    }
    char timer[96];
    std::snprintf(timer, sizeof timer, "WinDX: Timer resolution: %.0f ticks per second.",
                  static_cast<double>(GetTickFrequency()));
    DebugOutput.WriteLine(timer);
    DebugOutput.WriteLine(result);
}

void WinDX::WaitForRaster() {
    DWORD scanline = 0;
    directDraw->GetScanLine(&scanline);
    const int64_t top = clientOriginY + viewOffsetY;
    const int64_t bottom = top + viewHeight;
    const int64_t line = static_cast<int64_t>(scanline);
    // Outside the picture there is nothing to wait for; the last test also prevents a division by
    // zero.
    if (line <= top || line >= bottom || scanlinesPerMs <= 0) {
        return;
    }
    WaitTicks((bottom - line) * (GetTickFrequency() / 1000) / scanlinesPerMs, 5);
}
