// Windows USER on the headless host: the queue, the order of the messages of creation, showing,
// focus, minimising and closing, key translation, clicks, boxes, the cursor and the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dinput/key_codes.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/kernel.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace {

using host::EventType;

// One call of the window procedure, with its arguments as they arrived.
struct Received {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Calls in order of arrival, from every window of the test class, whether a message was sent or
// dispatched. Tests clear it between phases, so an index such as received[2] counts from the last
// clear.
std::vector<Received> received;
bool refuseClose = false;

// Records a message before handling it, so messages that the default handling sends in turn stand
// after the one that caused them: WM_CLOSE comes before WM_DESTROY.
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    received.push_back({window, message, wParam, lParam});
    if (message == WM_DESTROY) {
        PostQuitMessage(7);
    }
    // The default handling of WM_CLOSE destroys the window, so returning here without it keeps the
    // window alive.
    if (message == WM_CLOSE && refuseClose) {
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class WindowManager : public ::testing::Test {
  protected:
    // Not owned: the installed host belongs to the platform, and the next Install replaces both it
    // and this pointer.
    host::HeadlessHost* headless = nullptr;

    void SetUp() override { Install({}); }

    // Starts a test, or one round of it, from nothing. The raw pointer must be taken before the
    // move, and the records are cleared last so that nothing from the reset is left in them.
    void Install(host::HeadlessConfig config) {
        auto created = std::make_unique<host::HeadlessHost>(std::move(config));
        headless = created.get();
        host::InstallHost(std::move(created));
        win32_internal::ResetWindowManager();
        received.clear();
        refuseClose = false;
    }

    void Register(UINT style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS) {
        WNDCLASSA wc{};
        wc.style = style;
        wc.lpfnWndProc = RecordingProc;
        wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszMenuName = "Menu";
        wc.lpszClassName = "Tesmar";
        // A fatal assertion in a helper leaves only the helper: the test goes on, and its later
        // creations fail too.
        ASSERT_NE(RegisterClassA(&wc), 0);
    }

    // The style has no WS_VISIBLE, so the window starts hidden and tests can look at creation and
    // showing apart.
    HWND Create(int x, int y, int w, int h, DWORD style = WS_SYSMENU | WS_MINIMIZEBOX) {
        return CreateWindowExA(WS_EX_APPWINDOW, "Tesmar", "Game - Tesmar 5.0", style, x, y, w, h, nullptr,
                               nullptr, nullptr, nullptr);
    }

    // Gives a window that is shown, active and already painted. The records are cleared at the
    // end, so a test sees only what its own steps cause.
    HWND CreateShown(int x = 100, int y = 50, int w = 640, int h = 480) {
        HWND window = Create(x, y, w, h);
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        received.clear();
        return window;
    }

    // Runs the main loop's message step until the queue is empty.
    void PumpAll() {
        MSG message;
        // The limit of 1000 ends the loop even if some message keeps coming back.
        for (int guard = 0; guard < 1000 && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE); ++guard) {
            if (message.message == WM_QUIT) {
                // WM_QUIT belongs to no window, so its code is kept and it is not dispatched.
                quitCode = static_cast<int>(message.wParam);
                return;
            }
            TranslateMessage(&message);
            DispatchMessage(&message);
            // A paint comes only when nothing else waits, so the queue is empty by now. Stopping
            // here also means that one call dispatches at most one paint; a test that wants to
            // rule out a second one must pump again.
            if (message.message == WM_PAINT) {
                break;
            }
        }
    }

    // A null window selects the messages of all windows.
    std::vector<UINT> Messages(HWND window = nullptr) const {
        std::vector<UINT> messages;
        for (const Received& r : received) {
            if (window == nullptr || r.window == window) {
                messages.push_back(r.message);
            }
        }
        return messages;
    }

    void Give(host::Event event) { headless->QueueEvent(event); }
    void GiveKey(int key, bool down) {
        host::Event event;
        event.type = down ? EventType::KeyDown : EventType::KeyUp;
        event.key = key;
        Give(event);
    }
    void Give(EventType type) {
        host::Event event;
        event.type = type;
        Give(event);
    }

    // Stays -1 until a pump meets WM_QUIT. Install does not reset it, but each test has a fixture
    // of its own.
    int quitCode = -1;
};

TEST_F(WindowManager, CreationSendsSizeAndMoveAndKeepsHiddenWindowsAlive) {
    Register();
    HWND temporary = Create(0, 0, 640, 480);
    ASSERT_NE(temporary, nullptr);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    // WM_SIZE packs the width into the low word and the height into the high word: 640 is 0x280
    // and 480 is 0x1E0, which gives 0x01E00280.
    EXPECT_EQ(received[2].lParam, MAKELPARAM(640, 480));
    RECT client{};
    ASSERT_TRUE(GetClientRect(temporary, &client));
    EXPECT_EQ(client.right, 640);  // no frame: the client is the whole window
    EXPECT_EQ(client.bottom, 480);

    HWND main = Create(192, 144, 640, 480);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(received.back().message, WM_MOVE);
    // WM_MOVE carries the client area's origin. Without a frame that is the window's own corner,
    // 192, 144.
    EXPECT_EQ(received.back().lParam, MAKELPARAM(192, 144));
    EXPECT_TRUE(IsWindow(temporary));
    EXPECT_FALSE(IsWindowVisible(temporary));
    // Two windows exist, but creation alone shows nothing on the host.
    EXPECT_FALSE(headless->IsWindowShown());
    POINT origin{0, 0};
    ClientToScreen(main, &origin);
    EXPECT_EQ(origin.x, 192);
    EXPECT_EQ(origin.y, 144);

    EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    WNDCLASSA again{};
    again.lpfnWndProc = RecordingProc;
    again.lpszClassName = "tesmar";
    EXPECT_EQ(RegisterClassA(&again), 0);  // class names ignore case
}

TEST_F(WindowManager, ShowingActivatesBeforeFocusThenSizesAndMoves) {
    Register();
    HWND window = Create(100, 50, 640, 480);
    received.clear();
    // ShowWindow returns whether the window was visible before, so FALSE is the answer for a first
    // showing that works.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    EXPECT_EQ(Messages(),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE}));
    // Entry 1 is WM_ACTIVATEAPP; TRUE says that the program is becoming the active one.
    EXPECT_EQ(received[1].wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(GetFocus(), window);
    ASSERT_TRUE(headless->IsWindowShown());
    EXPECT_EQ(headless->ShownWindow().clientWidth, 640);
    EXPECT_EQ(headless->ShownWindow().title, "Game - Tesmar 5.0");
    EXPECT_FALSE(headless->ShownWindow().fullScreen);

    // UpdateWindow paints at once; an unvalidated paint would come back, a validated one does not.
    received.clear();
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_PAINT}));
    MSG message;
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));

    // The window is already shown, so the new title must reach the host without another
    // ShowWindow.
    SetWindowTextA(window, "Paused: Game - Tesmar 5.0");
    EXPECT_EQ(headless->ShownWindow().title, "Paused: Game - Tesmar 5.0");
}

