// OrbiskQ's cost per frame at 800 x 600: its cycle (one camera orbit step) and its frame (343 world
// sprites and three axis bands through the depth-sorted 3D batch, then Present).
#include "game_frame.h"

namespace {

void BM_OrbiskFrame(benchmark::State& state) {
    game_frame::MeasureFrames(state, {});
}
BENCHMARK(BM_OrbiskFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
