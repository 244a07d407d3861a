// Tilwen's cost of a frame at its own 800 x 600 in 16 bits: the media's map 0 loaded from the menu,
// the character walking right, drawn from straight above and then in the tilted view (each of the
// 16 x 16 tiles a textured, brightened 3D quad, the character a sprite above them).
#include "game_frame.h"
#include "map_walk.h"

namespace {

game_frame::FrameOptions TilwenOptions() {
    // The full-screen question answered No; Enter on the menu during the warm-up loads map 0;
    // Right held from then on walks the character to the right edge and keeps its frames moving.
    return {
        .mediaFolders = {"Images", "Maps"},
        .script = "answer No\nframe 60 key-down RETURN\nframe 63 key-up RETURN\nframe 100 key-down RIGHT\n"};
}

void BM_TilwenOverheadFrame(benchmark::State& state) {
    game_frame::MeasureFrames(state, TilwenOptions());
}
BENCHMARK(BM_TilwenOverheadFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TilwenTiltedFrame(benchmark::State& state) {
    std::string error;
    if (game_frame::StartGame(TilwenOptions(), error)) {
        overheadView = false;  // as the 3 key leaves it
        mapCamera.SetUp(Vector3F(0, 0, -1));
    }
    game_frame::MeasureFrames(state, TilwenOptions());
}
BENCHMARK(BM_TilwenTiltedFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
