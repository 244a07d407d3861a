// The general span steps' AVX2 forms against their one-pixel-at-a-time forms: draws of the kinds
// the games make past the fused spans (gradients with four corner colours, the doubled and
// quadrupled modulate of brightened sprites and tiles, additive and alpha blends, perspective quads
// of a tilted camera, shaded textured quads) must give the same bits through both, into every
// target layout, dithered or not, from 16- and 32-bit textures, clamped or wrapped, bilinear or
// point sampled, with coordinates that stay on the texture and ones that run far past it, with
// pixels dropped by a colour key or an alpha test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "platform/d3d/raster/span_steps_avx2.h"
#include "raster_support.h"

namespace {

using namespace raster_test;
using d3d_raster::BlendFactor;
using d3d_raster::FusedSpans;
using d3d_raster::RasterState;
using d3d_raster::RasterTexture;
using d3d_raster::RasterVertex;
using d3d_raster::TextureOp;

// What a draw of the table looks like.
struct DrawKind {
    const char* name;
    bool textured;
    TextureOp colorOp;
    TextureOp alphaOp;
    bool cornerColors;  // four different vertex colours, else one
    bool perspective;   // the quad's far edge at a smaller rhw, as a tilted camera sees a floor
    float reach;        // texture coordinates from -reach to 1 + reach
};

constexpr DrawKind kKinds[] = {
    {"gradient", false, TextureOp::SelectArg2, TextureOp::SelectArg2, true, false, 0},
    {"gradient in perspective", false, TextureOp::SelectArg2, TextureOp::SelectArg2, true, true, 0},
    {"brightened sprite", true, TextureOp::Modulate2x, TextureOp::Modulate, false, false, 0.2f},
    {"brightened, texture alpha", true, TextureOp::Modulate2x, TextureOp::SelectArg1, false, false, 0},
    {"doubly brightened, shaded", true, TextureOp::Modulate4x, TextureOp::SelectArg2, true, false, 0.1f},
    {"shaded texture", true, TextureOp::Modulate, TextureOp::Modulate, true, false, 0.3f},
    {"shaded texture, its alpha", true, TextureOp::Modulate, TextureOp::SelectArg1, true, false, 0},
    {"camera floor", true, TextureOp::Modulate, TextureOp::Modulate, false, true, 0},
    {"brightened camera floor", true, TextureOp::Modulate2x, TextureOp::Modulate, false, true, 0.5f},
    {"shaded camera quad", true, TextureOp::Modulate, TextureOp::Modulate, true, true, 0.2f},
    {"camera quad far past its texture", true, TextureOp::Modulate2x, TextureOp::Modulate, true, true, 30000},
};

const std::pair<BlendFactor, BlendFactor> kBlends[] = {{BlendFactor::One, BlendFactor::Zero},
                                                       {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha},
                                                       {BlendFactor::One, BlendFactor::One},
                                                       {BlendFactor::SrcAlpha, BlendFactor::One}};
const PixelLayout kTargets[] = {PixelLayout::R5G6B5, PixelLayout::X1R5G5B5, PixelLayout::X8R8G8B8,
                                PixelLayout::A8R8G8B8};
const PixelLayout kTextures[] = {PixelLayout::R5G6B5, PixelLayout::A8R8G8B8, PixelLayout::X1R5G5B5,
                                 PixelLayout::X8R8G8B8};

// A rotated quad of the kind, its corners in strip order.
void MakeQuad(const DrawKind& kind, int width, int height, std::mt19937& random, RasterVertex v[4]) {
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFFFF);
    const float cx = width * unit(random), cy = height * unit(random);
    const float angle = unit(random) * 6.2832f;
    const float sx = 2 + unit(random) * 160, sy = 2 + unit(random) * 30;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const uint32_t flat = color(random);
    for (int i = 0; i < 4; ++i) {
        const float x = corners[i][0] * sx, y = corners[i][1] * sy;
        // Perspective: the top edge three to eight times as far as the bottom one.
        const float rhw = kind.perspective ? (corners[i][1] < 0 ? 0.12f + 0.2f * unit(random) : 1.f) : 1.f;
        const float u = (corners[i][0] + 1) / 2, w = (corners[i][1] + 1) / 2;
        v[i] = RasterVertex{cx + x * std::cos(angle) - y * std::sin(angle),
                            cy + x * std::sin(angle) + y * std::cos(angle),
                            unit(random),
                            rhw,
                            kind.cornerColors ? color(random) : flat,
                            0,
                            u * (1 + 2 * kind.reach) - kind.reach,
                            w * (1 + 2 * kind.reach) - kind.reach};
    }
}

