// The fused spans against the general span steps: the same draw through both must give the
// same bits in colour and depth, over every layout, blend, dither and depth combination the
// fused spans serve, for rotated and scaled quads whose texture coordinates also leave the
// texture (clamped) and whose rows are longer than one chunk. Likewise the fills of untextured
// rows of one colour, against the same rows written pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "raster_support.h"

namespace {

using namespace raster_test;
using d3d_raster::BlendFactor;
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

TEST(FusedSpans, GiveTheGeneralStepsBitsOnRandomisedQuads) {
    std::mt19937 random(77);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    const PixelLayout textures[] = {PixelLayout::A8R8G8B8, PixelLayout::X8R8G8B8, PixelLayout::R5G6B5};
    const PixelLayout targets[] = {PixelLayout::R5G6B5, PixelLayout::X8R8G8B8, PixelLayout::A8R8G8B8};
    const std::pair<BlendFactor, BlendFactor> blends[] = {{BlendFactor::One, BlendFactor::Zero},
                                                          {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                                          {BlendFactor::SrcAlpha, BlendFactor::One},
                                                          {BlendFactor::One, BlendFactor::One}};
    constexpr int kWidth = 300, kHeight = 48;
    for (int n = 0; n < 3 * 3 * 4 * 2 * 2 * 3; ++n) {
        const PixelLayout textureLayout = textures[n % 3];
        const PixelLayout targetLayout = targets[(n / 3) % 3];
        const auto blend = blends[(n / 9) % 4];
        const bool dither = (n / 36) % 2 != 0;
        const bool depthTest = (n / 72) % 2 != 0;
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
        Draw(slowColor, depthTest ? &slowDepth : nullptr, state, texture, v, d3d_raster::FusedSpans::Off);
        // The SSE2 spans, and the AVX2 ones where the processor has them.
        for (const auto fused : {d3d_raster::FusedSpans::Baseline, d3d_raster::FusedSpans::Fastest}) {
            Surface fastColor(screen), fastDepth(depth);
            Draw(fastColor, depthTest ? &fastDepth : nullptr, state, texture, v, fused);
            int differences = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    differences += fastColor.Raw(x, y) != slowColor.Raw(x, y);
                    differences += fastDepth.Raw(x, y) != slowDepth.Raw(x, y);
                }
            }
            EXPECT_EQ(differences, 0)
                << "spans " << int(fused) << " case " << n << " texture " << int(textureLayout) << " target "
                << int(targetLayout) << " blend " << int(blend.first) << "/" << int(blend.second)
                << " dither " << dither << " depth " << depthTest;
        }
    }
}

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
