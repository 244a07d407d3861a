// The error reporter: shows each engine state code at most once, logs it, and lets the player go on
// or end the program; only a failed DirectDraw start ends it without a choice.
#include <string>

#include "engine/runtime/error_texts.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/win32/win32.h"

void WinDX::ReportError(int code) {
    state = code;
    ShowError();
}

void WinDX::ShowError() {
    const bool knownCode = state >= 0 && state < StateCodeCount;
    if (knownCode && errorReported[state]) {
        state = STATE_RUNNING;
    }
    if (state == STATE_RUNNING) {
        return;
    }
    if (knownCode) {
        errorReported[state] = true;
    }
    const int code = state;
    const std::string logLine = std::string("Tesmar ") + ErrorLineOf(code) + "\n";
    DebugOutput.Write(logLine.c_str(), "");
    const std::string text = ErrorBoxText(code);
    if (code == DDSTART_FAILED) {
        MessageBoxA(mainWindow, text.c_str(), "Tesmar Error", MB_OK | MB_ICONERROR);
        RequestExit(true);
        return;
    }
    if (directDraw != nullptr) {
        state = STATE_RUNNING;
    }
    const int answer =
        MessageBoxA(mainWindow, text.c_str(), "Tesmar Error", MB_YESNO | MB_ICONERROR | MB_DEFBUTTON2);
    if (answer == IDNO) {
        RequestExit(true);
        return;
    }
    // Without a DirectDraw object the state is still NO_INIT only when Initialize never ran.
    if (state == NO_INIT) {
        Initialize("Improperly Initialized Game", VIDEO_16BIT | VIDEO_WINDOWED, 640, 480, 60);
    }
}
