// Small helpers of the rasteriser tests: surfaces in memory, the engine's quads and states.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "platform/d3d/raster/pixel_layout.h"
#include "platform/d3d/raster/raster_types.h"
#include "platform/d3d/raster/rasterizer.h"

namespace raster_test {

using d3d_raster::PixelLayout;

// A surface in memory, its rows padded so that code relying on width for pitch would fail.
struct Surface {
    // Owns the pixels that memory.bits points into. Resizing it after construction could leave
    // that pointer dangling, along with the copies held by targets and textures.
    std::vector<uint8_t> bytes;
    ddraw_internal::SurfaceMemory memory;

    Surface(int width, int height, PixelLayout layout) {
        const int bytesPerPixel = d3d_raster::IsSixteenBit(layout) ? 2 : 4;
        memory.width = width;
        memory.height = height;
        memory.bitsPerPixel = bytesPerPixel * 8;
        // A 13-pixel row of 16-bit pixels gets a pitch of 13 * 2 + 12 = 38 bytes, not 26.
        memory.pitch = width * bytesPerPixel + 12;
        bytes.assign(static_cast<size_t>(memory.pitch) * height, 0);
        memory.bits = bytes.data();
        // Layout() works the layout out from this descriptor alone, so the masks must agree with
        // the layout asked for.
        switch (layout) {
            case PixelLayout::R5G6B5:
                memory.redMask = 0xF800, memory.greenMask = 0x07E0, memory.blueMask = 0x1F;
                break;
            case PixelLayout::X1R5G5B5:
                memory.redMask = 0x7C00, memory.greenMask = 0x03E0, memory.blueMask = 0x1F;
                break;
            case PixelLayout::A8R8G8B8:
                memory.alphaMask = 0xFF000000u;
                [[fallthrough]];
            default:
                memory.redMask = 0xFF0000, memory.greenMask = 0xFF00, memory.blueMask = 0xFF;
                break;
        }
    }
    // A memberwise copy would still point at the other surface's pixels, so the pointer is moved
    // to the copied vector. Declaring this constructor also suppresses the implicit move, so a
    // surface returned by value is built in place or comes through here.
    Surface(const Surface& other) : bytes(other.bytes), memory(other.memory) { memory.bits = bytes.data(); }
    Surface& operator=(const Surface&) = delete;

    PixelLayout Layout() const { return d3d_raster::LayoutOf(memory); }
    // The pixel's 2 or 4 bytes land in the low end of a zeroed value on a little-endian machine,
    // so a 16-bit pixel reads as 0..0xFFFF. The coordinates are not checked and must lie inside
    // the surface.
    uint32_t Raw(int x, int y) const {
        const uint8_t* row = memory.bits + y * memory.pitch;
        uint32_t value = 0;
        std::memcpy(&value, row + x * (memory.bitsPerPixel / 8), memory.bitsPerPixel / 8);
        return value;
    }
    void SetRaw(int x, int y, uint32_t value) {
        uint8_t* row = memory.bits + y * memory.pitch;
        std::memcpy(row + x * (memory.bitsPerPixel / 8), &value, memory.bitsPerPixel / 8);
    }
    uint32_t Argb(int x, int y) const { return d3d_raster::ReadArgb(memory, Layout(), x, y); }
    // Takes ARGB rather than a raw pixel: 0xFFFF0000 reads back from an R5G6B5 surface as 0xF800.
    void Fill(uint32_t argb) {
        d3d_raster::ClearColor(memory, d3d_raster::Viewport{0, 0, memory.width, memory.height}, argb);
    }
};

// A surface of random raw values.
inline Surface RandomSurface(int width, int height, PixelLayout layout, std::mt19937& random) {
    Surface surface(width, height, layout);
    std::uniform_int_distribution<uint32_t> value(0, 0xFFFFFFFF);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            surface.SetRaw(x, y, value(random) & (d3d_raster::IsSixteenBit(layout) ? 0xFFFF : 0xFFFFFFFF));
        }
    }
    return surface;
}

// The states the engine sets on its device at start-up, over Direct3D's defaults.
inline d3d_raster::RasterState EngineState(int width, int height) {
    d3d_raster::RasterState state;
    state.stage.addressU = state.stage.addressV = d3d_raster::TextureAddress::Clamp;
    state.stage.alphaOp = d3d_raster::TextureOp::Modulate;
    state.stage.magFilter = state.stage.minFilter = d3d_raster::TextureFilter::Linear;
    // The blend factors stay at their defaults, so a test that wants plain overwriting must set
    // One and Zero itself.
    state.alphaBlendEnable = true;
    state.ditherEnable = true;
    state.cullMode = d3d_raster::CullMode::CounterClockwise;
    state.zEnable = false;
    state.zWriteEnable = false;
    // With Greater, 248 itself fails and 249 is the lowest alpha to pass. This matters only once a
    // test turns alphaTestEnable on.
    state.alphaRef = 248;
    state.alphaFunc = d3d_raster::CompareFunc::Greater;
    state.viewport = d3d_raster::Viewport{0, 0, width, height};
    return state;
}