TEST_F(WindowManager, HidingTheOldWindowMovesTheFocusToTheNewOne) {
    Register();
    HWND old = CreateShown();
    ShowWindow(old, SW_HIDE);
    EXPECT_EQ(Messages(old), (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_FALSE(headless->IsWindowShown());
    // No other window is visible, so nobody inherits the focus.
    EXPECT_EQ(GetFocus(), nullptr);

    HWND popup = Create(0, 0, 1024, 768, WS_POPUP);
    received.clear();
    ShowWindow(popup, SW_SHOWNORMAL);
    EXPECT_EQ(Messages(popup),
              (std::vector<UINT>{WM_SHOWWINDOW, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE}));
    // The old window was deactivated when it was hidden, so showing the popup must not deactivate
    // it a second time.
    EXPECT_TRUE(Messages(old).empty());
    EXPECT_TRUE(IsWindow(old));
    // The 1024 x 768 WS_POPUP window reaches the host as full screen, unlike the 640 x 480 one
    // with the default style.
    EXPECT_TRUE(headless->ShownWindow().fullScreen);
    EXPECT_EQ(win32_internal::HostWindow(), popup);
}

TEST_F(WindowManager, FocusLossAndGainFromTheHost) {
    Register();
    HWND window = CreateShown();
    Give(EventType::FocusLost);
    PumpAll();
    // Losing the focus tells the window first and the program second; gaining it below goes the
    // other way round. WM_KILLFOCUS and WM_SETFOCUS close their sequences.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS}));
    EXPECT_EQ(received[1].wParam, static_cast<WPARAM>(FALSE));
    EXPECT_FALSE(win32_internal::HasFocus(window));
    received.clear();
    Give(EventType::FocusGained);
    PumpAll();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS}));
    EXPECT_TRUE(win32_internal::HasFocus(window));
}

