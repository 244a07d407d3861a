// The thread's message queue: posting, sending, peeking, dispatching, translating keys into
// characters, and the default window procedure.
//
// PeekMessage first takes in the host's events (input is posted, focus changes are carried out
// at once, as Windows' sent messages are), then returns, in Windows' priority: posted messages,
// WM_QUIT, WM_PAINT for a window that needs painting.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/host/host.h"
#include "platform/win32/virtual_keys.h"
#include "platform/win32/win32_internal.h"
#include "platform/win32/window_manager.h"
#include "platform/win32/window_manager_state.h"

namespace win32_detail {
namespace {

bool IsKeyMessage(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

// Reverses KeyMessageParam: 0x011D0001 holds scan code 0x1D and the extended bit, which gives key
// 0x9D.
int KeyOfKeyMessage(const MSG& message) {
    const int scanCode = static_cast<int>((message.lParam >> 16) & 0x7F);
    const bool extended = ((message.lParam >> 24) & 1) != 0;
    return scanCode | (extended ? 0x80 : 0);
}

// A key message taken from the queue updates the key state that belongs to the messages.
void TakeKeyMessage(const MSG& message) {
    WindowManagerState& state = State();
    const int key = KeyOfKeyMessage(message);
    const bool pressed = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    // Key 0x3A is Caps Lock. It toggles only when the key was up before, so auto-repeat while it
    // is held does not flip the state back and forth.
    if (pressed && !state.messageKeyDown[key] && key == 0x3A) {
        state.capsLock = !state.capsLock;
    }
    state.messageKeyDown[key] = pressed;
}

// A filter of 0 and 0 lets every message through; otherwise both ends are included.
bool InRange(UINT message, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (message >= filterMin && message <= filterMax);
}

// A null window matches all messages, including those posted to no window; a given window leaves
// the latter in the queue.
bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
    return (window == nullptr || message.hwnd == window) && InRange(message.message, filterMin, filterMax);
}

POINT CursorNow() {
    return CursorScreenPosition();
}

// Messages posted by other threads, waiting for the program's thread to take them into its queue.
struct CrossThreadInbox {
    // Must be held for every access to messages.
    std::mutex mutex;
    std::vector<MSG> messages;
};

CrossThreadInbox& Inbox() {
    // Never destroyed: the audio thread may post while globals are torn down.
    static auto* inbox = new CrossThreadInbox();
    return *inbox;
}

// Runs on the program's thread, which alone moves these messages into the posted queue; that queue
// has no lock of its own.
void TakeCrossThreadPosts() {
    std::vector<MSG> taken;
    {
        // The lock covers only the swap, so a posting thread does not wait while the messages are
        // sorted into the queue.
        std::lock_guard lock(Inbox().mutex);
        taken.swap(Inbox().messages);
    }
    for (const MSG& message : taken) {
        // The window may have been destroyed since the message was posted, and PostFromAnyThread
        // does not check it; such a message is dropped here.
        if (message.hwnd == nullptr || IsLive(message.hwnd)) {
            State().posted.push_back(message);
        }
    }
}

}  // namespace

WindowManagerState& State() {
    // Never destroyed: game globals may still call into the window manager after main returns.
    static WindowManagerState* state = new WindowManagerState();
    return *state;
}

void ResetState() {
    // Assigns into the existing object, so references obtained from State() stay valid although
    // their contents are replaced.
    State() = WindowManagerState{};
}

DWORD MessageTime() {
    host::Host& host = host::CurrentHost();
    const int64_t frequency = host.CounterFrequency();
    const int64_t count = host.CounterNow();
    // Whole seconds and the remainder are converted apart, so that a large count is not multiplied
    // by 1000 and overflows. With a frequency of 10,000,000, a count of 25,000,000 gives 2000 +
    // 500 = 2500 ms. The DWORD wraps after about 49.7 days.
    return static_cast<DWORD>(count / frequency * 1000 + count % frequency * 1000 / frequency);
}

// Calls the window procedure at once, past the queue, and returns its result. A window that is
// gone or has no procedure gives 0.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsLive(window) || window->windowClass->description.lpfnWndProc == nullptr) {
        return 0;
    }
    return window->windowClass->description.lpfnWndProc(window, message, wParam, lParam);
}

// Stamps the message with the time and cursor position of the posting. The window is not checked
// here; PostMessageA does that for its callers.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool atFront) {
    const MSG posted{window, message, wParam, lParam, MessageTime(), CursorNow()};
    if (atFront) {
        State().posted.push_front(posted);
    } else {
        State().posted.push_back(posted);
    }
}

}  // namespace win32_detail