void Draw(Surface& color, const RasterState& state, const RasterTexture* texture, const RasterVertex* v,
          FusedSpans spans) {
    d3d_raster::Rasterizer rasterizer;
    rasterizer.SetFusedSpans(spans);
    if (rasterizer.Begin(TargetOf(color), state, texture)) {
        DrawStrip(rasterizer, v, 4);
    }
}

TEST(VectorSpanSteps, GiveTheOnePixelStepsBitsOnTheGamesDraws) {
    if (!d3d_raster::span_avx2::Available()) {
        GTEST_SKIP() << "the processor has no AVX2: the one-pixel steps are the only ones";
    }
    std::mt19937 random(2026);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    constexpr int kWidth = 320, kHeight = 64;
    int drawn = 0;
    for (const DrawKind& kind : kKinds) {
        for (int n = 0; n < 48; ++n) {
            const PixelLayout targetLayout = kTargets[n % 4];
            const auto blend = kBlends[(n / 4) % 4];
            const bool dither = (n / 16) % 2 != 0;
            const PixelLayout textureLayout = kTextures[(n + n / 4) % 4];
            const Surface screen = RandomSurface(kWidth, kHeight, targetLayout, random);
            // Textures from 1 texel wide or high (which the vector filter leaves to the general
            // one) to 64, of random texels.
            const int tw = n % 11 == 0 ? 1 : 2 + static_cast<int>(unit(random) * 62);
            const int th = n % 13 == 0 ? 1 : 2 + static_cast<int>(unit(random) * 62);
            const Surface texels = RandomSurface(tw, th, textureLayout, random);
            RasterTexture texture = TextureOf(texels);
            // Some pixels dropped by a colour key or an alpha test, the writers then skip them.
            const bool keyed = n % 7 == 1;
            texture.hasColorKey = keyed;
            texture.colorKeyLow = 0;
            texture.colorKeyHigh = d3d_raster::IsSixteenBit(textureLayout) ? 0x3FFF : 0x7FFFFFFF;
            RasterState state = EngineState(kWidth, kHeight);
            state.cullMode = d3d_raster::CullMode::None;
            state.alphaTestEnable = n % 7 == 4;
            state.alphaFunc = d3d_raster::CompareFunc::Greater;
            state.alphaRef = 100;
            state.colorKeyEnable = keyed;
            state.ditherEnable = dither;
            state.srcBlend = blend.first;
            state.destBlend = blend.second;
            state.stage.colorOp = kind.colorOp;
            state.stage.alphaOp = kind.alphaOp;
            state.stage.colorArg2 = state.stage.alphaArg2 = d3d_raster::arg::Diffuse;
            if (n % 3 == 0) {
                state.stage.magFilter = state.stage.minFilter = d3d_raster::TextureFilter::Point;
            }
            if (n % 5 == 0) {
                state.stage.addressU = state.stage.addressV = d3d_raster::TextureAddress::Wrap;
            }
            RasterVertex v[4];
            MakeQuad(kind, kWidth, kHeight, random, v);
            const RasterTexture* source = kind.textured ? &texture : nullptr;
            Surface onePixel(screen), vector(screen);
            Draw(onePixel, state, source, v, FusedSpans::Off);
            Draw(vector, state, source, v, FusedSpans::Fastest);
            drawn += onePixel.bytes != screen.bytes;
            int differences = 0;
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    differences += vector.Raw(x, y) != onePixel.Raw(x, y);
                }
            }
            EXPECT_EQ(differences, 0)
                << kind.name << " case " << n << ": target " << int(targetLayout) << " texture "
                << int(textureLayout) << " " << tw << " x " << th << " blend " << int(blend.first) << "/"
                << int(blend.second) << " dither " << dither << " point " << (n % 3 == 0) << " wrap "
                << (n % 5 == 0) << " keyed " << keyed << " alpha test " << state.alphaTestEnable;
        }
    }
    // Nearly every quad lands on the target (a few may fall off it or be thin slivers).
    EXPECT_GT(drawn, static_cast<int>(std::size(kKinds)) * 40);
}