TEST_F(WindowManager, AnExposedWindowIsPaintedOnceAfterItsOtherMessages) {
    Register();
    HWND window = CreateShown();
    // Drains whatever showing the window left behind, so that the paint counted below can only
    // come from the Exposed event.
    PumpAll();
    received.clear();
    Give(EventType::Exposed);
    Give(EventType::FocusLost);
    PumpAll();
    // The first pump stops at the paint. This one would record a second paint if the window were
    // still invalid.
    PumpAll();
    EXPECT_EQ(Messages(window), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_PAINT}));
}

TEST_F(WindowManager, MinimiseGivesZeroHeightThenDeactivatesAndRestoreUndoesIt) {
    Register();
    HWND window = CreateShown();
    Give(EventType::Minimized);
    Give(EventType::FocusLost);
    PumpAll();
    // The three deactivation messages stand before WM_SYSCOMMAND although Minimized was given
    // first, and they appear just once.
    EXPECT_EQ(Messages(),
              (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_SYSCOMMAND, WM_SIZE}));
    EXPECT_EQ(received[3].wParam, SC_MINIMIZE);
    EXPECT_EQ(received[4].wParam, SIZE_MINIMIZED);
    // A minimised window has no client area, so both the width and the height in lParam are zero.
    EXPECT_EQ(received[4].lParam, 0);
    EXPECT_TRUE(IsIconic(window));

    received.clear();
    Give(EventType::Restored);
    Give(EventType::FocusGained);  // while still minimised: the restore brings the focus
    PumpAll();
    // Both events together activate the window only once. The sequence ends with a paint, since
    // the restored window's contents have to be drawn again.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE,
                                             WM_MOVE, WM_PAINT}));
    // Entry 4 is WM_SIZE: the size from before the minimising is back, not the zero that was
    // reported meanwhile.
    EXPECT_EQ(received[4].lParam, MAKELPARAM(640, 480));
    EXPECT_FALSE(IsIconic(window));
}

TEST_F(WindowManager, CloseButtonArrivesAsSysCommandAndEndsInQuit) {
    Register();
    HWND window = CreateShown();
    refuseClose = true;
    Give(EventType::CloseRequested);
    PumpAll();
    // The default handling of SC_CLOSE sends WM_CLOSE, which the procedure refuses, so no
    // destruction follows.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}));
    EXPECT_EQ(received[0].wParam, SC_CLOSE);
    EXPECT_TRUE(IsWindow(window));

    refuseClose = false;
    received.clear();
    // Sent directly, WM_CLOSE has no WM_SYSCOMMAND before it. The whole teardown runs inside this
    // call, so the checks below need no pump.
    SendMessage(window, WM_CLOSE, 0, 0);
    // The window gives up activation and focus while it still exists; WM_NCDESTROY is the last
    // message it gets.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CLOSE, WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY,
                                             WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(headless->IsWindowShown());
    // The procedure asked for the quit during WM_DESTROY, but the code 7 becomes visible only when
    // a pump fetches WM_QUIT.
    PumpAll();
    EXPECT_EQ(quitCode, 7);
}

TEST_F(WindowManager, QueueKeepsOrderAndSendIsSynchronous) {
    Register();
    HWND window = CreateShown();
    // A posted WM_SETFOCUS is an ordinary queue entry and must keep its place before the message
    // posted after it.
    PostMessage(window, WM_SETFOCUS, 0, 0);
    PostMessage(window, WM_APP + 1, 0, 0);
    PostQuitMessage(3);
    EXPECT_TRUE(received.empty());
    MSG message;
    // PM_NOREMOVE only looks, so the next call has to return the same message.
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_SETFOCUS);
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_SETFOCUS);
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_APP + 1u);
    DispatchMessage(&message);
    EXPECT_EQ(received.back().message, WM_APP + 1u);
    // The quit comes once the posted messages are gone, before any paint.
    InvalidateRect(window, nullptr, FALSE);
    // The quit was requested before the window was invalidated, yet it is the posted messages that
    // it waits for and the paint that it precedes.
    ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    // WM_PAINT keeps coming until the window is validated.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.message, WM_PAINT);
    }
    // Fetching a paint does not validate the window. Dispatching does, because the procedure
    // passes WM_PAINT on to the default handling.
    DispatchMessage(&message);
    EXPECT_FALSE(PeekMessage(&message, nullptr, 0, 0, PM_REMOVE));

    // The default handling must answer TRUE here: a zero answer to WM_NCCREATE makes window
    // creation fail.
    EXPECT_EQ(SendMessage(window, WM_NCCREATE, 0, 0), TRUE);
    EXPECT_EQ(received.back().message, WM_NCCREATE);
}

