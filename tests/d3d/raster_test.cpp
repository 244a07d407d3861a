// The rasteriser against Direct3D 7's rules and against the reference path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "raster_support.h"
#include "reference_raster.h"

namespace {

using namespace raster_test;
using d3d_raster::BlendFactor;
using d3d_raster::CompareFunc;
using d3d_raster::CullMode;
using d3d_raster::RasterState;
using d3d_raster::RasterTexture;
using d3d_raster::RasterVertex;
using d3d_raster::TextureFilter;
using d3d_raster::TextureOp;

// A state that adds 1 to each channel of every pixel drawn: the count of draws per pixel.
RasterState CountingState(int width, int height) {
    // One plus One adds the source to what is already there, so a gap stays 0 and an overlap reads
    // 2. Culling is off so that winding cannot hide a triangle, and dithering is off so that it
    // cannot disturb a step of 1. The surface needs 8-bit channels, since a 5-bit channel cannot
    // hold such a step.
    RasterState state = EngineState(width, height);
    state.srcBlend = BlendFactor::One;
    state.destBlend = BlendFactor::One;
    state.cullMode = CullMode::None;
    state.ditherEnable = false;
    return state;
}
constexpr uint32_t kOne = 0x01010101;

// Coordinates are taken as they are, without EngineQuad's shift: At(7, 7) lies exactly on the
// centre of pixel (7, 7).
RasterVertex At(float x, float y, uint32_t diffuse = kOne) {
    return RasterVertex{x, y, 0, 1, diffuse, 0, 0, 0};
}

TEST(RasterCoverage, AJitteredMeshDrawsEveryPixelExactlyOnce) {
    Surface surface(64, 64, PixelLayout::X8R8G8B8);
    auto target = TargetOf(surface);
    const RasterState state = CountingState(64, 64);
    std::mt19937 random(7);
    // Grid points are 7.2 and 7.3 apart, so neighbours in a row stay at least 7.2 - 4.6 = 2.6
    // apart in x. More jitter raises the risk of a folded cell, whose pixels would rightly be
    // counted more than once.
    std::uniform_real_distribution<float> jitter(-2.3f, 2.3f);
    constexpr int kCells = 8;
    float xs[kCells + 1][kCells + 1], ys[kCells + 1][kCells + 1];
    for (int j = 0; j <= kCells; ++j) {
        for (int i = 0; i <= kCells; ++i) {
            // Border points stay unmoved, so the outline is a true rectangle and the expected
            // pixels can be written down without a reference.
            const bool border = i == 0 || j == 0 || i == kCells || j == kCells;
            xs[j][i] = 3.3f + i * 7.2f + (border ? 0 : jitter(random));
            ys[j][i] = 2.7f + j * 7.3f + (border ? 0 : jitter(random));
        }
    }
    d3d_raster::Rasterizer rasterizer;
    ASSERT_TRUE(rasterizer.Begin(target, state, nullptr));
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const RasterVertex a = At(xs[j][i], ys[j][i]), b = At(xs[j][i + 1], ys[j][i + 1]);
            const RasterVertex c = At(xs[j + 1][i], ys[j + 1][i]), d = At(xs[j + 1][i + 1], ys[j + 1][i + 1]);
            // The two halves run along the shared edge b-c in opposite directions, yet a centre
            // near it must go to exactly one of them. The edges between cells are put to the same
            // test.
            rasterizer.DrawTriangle(a, b, c);
            rasterizer.DrawTriangle(b, d, c);
        }
    }
    // The mesh's outline is the rectangle 3.3..60.9 x 2.7..61.1: centres 4..60 and 3..61.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool inside = x >= 4 && x <= 60 && y >= 3 && y <= 61;
            ASSERT_EQ(Channel(surface.Raw(x, y), 0), inside ? 1 : 0) << x << "," << y;
        }
    }
}

