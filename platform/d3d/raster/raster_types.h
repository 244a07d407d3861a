// The software rasteriser's inputs: the render states it honours, the surfaces it draws into and
// samples from, and its transformed vertex.
//
// The enumerations carry Direct3D 7's numeric values, so the device turns a state value into a
// rasteriser setting by a plain cast; the rasteriser itself knows nothing of COM.
#pragma once

#include <cstdint>

#include "platform/ddraw/surface_memory.h"

namespace d3d_raster {

enum class CompareFunc : uint8_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
};

enum class BlendFactor : uint8_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    BothSrcAlpha = 12,
    BothInvSrcAlpha = 13,
};

enum class CullMode : uint8_t { None = 1, Clockwise = 2, CounterClockwise = 3 };

enum class ShadeMode : uint8_t { Flat = 1, Gouraud = 2, Phong = 3 };

enum class TextureOp : uint8_t {
    Disable = 1,
    SelectArg1 = 2,
    SelectArg2 = 3,
    Modulate = 4,
    Modulate2x = 5,
    Modulate4x = 6,
    Add = 7,
    AddSigned = 8,
    AddSigned2x = 9,
    Subtract = 10,
    AddSmooth = 11,
    DotProduct3 = 24,
};

// Texture-stage argument selectors and their modifier bits.
namespace arg {
constexpr uint32_t Diffuse = 0;
constexpr uint32_t Current = 1;
constexpr uint32_t Texture = 2;
constexpr uint32_t TFactor = 3;
constexpr uint32_t Specular = 4;
constexpr uint32_t SelectMask = 0x0F;
constexpr uint32_t Complement = 0x10;
constexpr uint32_t AlphaReplicate = 0x20;
}  // namespace arg

enum class TextureFilter : uint8_t { Point = 1, Linear = 2 };
enum class TextureAddress : uint8_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };

// Stage 0 of the texture pipeline; the defaults are Direct3D 7's for stage 0.
struct TextureStage {
    TextureOp colorOp = TextureOp::Modulate;
    uint32_t colorArg1 = arg::Texture;
    uint32_t colorArg2 = arg::Current;
    TextureOp alphaOp = TextureOp::SelectArg1;
    uint32_t alphaArg1 = arg::Texture;
    uint32_t alphaArg2 = arg::Current;
    TextureFilter magFilter = TextureFilter::Point;
    TextureFilter minFilter = TextureFilter::Point;
    TextureAddress addressU = TextureAddress::Wrap;
    TextureAddress addressV = TextureAddress::Wrap;
    uint32_t borderColor = 0;

    bool operator==(const TextureStage&) const = default;
};

// The scissor of pre-transformed primitives, in target pixels.
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Viewport&) const = default;
};

// Every render state the rasteriser honours; the defaults are Direct3D 7's (z-buffering on,
// which the device turns off when its surface has no z-buffer).
struct RasterState {
    bool zEnable = true;
    bool zWriteEnable = true;
    CompareFunc zFunc = CompareFunc::LessEqual;
    bool alphaTestEnable = false;
    CompareFunc alphaFunc = CompareFunc::Always;
    uint8_t alphaRef = 0;
    bool alphaBlendEnable = false;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor destBlend = BlendFactor::Zero;
    CullMode cullMode = CullMode::CounterClockwise;
    ShadeMode shadeMode = ShadeMode::Gouraud;
    bool ditherEnable = false;
    bool colorKeyEnable = false;
    bool specularEnable = false;
    bool perspective = true;
    uint32_t textureFactor = 0xFFFFFFFF;
    TextureStage stage;
    Viewport viewport;
    // Deliberately wrong rendering of this draw's blend: the source is written as if the
    // factors were ONE / ZERO. Only a test host asks for it, to reach the engine's work-arounds.
    bool brokenBlend = false;

    bool operator==(const RasterState&) const = default;
};

// A texture: its pixels and its source colour key (raw stored values, both ends included).
struct RasterTexture {
    ddraw_internal::SurfaceMemory memory;
    bool hasColorKey = false;
    uint32_t colorKeyLow = 0;
    uint32_t colorKeyHigh = 0;
};

// Where a draw goes: the colour surface and, when there is one, its z-buffer. The z-buffer's
// bitsPerPixel is its storage (16 or 32); depthBits the bits of depth it holds (16, 24 or 32).
struct RenderTarget {
    ddraw_internal::SurfaceMemory color;
    ddraw_internal::SurfaceMemory depth;
    int depthBits = 0;
};

// A pre-transformed vertex: screen position with pixel centres at integers, depth 0..1,
// reciprocal of w, colours as 0xAARRGGBB and one set of texture coordinates.
struct RasterVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float rhw = 1;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
    float u = 0;
    float v = 0;
};

}  // namespace d3d_raster
