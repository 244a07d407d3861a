// Surface pixel formats: the RGB layouts the engine meets, and depth-buffer layouts.
#include "platform/ddraw/pixel_format.h"

namespace ddraw_internal {

namespace {

// Translates between DDPIXELFORMAT and the layer's own PixelFormat in both directions. RGB formats
// are limited to the fixed layouts built through Rgb(), while depth formats are built from the
// requested bit depth and mask. A request that fits nothing yields an empty optional, so callers
// must test the result before using it.
PixelFormat Rgb(int bits, int bytes, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    PixelFormat format;
    format.bitsPerPixel = bits;
    format.bytesPerPixel = bytes;
    format.redMask = red;
    format.greenMask = green;
    format.blueMask = blue;
    format.alphaMask = alpha;
    return format;
}

std::optional<PixelFormat> DepthFormat(const DDPIXELFORMAT& description) {
    const int bits = static_cast<int>(description.dwZBufferBitDepth);
    if (bits != 16 && bits != 24 && bits != 32) {
        return std::nullopt;
    }
    PixelFormat format;
    format.bitsPerPixel = bits;
    format.bytesPerPixel = bits == 16 ? 2 : 4;  // 24-bit depth is kept in 32-bit words
    format.depth = true;
    // Without a mask, all bits hold depth: 16 gives 0xFFFF and 24 gives 0xFFFFFF. The shift is
    // done in 64 bits because shifting a 32-bit value by 32 is undefined.
    format.zMask = description.dwZBitMask != 0 ? description.dwZBitMask
                                               : static_cast<uint32_t>((uint64_t{1} << bits) - 1);
    return format;
}

}  // namespace

PixelFormat Rgb565() {
    return Rgb(16, 2, 0xF800, 0x07E0, 0x001F, 0);
}
PixelFormat Rgb555() {
    return Rgb(16, 2, 0x7C00, 0x03E0, 0x001F, 0);
}
PixelFormat Rgb888() {
    return Rgb(24, 3, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}
PixelFormat Xrgb8888() {
    return Rgb(32, 4, 0xFF0000, 0x00FF00, 0x0000FF, 0);
}
PixelFormat Argb8888() {
    return Rgb(32, 4, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000);
}

// A 16-bit screen is 565, never 555, and a 32-bit one has no alpha.
std::optional<PixelFormat> DisplayFormat(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16:
            return Rgb565();
        case 24:
            return Rgb888();
        case 32:
            return Xrgb8888();
        default:
            return std::nullopt;
    }
}

std::optional<PixelFormat> FromDescription(const DDPIXELFORMAT& description) {
    // Tested first, so a description with both flags is read as a depth buffer.
    if ((description.dwFlags & DDPF_ZBUFFER) != 0) {
        return DepthFormat(description);
    }
    if ((description.dwFlags & DDPF_RGB) == 0) {
        return std::nullopt;
    }
    // A 32-bit description with an alpha mask but no DDPF_ALPHAPIXELS becomes Xrgb8888, because
    // the mask is then ignored.
    const uint32_t alpha = (description.dwFlags & DDPF_ALPHAPIXELS) != 0 ? description.dwRGBAlphaBitMask : 0;
    const PixelFormat asked = Rgb(static_cast<int>(description.dwRGBBitCount), 0, description.dwRBitMask,
                                  description.dwGBitMask, description.dwBBitMask, alpha);
    for (const PixelFormat& known : {Rgb565(), Rgb555(), Rgb888(), Xrgb8888(), Argb8888()}) {
        // The description gives no bytes per pixel, so both sides are compared with 0 there and
        // the known format is returned with its real count. 16 bits with masks 0x7C00, 0x03E0 and
        // 0x001F gives Rgb555 with 2 bytes.
        PixelFormat candidate = known;
        candidate.bytesPerPixel = 0;
        if (candidate == asked) {
            return known;
        }
    }
    return std::nullopt;
}

DDPIXELFORMAT ToDescription(const PixelFormat& format) {
    DDPIXELFORMAT description{};
    description.dwSize = sizeof(DDPIXELFORMAT);
    if (format.depth) {
        description.dwFlags = DDPF_ZBUFFER;
        description.dwZBufferBitDepth = static_cast<DWORD>(format.bitsPerPixel);
        description.dwZBitMask = format.zMask;
        return description;
    }
    // The flag follows the mask, so FromDescription will read the alpha back.
    description.dwFlags = DDPF_RGB | (format.alphaMask != 0 ? DDPF_ALPHAPIXELS : 0);
    description.dwRGBBitCount = static_cast<DWORD>(format.bitsPerPixel);
    description.dwRBitMask = format.redMask;
    description.dwGBitMask = format.greenMask;
    description.dwBBitMask = format.blueMask;
    description.dwRGBAlphaBitMask = format.alphaMask;
    return description;
}

}  // namespace ddraw_internal
