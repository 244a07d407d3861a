// Initialize: checks the game's flags and rates (correcting contradictions with a box), asks about
// full screen when the game left it open, reopens the log, creates the window and starts DirectX;
// and the loading screen shown while that runs.
#include <cstdio>
#include <cstring>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/win32/win32.h"

namespace {

// Turns the game's start-up flags into engine settings and then brings up the window and DirectX.
// WinDX::Initialize first settles contradictions in its own copy of the flags, so the settings
// read afterwards see corrected values, and the small helpers here show the boxes for that. Once
// the settings are stored, it reopens the log, creates the window and starts DirectX, with
// ShowLoading painting the progress near the end. A failed start is reported through state and
// returns false.
void Notice(const char* text, const char* caption, UINT icon) {
    MessageBoxA(Tesmar.GetWindowHandle(), text, caption, MB_OK | icon);
}

void Warn(const char* text) {
    Notice(text, "Tesmar Warning", MB_ICONWARNING);
}

// Changes the caller's flags, leaving neither bit set, so the later code behaves as if the game
// had given no preference. For the window pair this leads to the full-screen question; for the
// cursor pair HidesCursor then follows fullScreen.
void ClearBothIfBothSet(uint32_t& flags, uint32_t first, uint32_t second, const char* warning) {
    if ((flags & first) != 0 && (flags & second) != 0) {
        Warn(warning);
        flags &= ~(first | second);
    }
}

// The first match in the order 16, 24, 32 wins, and no depth flag gives 0. Several flags are
// reported but not refused: 16 and 32 together show the error box and still return 16.
int ChooseDepth(uint32_t flags) {
    int depth = 0;
    if ((flags & VIDEO_16BIT) != 0) {
        depth = 16;
    } else if ((flags & VIDEO_24BIT) != 0) {
        depth = 24;
        Warn("WARNING: 24-bit RGB color mode has not yet been tested.");
    } else if ((flags & VIDEO_32BIT) != 0) {
        depth = 32;
    }
    const int depthBits =
        ((flags & VIDEO_16BIT) != 0) + ((flags & VIDEO_24BIT) != 0) + ((flags & VIDEO_32BIT) != 0);
    if (depthBits > 1) {
        Notice(
            "ERROR: You cannot select more than one video mode at once.\nPlease initialize Tesmar with only "
            "one "
            "VIDEO_??BIT flag.",
            "Tesmar Error", MB_ICONERROR);
    }
    return depth;
}

}  // namespace