// Compares each triangle with reference::Covers over the whole surface, so stray pixels outside it
// fail as surely as missing ones inside.
TEST(RasterCoverage, MatchesTheTopLeftRuleForSmallAndSubpixelTriangles) {
    Surface surface(32, 32, PixelLayout::X8R8G8B8);
    auto target = TargetOf(surface);
    const RasterState state = CountingState(32, 32);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> position(-2.f, 34.f);
    std::uniform_real_distribution<float> offset(-1.5f, 1.5f);
    std::uniform_int_distribution<int> grid(0, 32);
    int drawnPixels = 0;
    for (int n = 0; n < 400; ++n) {
        // Counts add up, so each triangle needs a cleared surface.
        surface.Fill(0);
        RasterVertex v[3];
        // Half steps from 0 to 16 also produce repeated and collinear vertices now and then, so
        // degenerate triangles are compared here too.
        if (n % 4 == 0) {  // vertices on pixel centres and half-pixel lines: the rule decides
            for (auto& vertex : v) {
                vertex = At(grid(random) * 0.5f, grid(random) * 0.5f);
            }
        } else if (n % 4 == 1) {  // tiny triangles
            // Offsets of up to 1.5 either way keep these triangles within 3 pixels in each
            // direction, and many are small enough to slip between centres.
            const float x = position(random), y = position(random);
            for (auto& vertex : v) {
                vertex = At(x + offset(random), y + offset(random));
            }
        } else {
            // Half of the 400 triangles come here. Positions from -2 to 34 reach past the surface
            // on all sides, which brings in clipping.
            for (auto& vertex : v) {
                vertex = At(position(random), position(random));
            }
        }
        d3d_raster::Rasterizer rasterizer;
        ASSERT_TRUE(rasterizer.Begin(target, state, nullptr));
        rasterizer.DrawTriangle(v[0], v[1], v[2]);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const int expected = reference::Covers(v[0], v[1], v[2], x, y) ? 1 : 0;
                drawnPixels += expected;
                ASSERT_EQ(Channel(surface.Raw(x, y), 0), expected)
                    << "triangle " << n << " pixel " << x << "," << y;
            }
        }
    }
    // Guards against an empty success: if the reference covered nothing and nothing were drawn,
    // the comparisons above would all hold.
    EXPECT_GT(drawnPixels, 1000);
}

TEST(RasterCoverage, DegenerateAndCentrelessTrianglesDrawNothing) {
    Surface surface(16, 16, PixelLayout::X8R8G8B8);
    auto target = TargetOf(surface);
    d3d_raster::Rasterizer rasterizer;
    ASSERT_TRUE(rasterizer.Begin(target, CountingState(16, 16), nullptr));
    // All four go through one Begin and add to the same cleared surface, so a pixel from any of
    // them would still show in the check below.
    rasterizer.DrawTriangle(At(1, 1), At(5, 5), At(9, 9));                    // a line
    rasterizer.DrawTriangle(At(3, 3), At(3, 3), At(3, 3));                    // a point
    rasterizer.DrawTriangle(At(4.1f, 4.1f), At(4.9f, 4.1f), At(4.1f, 4.9f));  // between centres
    rasterizer.DrawTriangle(At(NAN, 1), At(5, 5), At(1, 9));                  // not a number
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(surface.Raw(x, y), 0u);
        }
    }
    // One centre inside: one pixel.
    rasterizer.DrawTriangle(At(6.9f, 6.9f), At(7.2f, 6.9f), At(6.9f, 7.2f));
    int drawn = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            drawn += surface.Raw(x, y) != 0;
        }
    }
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(Channel(surface.Raw(7, 7), 0), 1);
}

