// SkyrendQ's cost of a frame in its 800 x 600 window, in the thick of a battle: enemies falling,
// every city firing at the crosshair as it sweeps across the sky, bursts growing and chaining.
#include "game_frame.h"

namespace {

// The mouse held on the left, then the crosshair swept right and back by the arrow keys while Space
// is tapped, so that shots, bursts and enemies fill the measured frames.
std::string BattleScript() {
    std::string script = "frame 5 mouse-move 120 150\nframe 10 key-down RIGHT\n";
    for (int frame = 220; frame < 6000; frame += 40) {
        script += "frame " + std::to_string(frame) + " key-down SPACE\n";
        script += "frame " + std::to_string(frame + 2) + " key-up SPACE\n";
    }
    for (int frame = 130; frame < 6000; frame += 240) {
        script += "frame " + std::to_string(frame) + " key-up RIGHT\nframe " + std::to_string(frame) +
                  " key-down LEFT\n";
        script += "frame " + std::to_string(frame + 120) + " key-up LEFT\nframe " +
                  std::to_string(frame + 120) + " key-down RIGHT\n";
    }
    return script;
}

void BM_SkyrendFrame(benchmark::State& state) {
    game_frame::MeasureFrames(
        state, {.mediaFolders = {"SkyrendImages"}, .script = BattleScript(), .warmUpFrames = 600});
}
BENCHMARK(BM_SkyrendFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
