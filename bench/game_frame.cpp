// The frame-cost harness: the engine on a headless host in a run folder, driven frame by frame.
#include "game_frame.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "engine/runtime/windx.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "platform/win32/win32.h"
#include "samples/game_run.h"

namespace game_frame {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the engine without its main loop: MeasureFrames starts the game through StartGame, then
// calls RunOneFrame per iteration and reports the three timed parts of a frame. The state below
// belongs to the process, so benchmarks in one program share a single running game. A non-null
// headless pointer means that the game is up, and RunOneFrame relies on it. StopGame ends the game
// and clears the pointer.
host::HeadlessHost* headless = nullptr;
bool started = false;
std::string startError;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

fs::path PrepareRunFolder(const FrameOptions& options) {
    const fs::path folder = fs::temp_directory_path() / ("tesmar_frame_bench_" + std::to_string(getpid()));
    // The process id keeps concurrent runs apart; a folder left by an earlier process with the
    // same id is emptied first.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const std::string& media : options.mediaFolders) {
        fs::copy(game_run::MediaTree() / media, folder / media, fs::copy_options::recursive);
    }
    return folder;
}

// The messages the main loop would have taken one at a time between frames.
void HandleWaitingMessages() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // PeekMessageA hands out WM_QUIT like any other message. It is dropped here, so a quit
        // request does not end the measurement.
        if (message.message == WM_QUIT) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

bool Start(const FrameOptions& options, std::string& error) {
    std::string scriptError;
    // The fixed lines come before the caller's script, and each ends in a newline so that the
    // script starts on its own line.
    std::optional<host::HeadlessConfig> config =
        host::ParseHeadlessScript("answer-rest No\naudio-discard\n" + options.script, scriptError);
    if (!config) {
        error = "the frame benchmark's script: " + scriptError;
        return false;
    }
    // The working directory changes for the whole process, and before GameInit, so relative paths
    // used from there on resolve in the run folder.
    fs::current_path(PrepareRunFolder(options));
    auto created = std::make_unique<host::HeadlessHost>(*config);
    // Taken before the move, which leaves created empty. This pointer does not own the host.
    headless = created.get();
    host::InstallHost(std::move(created));

    // Only the address matters: it gives a non-null instance handle that stays valid until the
    // process ends.
    static char programInstance;
    Tesmar.SetInstance(reinterpret_cast<HINSTANCE>(&programInstance), SW_SHOWNORMAL);
    GameInit();
    if (Tesmar.state != STATE_RUNNING) {
        error = "the game did not start: the engine's state is " + std::to_string(Tesmar.state) +
                " (see debug.txt in " + fs::current_path().string() + ")";
        return false;
    }
    Tesmar.ShowLoading(100);
    // These frames run exactly like measured ones, but their costs are discarded, which keeps
    // first-use work out of the averages.
    for (int i = 0; i < options.warmUpFrames; ++i) {
        RunOneFrame();
    }
    return true;
}

}  // namespace

bool StartGame(const FrameOptions& options, std::string& error) {
    // Set before the attempt, so a failed start is not repeated: later calls ignore their options
    // and hand back the stored error.
    if (!started) {
        started = true;
        if (!Start(options, startError)) {
            headless = nullptr;
        }
    }
    error = startError;
    return headless != nullptr;
}

void StopGame() {
    // Does nothing if the start failed or the game was already stopped.
    if (headless != nullptr) {
        Tesmar.CleanUp();
        headless = nullptr;
    }
}

FrameCost RunOneFrame() {
    FrameCost cost;
    // Handled before the clock starts, so message work counts towards none of the three costs.
    HandleWaitingMessages();
    Clock::time_point start = Clock::now();
    Tesmar.SetInGameRun(true);
    Tesmar.PollInput();
    GameRun();
    ++Tesmar.totalCycles;
    Tesmar.SetInGameRun(false);
    cost.runMs = MillisecondsSince(start);

    start = Clock::now();
    // The readiness check is part of the draw time. When it says no, GameDraw is skipped, but the
    // frame is still presented and counted.
    const bool drawn = Tesmar.IsReadyToDraw();
    if (drawn) {
        GameDraw();
        if (Tesmar.ShowsStatistics()) {
            Tesmar.ShowStats(false);
        }
    }
    cost.drawMs = MillisecondsSince(start);

    start = Clock::now();
    Tesmar.Present();
    ++Tesmar.totalFrames;
    Tesmar.frameParity = !Tesmar.frameParity;
    cost.presentMs = MillisecondsSince(start);

    const int64_t cyclesPerSecond = Tesmar.cyclesPerSecond > 0 ? Tesmar.cyclesPerSecond : 60;
    // Waits one cycle outside the timed parts. The division drops the fraction: 60 cycles a second
    // give 16 ms, and a rate above 1000 gives 0.
    headless->Sleep(static_cast<uint32_t>(1000 / cyclesPerSecond));
    return cost;
}

void MeasureFrames(benchmark::State& state, const FrameOptions& options) {
    std::string error;
    if (!StartGame(options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    FrameCost total;
    for (auto _ : state) {
        const FrameCost cost = RunOneFrame();
        total.runMs += cost.runMs;
        total.drawMs += cost.drawMs;
        total.presentMs += cost.presentMs;
        // Manual time is in seconds: parts of 4, 6 and 2 ms are reported as 0.012.
        state.SetIterationTime((cost.runMs + cost.drawMs + cost.presentMs) / 1000.0);
    }
    const auto average = [&](double ms) {
        // The library divides the sum by the iteration count, so the counters show milliseconds
        // per frame.
        return benchmark::Counter(ms, benchmark::Counter::kAvgIterations);
    };
    state.counters["run_ms"] = average(total.runMs);
    state.counters["draw_ms"] = average(total.drawMs);
    state.counters["present_ms"] = average(total.presentMs);
    state.counters["width"] = Tesmar.GetWidth();
    state.counters["height"] = Tesmar.GetHeight();
}

}  // namespace game_frame