TEST(RasterCoverage, VerticesFarOffScreenAndFromAWNearZeroAreClipped) {
    Surface surface(64, 64, PixelLayout::X8R8G8B8);
    auto target = TargetOf(surface);
    d3d_raster::Rasterizer rasterizer;
    ASSERT_TRUE(rasterizer.Begin(target, CountingState(64, 64), nullptr));
    // A horizontal edge at y = 20.25 from far left to far right, apex far below.
    rasterizer.DrawTriangle(At(-1e7f, 20.25f), At(1e7f, 20.25f), At(0, 1e9f));
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(Channel(surface.Raw(x, y), 0), y >= 21 ? 1 : 0) << x << "," << y;
        }
    }
    // A quad one of whose corners came through w = 1e-6: both halves still meet without gap.
    surface.Fill(0);
    const RasterVertex tl = At(10.5f, 5.5f), tr = At(3.0e12f, -1.0e12f), bl = At(10.5f, 40.5f),
                       br = At(50.37f, 40.61f);  // no pixel centre lies on the long edges
    rasterizer.DrawTriangle(tl, tr, bl);
    rasterizer.DrawTriangle(tr, br, bl);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int expected =
                (reference::Covers(tl, tr, bl, x, y) ? 1 : 0) + (reference::Covers(tr, br, bl, x, y) ? 1 : 0);
            // Checks the reference itself: it must not give a pixel on the shared edge tr-bl to
            // both halves. The drawn count is then held to the sum, so a gap and an overlap both
            // fail.
            ASSERT_LE(expected, 1);
            ASSERT_EQ(Channel(surface.Raw(x, y), 0), expected) << x << "," << y;
        }
    }
}

TEST(RasterCoverage, TheViewportScissorsPixels) {
    Surface surface(32, 32, PixelLayout::X8R8G8B8);
    auto target = TargetOf(surface);
    RasterState state = CountingState(32, 32);
    // Origin (5, 6) and size 10 by 12 allow x 5..14 and y 6..17. The quad reaches far beyond the
    // surface on all sides, so the viewport alone sets the limits.
    state.viewport = d3d_raster::Viewport{5, 6, 10, 12};
    DrawQuad(target, state, nullptr, EngineQuad(-100, -100, 200, 200, kOne));
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 6 && y < 18;
            ASSERT_EQ(Channel(surface.Raw(x, y), 0), inside ? 1 : 0);
        }
    }
}

TEST(RasterCulling, FollowsTheStripWindingAndTheCullMode) {
    // The mode names the winding that is removed: the plain quad is clockwise on screen and
    // survives CounterClockwise, its mirror image survives Clockwise.
    struct Case {
        CullMode mode;
        bool mirrored;
        bool drawn;
    };
    const Case cases[] = {{CullMode::CounterClockwise, false, true},
                          {CullMode::CounterClockwise, true, false},
                          {CullMode::Clockwise, false, false},
                          {CullMode::Clockwise, true, true},
                          {CullMode::None, false, true},
                          {CullMode::None, true, true}};
    for (const Case& c : cases) {
        Surface surface(16, 16, PixelLayout::X8R8G8B8);
        auto target = TargetOf(surface);
        RasterState state = CountingState(16, 16);
        state.cullMode = c.mode;
        Quad quad = EngineQuad(2, 2, 12, 12, kOne);
        if (c.mirrored) {  // flipped horizontally: both triangles turn counter-clockwise
            // Swapping left and right corners reverses the winding but leaves the covered area as
            // it was, so the expected count stays the same.
            std::swap(quad.v[0], quad.v[1]);
            std::swap(quad.v[2], quad.v[3]);
        }
        DrawQuad(target, state, nullptr, quad);
        int drawn = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                drawn += Channel(surface.Raw(x, y), 0);
            }
        }
        // Edges 2 and 12 cover pixels 2..11 both ways, 10 * 10 = 100. A count in between would
        // mean that the two triangles of the strip were culled differently.
        EXPECT_EQ(drawn, c.drawn ? 100 : 0) << static_cast<int>(c.mode) << " mirrored " << c.mirrored;
    }
}

// Random texels in the layout; colour-key black excluded unless asked.
Surface RandomTexture(int width, int height, PixelLayout layout, std::mt19937& random) {
    Surface texture(width, height, layout);
    std::uniform_int_distribution<uint32_t> value(1, 0xFFFFFFFF);
    const uint32_t mask = d3d_raster::IsSixteenBit(layout) ? 0xFFFF : 0xFFFFFFFF;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Starting the range at 1 is not enough for 16-bit layouts: 0x00050000 masked with
            // 0xFFFF is 0, which is raised to 1 here.
            texture.SetRaw(x, y, std::max<uint32_t>(1, value(random) & mask));
        }
    }
    return texture;
}

