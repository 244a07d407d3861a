// The fast path against the reference path: every blend factor, every stage-0 operation,
// randomised quads, and the engine's seven start-up readings against their exact formulas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "raster_support.h"
#include "reference_raster.h"

namespace {

using namespace raster_test;
using d3d_raster::BlendFactor;
using d3d_raster::CullMode;
using d3d_raster::RasterState;
using d3d_raster::RasterTexture;
using d3d_raster::RasterVertex;
using d3d_raster::TextureFilter;
using d3d_raster::TextureOp;
using d3d_raster::arg::Complement;
using d3d_raster::arg::Texture;

// Draws the quad with both paths over the same screen and returns the largest channel
// difference (8-bit units, before quantisation on 32-bit targets; on 16-bit targets the
// reference value is compared with the widened stored level, less one level's step).
double LargestDifference(const Surface& screen, const RasterState& state, const RasterTexture* texture,
                         const Quad& quad) {
    // Both paths work on copies, so the caller's screen stays as it was and one scene can serve
    // many states.
    Surface fast(screen);
    Surface slow(screen);
    auto fastTarget = TargetOf(fast);
    DrawQuad(fastTarget, state, texture, quad);
    const bool sixteen = d3d_raster::IsSixteenBit(screen.Layout());
    std::vector<reference::Pixel> expected(static_cast<size_t>(screen.memory.width) * screen.memory.height);
    // The quad is a strip: corners 0, 1, 2 and then 1, 2, 3. The reference hands back its pixels,
    // and they are stored in slow before the next triangle, so that where the two overlap the
    // second blends over the first one's result.
    for (int triangle = 0; triangle < 2; ++triangle) {
        auto slowTarget = TargetOf(slow);
        const auto pixels = reference::DrawTriangle(slowTarget, state, texture, quad.v[triangle],
                                                    quad.v[triangle + 1], quad.v[triangle + 2]);
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (!pixels[i].drawn) {
                continue;
            }
            // A pixel drawn by both triangles keeps the later value, which is what remains on the
            // screen.
            expected[i] = pixels[i];
            const int x = static_cast<int>(i % screen.memory.width),
                      y = static_cast<int>(i / screen.memory.width);
            const auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v)); };
            const uint32_t argb = (byte(pixels[i].a) << 24) | (byte(pixels[i].r) << 16) |
                                  (byte(pixels[i].g) << 8) | byte(pixels[i].b);
            // The exact values are rounded and packed into the screen's layout, so on 16-bit
            // targets the second triangle reads a quantised destination, not the unrounded one.
            slow.SetRaw(x, y, d3d_raster::PackArgb(screen.Layout(), argb));
        }
    }
    double largest = 0;
    const bool alpha = screen.Layout() == PixelLayout::A8R8G8B8;
    for (int y = 0; y < screen.memory.height; ++y) {
        for (int x = 0; x < screen.memory.width; ++x) {
            const reference::Pixel& want = expected[static_cast<size_t>(y) * screen.memory.width + x];
            const uint32_t got = fast.Argb(x, y);
            if (!want.drawn) {
                // Nothing was written to slow at this pixel, so it still shows the original screen
                // and the fast path must show the same. 1000 is beyond any channel difference, so
                // a stray pixel fails the callers' limit of 1.0 however small its change in
                // colour.
                largest = std::max(largest, got == slow.Argb(x, y) ? 0.0 : 1000.0);
                continue;
            }
            // Blue first, to agree with Channel, which numbers blue 0, green 1, red 2 and alpha 3.
            // Alpha is compared just for A8R8G8B8, the one layout here that stores it in full.
            const double channels[4] = {want.b, want.g, want.r, want.a};
            for (int c = 0; c < (alpha ? 4 : 3); ++c) {
                double step = 0;
                if (sixteen) {
                    // One stored level is about 4.05 for the six-bit green of R5G6B5 and about
                    // 8.23 for a five-bit channel. Allowing a whole level leaves room for
                    // dithering to pick either neighbour. A difference below the step turns
                    // negative and cannot raise largest, which starts at 0.
                    step = (c == 1 && screen.Layout() == PixelLayout::R5G6B5) ? 255.0 / 63 : 255.0 / 31;
                }
                largest = std::max(largest, std::fabs(Channel(got, c) - channels[c]) - step);
            }
        }
    }
    return largest;
}

