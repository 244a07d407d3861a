// The screen: its display mode, the system metrics that report it, and the presentation of the
// host window's part of a screen-sized picture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/host.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/window_manager.h"
#include "platform/win32/window_manager_state.h"

using namespace win32_detail;

namespace win32_internal {

// Keeps the display mode in the shared window manager state and hands the host window's part of a
// screen-sized picture to the host. The mode is read from the host's desktop on first use and then
// kept until SetScreenMode replaces it, and both GetSystemMetrics and SetScreenSize go through
// this getter. PresentScreen passes a view straight into the picture when the window lies inside
// the screen, and builds a padded copy when it does not.
host::DisplayMode ScreenMode() {
    WindowManagerState& state = State();
    if (!state.screen) {
        state.screen = host::CurrentHost().DesktopMode();
    }
    return *state.screen;
}

void SetScreenMode(const host::DisplayMode& mode) {
    // Stored before the sync, so that SyncHostWindow already finds the new mode in the state.
    State().screen = mode;
    SyncHostWindow();
}

void SetScreenSize(int width, int height) {
    // Starts from the current mode so that its other fields, such as the colour depth, carry over.
    host::DisplayMode mode = ScreenMode();
    mode.width = width;
    mode.height = height;
    SetScreenMode(mode);
}

HWND HostWindow() {
    return State().hostWindow;
}

bool HasFocus(HWND window) {
    return window != nullptr && State().focus == window && State().appActive;
}

void PresentScreen(const host::PixelView& screen) {
    HWND window = State().hostWindow;
    if (!IsLive(window) || window->minimized || window->width <= 0 || window->height <= 0 ||
        screen.pixels == nullptr) {
        return;
    }
    // Rounds up to whole bytes: 15 bits give (15 + 7) / 8 = 2.
    const int bytesPerPixel = (screen.bitsPerPixel + 7) / 8;
    // The copied pitch stays the screen's, so rows of the narrower view still step through the
    // full picture.
    host::PixelView client = screen;
    client.width = window->width;
    client.height = window->height;
    const bool inside = window->x >= 0 && window->y >= 0 && window->x + window->width <= screen.width &&
                        window->y + window->height <= screen.height;
    if (inside) {
        client.pixels = screen.pixels + static_cast<ptrdiff_t>(window->y) * screen.pitch +
                        static_cast<ptrdiff_t>(window->x) * bytesPerPixel;
        host::CurrentHost().Present(client);
        return;
    }
    // Partly off the screen: what lies beyond it shows black.
    client.pitch = window->width * bytesPerPixel;
    std::vector<uint8_t> copy(static_cast<size_t>(client.pitch) * window->height, 0);
    // A window at x = -10, 100 wide, on a 640 wide screen gives left 0 and right 90; each row then
    // lands 10 pixels into the copy.
    const int left = std::max(0, window->x), right = std::min(screen.width, window->x + window->width);
    const int top = std::max(0, window->y), bottom = std::min(screen.height, window->y + window->height);
    // Without left < right, a window wholly beside the screen would turn a negative width into a
    // huge size_t.
    for (int y = top; y < bottom && left < right; ++y) {
        std::memcpy(copy.data() + static_cast<ptrdiff_t>(y - window->y) * client.pitch +
                        static_cast<ptrdiff_t>(left - window->x) * bytesPerPixel,
                    screen.pixels + static_cast<ptrdiff_t>(y) * screen.pitch +
                        static_cast<ptrdiff_t>(left) * bytesPerPixel,
                    static_cast<size_t>(right - left) * bytesPerPixel);
    }
    client.pixels = copy.data();
    host::CurrentHost().Present(client);
}

}  // namespace win32_internal

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
            return win32_internal::ScreenMode().width;
        case SM_CYSCREEN:
            return win32_internal::ScreenMode().height;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
            return 4;
        default:
            return 0;
    }
}