using namespace win32_detail;

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
    if (message == nullptr) {
        return FALSE;
    }
    // Both sources are emptied before the search, so input and other threads' messages that have
    // just arrived can be returned by this same call. Window procedures may run in here, because
    // some host events send messages.
    win32_internal::PumpHostEvents();
    TakeCrossThreadPosts();
    WindowManagerState& state = State();
    const bool remove = (removeMessage & PM_REMOVE) != 0;
    // Takes the oldest message that passes the filters; those that do not match keep their place.
    const auto found = std::find_if(state.posted.begin(), state.posted.end(), [&](const MSG& candidate) {
        return Matches(candidate, window, filterMin, filterMax);
    });
    if (found != state.posted.end()) {
        *message = *found;
        if (remove) {
            state.posted.erase(found);
            // Only removal counts, so messageKeyDown follows the key messages the program has
            // taken, not the live keyboard.
            if (IsKeyMessage(message->message)) {
                TakeKeyMessage(*message);
            }
        }
        return TRUE;
    }
    // Reached only when no posted message matches. The window filter is not applied, because
    // WM_QUIT belongs to the thread and not to a window.
    if (state.quitPending && InRange(WM_QUIT, filterMin, filterMax)) {
        *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(state.quitCode), 0, MessageTime(), CursorNow()};
        if (remove) {
            state.quitPending = false;
        }
        return TRUE;
    }
    if (InRange(WM_PAINT, filterMin, filterMax)) {
        for (const auto& record : state.windows) {
            HWND candidate = record.get();
            if (!candidate->destroyed && candidate->visible && !candidate->minimized &&
                candidate->needsPaint && (window == nullptr || window == candidate)) {
                // WM_PAINT stays until the window is validated: removing it does not validate.
                *message = MSG{candidate, WM_PAINT, 0, 0, MessageTime(), CursorNow()};
                return TRUE;
            }
        }
    }
    return FALSE;
}

// Returns TRUE for any key message, whether or not it yields a character, and FALSE for everything
// else.
BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr) {
        return FALSE;
    }
    const bool keyDown = message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN;
    const bool keyUp = message->message == WM_KEYUP || message->message == WM_SYSKEYUP;
    if (!keyDown) {
        return keyUp ? TRUE : FALSE;
    }
    const int key = KeyOfKeyMessage(*message);
    const WindowManagerState& state = State();
    KeyModifiers modifiers;
    // Uses the key state that goes with the messages. If Shift was released before the program got
    // to this message, the letter is still typed as it was pressed. This relies on the messages
    // having been removed by PeekMessageA in order.
    modifiers.shift = state.messageKeyDown[0x2A] || state.messageKeyDown[0x36];
    modifiers.control = state.messageKeyDown[0x1D] || state.messageKeyDown[0x9D];
    modifiers.capsLock = state.capsLock;
    const char character = CharacterOfKey(key, modifiers);
    if (character != 0) {
        // Keeps characters typed with Alt apart from ordinary text.
        const UINT charMessage = message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        // The character comes next, before any later input.
        Post(message->hwnd, charMessage, static_cast<unsigned char>(character), message->lParam, true);
    }
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr || message->hwnd == nullptr) {
        return 0;
    }
    return Send(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed: the message goes to the thread, and DispatchMessageA ignores it.
    if (window != nullptr && !IsLive(window)) {
        return FALSE;
    }
    Post(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return Send(window, message, wParam, lParam);
}

// Sets a flag instead of queueing a message, so messages already posted are returned first. A
// second call before the quit is taken replaces the exit code.
void PostQuitMessage(int exitCode) {
    State().quitPending = true;
    State().quitCode = exitCode;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
        case WM_NCCREATE:
            // On Windows, 0 in answer to this message would refuse the window's creation.
            return TRUE;
        case WM_PAINT:
            // Without validation PeekMessageA would return WM_PAINT for this window again and
            // again.
            ValidateRect(window, nullptr);
            return 0;
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command itself, so they are masked off: 0xF063
            // is still SC_CLOSE, 0xF060.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    // Goes through the window procedure, so the program can ask or refuse; left
                    // unhandled, WM_CLOSE comes back here and destroys the window.
                    SendMessageA(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(window, SW_MAXIMIZE);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
                default:
                    // Moving and sizing by the keyboard and the system menu do not exist here.
                    break;
            }
            return 0;
        default:
            return 0;
    }
}

namespace win32_internal {

void PumpHostEvents() {
    host::Host& host = host::CurrentHost();
    while (std::optional<host::Event> event = host.PollEvent()) {
        HandleHostEvent(*event);
    }
}

bool PumpWhileModal() {
    // A window that never validates itself would be painted forever: a bounded pass.
    constexpr int MessagesPerPass = 64;
    MSG message;
    // What remains after 64 messages waits for the next pass.
    for (int i = 0; i < MessagesPerPass && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            // PM_REMOVE has cleared the pending quit, so it is set again for the loop outside;
            // false tells the host to close the box.
            PostQuitMessage(static_cast<int>(message.wParam));
            return false;
        }
        // Input is taken from the queue and dropped, so it cannot reach the windows behind the box
        // later. Its key messages have still updated the key state in PeekMessageA.
        const bool input = IsKeyMessage(message.message) || message.message == WM_CHAR ||
                           message.message == WM_SYSCHAR ||
                           (message.message >= WM_MOUSEMOVE && message.message <= WM_XBUTTONUP);
        if (!input) {
            DispatchMessageA(&message);
        }
    }
    return true;
}

// Touches only the inbox, not State(), which belongs to the program's thread. Time and position
// stay 0, since reading the cursor would write to that state. The message is seen at the next
// PeekMessageA.
void PostFromAnyThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard lock(Inbox().mutex);
    Inbox().messages.push_back(MSG{window, message, wParam, lParam, 0, POINT{0, 0}});
}

void ResetWindowManager() {
    win32_detail::ResetState();
}

// Reading also resets, so each movement is handed out once; a second reader would get only what
// came after the first.
MouseMotion TakeMouseMotion() {
    const MouseMotion taken = State().mouseMotion;
    State().mouseMotion = MouseMotion{};
    return taken;
}

}  // namespace win32_internal
