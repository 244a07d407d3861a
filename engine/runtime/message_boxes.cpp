// The engine's message boxes for games and media: each darkens the game picture in its own tint,
// then asks the player in a box owned by the game window.
#include "engine/runtime/windx.h"
#include "platform/win32/win32.h"

namespace {

struct Tint {
    int redMin, redMax, greenMin, greenMax, blueMin, blueMax;
};

constexpr Tint NoticeTint{0, 0, 32, 64, 64, 128};
constexpr Tint WarningTint{64, 128, 64, 128, 0, 0};
constexpr Tint QueryTint{0, 0, 64, 128, 32, 64};
constexpr Tint ErrorTint{64, 128, 0, 0, 32, 64};

int DarkenedBox(const Tint& tint, const char* text, const char* caption, UINT type) {
    Tesmar.DrawMessageBackdrop(0.125f, 0.25f, tint.redMin, tint.redMax, tint.greenMin, tint.greenMax,
                               tint.blueMin, tint.blueMax, 160);
    return MessageBoxA(Tesmar.mainWindow, text, caption, type);
}

}  // namespace

int WinDX::NoticeBox(const char* text) {
    return DarkenedBox(NoticeTint, text, "Notice", MB_OK | MB_ICONINFORMATION);
}

void WinDX::WarningBox(const char* text) {
    DarkenedBox(WarningTint, text, "Warning", MB_OK | MB_ICONWARNING);
}

// defaultButton: 1 Yes, 0 No, -1 Cancel (Yes when there is no Cancel); the result -1 Cancel, 0 No, 1 Yes.
int WinDX::QueryBox(const char* text, bool withCancel, int defaultButton) {
    UINT type = (withCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION;
    if (defaultButton == 0) {
        type |= MB_DEFBUTTON2;
    } else if (defaultButton == -1 && withCancel) {
        type |= MB_DEFBUTTON3;
    }
    const int answer = DarkenedBox(QueryTint, text, "Query", type);
    if (answer == IDCANCEL) {
        return -1;
    }
    return answer == IDNO ? 0 : 1;
}

int WinDX::ErrorBox(const char* text) {
    return DarkenedBox(ErrorTint, text, "Error", MB_OK | MB_ICONERROR);
}

// defaultChoice and the result share one coding: -1 Abort, 1 Retry, 0 Ignore.
int WinDX::ErrorQueryBox(const char* text, int defaultChoice) {
    UINT type = MB_ABORTRETRYIGNORE | MB_ICONERROR;
    if (defaultChoice == 1) {
        type |= MB_DEFBUTTON2;
    } else if (defaultChoice == 0) {
        type |= MB_DEFBUTTON3;
    }
    const int answer = DarkenedBox(ErrorTint, text, "Error", type);
    if (answer == IDABORT) {
        return -1;
    }
    return answer == IDIGNORE ? 0 : 1;
}
