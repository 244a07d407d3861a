// Speed of the draws the games make past the fused spans, on one core into an 800 x 600 5-6-5
// target, through the general steps one pixel at a time and through their AVX2 forms: a
// brightened (doubled) tile, an additive brightened sprite, a shaded floor quad in perspective, a
// four-colour gradient. Reports pixels per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d/raster/pixel_layout.h"
#include "platform/d3d/raster/rasterizer.h"

namespace {

using d3d_raster::FusedSpans;
using d3d_raster::RasterVertex;
using d3d_raster::TextureOp;
// Fills a 16-bit target with a grid of 48 squares per iteration, each drawn as two triangles, and
// times it once with the fused spans off and once with the fastest ones. A Kind selects both the
// render states and the vertices, so StateOf and QuadOf have to agree on what each kind needs.
// Target, texture and states are set up once, before timing; each iteration then calls Begin and
// draws the grid. The two registrations of a kind differ only in the span setting, so their rates
// can be set side by side.
constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Pixels and their description together. memory.bits points into bytes, so it is set only after
// the resize that allocates them, and a copy of the struct would still point at the original's
// pixels.
struct Buffer16 {
    std::vector<uint8_t> bytes;
    ddraw_internal::SurfaceMemory memory;
    Buffer16(int width, int height) {
        memory.width = width;
        memory.height = height;
        memory.bitsPerPixel = 16;
        memory.pitch = width * 2;
        memory.redMask = 0xF800, memory.greenMask = 0x07E0, memory.blueMask = 0x1F;
        bytes.resize(static_cast<size_t>(memory.pitch) * height);
        for (size_t i = 0; i < bytes.size(); ++i) {
            // An uneven pattern, so that neighbouring texels and target pixels differ and
            // filtering and blending have real values to work on.
            bytes[i] = static_cast<uint8_t>(i * 37 >> 3);
        }
        memory.bits = bytes.data();
    }
};

enum class Kind { BrightTile, AdditiveSprite, PerspectiveFloor, Gradient };

// The kind's states and its quad (strip order) covering a 96 x 96 square at (x, y).
d3d_raster::RasterState StateOf(Kind kind) {
    d3d_raster::RasterState state;
    state.stage.addressU = state.stage.addressV = d3d_raster::TextureAddress::Clamp;
    state.stage.magFilter = state.stage.minFilter = d3d_raster::TextureFilter::Linear;
    state.stage.alphaOp = TextureOp::Modulate;
    state.cullMode = d3d_raster::CullMode::None;
    state.zEnable = false;
    state.ditherEnable = true;
    state.viewport = d3d_raster::Viewport{0, 0, kWidth, kHeight};
    state.alphaBlendEnable = kind != Kind::BrightTile;
    // The additive sprite adds its colour in full, whatever its alpha; the floor and the gradient
    // are weighted by theirs. The bright tile has blending off, so its factors have no effect.
    state.srcBlend =
        kind == Kind::AdditiveSprite ? d3d_raster::BlendFactor::One : d3d_raster::BlendFactor::SrcAlpha;
    state.destBlend =
        kind == Kind::AdditiveSprite ? d3d_raster::BlendFactor::One : d3d_raster::BlendFactor::InvSrcAlpha;
    // Doubling makes a diffuse channel of 0x80 leave the texture about as it is: with 806040, red
    // stays, green drops to about three quarters and blue to half. The gradient has no texture and
    // takes the diffuse colour alone.
    state.stage.colorOp = kind == Kind::BrightTile || kind == Kind::AdditiveSprite ? TextureOp::Modulate2x
                          : kind == Kind::Gradient                                 ? TextureOp::SelectArg2
                                                                                   : TextureOp::Modulate;
    return state;
}

void QuadOf(Kind kind, float x, float y, RasterVertex v[4]) {
    const float size = 96;
    const float corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const uint32_t colors[4] = {0xC0FF8040, 0x8040FF80, 0xFF8040FF, 0x60FFFFFF};
    for (int i = 0; i < 4; ++i) {
        // Four different corner colours make the colour change from pixel to pixel; the other
        // kinds keep one colour over the square. On the floor rhw changes too: halfway down the
        // square v is 0.5 / 0.665 = 0.75 and not 0.5, so the texture coordinates need a division
        // along the way.
        const bool shaded = kind == Kind::PerspectiveFloor || kind == Kind::Gradient;
        // The floor's far edge at a third of the near one's rhw.
        const float rhw = kind == Kind::PerspectiveFloor && corners[i][1] == 0 ? 0.33f : 1.f;
        v[i] = RasterVertex{x + corners[i][0] * size - 0.5f,
                            y + corners[i][1] * size - 0.5f,
                            0.5f,
                            rhw,
                            shaded ? colors[i] : 0xFF806040,
                            0,
                            corners[i][0],
                            corners[i][1]};
    }
}

void BM_GameDraw(benchmark::State& state, Kind kind, FusedSpans spans) {
    Buffer16 target(kWidth, kHeight);
    Buffer16 texels(64, 64);
    d3d_raster::RenderTarget renderTarget;
    renderTarget.color = target.memory;
    d3d_raster::RasterTexture texture;
    texture.memory = texels.memory;
    const d3d_raster::RasterState rasterState = StateOf(kind);
    const bool textured = kind != Kind::Gradient;
    d3d_raster::Rasterizer rasterizer;
    rasterizer.SetFusedSpans(spans);
    constexpr int kQuads = 48;  // 8 x 6 squares, the whole target
    for (auto _ : state) {
        // A refused draw is reported as an error; timing it would give a high rate for no pixels.
        if (!rasterizer.Begin(renderTarget, rasterState, textured ? &texture : nullptr)) {
            state.SkipWithError("the rasteriser refused the draw");
            return;
        }
        for (int q = 0; q < kQuads; ++q) {
            RasterVertex v[4];
            // Steps of 99 leave three pixels between squares. Square 13 is column 5 of row 1, at
            // (499, 103); the last one ends at (793, 595), so nothing is clipped.
            QuadOf(kind, 4.f + (q % 8) * 99.f, 4.f + (q / 8) * 99.f, v);
            // In strip order the two triangles share the diagonal from v[1] to v[2].
            rasterizer.DrawTriangle(v[0], v[1], v[2]);
            rasterizer.DrawTriangle(v[1], v[2], v[3], true);
        }
        benchmark::DoNotOptimize(target.bytes.data());
        benchmark::ClobberMemory();
    }
    // 442,368 pixels an iteration; the flag multiplies them by the iteration count before dividing
    // by the time.
    state.counters["px_per_s"] = benchmark::Counter(static_cast<double>(kQuads) * 96 * 96,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK_CAPTURE(BM_GameDraw, BrightTileOnePixel, Kind::BrightTile, FusedSpans::Off);
BENCHMARK_CAPTURE(BM_GameDraw, BrightTileVector, Kind::BrightTile, FusedSpans::Fastest);
BENCHMARK_CAPTURE(BM_GameDraw, AdditiveSpriteOnePixel, Kind::AdditiveSprite, FusedSpans::Off);
BENCHMARK_CAPTURE(BM_GameDraw, AdditiveSpriteVector, Kind::AdditiveSprite, FusedSpans::Fastest);
BENCHMARK_CAPTURE(BM_GameDraw, PerspectiveFloorOnePixel, Kind::PerspectiveFloor, FusedSpans::Off);
BENCHMARK_CAPTURE(BM_GameDraw, PerspectiveFloorVector, Kind::PerspectiveFloor, FusedSpans::Fastest);
BENCHMARK_CAPTURE(BM_GameDraw, GradientOnePixel, Kind::Gradient, FusedSpans::Off);
BENCHMARK_CAPTURE(BM_GameDraw, GradientVector, Kind::Gradient, FusedSpans::Fastest);

}  // namespace

BENCHMARK_MAIN();
