// FyrnolQ's cost of a frame at its own 1024 x 768 in 16 bits: the whole fountain (60 floor sectors,
// 50 particles with sprites, five trail ribbons and a shadow each) with the glow at full strength
// (the screen's centre captured and stretched back over the whole picture), then each layer alone
// and none, to show where the time goes.
#include "engine/runtime/windx.h"
#include "game_frame.h"
#include "samples/particles/fountain.h"

namespace {

game_frame::FrameOptions FyrnolOptions() {
    // On a desktop larger than the game, so the window shows the back buffer 1:1. The warm-up
    // runs until 50 particles live and the camera has come in from afar.
    return {.mediaFolders = {"Images"}, .script = "desktop 1280 1024 16\nanswer No\n", .warmUpFrames = 400};
}

// Every measurement follows the same stretch of the camera's path: from cycle 600 (the help text
// gone, the zoom settled from 2000 to about 5, the spin decayed) through the next 120 cycles. The
// layers are as given, the glow at the strength it reaches after 128 cycles on.
constexpr int MeasuredFrames = 120;

void ShowLayers(std::initializer_list<int> shown) {
    Tesmar.totalCycles = 600;
    zoom = 5;
    spin = 0;
    azimuth = 0;
    for (bool& layer : layers) {
        layer = false;
    }
    for (int layer : shown) {
        layers[layer] = true;
    }
    glowLevel = layers[LayerGlow] ? MaxGlowLevel : 0;
}

void Measure(benchmark::State& state, std::initializer_list<int> shown) {
    std::string error;
    if (game_frame::StartGame(FyrnolOptions(), error)) {
        ShowLayers(shown);
    }
    game_frame::MeasureFrames(state, FyrnolOptions());
}

void BM_FyrnolFrame(benchmark::State& state) {
    Measure(state, {LayerFloor, LayerSprites, LayerTrails, LayerShadows, LayerGlow});
}
BENCHMARK(BM_FyrnolFrame)->UseManualTime()->Iterations(MeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_FyrnolFrameWithoutGlow(benchmark::State& state) {
    Measure(state, {LayerFloor, LayerSprites, LayerTrails, LayerShadows});
}
BENCHMARK(BM_FyrnolFrameWithoutGlow)
    ->UseManualTime()
    ->Iterations(MeasuredFrames)
    ->Unit(benchmark::kMillisecond);

void BM_FyrnolSkyAndTextOnly(benchmark::State& state) {
    Measure(state, {});
}
BENCHMARK(BM_FyrnolSkyAndTextOnly)
    ->UseManualTime()
    ->Iterations(MeasuredFrames)
    ->Unit(benchmark::kMillisecond);

void BM_FyrnolFloorOnly(benchmark::State& state) {
    Measure(state, {LayerFloor});
}
BENCHMARK(BM_FyrnolFloorOnly)->UseManualTime()->Iterations(MeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_FyrnolSpritesOnly(benchmark::State& state) {
    Measure(state, {LayerSprites});
}
BENCHMARK(BM_FyrnolSpritesOnly)->UseManualTime()->Iterations(MeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_FyrnolTrailsOnly(benchmark::State& state) {
    Measure(state, {LayerTrails});
}
BENCHMARK(BM_FyrnolTrailsOnly)->UseManualTime()->Iterations(MeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_FyrnolShadowsOnly(benchmark::State& state) {
    Measure(state, {LayerShadows});
}
BENCHMARK(BM_FyrnolShadowsOnly)->UseManualTime()->Iterations(MeasuredFrames)->Unit(benchmark::kMillisecond);

void BM_FyrnolGlowOnly(benchmark::State& state) {
    Measure(state, {LayerGlow});
}
BENCHMARK(BM_FyrnolGlowOnly)->UseManualTime()->Iterations(MeasuredFrames)->Unit(benchmark::kMillisecond);

}  // namespace
