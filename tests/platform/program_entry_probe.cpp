// A program whose WinMain checks what the platform's main() gives it: exit code 0 when the
// instance is non-null and the show command is SW_SHOWNORMAL, so a wrong start fails the test.
#include "platform/win32/win32.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    const bool started = instance != nullptr && previousInstance == nullptr && commandLine != nullptr &&
                         showCommand == SW_SHOWNORMAL;
    return started ? 0 : 1;
}
