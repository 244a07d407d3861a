// BrambletQ's cost of a frame at its own 1070 x 856 in 16 bits, with the media program's media: the
// turning star tiling over the whole screen, the well and the score box with their edges, the pieces
// and the score; measured while a triple falls and while the game-over picture shows.
#include "game_frame.h"

namespace {

void BM_BrambletFallingFrame(benchmark::State& state) {
    game_frame::MeasureFrames(state, {.mediaFolders = {"BrambletImages", "BrambletSounds"},
                                      .script = "desktop 1280 1024 16 60\nanswer No\n"});
}
BENCHMARK(BM_BrambletFallingFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
