// The pixels of a DirectDraw surface as the platform's own renderers see them: the GDI device
// context on a surface and the Direct3D device draw straight into this memory.
#pragma once

#include <cstdint>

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

}  // namespace ddraw_internal