#if defined(__x86_64__) || defined(__i386__)
// The modulate's products in 8.8 rounded as the one-pixel step rounds them, (a * b + 0x7F80) /
// 0xFF00, over half a million random channel pairs each (the division's correction is needed for about one
// product in five hundred, which a drawing seldom shows after quantising), every scale, alpha
// source, flat and shaded diffuse, and spans of every length modulo the step.
template <int Scale, d3d_raster::AlphaSource Alpha, bool Flat>
int ModulateMismatches(std::mt19937& random) {
    using d3d_raster::Wide;
    std::uniform_int_distribution<uint32_t> channel(0, d3d_raster::kWideOne);
    std::uniform_int_distribution<uint32_t> level(0, 255);
    const auto product = [](uint32_t a, uint32_t b) { return (a * b + 0x7F80) / 0xFF00; };
    const auto scaled = [&](uint32_t a, uint32_t b) {
        return static_cast<uint16_t>(std::min<uint32_t>(Scale * product(a, b), d3d_raster::kWideOne));
    };
    auto pipeline = std::make_unique<d3d_raster::SpanPipeline>();
    int mismatches = 0;
    for (int run = 0; run < 2000; ++run) {
        const int n = 1 + run % d3d_raster::kChunk;
        for (int i = 0; i < n; ++i) {
            Wide& t = pipeline->tex_[i];
            Wide& d = pipeline->diffuse_[i];
            t = Wide{uint16_t(channel(random)), uint16_t(channel(random)), uint16_t(channel(random)),
                     uint16_t(channel(random))};
            d = Wide{uint16_t(channel(random)), uint16_t(channel(random)), uint16_t(channel(random)),
                     uint16_t(channel(random))};
        }
        // A flat colour is whole levels, as the rasteriser makes it, or (for the longer way) not.
        pipeline->flatDiffuse_ = pipeline->diffuse_[run % n];
        if (run % 4 != 0) {
            pipeline->flatDiffuse_ = Wide{uint16_t(level(random) << 8), uint16_t(level(random) << 8),
                                          uint16_t(level(random) << 8), uint16_t(level(random) << 8)};
        }
        pipeline->src_[n] = Wide{1, 2, 3, 4};  // past the span: stays
        d3d_raster::span_avx2::Modulate<Scale, Alpha, Flat>(*pipeline, n);
        for (int i = 0; i < n; ++i) {
            const Wide& t = pipeline->tex_[i];
            const Wide& d = Flat ? pipeline->flatDiffuse_ : pipeline->diffuse_[i];
            const Wide& out = pipeline->src_[i];
            const uint16_t alpha = Alpha == d3d_raster::AlphaSource::Modulate  ? uint16_t(product(t.a, d.a))
                                   : Alpha == d3d_raster::AlphaSource::Texture ? t.a
                                                                               : d.a;
            mismatches += out.b != scaled(t.b, d.b) || out.g != scaled(t.g, d.g) ||
                          out.r != scaled(t.r, d.r) || out.a != alpha;
        }
        const Wide& past = pipeline->src_[n];
        mismatches += past.b != 1 || past.g != 2 || past.r != 3 || past.a != 4;
    }
    return mismatches;
}

TEST(VectorSpanSteps, ModulateRoundsEveryProductAsTheOnePixelStep) {
    if (!d3d_raster::span_avx2::Available()) {
        GTEST_SKIP() << "the processor has no AVX2";
    }
    using d3d_raster::AlphaSource;
    std::mt19937 random(255);
    EXPECT_EQ((ModulateMismatches<2, AlphaSource::Modulate, false>(random)), 0);
    EXPECT_EQ((ModulateMismatches<2, AlphaSource::Modulate, true>(random)), 0);
    EXPECT_EQ((ModulateMismatches<4, AlphaSource::Texture, false>(random)), 0);
    EXPECT_EQ((ModulateMismatches<1, AlphaSource::Diffuse, true>(random)), 0);
    EXPECT_EQ((ModulateMismatches<1, AlphaSource::Texture, false>(random)), 0);
}
#endif

}  // namespace
