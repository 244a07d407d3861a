// The frame statistics: the measured and target rates, when the display refreshes, and its text.
#include <cstdio>

#include "engine/runtime/windx.h"

int WinDX::GetTargetFrameRate() const {
    return frameRateLimit < cyclesPerSecond ? frameRateLimit : cyclesPerSecond;
}

// About once a second in the title, about four times a second on a full screen; every call while
// nothing has been measured yet.
bool WinDX::StatsRefreshDue(bool force) const {
    if (force || measuredFrameRate == 0) {
        return true;
    }
    int period = fullScreen ? measuredFrameRate / 4 : measuredFrameRate;
    if (period < 1) {
        period = 1;
    }
    return totalFrames % period == 0;
}

void WinDX::FormatStats(char* text, int size) const {
    char mouse[64] = "";
    if (!noDirectMouse) {
        std::snprintf(mouse, sizeof mouse, " - (%d, %d) mouse", statsMouseX, statsMouseY);
    }
    std::snprintf(text, static_cast<size_t>(size), "%d/%d fps - %d/%d cps - %d/%d idle%s", GetFrameRate(),
                  GetTargetFrameRate(), GetCycleRate(), GetTargetCycleRate(), GetIdlePercent(), 100, mouse);
}
