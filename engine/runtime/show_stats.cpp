// Shows the frame statistics: in the window title, or drawn onto the frame on a full screen.
#include "engine/runtime/windx.h"
#include "platform/win32/win32.h"

void WinDX::ShowStats(bool force) {
    if (!StatsRefreshDue(force)) {
        return;
    }
    // The shown mouse position moves about once a second, on a full screen too.
    if (!noDirectMouse && (force || (measuredFrameRate != 0 && totalFrames % measuredFrameRate == 0))) {
        statsMouseX = GetMouseX();
        statsMouseY = GetMouseY();
    }
    char text[160];
    FormatStats(text, sizeof text);
    if (!fullScreen) {
        SetWindowTextA(mainWindow, text);
        return;
    }
    DrawOutlinedText(12, gameHeight - 24, text, 255, 255, 255, 0, 0, 0);
}
