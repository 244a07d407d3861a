// Window classes and windows: creation, showing, hiding, minimising, destruction, geometry, focus,
// and which window the host shows.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dsound/dsound_internal.h"
#include "platform/host/host.h"
#include "platform/win32/kernel.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/window_manager.h"
#include "platform/win32/window_manager_state.h"

namespace win32_detail {
namespace {

// Lengths are compared first, so the walk over `b` can't run past its terminator. The casts matter
// because std::tolower is undefined for negative char values.
bool SameNameIgnoringCase(const std::string& a, const char* b) {
    const size_t length = std::strlen(b);
    return a.size() == length && std::equal(a.begin(), a.end(), b, [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// `name` is either a string or an atom passed as a pointer value: anything up to 0xFFFF, such as
// 0xC001, is matched against the atoms and never dereferenced. Records sit behind unique_ptr, so
// the returned pointer survives growth of the class list.
const WindowClassRecord* FindClass(LPCSTR name) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(name);
    for (const auto& record : State().classes) {
        if ((value <= 0xFFFF && record->atom == value) ||
            (value > 0xFFFF && SameNameIgnoringCase(record->name, name))) {
            return record.get();
        }
    }
    return nullptr;
}

bool IsActivatingShow(int command) {
    return command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE;
}

// The latest shown window that is visible and not minimised, other than `except`.
HWND LatestShownWindow(HWND except, bool includeMinimized) {
    HWND latest = nullptr;
    for (const auto& record : State().windows) {
        HWND window = record.get();
        // The focus search passes false and skips minimised windows; the host sync passes true, so
        // a minimised window can still be the one the host shows.
        if (window == except || window->destroyed || !window->visible ||
            (!includeMinimized && window->minimized)) {
            continue;
        }
        // Orders come from one rising counter, so the highest wins: of windows shown as 3, 7 and
        // 5, the one with 7 is chosen.
        if (latest == nullptr || window->shownOrder > latest->shownOrder) {
            latest = window;
        }
    }
    return latest;
}

// Both messages read the window's fields, so callers set the geometry first. WM_SIZE packs the
// width low and the height high: 640 by 480 gives 0x01E00280. WM_MOVE is built after the WM_SIZE
// handler returns, so it reports any move made there.
void SendSizeAndMove(HWND window, WPARAM sizeKind) {
    Send(window, WM_SIZE, sizeKind, MAKELPARAM(window->width, window->height));
    Send(window, WM_MOVE, 0, MAKELPARAM(window->x, window->y));
}

// Only a hidden window gets a new show order; showing a visible one again doesn't raise it above
// the others. The flag is set before WM_SHOWWINDOW, so the handler already finds the window
// visible.
void MakeVisible(HWND window) {
    if (!window->visible) {
        window->visible = true;
        window->shownOrder = ++State().showCounter;
        Send(window, WM_SHOWWINDOW, TRUE, 0);
        SyncHostWindow();
    }
}

// Position, size and the maximised flag stay untouched, which is what lets Restore bring the
// window back as it was. A hidden window becomes visible first, since a minimised window still
// counts as shown.
void Minimize(HWND window) {
    if (window->minimized) {
        return;
    }
    MakeVisible(window);
    window->minimized = true;
    Send(window, WM_SIZE, SIZE_MINIMIZED, 0);
    if (State().focus == window) {
        MoveFocusAwayFrom(window);
    }
}

void Restore(HWND window) {
    // A window minimised while maximised comes back maximised, and only a second restore returns
    // it to restoreRect. Read this before the next line clears `minimized`.
    const bool wasMaximized = window->maximized && !window->minimized;
    window->minimized = false;
    if (wasMaximized) {
        window->maximized = false;
        window->x = window->restoreRect.left;
        window->y = window->restoreRect.top;
        // The right and bottom edges are exclusive: {100, 50, 740, 530} gives back 640 by 480.
        window->width = window->restoreRect.right - window->restoreRect.left;
        window->height = window->restoreRect.bottom - window->restoreRect.top;
    }
    MakeVisible(window);
    // MakeVisible syncs only when the window was hidden; this call passes on the new geometry of
    // one that was already visible.
    SyncHostWindow();
    ActivateWindow(window);
    SendSizeAndMove(window, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    InvalidateWindow(window);
}

void Maximize(HWND window) {
    const host::DisplayMode screen = win32_internal::ScreenMode();
    // Maximising twice must not overwrite restoreRect with the screen's own rectangle, or the
    // earlier size would be lost.
    if (!window->maximized) {
        window->restoreRect = {window->x, window->y, window->x + window->width, window->y + window->height};
    }
    window->maximized = true;
    window->minimized = false;
    window->x = 0;
    window->y = 0;
    window->width = screen.width;
    window->height = screen.height;
    MakeVisible(window);
    SyncHostWindow();
    ActivateWindow(window);
    SendSizeAndMove(window, SIZE_MAXIMIZED);
    InvalidateWindow(window);
}

// A hidden window gets the full sequence of show, activation, size, move and repaint. One already
// on screen is at most activated, with no size message or repaint.
void ShowNormally(HWND window, int command) {
    if (window->minimized) {
        Restore(window);
        return;
    }
    if (!window->visible) {
        MakeVisible(window);
        if (IsActivatingShow(command)) {
            ActivateWindow(window);
        }
        SendSizeAndMove(window, window->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
        InvalidateWindow(window);
    } else if (IsActivatingShow(command)) {
        ActivateWindow(window);
    }
}

void Hide(HWND window) {
    if (!window->visible) {
        return;
    }
    // Cleared before any message goes out, so handlers see the window as hidden and the sync below
    // passes over it.
    window->visible = false;
    Send(window, WM_SHOWWINDOW, FALSE, 0);
    if (State().focus == window) {
        MoveFocusAwayFrom(window);
    }
    SyncHostWindow();
}

}  // namespace

// The handle is looked for in the list before it is dereferenced, so an unknown pointer value is
// only compared. Destroyed records stay allocated, so a new window can't take over an old handle's
// address.
bool IsLive(HWND window) {
    if (window == nullptr) {
        return false;
    }
    for (const auto& record : State().windows) {
        if (record.get() == window) {
            return !window->destroyed;
        }
    }
    return false;
}

void ActivateWindow(HWND window) {
    WindowManagerState& state = State();
    if (!IsLive(window) || state.focus == window) {
        return;
    }
    // Kept aside because WM_KILLFOCUS and WM_SETFOCUS still need the old window after `focus` has
    // changed.
    HWND previous = state.focus;
    if (!state.appActive) {
        state.appActive = true;
        // DirectSound follows the application's activation: its buffers are heard only while active.
        dsound_internal::SetApplicationFocused(true);
        Send(window, WM_ACTIVATEAPP, TRUE, 0);
    }
    // With no previous window, as after DeactivateApplication, only the new window is told:
    // WM_ACTIVATEAPP if the program was inactive, then WM_ACTIVATE and WM_SETFOCUS.
    if (previous != nullptr) {
        Send(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    }
    Send(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    // The switch falls between the two pairs of messages: GetFocus still gives the old window
    // during WM_ACTIVATE and the new one during WM_KILLFOCUS.
    state.focus = window;
    if (previous != nullptr) {
        Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

void DeactivateApplication() {
    WindowManagerState& state = State();
    HWND previous = state.focus;
    // Focus and activation are cleared before any message is sent, so handlers that ask get null
    // from GetFocus and GetForegroundWindow.
    state.focus = nullptr;
    const bool wasActive = state.appActive;
    state.appActive = false;
    dsound_internal::SetApplicationFocused(false);
    // The sound is switched off even when no window had the focus; only the messages need a
    // receiver.
    if (previous == nullptr) {
        return;
    }
    Send(previous, WM_ACTIVATE, WA_INACTIVE, 0);
    if (wasActive) {
        Send(previous, WM_ACTIVATEAPP, FALSE, 0);
    }
    Send(previous, WM_KILLFOCUS, 0, 0);
}

// `focus` must still hold `window` here, because both branches read it to decide who gets the
// deactivation messages.
void MoveFocusAwayFrom(HWND window) {
    if (HWND next = LatestShownWindow(window, false)) {
        ActivateWindow(next);
    } else {
        DeactivateApplication();
    }
}

// SyncHostWindow compares these fields with the last spec sent. A field added here needs a term
// there too, or a change to it alone won't reach the host.
host::WindowSpec SpecOf(const WindowRecord& window) {
    host::WindowSpec spec;
    spec.title = window.title;
    spec.clientWidth = window.width;
    spec.clientHeight = window.height;
    // A pop-up window is how a program asks for the whole display.
    spec.fullScreen = (window.style & WS_POPUP) != 0;
    spec.resizable = (window.style & WS_THICKFRAME) != 0;
    spec.x = window.x;
    spec.y = window.y;
    return spec;
}

void SyncHostWindow() {
    WindowManagerState& state = State();
    HWND chosen = LatestShownWindow(nullptr, true);
    host::Host& host = host::CurrentHost();
    if (chosen == nullptr) {
        // The host is told to hide once. Clearing hostWindow also makes the next shown window
        // differ from it, so ShowWindow is called even if the spec is unchanged.
        if (state.hostWindow != nullptr) {
            state.hostWindow = nullptr;
            host.HideWindow();
        }
        return;
    }
    const host::WindowSpec spec = SpecOf(*chosen);
    const host::WindowSpec& shown = state.hostSpec;
    // The title is left out on purpose: a change of title alone goes through SetTitle and spares
    // the host a full ShowWindow.
    const bool same = chosen == state.hostWindow && spec.clientWidth == shown.clientWidth &&
                      spec.clientHeight == shown.clientHeight && spec.fullScreen == shown.fullScreen &&
                      spec.resizable == shown.resizable && spec.x == shown.x && spec.y == shown.y;
    if (same) {
        if (spec.title != shown.title) {
            host.SetTitle(spec.title);
            state.hostSpec.title = spec.title;
        }
        return;
    }
    state.hostWindow = chosen;
    state.hostSpec = spec;
    host.ShowWindow(spec);
}

void InvalidateWindow(HWND window) {
    if (IsLive(window)) {
        window->needsPaint = true;
    }
}

}  // namespace win32_detail

using namespace win32_detail;

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (host::CurrentHost().InjectedFailure("RegisterClassA")) {
        return 0;
    }
    // The null tests come first because FindClass reads the name. Names clash regardless of case,
    // so "MAIN" is refused once "Main" exists.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr || FindClass(windowClass->lpszClassName) != nullptr) {
        return 0;
    }
    auto record = std::make_unique<WindowClassRecord>();
    record->description = *windowClass;
    record->name = windowClass->lpszClassName;
    // Atoms follow the list's length: the first class gets 0xC000, the third 0xC002. They stay
    // unique only while classes are not removed from the list.
    record->atom = static_cast<ATOM>(0xC000 + State().classes.size());
    // The names belong to the caller; keep our own copy.
    record->description.lpszClassName = nullptr;
    record->description.lpszMenuName = nullptr;
    const ATOM atom = record->atom;
    State().classes.push_back(std::move(record));
    return atom;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    if (host::CurrentHost().InjectedFailure("CreateWindowExA")) {
        return nullptr;
    }
    const WindowClassRecord* windowClass = className != nullptr ? FindClass(className) : nullptr;
    if (windowClass == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<WindowRecord>();
    record->windowClass = windowClass;
    record->title = windowName != nullptr ? windowName : "";
    // Visibility lives in `visible`, so the bit is stripped here; the `style` argument keeps it
    // for the show step at the end.
    record->style = style & ~WS_VISIBLE;
    record->exStyle = exStyle;
    record->instance = instance;
    record->x = x == CW_USEDEFAULT ? 0 : x;
    record->y = y == CW_USEDEFAULT ? 0 : y;
    // A default size becomes 640 by 480, and a negative one becomes 0.
    record->width = width == CW_USEDEFAULT ? 640 : std::max(0, width);
    record->height = height == CW_USEDEFAULT ? 480 : std::max(0, height);
    HWND window = record.get();
    // The window must be in the list before the first message, since handlers may call functions
    // that test IsLive on its handle.
    State().windows.push_back(std::move(record));

    // The structure's order puts height before width and y before x. It holds the resolved
    // geometry, not CW_USEDEFAULT, and lives on the stack, so handlers may use it only during the
    // two messages.
    CREATESTRUCTA create{param,      instance,       menu,
                         parent,     window->height, window->width,
                         window->y,  window->x,      static_cast<LONG>(style),
                         windowName, className,      exStyle};
    const LPARAM createParam = reinterpret_cast<LPARAM>(&create);
    // FALSE from WM_NCCREATE refuses the window before WM_CREATE is sent; -1 from WM_CREATE
    // refuses it too. Either way DestroyWindow still sends the destruction messages.
    if (Send(window, WM_NCCREATE, 0, createParam) == FALSE || Send(window, WM_CREATE, 0, createParam) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    SendSizeAndMove(window, SIZE_RESTORED);
    // A handler may have destroyed the window during the messages above, hence the check here and
    // at the return.
    if ((style & WS_VISIBLE) != 0 && IsLive(window)) {
        ShowWindow(window, SW_SHOW);
    }
    return IsLive(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
    if (!IsLive(window)) {
        return FALSE;
    }
    if (window->visible) {
        window->visible = false;
        if (State().focus == window) {
            // The focus moves before WM_DESTROY, while the window is still live, so its focus
            // messages come ahead of the destruction ones.
            MoveFocusAwayFrom(window);
        }
        SyncHostWindow();
    }
    Send(window, WM_DESTROY, 0, 0);
    Send(window, WM_NCDESTROY, 0, 0);
    // Set only after both messages, so the window procedure can still use the handle while
    // handling them.
    window->destroyed = true;
    // Purging after the handlers have run also removes what they posted to this window; messages
    // for other windows keep their order.
    std::erase_if(State().posted, [window](const MSG& message) { return message.hwnd == window; });
    // If a handler showed the window again, the destroyed mark now keeps it from being chosen, and
    // this sync takes it off the host.
    SyncHostWindow();
    return TRUE;
}

BOOL IsWindow(HWND window) {
    return IsLive(window) ? TRUE : FALSE;
}
// A minimised window still counts as visible, since Minimize leaves the flag set.
BOOL IsWindowVisible(HWND window) {
    return IsLive(window) && window->visible ? TRUE : FALSE;
}
BOOL IsIconic(HWND window) {
    return IsLive(window) && window->minimized ? TRUE : FALSE;
}

BOOL ShowWindow(HWND window, int command) {
    if (!IsLive(window)) {
        return FALSE;
    }
    // The result is the earlier visibility, not success, so it is read before the command changes
    // it.
    const BOOL wasVisible = window->visible ? TRUE : FALSE;
    switch (command) {
        case SW_HIDE:
            Hide(window);
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
        case SW_SHOWMINNOACTIVE:
        case SW_FORCEMINIMIZE:
            Minimize(window);
            break;
        case SW_SHOWMAXIMIZED:
            Maximize(window);
            break;
        case SW_RESTORE:
            if (window->minimized || window->maximized) {
                Restore(window);
            } else {
                ShowNormally(window, command);
            }
            break;
        default:
            ShowNormally(window, command);
            break;
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window) {
    if (host::CurrentHost().InjectedFailure("UpdateWindow") || !IsLive(window)) {
        return FALSE;
    }
    // WM_PAINT goes straight to the window procedure, not through the queue. The mark isn't
    // cleared here, so the window stays due for painting until something validates it.
    if (window->visible && !window->minimized && window->needsPaint) {
        Send(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

// The rectangle and erase flag are ignored: one mark covers the whole window.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    if (!IsLive(window)) {
        return FALSE;
    }
    InvalidateWindow(window);
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*) {
    if (!IsLive(window)) {
        return FALSE;
    }
    window->needsPaint = false;
    return TRUE;
}

// The origin is always 0, 0; a minimised window reports an empty area although its stored size is
// kept.
BOOL GetClientRect(HWND window, LPRECT rect) {
    if (!IsLive(window) || rect == nullptr) {
        return FALSE;
    }
    *rect = {0, 0, window->minimized ? 0 : window->width, window->minimized ? 0 : window->height};
    return TRUE;
}

// Unlike GetClientRect, this ignores minimising and reports the stored rectangle.
BOOL GetWindowRect(HWND window, LPRECT rect) {
    if (!IsLive(window) || rect == nullptr) {
        return FALSE;
    }
    *rect = {window->x, window->y, window->x + window->width, window->y + window->height};
    return TRUE;
}

// Without a frame, the window's corner is the client origin: in a window at (100, 50), client
// point (10, 20) becomes (110, 70).
BOOL ClientToScreen(HWND window, LPPOINT point) {
    if (!IsLive(window) || point == nullptr) {
        return FALSE;
    }
    point->x += window->x;
    point->y += window->y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    if (!IsLive(window) || point == nullptr) {
        return FALSE;
    }
    point->x -= window->x;
    point->y -= window->y;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    if (!IsLive(window)) {
        return FALSE;
    }
    // Both comparisons must come before the fields are overwritten, since they decide which
    // messages follow.
    const bool moved = x != window->x || y != window->y;
    const bool resized = width != window->width || height != window->height;
    window->x = x;
    window->y = y;
    window->width = std::max(0, width);
    window->height = std::max(0, height);
    SyncHostWindow();
    if (resized) {
        Send(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width, window->height));
    }
    if (moved) {
        Send(window, WM_MOVE, 0, MAKELPARAM(window->x, window->y));
    }
    if (repaint) {
        InvalidateWindow(window);
    }
    return TRUE;
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!IsLive(window)) {
        return FALSE;
    }
    window->title = text != nullptr ? text : "";
    // Reaches the host only if this is the window it shows; otherwise the title waits in the
    // record.
    SyncHostWindow();
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR text, int capacity) {
    if (!IsLive(window) || text == nullptr || capacity <= 0) {
        return 0;
    }
    // One byte is reserved for the terminator: a title of 5 characters with a capacity of 4 copies
    // 3 and returns 3.
    const int length = std::min(static_cast<int>(window->title.size()), capacity - 1);
    std::memcpy(text, window->title.data(), static_cast<size_t>(length));
    text[length] = '\0';
    return length;
}

// Nothing flashes on the host; the caller learns the window was not in its flashed state.
BOOL FlashWindow(HWND, BOOL) {
    return FALSE;
}

BOOL BringWindowToTop(HWND window) {
    if (!IsLive(window)) {
        return FALSE;
    }
    // A hidden window needs no new order, because showing it assigns one. The focus is not moved.
    if (window->visible) {
        window->shownOrder = ++State().showCounter;
        SyncHostWindow();
    }
    return TRUE;
}

HWND GetFocus() {
    return State().focus;
}
// One field serves as both focus and active window, so this always agrees with GetFocus.
HWND GetActiveWindow() {
    return State().focus;
}
HWND GetForegroundWindow() {
    return State().appActive ? State().focus : nullptr;
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
    // Only the address matters: it gives every name the same non-null handle, which must not be
    // dereferenced as an IconRecord.
    static char applicationIcon;
    return name != nullptr ? reinterpret_cast<HICON>(&applicationIcon) : nullptr;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    static char arrowCursor;
    return name != nullptr ? reinterpret_cast<HCURSOR>(&arrowCursor) : nullptr;
}
