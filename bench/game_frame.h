// A sample game's cost per frame at its own size on the headless host: the engine started through
// the game's own GameInit in a run folder holding its media, then, per measured iteration, one cycle
// and one frame as the main loop makes them (input, GameRun, GameDraw, Present), timed in
// milliseconds with a counter for each of the three parts.
//
// A game's benchmark is bench/<folder>_frame_bench.cpp, linked with the game's object library
// tesmar_<folder>_game (its GameInit, GameRun and GameDraw) and this harness:
//
//     void BM_Frame(benchmark::State& state) {
//         game_frame::MeasureFrames(state, {.mediaFolders = {"Images"}});
//     }
//     BENCHMARK(BM_Frame)->UseManualTime()->Unit(benchmark::kMillisecond);
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace game_frame {

struct FrameOptions {
    std::vector<std::string> mediaFolders;  // copied from the built media tree into the run folder
    // Headless script lines (desktop, wall-clock, keys held during the frames ...). Boxes are answered
    // No where they can be (the full-screen question) unless the script says otherwise.
    std::string script;
    // Frames run before measuring, so that the game is past its title and start-up.
    int warmUpFrames = 120;
};

// Starts the engine once for the process (later calls reuse it); false, with the reason, when the
// game's GameInit did not leave the engine running.
bool StartGame(const FrameOptions& options, std::string& error);

struct FrameCost {
    double runMs = 0;      // input and GameRun
    double drawMs = 0;     // GameDraw
    double presentMs = 0;  // Present
};

// One cycle and one frame; the virtual clock then moves on by one cycle period, untimed (the host
// mixes the sound due meanwhile, as the sound card's thread would).
FrameCost RunOneFrame();

// Shuts the engine down as the runtime does at exit (WinDX::CleanUp), when StartGame started it. A
// game whose globals hold music calls it before returning from main: destroyed while still playing,
// the music would stop with a warning box drawn on an engine half torn down.
void StopGame();

// The benchmark's body: starts the game (skipping the benchmark with the reason when it cannot),
// times each iteration's frame as manual time, and reports run_ms, draw_ms and present_ms.
void MeasureFrames(benchmark::State& state, const FrameOptions& options);

}  // namespace game_frame
