// Host events become Windows messages: keys and the mouse are posted to the focus and host
// windows, focus changes happen at once, and the window's buttons arrive as WM_SYSCOMMAND.
#include <cstdlib>

#include "platform/dinput/key_codes.h"
#include "platform/host/host.h"
#include "platform/win32/keyboard_and_cursor.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/window_manager.h"
#include "platform/win32/window_manager_state.h"

namespace win32_detail {
namespace {

// Windows' defaults: two presses within 500 ms and a 4-pixel square make a double click.
constexpr DWORD DoubleClickMilliseconds = 500;
// The bound is inclusive on each axis: after a press at x 100, a second at 102 still pairs and one
// at 103 does not.
constexpr int DoubleClickHalfSize = 2;

bool AltDown(const WindowManagerState& state) {
    return state.keyDown[DIK_LMENU] || state.keyDown[DIK_RMENU];
}
bool ControlDown(const WindowManagerState& state) {
    return state.keyDown[DIK_LCONTROL] || state.keyDown[DIK_RCONTROL];
}

// Buttons are read live from the host, while Shift and Control come from keyDown, which HandleKey
// keeps from the events. The button flags therefore show the state at the time of handling, not at
// the time of the event.
WPARAM MouseKeyFlags(const WindowManagerState& state) {
    host::Host& host = host::CurrentHost();
    WPARAM flags = 0;
    if (host.IsMouseButtonDown(0))
        flags |= MK_LBUTTON;
    if (host.IsMouseButtonDown(1))
        flags |= MK_RBUTTON;
    if (host.IsMouseButtonDown(2))
        flags |= MK_MBUTTON;
    if (host.IsMouseButtonDown(3))
        flags |= MK_XBUTTON1;
    if (state.keyDown[DIK_LSHIFT] || state.keyDown[DIK_RSHIFT])
        flags |= MK_SHIFT;
    if (ControlDown(state))
        flags |= MK_CONTROL;
    return flags;
}

// lParam of a key message: repeat count 1, scan code, extended-key bit, Alt bit, previous state
// and transition bits.
LPARAM KeyMessageParam(int key, bool altDown, bool wasDown, bool released) {
    // Example: the first press of key 0x9D (right Control) without Alt has scan code 0x1D and the
    // extended bit, which gives 0x011D0001; its release adds bits 30 and 31 and gives 0xC11D0001.
    // KeyOfKeyMessage in the message queue undoes this packing, so the two must change together.
    uint32_t value = 1;
    value |= static_cast<uint32_t>(key & 0x7F) << 16;
    if ((key & 0x80) != 0)
        value |= 1u << 24;
    if (altDown)
        value |= 1u << 29;
    if (wasDown)
        value |= 1u << 30;
    if (released)
        value |= 1u << 31;
    return static_cast<LPARAM>(value);
}

// Takes a DirectInput key code, records it in keyDown and posts the matching message to the focus
// window. The table is updated before the early returns, so it stays right even when no message
// results.
void HandleKey(const host::Event& event) {
    WindowManagerState& state = State();
    const int key = event.key;
    // Also keeps the index into keyDown within 1..255.
    if (key <= 0 || key > 255) {
        return;
    }
    const bool pressed = event.type == host::EventType::KeyDown;
    // Must be read before the next line overwrites it: a press of a key that was already down is
    // an auto-repeat, which the message shows in bit 30.
    const bool wasDown = state.keyDown[key];
    state.keyDown[key] = pressed;
    const int virtualKey = VirtualKeyOfDirectInputKey(key);
    if (virtualKey == 0 || state.focus == nullptr) {
        return;
    }
    // Print Screen reaches a program only as its release.
    if (pressed && key == DIK_SYSRQ) {
        return;
    }
    // When Alt itself is released, its keyDown entry has just been cleared and AltDown may be
    // false; the second half still counts that release as one made with Alt.
    const bool alt = AltDown(state) || (!pressed && (key == DIK_LMENU || key == DIK_RMENU));
    // Alt alone makes a system key, but Control with Alt gives ordinary key messages. F10 is a
    // system key with or without Alt.
    const bool system = (alt && !ControlDown(state)) || virtualKey == VK_F10;
    const UINT message = pressed ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // A release reports the key as previously down even if keyDown had been cleared in the
    // meantime, for instance by a loss of focus.
    Post(state.focus, message, static_cast<WPARAM>(virtualKey),
         KeyMessageParam(key, alt, pressed ? wasDown : true, !pressed));
}

// The button indexes the tables: 0 left, 1 right, 2 middle, 3 the X button. There is no range
// check here; HandleButton makes it first. A release ignores doubleClick.
UINT ButtonMessage(int button, bool pressed, bool doubleClick) {
    static constexpr UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_XBUTTONDOWN};
    static constexpr UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, WM_XBUTTONUP};
    static constexpr UINT doubles[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK,
                                       WM_XBUTTONDBLCLK};
    return pressed ? (doubleClick ? doubles[button] : downs[button]) : ups[button];
}