bool WinDX::Initialize(const char* gameTitle, uint32_t flags, int width, int height,
                       int cyclesPerSecondWanted) {
    // strncpy adds no terminator when the name fills the space it is given, so the last byte is
    // kept free and set by hand.
    std::strncpy(title, gameTitle != nullptr ? gameTitle : "", sizeof title - 1);
    title[sizeof title - 1] = '\0';
    SeedRandom();

    ClearBothIfBothSet(
        flags, VIDEO_WINDOWED, VIDEO_FULLSCREEN,
        "WARNING: VIDEO_WINDOWED and VIDEO_FULLSCREEN are mutually exclusive flags.\nLeave out both "
        "flags if you want the user to choose.");
    closing = false;
    // 0 means window, 1 full screen and 2 ask the player, which the box below replaces with 0 or 1
    // on No or Yes.
    displayRequest = (flags & VIDEO_WINDOWED) != 0 ? 0 : (flags & VIDEO_FULLSCREEN) != 0 ? 1 : 2;
    resizable = (flags & VIDEO_NORESIZE) == 0;
    lowResTextures = (flags & VIDEO_LOWRESTEXTURES) != 0;

    if (displayRequest == 2) {
        const int answer = MessageBoxA(nullptr, "Do you want to play this game in fullscreen mode?", title,
                                       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2);
        if (answer == IDYES) {
            displayRequest = 1;
        } else if (answer == IDNO) {
            displayRequest = 0;
        } else if (answer == IDCANCEL) {
            RequestExit(true);
        }
    }

    refreshSyncWanted = (flags & VIDEO_REFRESHSYNC) != 0 ? 1 : 0;
    if ((flags & VIDEO_SOFTWAREONLY) != 0) {
        Notice(
            "WARNING: Entering software-only mode because VIDEO_SOFTWAREONLY was turned on.\nThis is just a "
            "reminder: don't forget to remove that flag.",
            "Tesmar Notice", MB_ICONINFORMATION);
    }
    softwareOnly = (flags & VIDEO_SOFTWAREONLY) != 0;
    if ((flags & VIDEO_SLOWDEBUGDRAWING) != 0) {
        Notice(
            "WARNING: Entering ultra-slow drawing mode because the VIDEO_SLOWDEBUGDRAWING was set.\nJust a "
            "reminder: don't forget to remove that flag.",
            "Tesmar Notice", MB_ICONINFORMATION);
    }
    slowDebugDrawing = (flags & VIDEO_SLOWDEBUGDRAWING) != 0;
    discardImagePixels = true;
    requestedDepth = ChooseDepth(flags);

    requestedWidth = width;
    requestedHeight = height;
    cyclesPerSecond = cyclesPerSecondWanted;
    // The warning is built before the correction so that it shows the game's own number; 2 then
    // becomes 5 and 1000 becomes 600.
    if (cyclesPerSecond < 5 || cyclesPerSecond > 600) {
        char warning[256];
        std::snprintf(
            warning, sizeof warning,
            "WARNING: You have specified %d CPS, which is invalid. The CPS must be at least 5, at most "
            "600, and normally should be between 30 and 120.",
            cyclesPerSecond);
        Warn(warning);
        cyclesPerSecond = cyclesPerSecond < 5 ? 5 : 600;
    }
    frameRateLimit = -1;
    // Allows a fifth of a second's worth of cycles per frame, but at least 3: 60 cycles per second
    // give 12, while 10 would give 2 and is raised to 3.
    maxCyclesPerFrame = cyclesPerSecond / 5 < 3 ? 3 : cyclesPerSecond / 5;

    noSound = (flags & AUDIO_NOSOUND) != 0;
    noEscapeQuit = (flags & RUN_NOESCAPEQUIT) != 0;
    noAltEnter = (flags & RUN_NOALTENTER) != 0;
    showStats = (flags & RUN_SHOWSTATS) != 0;
    runInBackground = (flags & RUN_BACKGROUND) != 0;
    ClearBothIfBothSet(
        flags, RUN_ALWAYSKEEPCURSOR, RUN_ALWAYSHIDECURSOR,
        "WARNING: RUN_ALWAYSKEEPCURSOR and RUN_ALWAYSHIDECURSOR are mutually exclusive flags.");
    keepCursor = (flags & RUN_ALWAYSKEEPCURSOR) != 0;
    hideCursor = (flags & RUN_ALWAYSHIDECURSOR) != 0;
    noDirectMouse = (flags & RUN_NODIRECTMOUSE) != 0;
    noConfirmQuit = (flags & RUN_NOCONFIRMQUIT) != 0;

    // Reopening empties the file, so the log of a run starts here.
    DebugOutput.Open("debug.txt");
    DebugOutput.WriteLine("WindowsDX: Initialization started.");

    // DirectX is started only once the window exists. Whichever step fails, ReportError below
    // takes the cause from state.
    if (CreateGameWindow() && InitDirectX()) {
        TestCapabilities();
        ShowLoading(80);
        DebugOutput.WriteLine("WindowsDX: Initialization finished OK.");
        // Set only after the loading screen, so IsReadyToDraw stays false during a first start.
        initialized = true;
        return true;
    }
    // The player may choose to continue in this box, but the game still gets false.
    ReportError(state);
    DebugOutput.WriteLine("WindowsDX: Initialization had problems.");
    return false;
}

void WinDX::ShowLoading(int percent) {
    char text[32];
    std::snprintf(text, sizeof text, "Loading %d%%...", percent);
    ClearScreen();
    // Placed from the lower right corner: a viewport ending at 640x480 puts the text at 520, 450.
    DrawPlainText(viewport.right - 120, viewport.bottom - 30, text, 255, 255, 255);
    Present();
    // The high bit means that the key is down at this moment; asking Windows directly needs no
    // PollInput call first.
    if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0) {
        RequestExit(true);
    }
}