// A magnified, Gouraud-shaded quad of a random ARGB texture over a random ARGB screen.
struct Scene {
    // Members are initialised in the order they are declared: the generator must exist before the
    // two surfaces draw from it, and texels before texture is made from it. Swapping screen and
    // texels would change the random contents of both.
    std::mt19937 random{42};
    Surface screen = RandomSurface(24, 20, PixelLayout::A8R8G8B8, random);
    Surface texels = RandomSurface(5, 4, PixelLayout::A8R8G8B8, random);
    RasterTexture texture = TextureOf(texels);
    // Five by four texels spread over roughly 21 by 18 pixels, so most pixels fall between texels
    // and filtering matters. The diffuse of 0 is a filler that the constructor replaces.
    Quad quad = EngineQuad(1.3f, 0.7f, 22.6f, 19.2f, 0, 5, 4);
    Scene() {
        // The corner alphas run from 0x10 to 0xFF, so the interpolated alpha varies across the
        // quad and the alpha factors get many different weights.
        const uint32_t corners[4] = {0x80FF4020, 0xFF20C0FF, 0x10FFFFFF, 0xC0608040};
        for (int i = 0; i < 4; ++i) {
            quad.v[i].diffuse = corners[i];
        }
    }
};

TEST(RasterAccuracy, EveryBlendFactorMatchesTheFormulaOnColourAndAlpha) {
    const BlendFactor all[] = {
        BlendFactor::Zero,           BlendFactor::One,          BlendFactor::SrcColor,
        BlendFactor::InvSrcColor,    BlendFactor::SrcAlpha,     BlendFactor::InvSrcAlpha,
        BlendFactor::DestAlpha,      BlendFactor::InvDestAlpha, BlendFactor::DestColor,
        BlendFactor::InvDestColor,   BlendFactor::SrcAlphaSat,  BlendFactor::BothSrcAlpha,
        BlendFactor::BothInvSrcAlpha};
    Scene scene;
    // All 13 factors are paired with each other, 169 combinations in all. The scene's screen has a
    // real alpha channel, which gives the destination alpha factors something to read.
    for (const BlendFactor src : all) {
        for (const BlendFactor dest : all) {
            // The state is built anew for each pair, so nothing carries over from the one before.
            // Its size must match the scene's 24 x 20 screen.
            RasterState state = EngineState(24, 20);
            state.srcBlend = src;
            state.destBlend = dest;
            EXPECT_LE(LargestDifference(scene.screen, state, &scene.texture, scene.quad), 1.0)
                << "SRCBLEND " << int(src) << " DESTBLEND " << int(dest);
        }
    }
}

TEST(RasterAccuracy, EveryColourOperationMatchesTheFormulaWithAndWithoutComplement) {
    const TextureOp ops[] = {TextureOp::SelectArg1, TextureOp::SelectArg2,  TextureOp::Modulate,
                             TextureOp::Modulate2x, TextureOp::Modulate4x,  TextureOp::Add,
                             TextureOp::Subtract,   TextureOp::AddSigned,   TextureOp::AddSigned2x,
                             TextureOp::AddSmooth,  TextureOp::DotProduct3, TextureOp::Disable};
    Scene scene;
    for (const TextureOp op : ops) {
        // Complement is a flag added to the argument, turning the texture value t into 1 - t
        // before the operation uses it.
        for (const uint32_t arg1 : {Texture, Texture | Complement}) {
            for (const bool blend : {false, true}) {
                RasterState state = EngineState(24, 20);
                state.stage.colorOp = op;
                state.stage.colorArg1 = arg1;
                // One / Zero stores the stage's colour unchanged, so an error there is the
                // operation's own. The second pass mixes the same colour with the screen by its
                // alpha.
                state.srcBlend = blend ? BlendFactor::SrcAlpha : BlendFactor::One;
                state.destBlend = blend ? BlendFactor::InvSrcAlpha : BlendFactor::Zero;
                EXPECT_LE(LargestDifference(scene.screen, state, &scene.texture, scene.quad), 1.0)
                    << "COLOROP " << int(op) << " ARG1 " << arg1 << " blended " << blend;
            }
        }
    }
    // Alpha from the texture alone, from the diffuse alone, and the untextured stage.
    for (const TextureOp alphaOp : {TextureOp::SelectArg1, TextureOp::SelectArg2, TextureOp::Modulate}) {
        // Blending by source alpha makes the alpha operation show in the colour channels as well
        // as in the stored alpha. The second comparison passes no texture, so the stage has to do
        // without one.
        RasterState state = EngineState(24, 20);
        state.stage.alphaOp = alphaOp;
        state.srcBlend = BlendFactor::SrcAlpha;
        state.destBlend = BlendFactor::InvSrcAlpha;
        EXPECT_LE(LargestDifference(scene.screen, state, &scene.texture, scene.quad), 1.0) << int(alphaOp);
        EXPECT_LE(LargestDifference(scene.screen, state, nullptr, scene.quad), 1.0) << int(alphaOp);
    }
}