// Decides and records in one step, so it must be called exactly once for each press. A press that
// completed a double click cannot start another: four quick presses on one spot give single,
// double, single, double.
bool IsDoubleClick(HWND window, int button, DWORD time, int x, int y) {
    WindowManagerState& state = State();
    ClickRecord& last = state.lastClick;
    const bool classWantsThem = (window->windowClass->description.style & CS_DBLCLKS) != 0;
    // The unsigned subtraction stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x00000064 is 0x164, or 356 ms.
    const bool second = classWantsThem && !last.wasDoubleClick && last.button == button &&
                        last.window == window && time - last.time <= DoubleClickMilliseconds &&
                        std::abs(x - last.x) <= DoubleClickHalfSize &&
                        std::abs(y - last.y) <= DoubleClickHalfSize;
    last = ClickRecord{button, window, time, x, y, second};
    return second;
}

// Buttons go to the host window, whichever window has the focus. The position is posted as the
// host gave it, unlike the wheel's, which is in screen coordinates.
void HandleButton(const host::Event& event) {
    WindowManagerState& state = State();
    HWND window = state.hostWindow;
    if (window == nullptr || event.button < 0 || event.button > 3) {
        return;
    }
    const bool pressed = event.type == host::EventType::MouseButtonDown;
    // The short circuit keeps releases out of IsDoubleClick, where they would replace the press
    // that a second click is compared with.
    const bool doubleClick = pressed && IsDoubleClick(window, event.button, MessageTime(), event.x, event.y);
    WPARAM wParam = MouseKeyFlags(state);
    // X button messages name their button in the high word of wParam.
    if (event.button == 3) {
        wParam |= static_cast<WPARAM>(XBUTTON1) << 16;
    }
    Post(window, ButtonMessage(event.button, pressed, doubleClick), wParam, MAKELPARAM(event.x, event.y));
}

// The wheel follows the keyboard focus and falls back to the host window when nothing has it.
void HandleWheel(const host::Event& event) {
    WindowManagerState& state = State();
    HWND window = state.focus != nullptr ? state.focus : state.hostWindow;
    if (window == nullptr) {
        return;
    }
    const POINT cursor = CursorScreenPosition();
    // The high word holds the signed wheel distance: -120 becomes 0xFF88. Going through uint16_t
    // keeps the sign bits from spreading above that word.
    const WPARAM wParam =
        MouseKeyFlags(state) | (static_cast<WPARAM>(static_cast<uint16_t>(event.wheel)) << 16);
    Post(window, WM_MOUSEWHEEL, wParam, MAKELPARAM(cursor.x, cursor.y));
}

void HandleMove(const host::Event& event) {
    WindowManagerState& state = State();
    HWND window = state.hostWindow;
    // A report of the position already held sends no WM_MOVE. The window is not checked for null
    // here; HandleHostEvent has done so.
    if (window->x == event.x && window->y == event.y) {
        return;
    }
    // The window and the host's specification must agree, and both are set before WM_MOVE is sent,
    // so the window procedure already sees the new position.
    window->x = state.hostSpec.x = event.x;
    window->y = state.hostSpec.y = event.y;
    Send(window, WM_MOVE, 0, MAKELPARAM(window->x, window->y));
}

