// The window manager's records: window classes, windows, the queue, focus and the host window.
//
// Internal to platform/win32: one thread uses all of it, so nothing here locks.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/window_manager.h"

namespace win32_detail {

struct WindowClassRecord {
    WNDCLASSA description{};
    std::string name;
    ATOM atom = 0;
};

}  // namespace win32_detail

// A window. Windows have no frame, so the rectangle is the client area's, in screen coordinates.
struct WindowRecord {
    const win32_detail::WindowClassRecord* windowClass = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = nullptr;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    RECT restoreRect{};  // the rectangle before a maximise
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool destroyed = false;
    bool needsPaint = true;
    uint64_t shownOrder = 0;  // when it was last shown; the host shows the latest visible window
};

namespace win32_detail {

struct ClickRecord {
    int button = -1;
    HWND window = nullptr;
    DWORD time = 0;
    int x = 0;
    int y = 0;
    bool wasDoubleClick = false;
};

struct WindowManagerState {
    std::vector<std::unique_ptr<WindowClassRecord>> classes;
    std::vector<std::unique_ptr<WindowRecord>>
        windows;  // destroyed ones stay, marked, so stale handles are safe
    std::deque<MSG> posted;
    bool quitPending = false;
    int quitCode = 0;

    HWND focus = nullptr;
    bool appActive = false;
    uint64_t showCounter = 0;

    HWND hostWindow = nullptr;  // the window the host shows
    host::WindowSpec hostSpec;  // what the host was last told

    std::optional<host::DisplayMode> screen;
    int cursorCount = 0;
    POINT lastCursor{0, 0};

    // By DirectInput key code: as the host's events so far tell it, and as the key messages the
    // program has taken from the queue tell it (what TranslateMessage goes by, as on Windows).
    bool keyDown[256] = {};
    bool messageKeyDown[256] = {};
    bool capsLock = false;
    ClickRecord lastClick;
    win32_internal::MouseMotion mouseMotion;
};

WindowManagerState& State();

bool IsLive(HWND window);
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool atFront = false);

// Milliseconds of the host's clock, as message times count them.
DWORD MessageTime();

// Focus moves in Windows' order: WM_ACTIVATEAPP, WM_ACTIVATE, WM_KILLFOCUS to the old window,
// WM_SETFOCUS to the new one; deactivation gives WM_ACTIVATE, WM_ACTIVATEAPP(FALSE), WM_KILLFOCUS.
void ActivateWindow(HWND window);
void DeactivateApplication();
// `window` stops having the focus: it passes to the latest other shown window, or the program
// loses the activation when there is none.
void MoveFocusAwayFrom(HWND window);

// Tells the host which window to show and how, when that changed.
void SyncHostWindow();
host::WindowSpec SpecOf(const WindowRecord& window);

void InvalidateWindow(HWND window);

// Where the pointer is on the screen: the host window's client origin plus the host's position.
POINT CursorScreenPosition();
void HandleHostEvent(const host::Event& event);

}  // namespace win32_detail
