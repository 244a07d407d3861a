// The fused spans against the general span steps: the same draw through both must give the
// same bits in colour and depth, over every layout, blend, dither and depth combination the
// fused spans serve, at every level the processor runs (SSE2, AVX2, AVX-512): rotated and scaled
// quads whose texture coordinates also leave the texture (clamped) and whose rows are longer
// than one chunk, and a triangle's rows given straight to the span steps, of every length from
// 0 to 40 at every start modulo 16, some at the row's end, some with coordinates at the ends of
// the fixed-point range. Likewise the fills of untextured rows of one colour, against the same
// rows written pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/d3d/raster/span_pipeline.h"
#include "raster_support.h"

namespace {

using namespace raster_test;
using d3d_raster::BlendFactor;
using d3d_raster::FusedSpans;
using d3d_raster::RasterState;
using d3d_raster::RasterTexture;
using d3d_raster::RasterVertex;

void Draw(Surface& color, Surface* depth, const RasterState& state, const RasterTexture& texture,
          const RasterVertex* v, d3d_raster::FusedSpans fused) {
    d3d_raster::RenderTarget target = TargetOf(color);
    if (depth != nullptr) {
        target.depth = depth->memory;
        target.depthBits = depth->memory.bitsPerPixel == 16 ? 16 : 24;  // 24 bits under 8 of stencil
    }
    d3d_raster::Rasterizer rasterizer;
    rasterizer.SetFusedSpans(fused);
    if (rasterizer.Begin(target, state, &texture)) {
        DrawStrip(rasterizer, v, 4);
    }
}

// Every combination the fused spans serve, numbered: texture layout, target layout, blend,
// dither, depth.
struct FusedCase {
    PixelLayout texture;
    PixelLayout target;
    std::pair<BlendFactor, BlendFactor> blend;
    d3d_raster::FusedBlend kind;
    bool dither;
    bool depth;
};
constexpr int kFusedCases = 3 * 3 * 4 * 2 * 2;
FusedCase FusedCaseOf(int n) {
    const PixelLayout textures[] = {PixelLayout::A8R8G8B8, PixelLayout::X8R8G8B8, PixelLayout::R5G6B5};
    const PixelLayout targets[] = {PixelLayout::R5G6B5, PixelLayout::X8R8G8B8, PixelLayout::A8R8G8B8};
    const std::pair<BlendFactor, BlendFactor> blends[] = {{BlendFactor::One, BlendFactor::Zero},
                                                          {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                                          {BlendFactor::SrcAlpha, BlendFactor::One},
                                                          {BlendFactor::One, BlendFactor::One}};
    return FusedCase{textures[n % 3],     targets[(n / 3) % 3],
                     blends[(n / 9) % 4], static_cast<d3d_raster::FusedBlend>((n / 9) % 4),
                     (n / 36) % 2 != 0,   (n / 72) % 2 != 0};
}
std::string Describe(const FusedCase& c, int n) {
    return "case " + std::to_string(n) + " texture " + std::to_string(int(c.texture)) + " target " +
           std::to_string(int(c.target)) + " blend " + std::to_string(int(c.blend.first)) + "/" +
           std::to_string(int(c.blend.second)) + " dither " + std::to_string(c.dither) + " depth " +
           std::to_string(c.depth);
}

// The fused spans of one level; skipped where the processor does not run that level.
class FusedSpansAt : public testing::TestWithParam<FusedSpans> {
  protected:
    void SetUp() override {
        if (d3d_raster::FusedSpansRun(GetParam()) != GetParam()) {
            GTEST_SKIP() << "this processor (or TESMAR_D3D_SPANS) does not run "
                         << (GetParam() == FusedSpans::Avx512 ? "AVX-512 (F, BW, VL)" : "AVX2");
        }
    }
};

TEST_P(FusedSpansAt, GiveTheGeneralStepsBitsOnRandomisedQuads) {
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    constexpr int kWidth = 300, kHeight = 48;
    for (int n = 0; n < kFusedCases * 3; ++n) {
        const FusedCase fused = FusedCaseOf(n % kFusedCases);
        const PixelLayout textureLayout = fused.texture;
        const PixelLayout targetLayout = fused.target;
        const auto blend = fused.blend;
        const bool dither = fused.dither;
        const bool depthTest = fused.depth;
        const Surface screen = RandomSurface(kWidth, kHeight, targetLayout, random);
        // 16-bit z-buffers, and 24-bit ones in 32-bit cells whose top byte must survive.
        const Surface depth =
            RandomSurface(kWidth, kHeight, n % 2 ? PixelLayout::R5G6B5 : PixelLayout::X8R8G8B8, random);
        const int tw = 2 + static_cast<int>(unit(random) * 40), th = 2 + static_cast<int>(unit(random) * 40);
        const Surface texels = RandomSurface(tw, th, textureLayout, random);
        const RasterTexture texture = TextureOf(texels);
        RasterState state = EngineState(kWidth, kHeight);
        state.cullMode = d3d_raster::CullMode::None;
        state.ditherEnable = dither;
        state.srcBlend = blend.first;
        state.destBlend = blend.second;
        state.zEnable = state.zWriteEnable = depthTest;
        state.zFunc = n % 3 ? d3d_raster::CompareFunc::LessEqual : d3d_raster::CompareFunc::Greater;
        // Wide quads cross several chunks; texture coordinates from -0.3 to 1.3 reach past
        // both edges; sizes from a few pixels (short last steps) to the whole target.
        const float cx = kWidth * unit(random), cy = kHeight * unit(random);
        const float angle = unit(random) * 6.2832f;
        const float sx = 1 + unit(random) * (n % 4 == 0 ? 200 : 20), sy = 1 + unit(random) * 30;
        const float margin = n % 2 ? 0.3f : 0.f;
        const uint32_t diffuse = n % 5 == 0 ? 0xFFFFFFFF : color(random);
        RasterVertex v[4];
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            const float x = corners[i][0] * sx, y = corners[i][1] * sy;
            v[i] = RasterVertex{cx + x * std::cos(angle) - y * std::sin(angle),
                                cy + x * std::sin(angle) + y * std::cos(angle),
                                unit(random),
                                1.f,
                                diffuse,
                                0,
                                (corners[i][0] + 1) / 2 * (1 + 2 * margin) - margin,
                                (corners[i][1] + 1) / 2 * (1 + 2 * margin) - margin};
        }
        Surface slowColor(screen), slowDepth(depth);
        Draw(slowColor, depthTest ? &slowDepth : nullptr, state, texture, v, FusedSpans::Off);
        Surface fastColor(screen), fastDepth(depth);
        Draw(fastColor, depthTest ? &fastDepth : nullptr, state, texture, v, GetParam());
        int differences = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                differences += fastColor.Raw(x, y) != slowColor.Raw(x, y);
                differences += fastDepth.Raw(x, y) != slowDepth.Raw(x, y);
            }
        }
        EXPECT_EQ(differences, 0) << Describe(fused, n % kFusedCases);
    }
}