TEST_F(WindowManager, TranslateMessageTypesCharactersAndControlCharacters) {
    Register();
    CreateShown();
    const struct {
        std::vector<int> held;
        int key;
        int character;
    } cases[] = {
        {{}, DIK_A, 'a'},
        {{DIK_LSHIFT}, DIK_A, 'A'},
        {{}, DIK_RETURN, 0x0D},
        {{}, DIK_BACK, 0x08},
        {{}, DIK_ESCAPE, 0x1B},
        {{DIK_RSHIFT}, DIK_1, '!'},
        {{DIK_LCONTROL}, DIK_C, 0x03},
        {{}, DIK_NUMPADENTER, 0x0D},
        {{}, DIK_SPACE, ' '},
        {{DIK_LSHIFT}, DIK_SLASH, '?'},
    };
    // Each case queues its whole key sequence before pumping. For Shift and A, Shift is already
    // released again when the pump starts, so the capital letter depends on the Shift state at
    // that point of the queue.
    for (const auto& c : cases) {
        for (int key : c.held) {
            GiveKey(key, true);
        }
        GiveKey(c.key, true);
        GiveKey(c.key, false);
        for (int key : c.held) {
            GiveKey(key, false);
        }
        received.clear();
        PumpAll();
        std::vector<WPARAM> characters;
        for (const Received& r : received) {
            if (r.message == WM_CHAR) {
                characters.push_back(r.wParam);
            }
        }
        // Just one character per case: releases and modifier keys produce none. Control with C
        // gives 3, the letter's place in the alphabet.
        EXPECT_EQ(characters, std::vector<WPARAM>{static_cast<WPARAM>(c.character)}) << "key " << c.key;
    }
}

TEST_F(WindowManager, KeyMessagesForAltAndPrintScreen) {
    Register();
    CreateShown();
    GiveKey(DIK_LMENU, true);
    GiveKey(DIK_LMENU, false);
    GiveKey(DIK_SYSRQ, true);
    GiveKey(DIK_SYSRQ, false);
    GiveKey(DIK_RCONTROL, true);
    PumpAll();
    // Five events give four messages, because Print Screen reports its release but not its press.
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYUP, WM_KEYUP, WM_KEYDOWN}));
    // Left Alt and right Control arrive under the codes that both sides share.
    EXPECT_EQ(received[0].wParam, static_cast<WPARAM>(VK_MENU));
    EXPECT_EQ(received[2].wParam, static_cast<WPARAM>(VK_SNAPSHOT));
    EXPECT_EQ(received[3].wParam, static_cast<WPARAM>(VK_CONTROL));
    // Bits 16 to 23 of lParam hold the scan code and bit 24 marks an extended key, hence 0x100 +
    // 0x1D = 0x11D. The extended bit is what tells right Control from left.
    EXPECT_EQ((received[3].lParam >> 16) & 0x1FF, 0x11D);  // scan code 0x1D, extended
    EXPECT_NE(received[2].lParam & (1u << 31), 0);         // a release
}

TEST_F(WindowManager, DoubleClicksOnlyForClassesThatAskAndMouseInClientPixels) {
    for (const bool wantsDoubleClicks : {true, false}) {
        // A fresh start for each round: the class name is registered again with another style, and
        // a second registration of an existing class fails.
        Install({});
        Register(wantsDoubleClicks ? CS_DBLCLKS : 0);
        CreateShown(100, 50);
        host::Event move;
        move.type = EventType::MouseMove;
        move.x = 30;
        move.y = 40;
        Give(move);
        host::Event press;
        press.type = EventType::MouseButtonDown;
        press.button = 0;
        host::Event release = press;
        release.type = EventType::MouseButtonUp;
        Give(press);
        Give(release);
        Give(press);
        Give(release);
        // Moves the clock past Windows' usual double-click time of 500 ms, so the press given
        // after the pump starts a new click.
        headless->AdvanceMilliseconds(600);
        PumpAll();
        Give(press);  // too late for a double click
        PumpAll();
        const UINT second = wantsDoubleClicks ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, second,
                                                 WM_LBUTTONUP, WM_LBUTTONDOWN}));
        // The press event sets no position of its own; its message carries the one from the
        // earlier move, in client pixels.
        EXPECT_EQ(received[1].lParam, MAKELPARAM(30, 40));
        POINT cursor{};
        GetCursorPos(&cursor);
        // GetCursorPos answers in screen pixels: 100 + 30 = 130 across and 50 + 40 = 90 down.
        EXPECT_EQ(cursor.x, 130);
        EXPECT_EQ(cursor.y, 90);
    }
}

