// The general span steps that the games' draws spend their time in, in AVX2 forms: the bilinear
// filter of a clamped texture, the perspective division of the texel coordinates, the
// shaded colours, the stage's modulate, and the blend into 5-6-5 and 32-bit targets.
//
// Each computes what its one-pixel-at-a-time step in span_pipeline.cpp computes, in the same
// order of the same operations (doubles where that step uses doubles, the same fixed point where
// it uses fixed point), so its results are the same bits; the pipeline runs them in place of
// those steps on processors with AVX2 (Available()), and tests compare the two.
#pragma once

#include <cstdint>

#include "platform/d3d/raster/span_pipeline.h"

namespace d3d_raster::span_avx2 {

// Whether the processor runs these steps.
bool Available();

// Whether the bilinear samplers serve a texture of this size and pitch (at least 2 x 2, offsets
// in 32 bits).
bool ServesLinear(int width, int height, int pitch);

// The bilinear filter of a clamped 5-6-5 texture without a colour key, at 16.16 texel positions.
void SampleLinear565(const SpanPipeline::Sampler& sampler, const int32_t* s, const int32_t* t, int n,
                     Wide* out, uint8_t* live, bool& killed);
// The same for a 32-bit texture (alpha 255 where it has none).
template <bool TextureAlpha>
void SampleLinear8888(const SpanPipeline::Sampler& sampler, const int32_t* s, const int32_t* t, int n,
                      Wide* out, uint8_t* live, bool& killed);

// Texel positions stepped in 16.16 fixed point along a row without perspective: s[i] = s0 + ds * i,
// t[i] = t0 + dt * i (the caller keeps them in range).
void FixedTexels(int32_t s0, int32_t ds, int32_t t0, int32_t dt, int n, int32_t* s, int32_t* t);

// The texel positions of pixels start .. start + n - 1 of a row under perspective: for pixel i,
// w = 1 / (rhw + dRhw * i) (0 where that is 0) and s = (u + dU * i) * w * width - offset, likewise
// t. Positions of magnitude below 16384 texels are stored as 16.16 in s and t; the others are
// left unwritten, their pixels flagged in `unconverted` (1, else 0) with their positions in farS
// and farT, for the caller's treatment of far coordinates; returns how many are flagged.
struct PerspectiveRow {
    double rhw, dRhw, u, dU, v, dV;
    double width, height, offset;
};
// Each pixel's w goes to `reciprocals` (room for n rounded up to four).
int PerspectiveTexels(const PerspectiveRow& row, int n, int32_t* s, int32_t* t, double* reciprocals,
                      double* farS, double* farT, uint8_t* unconverted);

// The diffuse colours of n pixels of a row in 8.8: channel c (b, g, r, a) of pixel i is
// (start[c] + step[c] * i), times 1 / (rhw + dRhw * i) under perspective (0 where that is 0),
// scaled to 8.8 and rounded as the general step does. `reciprocals`, where given, are those w,
// as PerspectiveTexels found them for the same pixels.
void ShadedColors(const double start[4], const double step[4], bool perspective, double rhw, double dRhw,
                  const double* reciprocals, int n, Wide* out);

// The exact modulate of the stage: colour channels (t * d + 0x7F80) / 0xFF00 times `Scale`,
// saturated; alpha the same product, the texture's or the diffuse's as the alpha source says.
template <int Scale, AlphaSource Alpha, bool Flat>
void Modulate(SpanPipeline& pipeline, int n);

// The plain modulate (1x, alpha modulated too) with the SSE2 step's rounding: t times d widened
// so that 0xFF00 multiplies as 0xFFFF, the product's high half.
template <bool Flat>
void ModulateHigh(SpanPipeline& pipeline, int n);

// Writes n pixels of row y from x on into a 5-6-5 target, blended (replace, alpha, add, alpha
// add) and quantised, dithered or not, as the general writer does; pixels whose `live` is 0 (where
// given) stay as they are.
template <BlendKind K>
void Write565(const SpanPipeline::Writer& writer, int x, int y, int n, const Wide* src, const uint8_t* live);

// The same into a 32-bit target (its alpha byte read as 255 where it has no alpha).
template <BlendKind K, bool DestAlpha>
void Write8888(const SpanPipeline::Writer& writer, int x, int y, int n, const Wide* src, const uint8_t* live);

}  // namespace d3d_raster::span_avx2
