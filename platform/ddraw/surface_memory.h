// The pixels of a DirectDraw surface as the platform's own renderers see them: the GDI device
// context on a surface and the Direct3D device draw straight into this memory.
#pragma once

#include <cstdint>

class IDirectDrawSurface7;

namespace ddraw_internal {

struct SurfaceMemory {
    uint8_t* bits = nullptr;  // top row first
    int pitch = 0;            // bytes from one row to the next
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;  // 16, 24 or 32
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;  // non-zero only for 32-bit ARGB surfaces and textures
};

// The memory of a surface made by this layer's DirectDraw; whole, whether locked or not. For a
// z-buffer the masks are 0 and bitsPerPixel is the stored width (16 or 32).
SurfaceMemory MemoryOf(IDirectDrawSurface7* surface);

}  // namespace ddraw_internal
