// The per-pixel work of one draw, run over horizontal spans that the triangle setup finds.
//
// A span is processed in chunks through small arrays that stay in the first-level cache:
// texel coordinates, texture samples, the stage-0 result, the kill mask (colour key, alpha
// test, depth), and finally the blend into the target. Each step is a function chosen once per
// draw from the states, so the common combinations (bilinear modulated textures, alpha and
// additive blends, flat fills, z) run loops without per-pixel state tests.
//
// Channel values between the steps are 8.8 fixed point (255.0 is 0xFF00), so the only rounding
// to 8 bits is the blend's, before the value is quantised to the target.
//
// The engine's hot draws (a clamped, bilinear texture times one flat colour, replaced, alpha-
// blended or added, with or without z) skip the steps: a fused span function (fused_spans.h)
// draws a triangle's rows in one pass with the same arithmetic and so the same bits. Where the
// processor has AVX2, the steps the games' other draws spend most in (the filter of 5-6-5
// textures, perspective, shading, the exact modulate) run in their vector forms
// (span_steps_avx2.h), again with the same bits.
#pragma once

#include <cstdint>

#include "platform/d3d/raster/fused_spans.h"
#include "platform/d3d/raster/pixel_layout.h"
#include "platform/d3d/raster/raster_types.h"

namespace d3d_raster {

// One pixel's channels in 8.8 fixed point.
struct Wide {
    uint16_t b, g, r, a;
};
constexpr uint32_t kWideOne = 0xFF00;

// The attributes the triangle setup interpolates, as planes a(x, y) = c + dx * x + dy * y.
// With perspective the ones after Rhw are premultiplied by rhw.
enum Attribute { kZ, kRhw, kU, kV, kB, kG, kR, kA, kSpecB, kSpecG, kSpecR, kAttributeCount };
struct AttributePlanes {
    double c[kAttributeCount];
    double dx[kAttributeCount];
    double dy[kAttributeCount];
};

constexpr int kChunk = 128;

// Where the stage's modulate takes its alpha from: the product, the texture, the diffuse colour.
enum class AlphaSource { Modulate, Texture, Diffuse };

// How a draw's source meets the target: written over it, alpha-blended, added, added by alpha,
// or any other pair of blend factors.
enum class BlendKind { Replace, Alpha, Add, AlphaAdd, Generic };

class SpanPipeline {
  public:
    // Chooses the steps for a draw; false when a surface has a layout this code cannot handle.
    bool Prepare(const RenderTarget& target, const RasterState& state, const RasterTexture* texture);

    // Per triangle: its planes; when its colours are the same everywhere, those colours
    // (0xAARRGGBB) in place of the colour planes; whether it needs perspective division; and
    // whether its texture is minified (choosing the filter).
    void SetTriangle(const AttributePlanes& planes, bool flatColor, uint32_t flatDiffuse,
                     uint32_t flatSpecular, bool perspective, bool minified);

    // Draws pixels x .. x + count - 1 of row y.
    void DrawSpan(int y, int x, int count);

    // Draws a triangle's spans in order (the fused span's way when the triangle has one; the
    // rows are used up in the drawing).
    void DrawRows(FusedRow* rows, int count);

    // Which fused spans draws may use (the fastest by default); off, every span takes the
    // general steps one pixel at a time, which tests compare the fused spans and the general
    // steps' AVX2 forms (used from the AVX2 level on) against. Set before Prepare.
    void SetFusedSpans(FusedSpans allowed) { fusedAllowed_ = allowed; }

    // The fused span the current triangle takes (null when it takes the general steps) and what
    // it reads; the context's planes are the pipeline's copy of the triangle's.
    FusedSpanFn FusedFunction() const { return fused_; }
    const FusedSpanContext& FusedContext() const { return fusedContext_; }

    bool Textured() const { return textured_; }
    int TextureWidth() const { return texWidth_; }
    int TextureHeight() const { return texHeight_; }

    struct Sampler;
    struct Writer;
    using SampleFn = void (*)(const Sampler&, const int32_t* s, const int32_t* t, int n, Wide* out,
                              uint8_t* live, bool& killed);
    using CombineFn = void (*)(SpanPipeline&, int n);
    using WriteFn = void (*)(const Writer&, int x, int y, int n, const Wide* src, const uint8_t* live);

    struct Sampler {
        const uint8_t* bits = nullptr;
        int pitch = 0;
        int width = 0;
        int height = 0;
        TextureAddress addressU = TextureAddress::Clamp;
        TextureAddress addressV = TextureAddress::Clamp;
        bool keyed = false;
        uint32_t keyLow = 0;
        uint32_t keyHigh = 0;
    };
    struct Writer {
        uint8_t* bits = nullptr;
        int pitch = 0;
        bool dither = false;
        bool destHasAlpha = false;
        BlendFactor src = BlendFactor::One;
        BlendFactor dest = BlendFactor::Zero;
    };

    // Buffers of the chunk being drawn (public for the step functions).
    int32_t s_[kChunk];
    int32_t t_[kChunk];
    Wide tex_[kChunk];
    Wide diffuse_[kChunk];
    Wide specular_[kChunk];
    Wide src_[kChunk];
    uint8_t live_[kChunk];
    Wide flatDiffuse_{};
    Wide flatSpecular_{};
    bool flatColor_ = true;
    const RasterState* state_ = nullptr;

  private:
    void GenerateCoordinates(int x, int y, int n);
    void GenerateColors(int x, int y, int n);
    // Whether the triangle's colours do not change along a row (a vertical gradient drawn without
    // perspective), so that one pixel's colours serve the whole span.
    bool ColorsConstantAlongRow() const;
    bool TestAlpha(int n);
    bool TestDepth(int x, int y, int n);
    void DrawChunk(int y, int x, int n);

    RenderTarget target_{};
    RasterState states_{};
    Sampler sampler_{};
    Writer writer_{};
    SampleFn samplePoint_ = nullptr;
    SampleFn sampleLinear_ = nullptr;
    SampleFn sample_ = nullptr;
    CombineFn combine_ = nullptr;
    WriteFn write_ = nullptr;
    WriteFn fillWrite_ = nullptr;
    AttributePlanes planes_{};
    FusedSpanFn fusedCandidate_ = nullptr;  // the draw's fused span, if its triangles qualify
    FusedSpanFn fused_ = nullptr;           // the current triangle's
    FusedSpanContext fusedContext_{};
    FusedSpans fusedAllowed_ = FusedSpans::Fastest;
    bool textured_ = false;
    bool vectorSteps_ = false;  // the AVX2 forms of the general steps (span_steps_avx2.h)
    bool fillsRows_ = false;    // the current triangle's rows are fills of one colour each
    bool linear_ = false;
    bool perspective_ = false;
    bool depthTest_ = false;
    bool depthWrite_ = false;
    int texWidth_ = 0;
    int texHeight_ = 0;
    double depthScale_ = 0;
    // 1 / rhw of the pixels whose texel positions were last worked out under perspective
    // (reciprocalCount_ from (reciprocalX_, reciprocalY_) on), for their colours to reuse.
    double reciprocals_[kChunk];
    int reciprocalX_ = 0;
    int reciprocalY_ = 0;
    int reciprocalCount_ = 0;
};

}  // namespace d3d_raster
