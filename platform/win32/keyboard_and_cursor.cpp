// The live key state and the cursor: display count, position and warping.
#include <algorithm>

#include "platform/host/host.h"
#include "platform/win32/keyboard_and_cursor.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/window_manager_state.h"

namespace win32_detail {

// The host reports the pointer relative to the window, so the window's position is added: (20, 10)
// in a window at (100, 50) is (120, 60). Without a live window the last known position is
// returned.
POINT CursorScreenPosition() {
    WindowManagerState& state = State();
    HWND window = state.hostWindow;
    if (IsLive(window)) {
        int x = 0, y = 0;
        host::CurrentHost().MousePosition(x, y);
        state.lastCursor = {window->x + x, window->y + y};
    }
    return state.lastCursor;
}

}  // namespace win32_detail

using namespace win32_detail;

SHORT GetAsyncKeyState(int virtualKey) {
    host::Host& host = host::CurrentHost();
    // As a SHORT this is negative, so callers may test the high bit or the sign.
    constexpr SHORT Down = static_cast<SHORT>(0x8000);
    switch (virtualKey) {
        case VK_LBUTTON:
            return host.IsMouseButtonDown(0) ? Down : 0;
        case VK_RBUTTON:
            return host.IsMouseButtonDown(1) ? Down : 0;
        case VK_MBUTTON:
            return host.IsMouseButtonDown(2) ? Down : 0;
        case VK_XBUTTON1:
            return host.IsMouseButtonDown(3) ? Down : 0;
        default:
            break;
    }
    // A virtual key that names several keys counts as down while any one of them is.
    for (int key = 1; key < 256; ++key) {
        if (VirtualKeyNames(virtualKey, key) && host.IsKeyDown(key)) {
            return Down;
        }
    }
    return 0;
}

// Calls nest: from 0, two hides need two shows before the cursor is visible again.
int ShowCursor(BOOL show) {
    WindowManagerState& state = State();
    state.cursorCount += show ? 1 : -1;
    host::CurrentHost().SetCursorVisible(state.cursorCount >= 0);
    return state.cursorCount;
}

BOOL GetCursorPos(LPPOINT point) {
    if (point == nullptr) {
        return FALSE;
    }
    *point = CursorScreenPosition();
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    WindowManagerState& state = State();
    const host::DisplayMode screen = win32_internal::ScreenMode();
    // The pointer never leaves the screen.
    x = std::clamp(x, 0, std::max(0, screen.width - 1));
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
    y = std::clamp(y, 0, std::max(0, screen.height - 1));
    state.lastCursor = {x, y};
    if (IsLive(state.hostWindow)) {
        // The host wants window coordinates, the reverse of CursorScreenPosition.
        host::CurrentHost().WarpMouse(x - state.hostWindow->x, y - state.hostWindow->y);
    }
    return TRUE;
}
