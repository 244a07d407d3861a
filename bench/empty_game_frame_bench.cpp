// The engine's own cost of a frame, under every game's: the empty game's cycle and frame in its
// 320 x 240 window (input, an empty GameRun and GameDraw, Present to the window).
#include "game_frame.h"

namespace {

void BM_EmptyGameFrame(benchmark::State& state) {
    game_frame::MeasureFrames(state, {});
}
BENCHMARK(BM_EmptyGameFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
