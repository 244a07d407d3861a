// NavrelQ's cost of a frame at its own 800 x 400 in 16 bits: the tiled ice scrolled by both ships,
// two ships with their shadows and markers, and the torpedoes of both players firing all the time
// (a full table of about two dozen), both ships turning and thrusting.
#include "game_frame.h"

namespace {

void BM_NavrelFrame(benchmark::State& state) {
    // The full-screen question answered No; both players hold fire, thrust and a turn from the start.
    game_frame::MeasureFrames(
        state, {.mediaFolders = {"Images", "Sounds"},
                .script = "answer No\nframe 1 key-down SPACE\nframe 1 key-down X\nframe 1 key-down UP\n"
                          "frame 1 key-down W\nframe 1 key-down LEFT\nframe 1 key-down D\n"});
}
BENCHMARK(BM_NavrelFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
