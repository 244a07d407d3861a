// The image effects on a 1024 x 1024 picture, in pixels a second (items per second): the per-pixel
// colour effects, the colour presets (channel permutations and Lab swaps), the general Lab effect,
// the blur and the copies, on a 32-bit image with alpha and on a 16-bit one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

#include "drawing/drawing_host.h"

namespace {

constexpr int kSide = 1024;

// A screen and one picture: smooth gradients in every channel, like a photograph's colours, or
// (noisy) a different colour at nearly every pixel, the worst case for the Lab effects' memo.
struct Picture {
    explicit Picture(int depth, bool noisy = false) {
        drawing_test::ScreenOptions options;
        options.depth = depth;
        drawing_test::SetUpScreen(options);
        Tesmar.maxTextureWidth = Tesmar.maxTextureHeight = kSide;
        image.Create(kSide, kSide, depth == 32);
        Tesmar.AccessPixels(&image);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const uint32_t h =
                    static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
                const uint32_t c = noisy ? h * 2654435761u : 0;
                Tesmar.DrawPixel(x, y, noisy ? static_cast<int>(c >> 24) : x / 4,
                                 noisy ? static_cast<int>((c >> 16) & 255) : y / 4,
                                 noisy ? static_cast<int>((c >> 8) & 255) : (x + y) / 8, 255);
            }
        }
        Tesmar.EndPixelAccess();
    }
    ~Picture() {
        image.Destroy();
        drawing_test::ReleaseScreen();
    }
    ImageQ image;
};

void RunEffect(benchmark::State& state, const std::function<void(ImageQ&)>& effect, bool noisy = false) {
    Picture picture(static_cast<int>(state.range(0)), noisy);
    for (auto _ : state) {
        effect(picture.image);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetLabel(state.range(0) == 32 ? "32-bit" : "16-bit");
}

#define EFFECT_BENCHMARK(name, call)                   \
    void BM_##name(benchmark::State& state) {          \
        RunEffect(state, [](ImageQ& image) { call; }); \
    }                                                  \
    BENCHMARK(BM_##name)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond)

EFFECT_BENCHMARK(Fill, image.Fill(10, 20, 30, 255));
EFFECT_BENCHMARK(Invert, image.Invert(false));
EFFECT_BENCHMARK(InvertKeepingHue, image.Invert(true));
EFFECT_BENCHMARK(AdjustBrightness, image.AdjustBrightness(3, 1.0f));
EFFECT_BENCHMARK(AdjustLevels, image.AdjustLevels(1, 2, 3, 0, 1.1f, 0.9f, 1.0f, 1.0f));
EFFECT_BENCHMARK(AdjustSaturation, image.AdjustSaturation(1.1f));
EFFECT_BENCHMARK(MakeGrayscale, image.MakeGrayscale());
EFFECT_BENCHMARK(SetChannel, image.SetChannel(1, 128));
EFFECT_BENCHMARK(AddNoise, image.AddNoise(8));
EFFECT_BENCHMARK(PresetChannelPermutation, image.ApplyColorPreset(0));
EFFECT_BENCHMARK(PresetLabSwap, image.ApplyColorPreset(5));
EFFECT_BENCHMARK(PresetLabMirror, image.ApplyColorPreset(11));
EFFECT_BENCHMARK(LabEffectWithWaves, image.LabEffect(13, 16, 1.0f, 0.5f, 0.7f, 1.0f, 3, 3, 2, 3));
void BM_PresetLabSwapOnNoise(benchmark::State& state) {
    RunEffect(
        state, [](ImageQ& image) { image.ApplyColorPreset(5); }, true);
}
BENCHMARK(BM_PresetLabSwapOnNoise)->Arg(32)->Unit(benchmark::kMillisecond);
EFFECT_BENCHMARK(BlurRadius1, image.Blur(1.0f));
EFFECT_BENCHMARK(BlurRadius3, image.Blur(3.0f));

// From the picture into a second image of the same size (with alpha on the 32-bit screen).
void RunTransfer(benchmark::State& state, void (ImageQ::*transfer)(ImageQ*)) {
    Picture picture(static_cast<int>(state.range(0)));
    ImageQ target;
    target.Create(kSide, kSide, state.range(0) == 32);
    for (auto _ : state) {
        (picture.image.*transfer)(&target);
    }
    target.Destroy();
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
    state.SetLabel(state.range(0) == 32 ? "32-bit" : "16-bit");
}

void BM_CopyTo(benchmark::State& state) {
    RunTransfer(state, &ImageQ::CopyTo);
}
BENCHMARK(BM_CopyTo)->Arg(32)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ApplyAsAlpha(benchmark::State& state) {
    RunTransfer(state, &ImageQ::ApplyAsAlpha);
}
BENCHMARK(BM_ApplyAsAlpha)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