// A triangle's rows straight to the span steps: one call with every row of the target, of
// lengths 0 to 40 starting at every column modulo 16, every fourth ending at the row's end; so
// the spans that pack rows into one step meet every way a row can share a step. Planes give each
// pixel its coordinates: some cases run past the fixed-point range's ends part way down or part
// way along a row (those chunks fall back to the general steps), some step 20,000 texels a pixel
// (only single pixels stay in range), some use a texture whose alpha is zero throughout.
TEST_P(FusedSpansAt, GiveTheGeneralStepsBitsOnRowsOfEveryLengthAndStart) {
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    constexpr int kWidth = 72, kHeight = 48;
    for (int n = 0; n < kFusedCases * 4; ++n) {
        const FusedCase fused = FusedCaseOf(n % kFusedCases);
        const int kind = n / kFusedCases;  // 0 inside the range, 1 past its end, 2 huge steps, 3 clear
        const Surface screen = RandomSurface(kWidth, kHeight, fused.target, random);
        const Surface depth =
            RandomSurface(kWidth, kHeight, n % 2 ? PixelLayout::R5G6B5 : PixelLayout::X8R8G8B8, random);
        const int tw = 2 + static_cast<int>(unit(random) * 30), th = 2 + static_cast<int>(unit(random) * 30);
        Surface texels = RandomSurface(tw, th, fused.texture, random);
        if (kind == 3 && fused.texture == PixelLayout::A8R8G8B8) {
            for (int y = 0; y < th; ++y) {
                for (int x = 0; x < tw; ++x) {
                    texels.SetRaw(x, y, texels.Raw(x, y) & 0x00FFFFFF);
                }
            }
        }
        const RasterTexture texture = TextureOf(texels);
        RasterState state = EngineState(kWidth, kHeight);
        state.alphaTestEnable = false;
        state.ditherEnable = fused.dither;
        state.srcBlend = fused.blend.first;
        state.destBlend = fused.blend.second;
        state.zEnable = state.zWriteEnable = fused.depth;
        state.zFunc = n % 3 ? d3d_raster::CompareFunc::LessEqual : d3d_raster::CompareFunc::Greater;

        // Planes in texture units: a few texels a pixel either way, starting around the texture.
        d3d_raster::AttributePlanes planes{};
        const auto texelsPerPixel = [&] { return (unit(random) * 4 - 2); };
        planes.c[d3d_raster::kU] = unit(random) * 2 - 0.5;
        planes.c[d3d_raster::kV] = unit(random) * 2 - 0.5;
        planes.dx[d3d_raster::kU] = texelsPerPixel() / tw;
        planes.dy[d3d_raster::kU] = texelsPerPixel() / tw;
        planes.dx[d3d_raster::kV] = texelsPerPixel() / th;
        planes.dy[d3d_raster::kV] = texelsPerPixel() / th;
        if (kind == 1) {
            const double sign = n % 2 ? 1.0 : -1.0;
            if ((n / 2) % 2 == 0) {
                // From 15,900 texels at the top to past 16,000 (or -16,000) half way down.
                planes.c[d3d_raster::kU] = sign * 15900.0 / tw;
                planes.dy[d3d_raster::kU] = sign * 8.0 / tw;
            } else {
                // 1,000 texels a pixel along the rows, across u or v: rows that start inside the
                // range and leave it (where 16.16 would overflow) before they end.
                const int axis = (n / 4) % 2 ? d3d_raster::kU : d3d_raster::kV;
                const double size = axis == d3d_raster::kU ? tw : th;
                planes.c[axis] = 0;
                planes.dx[axis] = sign * 1000.0 / size;
                planes.dy[axis] = 0;
            }
        } else if (kind == 2) {
            planes.c[d3d_raster::kU] = -8000.0 / tw;
            planes.dx[d3d_raster::kU] = 20000.0 / tw;
            planes.dy[d3d_raster::kU] = 0;
        }
        // Depth from the middle of the range, reaching past 0 or 1 (clamped) in some corners.
        planes.c[d3d_raster::kZ] = 0.2 + unit(random) * 0.6;
        planes.dx[d3d_raster::kZ] = (unit(random) - 0.5) * 0.04;
        planes.dy[d3d_raster::kZ] = (unit(random) - 0.5) * 0.04;
        // Alpha at least a quarter, so that every case changes the target.
        const uint32_t diffuse = n % 5 == 0 ? 0xFFFFFFFF : color(random) | 0x40000000;

        std::vector<d3d_raster::FusedRow> rows;
        for (int y = 0; y < kHeight; ++y) {
            const int count = (y + n) % 41;
            const int x = y % 4 == 3 ? kWidth - count : (y * 5 + n) % 16;
            rows.push_back(d3d_raster::FusedRow{y, x, count, 0});
        }
        const auto draw = [&](Surface& colorOut, Surface& depthOut, FusedSpans level) {
            d3d_raster::RenderTarget target = TargetOf(colorOut);
            if (fused.depth) {
                target.depth = depthOut.memory;
                target.depthBits = depthOut.memory.bitsPerPixel == 16 ? 16 : 24;
            }
            d3d_raster::SpanPipeline pipeline;
            pipeline.SetFusedSpans(level);
            ASSERT_TRUE(pipeline.Prepare(target, state, &texture));
            pipeline.SetTriangle(planes, true, diffuse, 0, false, false);
            std::vector<d3d_raster::FusedRow> used = rows;
            pipeline.DrawRows(used.data(), static_cast<int>(used.size()));
        };
        ASSERT_NE(d3d_raster::ChooseFusedSpan(fused.texture, fused.target, fused.kind, fused.dither,
                                              fused.depth, GetParam()),
                  nullptr);
        Surface slowColor(screen), slowDepth(depth), fastColor(screen), fastDepth(depth);
        draw(slowColor, slowDepth, FusedSpans::Off);
        draw(fastColor, fastDepth, GetParam());
        const bool clear =
            kind == 3 && fused.texture == PixelLayout::A8R8G8B8 &&
            (fused.kind == d3d_raster::FusedBlend::Alpha || fused.kind == d3d_raster::FusedBlend::AlphaAdd);
        if (!clear || fused.target == PixelLayout::X8R8G8B8) {
            EXPECT_TRUE(slowColor.bytes != screen.bytes)
                << Describe(fused, n % kFusedCases) << " kind " << kind;
        }
        // The whole buffers, the padding after each row included.
        EXPECT_TRUE(fastColor.bytes == slowColor.bytes)
            << Describe(fused, n % kFusedCases) << " kind " << kind;
        EXPECT_TRUE(fastDepth.bytes == slowDepth.bytes)
            << Describe(fused, n % kFusedCases) << " kind " << kind;
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, FusedSpansAt,
                         testing::Values(FusedSpans::Baseline, FusedSpans::Avx2, FusedSpans::Avx512),
                         [](const testing::TestParamInfo<FusedSpans>& info) {
                             return info.param == FusedSpans::Baseline ? std::string("Sse2")
                                    : info.param == FusedSpans::Avx2   ? std::string("Avx2")
                                                                       : std::string("Avx512");
                         });

TEST(FillSpans, GiveThePixelByPixelWritesBits) {
    // An alpha test that passes everything sends the same rows through the per-pixel writer.
    std::mt19937 random(31);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    constexpr int kWidth = 333, kHeight = 21;
    for (int n = 0; n < 96; ++n) {
        const PixelLayout layout = n % 3 == 0   ? PixelLayout::R5G6B5
                                   : n % 3 == 1 ? PixelLayout::X1R5G5B5
                                                : PixelLayout::X8R8G8B8;
        const Surface screen = RandomSurface(kWidth, kHeight, layout, random);
        RasterState state = EngineState(kWidth, kHeight);
        state.alphaBlendEnable = false;
        state.ditherEnable = n % 2 == 0;
        // Rows from one pixel to the whole target at every start modulo eight; flat, or shaded
        // top to bottom (each row then of one colour).
        const float left = std::floor(unit(random) * 40) + (n % 8) * 0.125f;
        const float right = left + 1 + std::floor(unit(random) * (n % 4 == 0 ? kWidth : 30));
        const uint32_t top = color(random), bottom = n % 5 < 2 ? top : color(random);
        RasterVertex v[4] = {{left - 0.5f, -0.5f, 0, 1, top, 0, 0, 0},
                             {right - 0.5f, -0.5f, 0, 1, top, 0, 0, 0},
                             {left - 0.5f, kHeight - 0.5f, 0, 1, bottom, 0, 0, 0},
                             {right - 0.5f, kHeight - 0.5f, 0, 1, bottom, 0, 0, 0}};
        Surface filled(screen), written(screen);
        d3d_raster::Rasterizer fill;
        ASSERT_TRUE(fill.Begin(TargetOf(filled), state, nullptr));
        DrawStrip(fill, v, 4);
        state.alphaTestEnable = true;
        state.alphaFunc = d3d_raster::CompareFunc::Always;
        d3d_raster::Rasterizer perPixel;
        ASSERT_TRUE(perPixel.Begin(TargetOf(written), state, nullptr));
        DrawStrip(perPixel, v, 4);
        EXPECT_NE(filled.bytes, screen.bytes);
        EXPECT_TRUE(filled.bytes == written.bytes)
            << "case " << n << " layout " << int(layout) << " dither " << state.ditherEnable << " from "
            << left << " to " << right;
    }
}

}  // namespace