TEST(RasterAccuracy, RandomisedQuadsMatchTheReferenceOnEveryTarget) {
    // One seeded generator feeds every surface and corner in turn. Adding, removing or moving a
    // draw changes all the quads after it, and with them the case that a failing number stands
    // for.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    const PixelLayout layouts[] = {PixelLayout::A8R8G8B8, PixelLayout::X8R8G8B8, PixelLayout::R5G6B5,
                                   PixelLayout::X1R5G5B5};
    const std::pair<BlendFactor, BlendFactor> blends[] = {{BlendFactor::One, BlendFactor::Zero},
                                                          {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                                          {BlendFactor::One, BlendFactor::One},
                                                          {BlendFactor::SrcAlpha, BlendFactor::One},
                                                          {BlendFactor::DestColor, BlendFactor::InvSrcColor}};
    for (int n = 0; n < 160; ++n) {
        // Target and texture layouts repeat every 16 quads and the blends every 5, so any 80 quads
        // in a row meet each combination once and the 160 meet it twice. Quad 37, for example, has
        // X8R8G8B8 for both and blends One / One.
        const PixelLayout targetLayout = layouts[n % 4];
        const PixelLayout textureLayout = layouts[(n / 4) % 4];
        Surface screen = RandomSurface(40, 40, targetLayout, random);
        const int tw = 1 + static_cast<int>(unit(random) * 16), th = 1 + static_cast<int>(unit(random) * 16);
        const Surface texels = RandomSurface(tw, th, textureLayout, random);
        const RasterTexture texture = TextureOf(texels);
        RasterState state = EngineState(40, 40);
        // With culling off, winding does not decide whether a triangle is drawn, so both halves of
        // the quad are compared.
        state.cullMode = CullMode::None;
        state.ditherEnable = n % 3 != 0;
        state.stage.magFilter = state.stage.minFilter =
            n % 5 == 0 ? TextureFilter::Point : TextureFilter::Linear;
        state.stage.colorOp = n % 7 == 0 ? TextureOp::Modulate2x : TextureOp::Modulate;
        state.srcBlend = blends[n % 5].first;
        state.destBlend = blends[n % 5].second;
        // A rotated, scaled quad, sometimes in perspective.
        const float cx = 20 * unit(random) + 10, cy = 20 * unit(random) + 10;
        // The angle covers a full turn. Size is half the quad's width, from 3 to 18, around a
        // centre between 10 and 30, so some corners land outside the 40 x 40 target and clipping
        // is tested too.
        const float angle = unit(random) * 6.2832f, size = 3 + 15 * unit(random);
        Quad quad;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) {
            const float x = corners[i][0] * size, y = corners[i][1] * size * 0.7f;
            // Odd quads are flat. Even ones give each corner its own value between 0.3 and 1.3, so
            // texture coordinates and colours must be interpolated with perspective.
            const float rhw = n % 2 ? 1.f : 0.3f + unit(random);
            quad.v[i] = RasterVertex{cx + x * std::cos(angle) - y * std::sin(angle),
                                     cy + x * std::sin(angle) + y * std::cos(angle),
                                     0,
                                     rhw,
                                     n % 3 ? color(random) : 0xFFFFFFFF,
                                     0,
                                     (corners[i][0] + 1) / 2,
                                     (corners[i][1] + 1) / 2};
        }
        EXPECT_LE(LargestDifference(screen, state, &texture, quad), 1.0)
            << "quad " << n << " target " << int(targetLayout) << " texture " << int(textureLayout);
    }
}