void HandleResize(const host::Event& event) {
    WindowManagerState& state = State();
    HWND window = state.hostWindow;
    window->width = state.hostSpec.clientWidth = event.width;
    window->height = state.hostSpec.clientHeight = event.height;
    Send(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->width, window->height));
    // Comes after WM_SIZE, so the window procedure learns the new size before it is asked to
    // paint.
    InvalidateWindow(window);
}

// Sums relative motion and wheel steps until TakeMouseMotion collects and clears them. This is
// separate from the messages, so both can be used side by side.
void AccumulateMotion(const host::Event& event) {
    win32_internal::MouseMotion& motion = State().mouseMotion;
    if (event.type == host::EventType::MouseMove) {
        motion.dx += event.dx;
        motion.dy += event.dy;
    } else if (event.type == host::EventType::MouseWheel) {
        motion.wheel += event.wheel;
    } else if (event.type == host::EventType::MouseButtonDown && event.button >= 0 && event.button < 4) {
        // Set by a press and not cleared by the release, so a click that begins and ends between
        // two readings is still noticed.
        motion.pressed[event.button] = true;
    }
}

}  // namespace

// Works in two stages: motion, keys and termination are handled without a live host window, the
// other events only with one.
void HandleHostEvent(const host::Event& event) {
    WindowManagerState& state = State();
    HWND window = state.hostWindow;
    AccumulateMotion(event);
    switch (event.type) {
        case host::EventType::KeyDown:
        case host::EventType::KeyUp:
            HandleKey(event);
            return;
        case host::EventType::TerminationRequested:
            // Straight to the end of the message loop and the program's normal shut-down: a
            // terminal's Ctrl-C or a logout asks no question.
            PostQuitMessage(0);
            return;
        default:
            break;
    }
    // The handlers below use the window without checking that it is live; HandleMove and
    // HandleResize would dereference a null pointer without this test.
    if (!IsLive(window)) {
        return;
    }
    switch (event.type) {
        case host::EventType::MouseMove:
            Post(window, WM_MOUSEMOVE, MouseKeyFlags(state), MAKELPARAM(event.x, event.y));
            break;
        case host::EventType::MouseButtonDown:
        case host::EventType::MouseButtonUp:
            HandleButton(event);
            break;
        case host::EventType::MouseWheel:
            HandleWheel(event);
            break;
        case host::EventType::FocusGained:
            // A minimised window takes the focus back when it is restored.
            if (!window->minimized) {
                ActivateWindow(window);
            }
            break;
        case host::EventType::FocusLost:
            // The release of a key held now may go to another program. Without the clearing, Alt
            // held while switching away would stay down, and later keys would arrive as system
            // keys.
            std::fill(std::begin(state.keyDown), std::end(state.keyDown), false);
            std::fill(std::begin(state.messageKeyDown), std::end(state.messageKeyDown), false);
            DeactivateApplication();
            break;
        case host::EventType::Minimized:
            // The flag is tested so that a window already minimised gets no second command. The
            // command is posted, so the window procedure may act on it first; DefWindowProcA turns
            // it into ShowWindow.
            if (!window->minimized) {
                Post(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
            }
            break;
        case host::EventType::Restored:
            if (window->minimized) {
                Post(window, WM_SYSCOMMAND, SC_RESTORE, 0);
            }
            break;
        case host::EventType::CloseRequested:
            // Only asks for the end: DefWindowProcA makes WM_CLOSE of it, and a window procedure
            // that handles either message can keep the window open.
            Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case host::EventType::Moved:
            HandleMove(event);
            break;
        case host::EventType::Resized:
            HandleResize(event);
            break;
        case host::EventType::Exposed:
            // As on Windows: the window is invalidated and gets WM_PAINT once the queue is empty.
            InvalidateWindow(window);
            break;
        default:
            break;
    }
}

}  // namespace win32_detail
