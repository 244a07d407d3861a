// The program's main(): calls the engine's WinMain as Windows would start a program, with a
// non-null instance, no previous instance, an empty command line and SW_SHOWNORMAL, and makes
// its result the exit code. Built as its own library so test programs keep their own main().
#include "platform/win32/win32.h"

int main() {
    static char programInstance;
    static char commandLine[1] = {'\0'};
    return WinMain(reinterpret_cast<HINSTANCE>(&programInstance), nullptr, commandLine, SW_SHOWNORMAL);
}