TEST(RasterTexturing, ANaturalSizeDrawReproducesItsTextureExactly) {
    for (const PixelLayout layout : {PixelLayout::R5G6B5, PixelLayout::X1R5G5B5, PixelLayout::X8R8G8B8}) {
        for (const TextureFilter filter : {TextureFilter::Linear, TextureFilter::Point}) {
            // Seeding inside the loops gives both filters the same texels for a given layout.
            std::mt19937 random(3);
            const Surface texture = RandomTexture(13, 7, layout, random);
            Surface screen(40, 30, layout);
            screen.Fill(0xFF204060);
            auto target = TargetOf(screen);
            // Dithering stays on from the engine's state, so the test also requires it to leave
            // colours alone that the layout can hold exactly.
            RasterState state = EngineState(40, 30);
            state.srcBlend = BlendFactor::One;
            state.destBlend = BlendFactor::Zero;
            state.stage.magFilter = state.stage.minFilter = filter;
            const RasterTexture tex = TextureOf(texture);
            // 13 by 7 pixels for 13 by 7 texels, and white diffuse so that modulation changes
            // nothing. The first centre samples at about 0.5005 texels, so linear filtering gives
            // the neighbour a weight near 0.0005, which must vanish in rounding.
            DrawQuad(target, state, &tex, EngineQuad(5, 3, 18, 10, 0xFFFFFFFF, 13, 7));
            for (int y = 0; y < 30; ++y) {
                for (int x = 0; x < 40; ++x) {
                    const bool inside = x >= 5 && x < 18 && y >= 3 && y < 10;
                    // Pixel (0, 0) lies outside the quad and supplies the background as this
                    // layout encodes it.
                    const uint32_t expected = inside ? texture.Raw(x - 5, y - 3) : screen.Raw(0, 0);
                    // Leaves out bits that hold no colour: the top bit of X1R5G5B5 and the top
                    // byte of X8R8G8B8.
                    const uint32_t mask = d3d_raster::IsSixteenBit(layout)
                                              ? 0x7FFF | (layout == PixelLayout::R5G6B5 ? 0x8000 : 0)
                                              : 0xFFFFFF;
                    ASSERT_EQ(screen.Raw(x, y) & mask, expected & mask)
                        << "layout " << int(layout) << " filter " << int(filter) << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(RasterTexturing, PerspectiveCorrectCoordinatesFollowRhw) {
    // A quad whose far side is at w = 4: the texture's middle column lands a quarter of the way
    // across, where a linear interpolation would put it half-way.
    Surface texture(2, 1, PixelLayout::X8R8G8B8);
    texture.SetRaw(0, 0, 0xFF0000);
    texture.SetRaw(1, 0, 0x0000FF);
    Surface screen(64, 4, PixelLayout::X8R8G8B8);
    auto target = TargetOf(screen);
    RasterState state = EngineState(64, 4);
    state.srcBlend = BlendFactor::One;
    state.destBlend = BlendFactor::Zero;
    // Point sampling gives a hard change from red to blue, whose position can be checked; linear
    // filtering would smear it.
    state.stage.magFilter = state.stage.minFilter = TextureFilter::Point;
    const RasterTexture tex = TextureOf(texture);
    Quad quad = EngineQuad(0, 0, 64, 4, 0xFFFFFFFF, 2, 1);
    quad.v[1].rhw = quad.v[3].rhw = 0.25f;
    // Scaling by 0.25 and back is exact in binary floating point, so the vertices keep
    // EngineQuad's u and the perspective comes from rhw alone.
    quad.v[1].u *= 0.25f;  // u / w is what interpolates linearly; the vertex holds u itself
    quad.v[3].u *= 0.25f;
    quad.v[1].u /= 0.25f;
    quad.v[3].u /= 0.25f;
    DrawQuad(target, state, &tex, quad);
    // u(x) = (x / 64 / 4) / ((1 - x / 64) + x / 64 / 4) reaches 0.5 at x = 51.2.
    EXPECT_EQ(screen.Raw(50, 1) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(screen.Raw(52, 1) & 0xFFFFFF, 0x0000FFu);
}

TEST(RasterTexturing, ColourKeyedTexelsAreNotDrawnAndDoNotDarkenTheirNeighbours) {
    for (const TextureFilter filter : {TextureFilter::Point, TextureFilter::Linear}) {
        Surface texture(4, 4, PixelLayout::R5G6B5);
        texture.Fill(0xFFFFFFFF);
        texture.SetRaw(1, 1, 0);  // black: the key
        Surface screen(16, 16, PixelLayout::R5G6B5);
        screen.Fill(0xFFFF0000);
        auto target = TargetOf(screen);
        RasterState state = EngineState(16, 16);
        state.srcBlend = BlendFactor::One;
        state.destBlend = BlendFactor::Zero;
        // Keying is asked for on both sides, here in the state and below on the texture.
        state.colorKeyEnable = true;
        // Only the magnification filter varies, because each texel is stretched over 4 pixels.
        state.stage.magFilter = filter;
        RasterTexture tex = TextureOf(texture);
        tex.hasColorKey = true;
        DrawQuad(target, state, &tex, EngineQuad(0, 0, 16, 16, 0xFFFFFFFF, 4, 4));  // 4x magnified
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The nearest texel decides alone: pixels 4..7 both ways belong to texel (1, 1)
                // and keep the red background. Under linear filtering column 3 samples at 3.5 / 4
                // = 0.875, which gives texel column 1 a weight of 0.375, yet the result must stay
                // pure white with no black mixed in.
                const bool nearestKeyed = x / 4 == 1 && y / 4 == 1;
                ASSERT_EQ(screen.Raw(x, y), nearestKeyed ? 0xF800u : 0xFFFFu)
                    << int(filter) << " " << x << "," << y;
            }
        }
    }
}

TEST(RasterTests, AlphaTestKeepsOnlyPassingPixels) {
    Surface texture(4, 1, PixelLayout::A8R8G8B8);
    const uint32_t alphas[4] = {247, 248, 249, 255};
    for (int i = 0; i < 4; ++i) {
        // The colour is white throughout, so any pixel that passes is non-zero on a screen that
        // starts at 0, and alpha alone decides.
        texture.SetRaw(i, 0, (alphas[i] << 24) | 0x00FFFFFF);
    }
    Surface screen(4, 1, PixelLayout::X8R8G8B8);
    auto target = TargetOf(screen);
    RasterState state = EngineState(4, 1);
    state.srcBlend = BlendFactor::One;
    state.destBlend = BlendFactor::Zero;
    state.alphaTestEnable = true;  // GREATER 248, the engine's depth-writing pass
    const RasterTexture tex = TextureOf(texture);
    // One texel per pixel and a diffuse alpha of 255 must bring each alpha to the test unchanged;
    // being off by one at 248 or 249 would change the outcome.
    DrawQuad(target, state, &tex, EngineQuad(0, 0, 4, 1, 0xFFFFFFFF, 4, 1));
    EXPECT_EQ(screen.Raw(0, 0), 0u);
    EXPECT_EQ(screen.Raw(1, 0), 0u);
    EXPECT_NE(screen.Raw(2, 0), 0u);
    EXPECT_NE(screen.Raw(3, 0), 0u);
}

TEST(RasterDepth, NearerQuadsWinInEitherOrderAndEveryCompareFunctionHolds) {
    Surface screen(8, 8, PixelLayout::X8R8G8B8);
    // Only the 2-byte cells matter here; the colour layout is just a way to get them.
    Surface depth(8, 8, PixelLayout::R5G6B5);  // 16-bit z storage
    auto target = TargetOf(screen);
    target.depth = depth.memory;
    target.depthBits = 16;
    RasterState state = EngineState(8, 8);
    state.srcBlend = BlendFactor::One;
    state.destBlend = BlendFactor::Zero;
    state.zEnable = state.zWriteEnable = true;
    state.zFunc = CompareFunc::LessEqual;
    // All four corners share one z, so the depth is constant over the quad and any pixel can stand
    // for it.
    const auto quad = [](uint32_t color, float z) {
        Quad q = EngineQuad(0, 0, 8, 8, color);
        for (auto& v : q.v) {
            v.z = z;
        }
        return q;
    };
    for (const bool nearFirst : {false, true}) {
        // Without this the depth left by the first order would take part in the second.
        d3d_raster::ClearDepth(target, d3d_raster::Viewport{0, 0, 8, 8}, 1.0f);
        DrawQuad(target, state, nullptr, nearFirst ? quad(0xFF00FF00, 0.3f) : quad(0xFFFF0000, 0.6f));
        DrawQuad(target, state, nullptr, nearFirst ? quad(0xFFFF0000, 0.6f) : quad(0xFF00FF00, 0.3f));
        // Green is the nearer quad at 0.3. Drawn second it passes against 0.6; drawn first it
        // stores 0.3, and red at 0.6 then fails LessEqual.
        EXPECT_EQ(screen.Raw(4, 4) & 0xFFFFFF, 0x00FF00u) << nearFirst;
    }
    // Whether the quad is drawn when its z is less than, equal to or greater than the stored 0.5.
    struct Case {
        CompareFunc func;
        bool less, equal, greater;
    };
    const Case cases[] = {
        {CompareFunc::Never, false, false, false},      {CompareFunc::Less, true, false, false},
        {CompareFunc::Equal, false, true, false},       {CompareFunc::LessEqual, true, true, false},
        {CompareFunc::Greater, false, false, true},     {CompareFunc::NotEqual, true, false, true},
        {CompareFunc::GreaterEqual, false, true, true}, {CompareFunc::Always, true, true, true}};
    for (const Case& c : cases) {
        state.zFunc = c.func;
        state.zWriteEnable = false;
        const float zs[3] = {0.25f, 0.5f, 0.75f};
        const bool expected[3] = {c.less, c.equal, c.greater};
        for (int i = 0; i < 3; ++i) {
            // On a 0..65535 scale 0.5 is 32767.5, not a whole value, so the Equal cases hold only
            // if the clear and the draw round it the same way.
            d3d_raster::ClearDepth(target, d3d_raster::Viewport{0, 0, 8, 8}, 0.5f);
            screen.Fill(0);
            DrawQuad(target, state, nullptr, quad(0xFFFFFFFF, zs[i]));
            EXPECT_EQ(screen.Raw(3, 3) != 0, expected[i]) << int(c.func) << " z " << zs[i];
        }
    }
}

TEST(RasterDither, SpreadsAnUnrepresentableColourOverTwoLevels) {
    Surface screen(8, 8, PixelLayout::R5G6B5);
    auto target = TargetOf(screen);
    RasterState state = EngineState(8, 8);
    state.srcBlend = BlendFactor::One;
    state.destBlend = BlendFactor::Zero;
    // 100 * 31 / 255 is about 12.16, so roughly 0.16 * 16 = 2.5 pixels of a 4 by 4 block should
    // take level 13.
    const uint32_t grey = 0xFF646464;  // 100: between 5-bit levels 12 (99) and 13 (107)
    DrawQuad(target, state, nullptr, EngineQuad(0, 0, 8, 8, grey));
    double redSum = 0;
    int levels[32] = {};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t argb = screen.Argb(x, y);
            redSum += Channel(argb, 2);
            ++levels[screen.Raw(x, y) >> 11];
        }
    }
    EXPECT_EQ(levels[12] + levels[13], 16);
    EXPECT_GT(levels[13], 0);
    EXPECT_GT(levels[12], levels[13]);
    // With n pixels at level 13 the mean is about 99 + n / 2: 2 pixels give 100 and 3 give 100.5.
    // An undithered 99 would pass this check alone, which is why level 13 is also required above.
    EXPECT_NEAR(redSum / 16, 100.0, 1.0);
    state.ditherEnable = false;
    // One and Zero overwrite the dithered pixels. Without dithering 12.16 must become level 12
    // everywhere, so the spread seen above came from the dithering.
    DrawQuad(target, state, nullptr, EngineQuad(0, 0, 8, 8, grey));
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(screen.Raw(x, y) >> 11, 12u);
        }
    }
}

}  // namespace
