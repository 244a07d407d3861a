// The queue of draws flushed by several threads in bands against the same draws made at once on
// one thread, triangle by triangle: the colour and depth bits must be identical for any number of
// threads and any band height, over layouts, blends, dithering, depth and randomised rotated,
// scaled and overlapping quads that run past the target's edges, queued as quads or triangles,
// with clears among them.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/d3d/raster/draw_queue.h"
#include "raster_support.h"

namespace {

using namespace raster_test;
using d3d_raster::BlendFactor;
using d3d_raster::RasterState;
using d3d_raster::RasterTexture;
using d3d_raster::RasterVertex;

struct QueuedDraw {
    RasterState state;
    int texture = 0;
    RasterVertex v[4];
};

// A frame of overlapping quads, each with its own blend, texture and depth test.
std::vector<QueuedDraw> RandomFrame(int width, int height, int count, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    const std::pair<BlendFactor, BlendFactor> blends[] = {{BlendFactor::One, BlendFactor::Zero},
                                                          {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                                          {BlendFactor::SrcAlpha, BlendFactor::One},
                                                          {BlendFactor::DestColor, BlendFactor::One}};
    std::vector<QueuedDraw> draws(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        QueuedDraw& draw = draws[static_cast<size_t>(n)];
        draw.state = EngineState(width, height);
        draw.state.cullMode = d3d_raster::CullMode::None;
        draw.state.ditherEnable = n % 3 != 0;
        draw.state.srcBlend = blends[n % 4].first;
        draw.state.destBlend = blends[n % 4].second;
        draw.state.zEnable = draw.state.zWriteEnable = n % 5 < 2;
        draw.state.stage.magFilter =
            n % 7 == 0 ? d3d_raster::TextureFilter::Point : d3d_raster::TextureFilter::Linear;
        draw.texture = n % 3;
        // Centres reach past every edge; some quads span the whole target.
        const float cx = width * (1.4f * unit(random) - 0.2f), cy = height * (1.4f * unit(random) - 0.2f);
        const float angle = unit(random) * 6.2832f;
        const float sx = 1 + unit(random) * (n % 9 == 0 ? width : 24),
                    sy = 1 + unit(random) * (n % 9 == 0 ? height : 24);
        const uint32_t diffuse = n % 4 == 0 ? 0xFFFFFFFF : color(random);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            const float x = corners[i][0] * sx, y = corners[i][1] * sy;
            draw.v[i] =
                TurnedCorner(cx, cy, x, y, angle, unit(random), diffuse,
                             (corners[i][0] + 1) / 2 * 1.2f - 0.1f, (corners[i][1] + 1) / 2 * 1.2f - 0.1f);
        }
    }
    return draws;
}

struct Threading {
    int threads;
    int bandRows;
};

TEST(DrawQueue, BandsOnManyThreadsGiveOneThreadsBits) {
    std::mt19937 random(2026);
    constexpr int kWidth = 203, kHeight = 131;
    const Threading threadings[] = {{1, 0},  {2, 0},  {3, 0},  {2, 1}, {3, 7},
                                    {16, 0}, {16, 5}, {5, 43}, {64, 3}};
    for (const PixelLayout targetLayout :
         {PixelLayout::R5G6B5, PixelLayout::X8R8G8B8, PixelLayout::A8R8G8B8}) {
        const Surface screen = RandomSurface(kWidth, kHeight, targetLayout, random);
        const Surface depth = RandomSurface(
            kWidth, kHeight,
            targetLayout == PixelLayout::R5G6B5 ? PixelLayout::R5G6B5 : PixelLayout::X8R8G8B8, random);
        std::vector<Surface> texels;
        texels.push_back(RandomSurface(32, 32, PixelLayout::A8R8G8B8, random));
        texels.push_back(RandomSurface(17, 9, PixelLayout::R5G6B5, random));
        texels.push_back(RandomSurface(64, 64, PixelLayout::X8R8G8B8, random));
        const std::vector<QueuedDraw> frame = RandomFrame(kWidth, kHeight, 300, random);

        Surface oneColor(screen), oneDepth(depth);
        const d3d_raster::RenderTarget oneTarget = TargetWithDepth(oneColor, oneDepth);
        // Now and then a clear of colour and depth between the draws, over a rectangle that
        // reaches past the target.
        const auto clearBefore = [&](size_t n) { return n % 50 == 25; };
        const auto clearRect = [&](size_t n) {
            const int k = static_cast<int>(n);
            return d3d_raster::Viewport{k % 40 - 10, k % 30, 150, 70};
        };
        for (size_t n = 0; n < frame.size(); ++n) {
            const QueuedDraw& draw = frame[n];
            if (clearBefore(n)) {
                d3d_raster::ClearColor(oneTarget.color, clearRect(n), 0xFF102030u + static_cast<uint32_t>(n));
                d3d_raster::ClearDepth(oneTarget, clearRect(n), 0.5f);
            }
            const RasterTexture texture = TextureOf(texels[static_cast<size_t>(draw.texture)]);
            d3d_raster::Rasterizer rasterizer;
            if (rasterizer.Begin(oneTarget, draw.state, &texture)) {
                DrawStrip(rasterizer, draw.v, 4);
            }
        }
        ASSERT_NE(oneColor.bytes, screen.bytes);
        for (const Threading& threading : threadings) {
            Surface color(screen), zBuffer(depth);
            const d3d_raster::RenderTarget target = TargetWithDepth(color, zBuffer);
            d3d_raster::DrawQueue queue(d3d_raster::DrawThreading{threading.threads, threading.bandRows, 0});
            // Most quads as the device queues them, as pairs drawn together; some as two triangles.
            for (size_t n = 0; n < frame.size(); ++n) {
                const QueuedDraw& draw = frame[n];
                if (clearBefore(n)) {
                    queue.AddClear(target, clearRect(n), true, 0xFF102030u + static_cast<uint32_t>(n), true,
                                   0.5f);
                }
                const RasterTexture texture = TextureOf(texels[static_cast<size_t>(draw.texture)]);
                queue.Begin(target, draw.state, &texture);
                if (n % 4 == 3) {
                    queue.Add(draw.v[0], draw.v[1], draw.v[2], false);
                    queue.Add(draw.v[1], draw.v[2], draw.v[3], true);
                } else {
                    queue.AddQuad(draw.v, d3d_raster::QuadOrder::Strip);
                }
            }
            // Nothing is drawn until the flush.
            EXPECT_EQ(color.bytes, screen.bytes);
            queue.Flush();
            EXPECT_TRUE(queue.Empty());
            EXPECT_TRUE(color.bytes == oneColor.bytes)
                << "colour, target " << int(targetLayout) << ", " << threading.threads
                << " threads, bands of " << threading.bandRows;
            EXPECT_TRUE(zBuffer.bytes == oneDepth.bytes)
                << "depth, target " << int(targetLayout) << ", " << threading.threads << " threads, bands of "
                << threading.bandRows;
        }
    }
}

TEST(DrawQueue, SmallFlushesAndTheSettingFollowTheirRules) {
    // A flush below the threshold is drawn on the calling thread alone, with the same bits.
    std::mt19937 random(5);
    Surface screen = RandomSurface(40, 30, PixelLayout::R5G6B5, random);
    Surface viaQueue(screen);
    RasterState state = EngineState(40, 30);
    state.alphaBlendEnable = false;
    const Quad quad = EngineQuad(3, 4, 30, 25, 0xFF8040C0);
    DrawQuad(TargetOf(screen), state, nullptr, quad);
    d3d_raster::DrawQueue queue(d3d_raster::DrawThreading{8, 0, 1 << 30});
    queue.Begin(TargetOf(viaQueue), state, nullptr);
    queue.Add(quad.v[0], quad.v[1], quad.v[2], false);
    queue.Add(quad.v[1], quad.v[2], quad.v[3], true);
    queue.Flush();
    EXPECT_EQ(viaQueue.bytes, screen.bytes);

    setenv("TESMAR_D3D_THREADS", "3", 1);
    setenv("TESMAR_D3D_BAND_ROWS", "9", 1);
    const d3d_raster::DrawThreading fixed = d3d_raster::DrawThreading::FromEnvironment();
    EXPECT_EQ(fixed.threads, 3);
    EXPECT_EQ(fixed.bandRows, 9);
    EXPECT_EQ(fixed.minPixelsForThreads, 0);
    unsetenv("TESMAR_D3D_THREADS");
    unsetenv("TESMAR_D3D_BAND_ROWS");
    const d3d_raster::DrawThreading machine = d3d_raster::DrawThreading::FromEnvironment();
    EXPECT_GE(machine.threads, 1);
    EXPECT_EQ(machine.bandRows, 0);
}

}  // namespace