TEST_F(WindowManager, CursorCountPositionAndLiveKeys) {
    Register();
    CreateShown(100, 50);
    // ShowCursor keeps a count and returns it. The cursor is visible while the count is zero or
    // more, so two hides need two shows.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_FALSE(headless->IsCursorVisible());
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_FALSE(headless->IsCursorVisible());
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_TRUE(headless->IsCursorVisible());

    SetCursorPos(300, 200);
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 300);
    EXPECT_EQ(cursor.y, 200);
    int x = 0, y = 0;
    headless->MousePosition(x, y);
    // SetCursorPos takes screen pixels while the host counts from the client area: 300 - 100 = 200
    // and 200 - 50 = 150.
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);

    // Without any message pump, the live state shows the key.
    GiveKey(DIK_RSHIFT, true);
    // Bit 0x8000 means that the key is down now. Right Shift also sets the common VK_SHIFT, but
    // not the left key's code.
    EXPECT_NE(GetAsyncKeyState(VK_RSHIFT) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_LSHIFT) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
    GiveKey(DIK_ESCAPE, true);
    EXPECT_NE(GetAsyncKeyState(VK_ESCAPE) & 0x8000, 0);
}

TEST_F(WindowManager, MessageBoxesUseWindowsCodesAndFlags) {
    host::HeadlessConfig config;
    // The first three boxes take these answers in order. The last two find none left and get their
    // default button: Ok for the warning, and No for the question, whose second button is the
    // default.
    config.boxAnswers = {host::BoxAnswer::Cancel, host::BoxAnswer::Yes, host::BoxAnswer::Ignore};
    Install(config);
    // 0x123 combines 0x3 for Yes, No and Cancel, 0x20 for the question icon and 0x100 for the
    // second button as default. The log below shows the same three choices.
    EXPECT_EQ(MessageBoxA(nullptr, "Do you want to play this game in fullscreen mode?", "Game", 0x123),
              IDCANCEL);
    EXPECT_EQ(MessageBoxA(nullptr, "Tesmar has encountered an error.", "Tesmar Error", 0x114), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "Retry?", "Error", MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON3),
              IDIGNORE);
    EXPECT_EQ(MessageBoxA(nullptr, "Warning!", "Tesmar Notice", MB_ICONWARNING), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Game", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2), IDNO);
    const std::vector<std::string> expected = {
        "caption=\"Game\" text=\"Do you want to play this game in fullscreen mode?\" buttons=YesNoCancel "
        "icon=Question default=2 answer=Cancel",
        "caption=\"Tesmar Error\" text=\"Tesmar has encountered an error.\" buttons=YesNo icon=Error "
        "default=2 "
        "answer=Yes",
        "caption=\"Error\" text=\"Retry?\" buttons=AbortRetryIgnore icon=Error default=3 answer=Ignore",
        "caption=\"Tesmar Notice\" text=\"Warning!\" buttons=Ok icon=Warning default=1 answer=Ok",
        "caption=\"Game\" text=\"Sure?\" buttons=YesNo icon=Question default=2 answer=No",
    };
    EXPECT_EQ(headless->BoxLog(), expected);
}

