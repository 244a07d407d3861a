// A quad's two triangles drawn together (one span a row where they meet, the texel coordinates
// restarting at the seam) against the same triangles drawn one after the other: colour and depth
// must be the same bit for bit, for rotated, scaled, mirrored, twisted, degenerate and off-screen
// quads, strips and fans, every blend the fused spans serve and some they do not, dithering and
// depth on and off, rows longer than a chunk and texture coordinates that leave the fixed-point
// range part way along a row.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "raster_support.h"

namespace {

using namespace raster_test;
using d3d_raster::BlendFactor;
using d3d_raster::QuadOrder;
using d3d_raster::RasterState;
using d3d_raster::RasterTexture;
using d3d_raster::RasterVertex;

struct QuadCase {
    RasterState state;
    RasterVertex v[4];
    QuadOrder order = QuadOrder::Strip;
};

// How a case's corners are placed.
enum class Shape { Rotated, Mirrored, Twisted, Degenerate, OffScreen, Wide, HugeCoordinates, kCount };

QuadCase RandomQuad(int n, int width, int height, std::mt19937& random) {
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    const std::pair<BlendFactor, BlendFactor> blends[] = {{BlendFactor::One, BlendFactor::Zero},
                                                          {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                                          {BlendFactor::SrcAlpha, BlendFactor::One},
                                                          {BlendFactor::One, BlendFactor::One},
                                                          {BlendFactor::DestColor, BlendFactor::One}};
    QuadCase quad;
    RasterState& state = quad.state;
    state = EngineState(width, height);
    state.cullMode = n % 6 == 5 ? d3d_raster::CullMode::CounterClockwise : d3d_raster::CullMode::None;
    state.alphaTestEnable = false;
    state.ditherEnable = n % 2 == 0;
    state.srcBlend = blends[n % 5].first;
    state.destBlend = blends[n % 5].second;
    state.zEnable = state.zWriteEnable = (n / 5) % 3 == 0;
    state.zFunc = n % 4 ? d3d_raster::CompareFunc::LessEqual : d3d_raster::CompareFunc::Greater;
    if (n % 11 == 0) {
        state.stage.magFilter = state.stage.minFilter = d3d_raster::TextureFilter::Point;
    }
    quad.order = (n / 3) % 4 == 0 ? QuadOrder::Fan : QuadOrder::Strip;

    const Shape shape = static_cast<Shape>(n % static_cast<int>(Shape::kCount));
    float cx = width * unit(random), cy = height * unit(random);
    float sx = 2 + unit(random) * 30, sy = 2 + unit(random) * 30;
    const float angle = unit(random) * 6.2832f;
    float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    float uScale = 1, vScale = 1;
    switch (shape) {
        case Shape::Rotated:
            break;
        case Shape::Mirrored:
            sx = -sx;
            break;
        case Shape::Twisted:  // the corners crossed over: the two triangles overlap
            std::swap(corners[2], corners[3]);
            break;
        case Shape::Degenerate:  // a corner on another, or all four on one line
            if (n % 2) {
                corners[3][0] = corners[1][0], corners[3][1] = corners[1][1];
            } else {
                sy = 0;
            }
            break;
        case Shape::OffScreen:  // past an edge, or past the guard band
            cx = n % 3 ? -sx * 0.5f : 40000.f;
            break;
        case Shape::Wide:  // rows over several chunks
            sx = width * (0.6f + unit(random));
            break;
        case Shape::HugeCoordinates:  // coordinates leave the fixed-point range along the row
            sx = width * 0.5f;
            uScale = 700;
            vScale = n % 2 ? 1 : 300;
            break;
        default:
            break;
    }
    const uint32_t diffuse = n % 7 == 0 ? 0xFFFFFFFF : color(random);
    // Now and then corners of other colours (no fused span), or only one triangle's corner.
    const uint32_t last = n % 13 == 0 ? color(random) : diffuse;
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0] * sx, y = corners[i][1] * sy;
        quad.v[i] = TurnedCorner(cx, cy, x, y, angle, unit(random), i == 3 ? last : diffuse,
                                 ((corners[i][0] + 1) / 2 * 1.2f - 0.1f) * uScale,
                                 ((corners[i][1] + 1) / 2 * 1.2f - 0.1f) * vScale);
    }
    if (quad.order == QuadOrder::Fan) {  // the same quad, fan order: its corners around the rim
        std::swap(quad.v[2], quad.v[3]);
    }
    return quad;
}

void DrawApart(d3d_raster::Rasterizer& rasterizer, const QuadCase& quad) {
    const RasterVertex* v = quad.v;
    rasterizer.DrawTriangle(v[0], v[1], v[2], false);
    if (quad.order == QuadOrder::Strip) {
        rasterizer.DrawTriangle(v[1], v[2], v[3], true);
    } else {
        rasterizer.DrawTriangle(v[0], v[2], v[3], false);
    }
}

TEST(QuadSpans, GiveTheTrianglesDrawnApartBits) {
    std::mt19937 random(4242);
    constexpr int kWidth = 311, kHeight = 67;
    const PixelLayout targets[] = {PixelLayout::R5G6B5, PixelLayout::X8R8G8B8, PixelLayout::A8R8G8B8};
    const PixelLayout textures[] = {PixelLayout::A8R8G8B8, PixelLayout::R5G6B5, PixelLayout::X8R8G8B8};
    for (int n = 0; n < 600; ++n) {
        const PixelLayout targetLayout = targets[n % 3];
        const Surface screen = RandomSurface(kWidth, kHeight, targetLayout, random);
        const Surface depth =
            RandomSurface(kWidth, kHeight, n % 2 ? PixelLayout::R5G6B5 : PixelLayout::X8R8G8B8, random);
        const int tw = 2 + static_cast<int>(random() % 40), th = 2 + static_cast<int>(random() % 40);
        const Surface texels = RandomSurface(tw, th, textures[(n / 3) % 3], random);
        const RasterTexture texture = TextureOf(texels);
        const QuadCase quad = RandomQuad(n, kWidth, kHeight, random);
        for (const auto fused : {d3d_raster::FusedSpans::Off, d3d_raster::FusedSpans::Baseline,
                                 d3d_raster::FusedSpans::Avx2, d3d_raster::FusedSpans::Avx512}) {
            Surface apartColor(screen), apartDepth(depth), togetherColor(screen), togetherDepth(depth);
            d3d_raster::Rasterizer apart, together;
            apart.SetFusedSpans(fused);
            together.SetFusedSpans(fused);
            ASSERT_TRUE(apart.Begin(TargetWithDepth(apartColor, apartDepth), quad.state, &texture));
            ASSERT_TRUE(together.Begin(TargetWithDepth(togetherColor, togetherDepth), quad.state, &texture));
            DrawApart(apart, quad);
            together.DrawQuad(quad.v, quad.order);
            EXPECT_TRUE(togetherColor.bytes == apartColor.bytes && togetherDepth.bytes == apartDepth.bytes)
                << "case " << n << " shape " << n % static_cast<int>(Shape::kCount) << " spans " << int(fused)
                << " order " << int(quad.order) << " target " << int(targetLayout) << " blend "
                << int(quad.state.srcBlend) << "/" << int(quad.state.destBlend) << " dither "
                << quad.state.ditherEnable << " depth " << quad.state.zEnable;
        }
    }
}

}  // namespace
