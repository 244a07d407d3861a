// The game window: its class, the frame-measuring temporary window, the centred main window, and the
// window procedure that turns window events into pausing, refitting, redraws and the exit question.
#include <cstdio>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/win32.h"

namespace {

// The window is built in steps that record their progress in state: class, measuring window, main
// window, showing. ResetVideo repeats all but the class registration, so CreateMainWindow must
// work with an older window still present. Afterwards WindowProc passes each message to a handler
// acting on the global engine object. Resizing posts focus messages, so minimising and losing the
// focus share one pause path, with the active flag keeping pause and resume from running twice.
constexpr const char* WindowClassName = "Tesmar";
constexpr UINT MusicEventMessage = WM_APP + 1;

// The format needs exactly one %s for the game's title; a text over 127 characters is cut.
void SetGameTitle(const char* format) {
    char text[128];
    std::snprintf(text, sizeof text, format, Tesmar.GetTitle());
    SetWindowTextA(Tesmar.mainWindow, text);
}

// The game size is held to 64 x 64 up to 2048 x 2047; true when it had to be corrected.
bool LimitGameSize(int32_t& width, int32_t& height) {
    bool limited = false;
    if (width > 2048) {
        width = 2048;
        limited = true;
    }
    if (height >= 2048) {
        height = 2047;
        limited = true;
    }
    if (width < 64) {
        width = 64;
        limited = true;
    }
    if (height < 64) {
        height = 64;
        limited = true;
    }
    return limited;
}

// A null window handle gives the context of the whole screen, so this also works before the main
// window exists.
int DesktopDepth() {
    HDC context = GetDC(Tesmar.mainWindow);
    const int depth = GetDeviceCaps(context, BITSPIXEL);
    ReleaseDC(Tesmar.mainWindow, context);
    return depth;
}

void HandleSize(LPARAM lParam) {
    // Creating and showing a window sends size messages too, at a time when the set-up is still
    // placing the picture itself.
    if (Tesmar.state != STATE_RUNNING) {
        return;
    }
    const int clientWidth = LOWORD(static_cast<uintptr_t>(lParam));
    const int clientHeight = HIWORD(static_cast<uintptr_t>(lParam));
    // A minimised window has no client height: it pauses like a window that lost the focus.
    PostMessageA(Tesmar.mainWindow, clientHeight >= 1 ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
    // FitViewToWindow takes the client size from the view fields, so they are filled first.
    if (!Tesmar.IsStretchDisabled()) {
        Tesmar.viewWidth = clientWidth;
        Tesmar.viewHeight = clientHeight;
        Tesmar.FitViewToWindow();
    } else {
        Tesmar.viewOffsetX = (clientWidth - Tesmar.gameWidth) / 2;
        Tesmar.viewOffsetY = (clientHeight - Tesmar.gameHeight) / 2;
        Tesmar.viewWidth = Tesmar.gameWidth;
        Tesmar.viewHeight = Tesmar.gameHeight;
    }
    // Keeps the destination rectangle from being empty. The focus message above was posted, not
    // sent, so its handler runs after this and sees the final height; it takes a height of 1 as
    // minimised.
    if (Tesmar.viewWidth < 1) {
        Tesmar.viewWidth = 1;
    }
    if (Tesmar.viewHeight < 1) {
        Tesmar.viewHeight = 1;
    }
    Tesmar.SetMouseIgnoreCycles(1);
}

void HandleSetFocus() {
    // Still minimised: the focus alone does not resume the game.
    if (Tesmar.active || Tesmar.viewHeight <= 1) {
        return;
    }
    Tesmar.active = true;
    if (Tesmar.PausesWhenInactive()) {
        Tesmar.ResumeMusic();
        SetGameTitle("%s - Tesmar 5.0");
    }
    if (Tesmar.HidesCursor()) {
        Tesmar.HideMouseCursor();
    }
}

// The counterpart of HandleSetFocus. A second loss of focus returns at once, so the music is not
// paused twice. Without pausing on inactivity, only the active flag and the cursor change.
void HandleKillFocus() {
    if (!Tesmar.active) {
        return;
    }
    Tesmar.active = false;
    if (Tesmar.PausesWhenInactive()) {
        Tesmar.PauseMusic();
        SetGameTitle("Paused: %s - Tesmar 5.0");
    }
    if (Tesmar.HidesCursor()) {
        Tesmar.ShowMouseCursor();
    }
    if (Tesmar.PausesWhenInactive()) {
        Tesmar.SetMouseIgnoreCycles(5);
    }
}

// Returns true when the command was refused and must not reach the default handling.
bool HandleSystemCommand(WPARAM wParam) {
    // Windows uses the low four bits of the command itself, so they are masked off before
    // comparing.
    switch (wParam & 0xFFF0) {
        case SC_KEYMENU:
        case SC_PREVWINDOW:
        case SC_MONITORPOWER:
            return true;
        case SC_CLOSE:
            // The exit goes through RequestExit, and the default handling, which would send
            // WM_CLOSE, is skipped.
            if (!Tesmar.IsClosing()) {
                Tesmar.RequestExit(false);
            }
            return true;
        default:
            Tesmar.RedrawPausedPicture();
            return false;
    }
}

}  // namespace

// Cases that break go on to the default handling; those that return 0 end the message here.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            break;
        case WM_MOVE:
            Tesmar.SetWindowOrigin(LOWORD(static_cast<uintptr_t>(lParam)),
                                   HIWORD(static_cast<uintptr_t>(lParam)));
            Tesmar.SetMouseIgnoreCycles(1);
            break;
        case WM_SIZE:
            HandleSize(lParam);
            break;
        case WM_SETFOCUS:
            HandleSetFocus();
            break;
        case WM_KILLFOCUS:
            HandleKillFocus();
            break;
        case WM_PAINT:
            // The default handling that follows marks the area as painted; without it Windows
            // would keep sending WM_PAINT.
            Tesmar.Present();
            break;
        case WM_CLOSE:
            // Returning here matters: the default handling of WM_CLOSE would destroy the window
            // despite the refusal.
            if (!Tesmar.ConfirmExit()) {
                return 0;
            }
            // Set before the window goes, so that messages sent during its destruction no longer
            // present a frame.
            Tesmar.state = STATE_EXITING;
            DestroyWindow(window);
            break;
        case WM_ACTIVATEAPP:
        case WM_ENTERMENULOOP:
            Tesmar.RedrawPausedPicture();
            break;
        case WM_KEYUP:
            // Windows reports Print Screen on release only, so there is no key-down case for it.
            if (wParam == VK_SNAPSHOT) {
                Tesmar.TakeScreenshot();
                return 0;
            }
            break;
        case WM_CHAR:
            Tesmar.AddTypedChar(static_cast<char>(wParam & 0xFF));
            return 0;
        case WM_SYSKEYDOWN:
            // Alt alone must not open the system menu.
            if (wParam == VK_MENU) {
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            if (HandleSystemCommand(wParam)) {
                return 0;
            }
            break;
        case WM_LBUTTONDOWN:
            Tesmar.SetClick(0);
            return 0;
        case WM_RBUTTONDOWN:
            Tesmar.SetClick(1);
            return 0;
        case WM_MBUTTONDOWN:
            Tesmar.SetClick(2);
            return 0;
        case WM_LBUTTONDBLCLK:
            Tesmar.SetDoubleClick(0);
            return 0;
        case WM_RBUTTONDBLCLK:
            Tesmar.SetDoubleClick(1);
            return 0;
        case WM_MBUTTONDBLCLK:
            Tesmar.SetDoubleClick(2);
            return 0;
        case MusicEventMessage:
            Tesmar.HandleMusicEvents();
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// The chain stops at the first step that fails, leaving that step's code in state.
bool WinDX::CreateGameWindow() {
    return RegisterWindowClass() && CreateMainWindow() && ShowMainWindow();
}

bool WinDX::RegisterWindowClass() {
    stretchDisabled = 0;
    WNDCLASSA windowClass{};
    // Without CS_DBLCLKS Windows sends a second plain button message, and the double-click cases
    // in WindowProc never run.
    windowClass.style = CS_HREDRAW | CS_VREDRAW | (noDirectMouse ? 0u : CS_DBLCLKS);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // The program has no menu of this name, so the window gets none.
    windowClass.lpszMenuName = "Menu";
    windowClass.lpszClassName = WindowClassName;
    if (RegisterClassA(&windowClass) == 0) {
        state = INITCLASS_FAILED;
        return false;
    }
    state = 2;
    return true;
}

// Settles depth, size and style from the requested values, then creates a window whose client area
// has the wanted size. It overwrites mainWindow, so the caller has to deal with the previous one
// first, as ResetVideo does by hiding it.
bool WinDX::CreateMainWindow() {
    colorDepth = requestedDepth != 0 ? requestedDepth : DesktopDepth();
    screenWidth = GetSystemMetrics(SM_CXSCREEN);
    screenHeight = GetSystemMetrics(SM_CYSCREEN);
    fullScreen = displayRequest != 0;
    // A size of 0 means the screen's. It is stored in the request, so a later rebuild keeps this
    // size even if the display mode has changed.
    if (requestedWidth == 0) {
        requestedWidth = screenWidth;
    }
    if (requestedHeight == 0) {
        requestedHeight = screenHeight;
    }
    // The values are corrected in place and the game goes on with them after the notice.
    if (LimitGameSize(requestedWidth, requestedHeight)) {
        constexpr const char* SizeWarning =
            "Warning: Invalid game window size requested.\nIt must be between 64x64 and 2048x2047 pixels.";
        MessageBoxA(mainWindow, SizeWarning, "Tesmar Notice", MB_OK | MB_ICONWARNING);
        DebugOutput.WriteLine(SizeWarning);
    }
    const DWORD style = fullScreen  ? WS_POPUP
                        : resizable ? WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX
                                    : WS_SYSMENU | WS_MINIMIZEBOX;
    gameWidth = requestedWidth;
    gameHeight = requestedHeight;
    viewWidth = screenWidth;
    viewHeight = screenHeight;

    // A window leaves room for its frame: on a 1920 x 1080 screen w and h stop at 1916 and 1048,
    // while gameWidth and gameHeight keep the full request.
    const int widthLimit = fullScreen ? screenWidth : screenWidth - 4;
    const int heightLimit = fullScreen ? screenHeight : screenHeight - 32;
    const int w = gameWidth < widthLimit ? gameWidth : widthLimit;
    const int h = gameHeight < heightLimit ? gameHeight : heightLimit;
    SetViewport(0, 0, gameWidth, gameHeight);

    char windowTitle[128];
    std::snprintf(windowTitle, sizeof windowTitle, "%s - Tesmar 5.0", title);
    // Never shown and never destroyed: destroying it would post the quit message.
    HWND measuring = CreateWindowExA(WS_EX_APPWINDOW, WindowClassName, windowTitle, style, 0, 0, w, h,
                                     nullptr, nullptr, instance, nullptr);
    if (measuring == nullptr) {
        state = INITWINTEMP_FAILED;
        return false;
    }
    state = 4;
    RECT client{};
    GetClientRect(measuring, &client);
    // Adds the frame's thickness to the wanted size. If an 800-wide window has a client width of
    // 794, the frame takes 6, and 2 * 800 - 794 = 806 leaves a client width of 800.
    const int frameWidth = 2 * w - (client.right - client.left);
    const int frameHeight = 2 * h - (client.bottom - client.top);
    // Centred by the outer size: 806 on a 1920 screen starts at 960 - 403 = 557.
    const int x = fullScreen ? 0 : screenWidth / 2 - frameWidth / 2;
    const int y = fullScreen ? 0 : screenHeight / 2 - frameHeight / 2;
    mainWindow = CreateWindowExA(WS_EX_APPWINDOW, WindowClassName, windowTitle, style, x, y, frameWidth,
                                 frameHeight, nullptr, nullptr, instance, nullptr);
    if (mainWindow == nullptr) {
        state = INITWINREAL_FAILED;
        return false;
    }
    cursorHidden = false;
    state = 6;
    return true;
}

bool WinDX::ShowMainWindow() {
    ShowWindow(mainWindow, showCommand);
    if (!UpdateWindow(mainWindow)) {
        state = SHOWWIN_FAILED;
        return false;
    }
    FlashWindow(mainWindow, FALSE);
    BringWindowToTop(mainWindow);
    state = 8;
    return true;
}

// A still, darkened picture under menus, system dialogs and a lost focus; always presented.
void WinDX::RedrawPausedPicture() {
    // The frame is drawn afresh before darkening, so repeated calls do not darken it further. When
    // one of these tests fails, the back buffer is presented as it stands.
    if (IsReadyToDraw() && PausesWhenInactive() && !IsClosing()) {
        inGameRun = false;
        GameDraw();
        frameParity = false;
        DrawMessageBackdrop(0.125f, 0.25f, 0, 0, 32, 64, 64, 128, 160);
    }
    Present();
}

bool WinDX::ConfirmExit() {
    // With the question disabled, every request to exit is granted at once.
    if (noConfirmQuit) {
        closing = false;
        return true;
    }
    closing = true;
    // Focus changes while the question is open must not hide the cursor again.
    const bool cursorWasHidden = cursorHidden;
    if (cursorWasHidden) {
        ShowMouseCursor();
        keepCursor = true;
    }
    const int answer =
        MessageBoxA(mainWindow, "Are you sure you want to exit?", title, MB_YESNO | MB_ICONQUESTION);
    if (cursorWasHidden) {
        // Released before hiding, because this flag is what holds the cursor visible.
        keepCursor = false;
        HideMouseCursor();
    }
    closing = false;
    // Only a clear yes exits; a message box that could not be shown returns 0 and counts as no.
    return answer == IDYES;
}