TEST_F(WindowManager, ScreenFollowsTheDisplayModeAndPresentsTheClientRectangle) {
    host::HeadlessConfig config;
    config.desktop = {320, 200, 32, 60};
    Install(config);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 320);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 200);
    win32_internal::SetScreenSize(64, 48);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 64);
    // Setting a screen size changes only the size; the depth stays that of the desktop.
    EXPECT_EQ(win32_internal::ScreenMode().bitsPerPixel, 32);

    Register();
    HWND window = CreateShown(10, 20, 4, 3);
    std::vector<uint32_t> screen(64 * 48);
    for (size_t i = 0; i < screen.size(); ++i) {
        // Each pixel holds its own index, y * 64 + x, so a presented value tells which screen
        // pixel it came from.
        screen[i] = static_cast<uint32_t>(i);
    }
    const host::PixelView view{
        reinterpret_cast<const uint8_t*>(screen.data()), 64 * 4, 64, 48, 32, 0xFF0000, 0xFF00, 0xFF};
    win32_internal::PresentScreen(view);
    ASSERT_TRUE(headless->LastFrame());
    EXPECT_EQ(headless->LastFrame()->width, 4);
    EXPECT_EQ(headless->LastFrame()->At(0, 0), 20u * 64 + 10);
    // Client pixel 3, 2 of the window at 10, 20 is screen pixel 13, 22, whose index is 22 * 64 +
    // 13 = 1421.
    EXPECT_EQ(headless->LastFrame()->At(3, 2), 22u * 64 + 13);

    // Partly off the screen: the part beyond it is black.
    MoveWindow(window, 62, 0, 4, 3, TRUE);
    win32_internal::PresentScreen(view);
    // With the window at x = 62, its columns 0 and 1 are screen columns 62 and 63; columns 2 and 3
    // lie past the width of 64.
    EXPECT_EQ(headless->LastFrame()->At(1, 1), 64u + 63);
    EXPECT_EQ(headless->LastFrame()->At(2, 1), 0u);

    ShowWindow(window, SW_MINIMIZE);
    win32_internal::PresentScreen(view);
    // Still the two earlier frames: presenting while the window is minimised sends nothing to the
    // host.
    EXPECT_EQ(headless->PresentedFrames(), 2);
}

TEST_F(WindowManager, KernelCallsRunOnTheHostClockAndFailWhenTold) {
    host::HeadlessConfig config;
    // The second counter read and the first window creation are to fail; the calls around them
    // work.
    config.faults = {{"QueryPerformanceCounter", 2, 0, 1}, {"CreateWindowExA", 1, 0, 1}};
    Install(config);
    LARGE_INTEGER frequency{}, first{}, second{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, host::HeadlessConfig::DefaultCounterFrequency);
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    EXPECT_FALSE(QueryPerformanceCounter(&second));
    Sleep(25);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    // 25 ms at a million ticks a second are 25,000 ticks. The two good reads and the failed one
    // between them add just one more.
    EXPECT_EQ(second.QuadPart - first.QuadPart, 25'000 + 1);

    Register();
    // The class is registered, so this null comes from the planned fault; the same call then
    // works.
    EXPECT_EQ(Create(0, 0, 10, 10), nullptr);
    EXPECT_NE(Create(0, 0, 10, 10), nullptr);
}

TEST(Kernel, GlobalMemoryHandlesAreTheirAddresses) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 64);
    ASSERT_NE(memory, nullptr);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
    // For GMEM_FIXED memory the handle is the address itself, so locking has nothing to translate.
    EXPECT_EQ(static_cast<void*>(bytes), static_cast<void*>(memory));
    EXPECT_EQ(bytes[63], 0);
    EXPECT_EQ(GlobalSize(memory), 64u);
    EXPECT_FALSE(GlobalUnlock(memory));
    EXPECT_EQ(GlobalFree(memory), nullptr);
    int notABlock = 0;
    // GlobalFree returns null when it succeeds and hands back the handle when it fails, as for
    // this address that was never allocated.
    EXPECT_EQ(GlobalFree(reinterpret_cast<HGLOBAL>(&notABlock)), reinterpret_cast<HGLOBAL>(&notABlock));
}

TEST(Kernel, ConvertsAnsiPathsToWideAndReadsTheDirectory) {
    wchar_t wide[16];
    // A length of -1 means up to and including the terminator: 13 characters and the null make 14.
    // Byte 0x80 is the euro sign in the Windows Western code page.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "Sounds\\a\x80.mid", -1, wide, 16), 14);
    EXPECT_EQ(std::wstring(wide), L"Sounds\\a\u20AC.mid");
    // With a size of zero nothing is written, and the result is the room needed, terminator
    // included.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // Seven characters do not fit into three, so the result is zero and the reason is left in
    // GetLastError.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char back[16];
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"x\u20AC", -1, back, 16, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(back), "x\x80");

    char directory[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(std::string(directory).size(), length);
    // A buffer that is too small gets the size needed with the terminator, while success above
    // returns the length without it.
    EXPECT_EQ(GetCurrentDirectoryA(1, directory), length + 1);
}

}  // namespace
