// The program entry: WinMain lets the game set itself up, ends the loading screen and runs the main
// loop on the Windows message queue and the performance counter until the quit message; the tick
// timer; and RequestExit, the two ways the game ends.
#include <cstdio>
#include <cstdlib>

#include "engine/runtime/loop_schedule.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/crt/crt.h"
#include "platform/win32/win32.h"

namespace {

// The loop's world on Windows: the real counter, Sleep, the thread's message queue and the game.
class WindowsLoopWorld final : public LoopWorld {
  public:
    int exitCode = 0;

    int64_t Ticks() override { return GetTicks(); }
    int64_t TickFrequency() override { return GetTickFrequency(); }
    void Sleep(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }
    bool HandleOneMessage() override {
        MSG message{};
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            return true;
        }
        if (message.message == WM_QUIT) {
            exitCode = static_cast<int>(message.wParam);
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
        return true;
    }
    void PollInput() override { Tesmar.PollInput(); }
    void RunGameCycle() override { GameRun(); }
    bool IsReadyToDraw() override { return Tesmar.IsReadyToDraw(); }
    void DrawGame() override { GameDraw(); }
    void ShowStats(bool force) override { Tesmar.ShowStats(force); }
    void Present() override { Tesmar.Present(); }
};

void FinishLoadingScreen() {
    if (Tesmar.state == STATE_RUNNING) {
        Tesmar.ShowLoading(90);
        Sleep(750);
        Tesmar.ShowLoading(100);
        Sleep(750);
        return;
    }
    Tesmar.ShowError();
    // The loop runs whatever the player chose; the game is drawn only after a good Initialize.
    Tesmar.state = STATE_RUNNING;
}

}  // namespace

int64_t GetTicks() {
    LARGE_INTEGER count{};
    if (QueryPerformanceCounter(&count)) {
        return count.QuadPart;
    }
    return static_cast<int64_t>(crt::clock());
}

int64_t GetTickFrequency() {
    LARGE_INTEGER frequency{};
    if (QueryPerformanceFrequency(&frequency)) {
        return frequency.QuadPart;
    }
    return crt::ClocksPerSecond;
}

void WaitTicks(int64_t ticks, int granularity) {
    WindowsLoopWorld world;
    WaitTicks(world, Tesmar, ticks, granularity);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    (void)previousInstance;
    (void)commandLine;
    Tesmar.SetInstance(instance, showCommand);
    GameInit();
    FinishLoadingScreen();

    char memoryLine[96];
    std::snprintf(memoryLine, sizeof memoryLine, "-- Graphic/Sound memory in use after GameInit(): %d KB",
                  Tesmar.GetMemoryInUse());
    DebugOutput.WriteLine(memoryLine);
    DebugOutput.WriteLine("WinDX: Running Game...");

    WindowsLoopWorld world;
    LoopSchedule schedule;
    StartLoop(world, Tesmar, schedule);
    while (RunLoopPass(world, Tesmar, schedule)) {
    }
    DebugOutput.WriteLine("WinDX: Exiting normally...");
    Tesmar.CleanUp();
    return world.exitCode;
}

void WinDX::RequestExit(bool immediately) {
    if (immediately) {
        DebugOutput.WriteLine("WinDX: Exiting immediately...");
        CleanUp();
        std::exit(-1);
    }
    if (!noConfirmQuit) {
        // The exit question is asked over a still, darkened picture.
        closing = true;
        inGameRun = false;
        GameDraw();
        DrawMessageBackdrop(0.125f, 0.25f, 64, 128, 32, 64, 0, 0, 160);
        Present();
    }
    SendMessageA(mainWindow, WM_CLOSE, 0, 0);
}
