// The pixel formats a surface can have, and how they turn into DirectDraw's DDPIXELFORMAT and back.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/ddraw/ddraw.h"

namespace ddraw_internal {

struct PixelFormat {
    int bitsPerPixel = 0;   // as reported (dwRGBBitCount or dwZBufferBitDepth)
    int bytesPerPixel = 0;  // as stored: 2, 3 or 4
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    bool depth = false;  // a z-buffer format: zMask holds the depth bits
    uint32_t zMask = 0;

    bool operator==(const PixelFormat&) const = default;
};

PixelFormat Rgb565();
PixelFormat Rgb555();
PixelFormat Rgb888();
PixelFormat Xrgb8888();
PixelFormat Argb8888();

// The format of surfaces created without one in a display mode of this depth, if it has one.
std::optional<PixelFormat> DisplayFormat(int bitsPerPixel);

// The format a DDPIXELFORMAT asks for, if the layer can store it.
std::optional<PixelFormat> FromDescription(const DDPIXELFORMAT& description);

DDPIXELFORMAT ToDescription(const PixelFormat& format);

}  // namespace ddraw_internal