// The engine's capability readings: a 16 x 16 image drawn at (0, 0) over a background, pixel
// (0, 0) read back as the engine reads it (16-bit channels shifted, not widened).
struct Reading {
    const char* mode;
    uint32_t background;
    uint32_t image;
    // Its alpha byte is the weight for SrcAlpha and InvSrcAlpha: 0x80 in the alpha shading reading
    // and 0xFF in the others.
    uint32_t diffuse;
    BlendFactor src, dest;
    TextureOp op;
    int expected[3];  // r, g, b as the engine expects them, within 24
};

// Channel 0 is red here, the reverse of Channel's numbering, hence the 2 - c where the test below
// mixes the two.
int EngineRead(const Surface& screen, int channel) {
    const uint32_t raw = screen.Raw(0, 0);
    if (screen.Layout() != PixelLayout::R5G6B5) {
        return (raw >> (16 - 8 * channel)) & 0xFF;
    }
    // Shifting leaves the low bits at zero, so full white reads back as 248, 252, 248 and not as
    // 255.
    const int fields[3] = {static_cast<int>((raw >> 11) << 3), static_cast<int>(((raw >> 5) & 63) << 2),
                           static_cast<int>((raw & 31) << 3)};
    return fields[channel];
}

TEST(RasterAccuracy, TheSevenStartUpReadingsMatchTheirFormulasOn565And32Bit) {
    // The expected triples are targets with a tolerance, not exact results. Sharp additive shows
    // the stage saturating first: 0x80 doubled is held at 1, so green gives 255, while 0x40
    // doubled is 128 and 128 * 128 / 255 gives 64 for blue.
    const Reading readings[] = {
        {"subtractive",
         0xFF808080,
         0xFFFF0000,
         0xFFFFFFFF,
         BlendFactor::Zero,
         BlendFactor::InvSrcColor,
         TextureOp::Modulate2x,
         {0, 128, 128}},
        {"intensify",
         0xFF808080,
         0xFFFF0000,
         0xFFFFFFFF,
         BlendFactor::DestColor,
         BlendFactor::One,
         TextureOp::Modulate2x,
         {255, 128, 128}},
        {"ghost",
         0xFF808080,
         0xFFC08040,
         0xFFFFFFFF,
         BlendFactor::SrcColor,
         BlendFactor::InvSrcColor,
         TextureOp::Modulate,
         {192, 128, 112}},
        {"burn",
         0xFF808080,
         0xFFC08040,
         0xFFFFFFFF,
         BlendFactor::InvSrcColor,
         BlendFactor::InvSrcColor,
         TextureOp::Modulate,
         {64, 128, 144}},
        {"soft additive",
         0xFF808080,
         0xFFC08040,
         0xFFFFFFFF,
         BlendFactor::InvDestColor,
         BlendFactor::One,
         TextureOp::Modulate,
         {224, 192, 160}},
        {"sharp additive",
         0xFF000000,
         0xFFC08040,
         0xFFFFFFFF,
         BlendFactor::SrcColor,
         BlendFactor::One,
         TextureOp::Modulate2x,
         {255, 255, 64}},
        {"alpha shading",
         0xFF808080,
         0xFFFF0000,
         0x80FFFFFF,
         BlendFactor::SrcAlpha,
         BlendFactor::InvSrcAlpha,
         TextureOp::Modulate,
         {192, 64, 64}},
    };
    for (const PixelLayout layout : {PixelLayout::R5G6B5, PixelLayout::X8R8G8B8}) {
        for (const Reading& reading : readings) {
            Surface image(16, 16, layout);
            image.Fill(reading.image);
            // The screen is larger than the 16 x 16 image, so its far corner keeps the background.
            // The formula takes its destination colour from there after the drawing is done.
            Surface screen(32, 32, layout);
            screen.Fill(reading.background);
            auto target = TargetOf(screen);
            RasterState state = EngineState(32, 32);
            state.srcBlend = reading.src;
            state.destBlend = reading.dest;
            state.stage.colorOp = reading.op;
            const RasterTexture texture = TextureOf(image);
            DrawQuad(target, state, &texture, EngineQuad(0, 0, 16, 16, reading.diffuse, 16, 16));

            // The exact formula on the channels as the device sees them (16-bit ones widened).
            const uint32_t texel = d3d_raster::ReadArgb(image.memory, layout, 0, 0);
            // Reading the stored pixels back puts the layout's own loss into the formula: on
            // R5G6B5 a red of 0x80 is kept as 16 of 31 and widens to 132.
            const uint32_t dest = d3d_raster::ReadArgb(screen.memory, layout, 31, 31);
            for (int c = 0; c < 3; ++c) {
                const double scale = reading.op == TextureOp::Modulate2x ? 2 : 1;
                // The stage result is held at 1 before blending. Without this limit a doubled 0xFF
                // would enter the blend as 2, and the factors derived from it would be wrong.
                const double s = std::min(
                    1.0, scale * Channel(texel, 2 - c) / 255.0 * Channel(reading.diffuse, 2 - c) / 255.0);
                // Diffuse alpha alone is enough because neither layout used here stores alpha in
                // the texture.
                const double sa = Channel(reading.diffuse, 3) / 255.0;
                const double d = Channel(dest, 2 - c) / 255.0;
                const auto factor = [&](BlendFactor f) {
                    switch (f) {
                        case BlendFactor::Zero:
                            return 0.0;
                        case BlendFactor::One:
                            return 1.0;
                        case BlendFactor::SrcColor:
                            return s;
                        case BlendFactor::InvSrcColor:
                            return 1 - s;
                        case BlendFactor::SrcAlpha:
                            return sa;
                        case BlendFactor::InvSrcAlpha:
                            return 1 - sa;
                        case BlendFactor::DestColor:
                            return d;
                        default:
                            // The default stands for InvDestColor, the one remaining factor in the
                            // table. A reading that uses any other factor needs its own case
                            // first.
                            return 1 - d;  // InvDestColor
                    }
                };
                const double exact = 255 * std::min(1.0, s * factor(reading.src) + d * factor(reading.dest));
                const int read = EngineRead(screen, c);
                // The stored level is the one nearest the formula's value (pixel (0, 0) has
                // dither rank 0), read back by the engine without widening.
                const int bits = layout == PixelLayout::R5G6B5 ? (c == 1 ? 6 : 5) : 8;
                // The tables are indexed by dither rank and then by the rounded 8-bit value, which
                // the limit above keeps within 0 to 255.
                const int level = d3d_raster::IsSixteenBit(layout)
                                      ? (bits == 6 ? d3d_raster::kQuantising.six[0][std::lround(exact)]
                                                   : d3d_raster::kQuantising.five[0][std::lround(exact)])
                                      : static_cast<int>(std::lround(exact));
                const int expectedRead = level << (8 - bits);
                // The tolerance is one stored level as the engine sees it: 8 for five bits, 4 for
                // six and 1 for eight.
                EXPECT_NEAR(read, expectedRead, bits == 8 ? 1 : (1 << (8 - bits)))
                    << reading.mode << " channel " << c << " exact " << exact << " layout " << int(layout);
                // The second check holds the reading to the engine's own figure. Ghost red is
                // about 176 on the 32-bit screen against an expected 192, a gap of 16 that the 24
                // allows.
                EXPECT_NEAR(read, reading.expected[c], 24) << reading.mode << " channel " << c;
            }
        }
    }
}