// The engine's quad: corners at pixel edges moved by -0.5, texture coordinates inset by 0.0005
// texel, in strip order top-left, top-right, bottom-left, bottom-right.
struct Quad {
    d3d_raster::RasterVertex v[4];
};
inline Quad EngineQuad(float left, float top, float right, float bottom, uint32_t diffuse,
                       int textureWidth = 0, int textureHeight = 0) {
    Quad quad;
    // A texture size of 0 gives the full 0..1 range without inset. A width of 13 gives 0.0005 / 13
    // to 12.9995 / 13.
    const float uLeft = textureWidth ? 0.0005f / textureWidth : 0.f;
    const float uRight = textureWidth ? (textureWidth - 0.0005f) / textureWidth : 1.f;
    const float vTop = textureHeight ? 0.0005f / textureHeight : 0.f;
    const float vBottom = textureHeight ? (textureHeight - 0.0005f) / textureHeight : 1.f;
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {top, top, bottom, bottom};
    const float us[4] = {uLeft, uRight, uLeft, uRight};
    const float vs[4] = {vTop, vTop, vBottom, vBottom};
    for (int i = 0; i < 4; ++i) {
        // Pixel centres lie at whole coordinates, so edges 5 and 18 become 4.5 and 17.5 and cover
        // exactly the centres 5..17.
        quad.v[i] = d3d_raster::RasterVertex{xs[i] - 0.5f, ys[i] - 0.5f, 0.f, 1.f, diffuse, 0, us[i], vs[i]};
    }
    return quad;
}

// Corner (x, y) of a quad centred on (cx, cy) and turned by `angle` radians, with its depth,
// colour and texture coordinates.
inline d3d_raster::RasterVertex TurnedCorner(float cx, float cy, float x, float y, float angle, float z,
                                             uint32_t diffuse, float u, float v) {
    // With y pointing down, a positive angle turns the quad clockwise on screen. No half-pixel
    // shift is applied here, so the centre must already be in pixel-centre coordinates.
    return d3d_raster::RasterVertex{cx + x * std::cos(angle) - y * std::sin(angle),
                                    cy + x * std::sin(angle) + y * std::cos(angle),
                                    z,
                                    1.f,
                                    diffuse,
                                    0,
                                    u,
                                    v};
}

inline void DrawStrip(d3d_raster::Rasterizer& rasterizer, const d3d_raster::RasterVertex* v, int count) {
    for (int i = 0; i + 2 < count; ++i) {
        // Successive triangles of a strip wind in opposite directions. The flag marks the odd
        // ones, so that culling treats both halves of a quad alike. Four vertices give (0, 1, 2)
        // and (1, 2, 3); fewer than three give nothing.
        rasterizer.DrawTriangle(v[i], v[i + 1], v[i + 2], (i & 1) != 0);
    }
}

inline void DrawQuad(const d3d_raster::RenderTarget& target, const d3d_raster::RasterState& state,
                     const d3d_raster::RasterTexture* texture, const Quad& quad) {
    d3d_raster::Rasterizer rasterizer;
    // If Begin refuses the setup nothing is drawn and no failure is reported; the test then finds
    // its surface unchanged.
    if (rasterizer.Begin(target, state, texture)) {
        DrawStrip(rasterizer, quad.v, 4);
    }
}

inline d3d_raster::RenderTarget TargetOf(Surface& color) {
    d3d_raster::RenderTarget target;
    // Copies the descriptor, not the pixels: draws land in the surface itself, which must outlive
    // the target.
    target.color = color.memory;
    return target;
}

// A target with a z-buffer: 16 bits in 16-bit cells, or 24 bits in 32-bit cells under 8 others.
inline d3d_raster::RenderTarget TargetWithDepth(Surface& color, Surface& depth) {
    d3d_raster::RenderTarget target = TargetOf(color);
    target.depth = depth.memory;
    target.depthBits = depth.memory.bitsPerPixel == 16 ? 16 : 24;
    return target;
}

inline d3d_raster::RasterTexture TextureOf(const Surface& surface) {
    d3d_raster::RasterTexture texture;
    // Borrows the pixels too. hasColorKey keeps its default, so a test of colour keys must set it.
    texture.memory = surface.memory;
    return texture;
}

// Expects 8-bit channels: 0xFF646464 with index 2 gives 0x64, or 100. Pixels of a 16-bit surface
// must go through Argb() first.
inline int Channel(uint32_t argb, int index) {
    return (argb >> (8 * index)) & 0xFF;
}  // 0 b, 1 g, 2 r, 3 a

}  // namespace raster_test