TEST(RasterAccuracy, TheGhostAndBurnFormulasGiveTheirKnownValuesOn32Bit) {
    // Exact arithmetic, as stated for the start-up tests: red 176 for ghost, 79 for burn.
    Surface image(16, 16, PixelLayout::X8R8G8B8);
    image.Fill(0xFFC08040);
    const RasterTexture texture = TextureOf(image);
    // With s = 192 / 255, ghost is 192 * s + 128 * (1 - s) = 144.6 + 31.6, and burn is 192 * (1 -
    // s) + 128 * (1 - s) = 47.4 + 31.6.
    const std::pair<BlendFactor, int> cases[] = {{BlendFactor::SrcColor, 176},
                                                 {BlendFactor::InvSrcColor, 79}};
    for (const auto& [src, red] : cases) {
        Surface screen(16, 16, PixelLayout::X8R8G8B8);
        screen.Fill(0xFF808080);
        auto target = TargetOf(screen);
        RasterState state = EngineState(16, 16);
        state.srcBlend = src;
        // Both modes weigh the destination alike, so the whole gap between 176 and 79 comes from
        // the source factor.
        state.destBlend = BlendFactor::InvSrcColor;
        DrawQuad(target, state, &texture, EngineQuad(0, 0, 16, 16, 0xFFFFFFFF, 16, 16));
        // No tolerance here: eight bits a channel can hold the rounded result itself. Channel 2 is
        // red.
        EXPECT_EQ(Channel(screen.Raw(0, 0), 2), red);
    }
}

}  // namespace
