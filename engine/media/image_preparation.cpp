// Turning a sized image into a ready one: conversion of the pixel copy to the screen depth, the
// alpha decision (alpha map, embedded alpha, alpha from black, colour key), the surface with its
// row table and clipper, and the upload with shrinking and edge replication.
#include <cstdio>
#include <cstring>

#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "platform/d3d/d3d.h"
#include "platform/win32/win32.h"

namespace {

// Takes an image whose pixels are filled in and makes it drawable. Prepare drives the rest in a
// fixed order: it converts the pixel copy to the screen depth, settles whether alpha is kept,
// turned into a colour key or dropped, then creates the surface and uploads. The steps communicate
// through the image's format bits, the alphaMap array and the scale factors, so each relies on
// what the previous one left there. CreateSurface derives the scales and the row table, and
// TransferToSurface uses those scales to shrink the pixels if the surface came out smaller.
// Without a surface the image stays usable from its pixel copy.
unsigned DepthBitOfScreen(int depth) {
    switch (depth) {
        case 8:
            return IMG_8BIT;
        case 16:
            return IMG_HIGHCOLOR;
        case 24:
            return IMG_TRUECOLOR;
        case 32:
            return IMG_TRUECOLOR32;
        default:
            return 0;
    }
}

int BitsOf(unsigned bit) {
    switch (bit) {
        case IMG_HIGHCOLOR:
            return 16;
        case IMG_TRUECOLOR:
            return 24;
        case IMG_TRUECOLOR32:
            return 32;
        default:
            return 8;
    }
}

// Copying through memcpy allows pixels at any address, whatever their alignment.
uint32_t Read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t Read16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

}  // namespace

void ImageQ::Prepare(uint32_t opts) {
    options = opts;
    const unsigned screenBit = DepthBitOfScreen(Tesmar.GetDepth());
    // Pixels with embedded alpha are left at 32 bits for now, since a conversion would lose the
    // fourth byte. An unknown screen depth gives 0 and leaves the format alone.
    if (!(format & IMG_EMBEDALPHA) && screenBit != 0) {
        ConvertFormat(screenBit);
    }
    pixelCount = width * height;
    // Full size is assumed until CreateSurface finds a surface smaller than the image.
    scaleX = scaleY = 1.0f;
    if (format & IMG_ALPHAMAP) {
        if (opts & IMGOPT_COLORKEY) {
            AlphaToColorKey();
        }
    } else if (format & IMG_EMBEDALPHA) {
        // From here on the alpha map bit means that the image has alpha of either kind. No array
        // is made for embedded alpha; TransferToSurface keeps the fourth byte when alphaMap is
        // null.
        format |= IMG_ALPHAMAP;
    } else if ((opts & IMGOPT_ALPHA) && !(opts & IMGOPT_COLORKEY)) {
        // Runs after the conversion, so blackness is judged on the pixels as they will be shown.
        MakeAlphaFromBlack();
    }
    // A colour key overrides alpha even when both options are given. CreateSurface repeats this
    // test to choose the surface format, so the two conditions have to stay the same.
    const bool keepsAlpha = (opts & IMGOPT_ALPHA) && (format & IMG_ALPHAMAP) && !(opts & IMGOPT_COLORKEY);
    if (!keepsAlpha) {
        if (format & IMG_ALPHAMAP) {
            if (format & IMG_EMBEDALPHA) {
                format &= ~IMG_EMBEDALPHA;
                // Makes up for the conversion skipped at the top. A 32-bit bitmap with embedded
                // alpha, prepared without the alpha option on a 16-bit screen, becomes 16-bit
                // here; on a 32-bit screen its pixels already fit.
                if (screenBit != 0 && screenBit != IMG_TRUECOLOR32) {
                    ConvertFormat(screenBit);
                }
            }
            format &= ~IMG_ALPHAMAP;
        }
        delete[] alphaMap;
        alphaMap = nullptr;
    }
    CreateSurface();
    if (surfaceKind != 0) {
        TransferToSurface();
        // The pixel copy may be dropped only after the upload has read it, and only when there is
        // a surface to hold the picture.
        if (Tesmar.GetDiscardImagePixels()) {
            FreePixels();
        }
    } else {
        // With no surface the row table addresses the pixel copy, whose rows are exactly width
        // pixels long. The entry at y == height marks the end of the last row, unless the table is
        // full before that.
        for (int y = 0; y <= height && y < kImageRowTableSize; ++y) {
            rowOffsets[y] = y * width;
        }
    }
    state = '*';
    ResetFilterArea();
}

// Rewrites the pixel copy in another depth and swaps the depth bit in format. Going from 8 bits to
// a deeper format is refused with a message and leaves the image as it was.
void ImageQ::ConvertFormat(unsigned target) {
    const unsigned source = FormatBit(format);
    const int targetBits = BitsOf(target);
    if (source == IMG_8BIT && target != IMG_8BIT && targetBits > 8) {
        char text[80];
        std::snprintf(text, sizeof text, "Unsupported color conversion operation (8 to %d bit).", targetBits);
        Tesmar.ErrorBox(text);
        return;
    }
    if (target == IMG_8BIT && source != 0 && source != IMG_8BIT && source != 0x08) {
        char text[80];
        std::snprintf(text, sizeof text, "Error: Unsupported color conversion operation (%d to 8 bit).",
                      BitsOf(source));
        MessageBoxA(Tesmar.GetWindowHandle(), text, "Tesmar Error", MB_ICONERROR);
    } else if (source != target && source != 0 && pixels != nullptr &&
               (source == IMG_HIGHCOLOR || source == IMG_TRUECOLOR || source == IMG_TRUECOLOR32) &&
               (target == IMG_HIGHCOLOR || target == IMG_TRUECOLOR || target == IMG_TRUECOLOR32)) {
        // The conversion to screen pixels depends on the shifts, and a red shift of 0 is taken as
        // a sign that they have not been set up.
        if (Tesmar.redShift == 0) {
            Tesmar.ReportError(NO_INIT);
        }
        const int rs = Tesmar.redShift, gs = Tesmar.greenShift, bs = Tesmar.blueShift;
        const unsigned from = BytesPerPixel(static_cast<uint8_t>(source)),
                       to = BytesPerPixel(static_cast<uint8_t>(target));
        // Source and target pixels can differ in size, so the result goes to a new buffer and the
        // old one is freed afterwards.
        uint8_t* converted = new uint8_t[static_cast<size_t>(pixelCount) * to];
        for (int i = 0; i < pixelCount; ++i) {
            const uint8_t* p = pixels + static_cast<size_t>(i) * from;
            uint8_t* q = converted + static_cast<size_t>(i) * to;
            uint32_t r, g, b;
            if (source == IMG_HIGHCOLOR) {
                const uint16_t w = Read16(p);
                // Widening shifts the bits up and leaves the low ones zero, so a white 16-bit
                // pixel becomes 248, 252, 248 rather than 255 in each channel.
                r = (w >> 11) << 3, g = ((w >> 5) & 63) << 2, b = (w & 31) << 3;
            } else if (source == IMG_TRUECOLOR) {
                r = p[0], g = p[1], b = p[2];
            } else {
                const uint32_t v = Read32(p);
                // The top byte is ignored, so alpha does not survive a conversion from 32 bits.
                r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
            }
            if (target == IMG_TRUECOLOR) {
                q[0] = static_cast<uint8_t>(r), q[1] = static_cast<uint8_t>(g),
                q[2] = static_cast<uint8_t>(b);
            } else if (target == IMG_TRUECOLOR32) {
                const uint32_t v = (r << rs) + (g << gs) + (b << bs);
                std::memcpy(q, &v, 4);
            } else {
                // 32-bit pixels always go to a fixed 5-6-5 word; 24-bit ones follow the screen's shifts.
                const uint16_t w =
                    source == IMG_TRUECOLOR32
                        ? static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
                        : static_cast<uint16_t>(((r >> 3) << rs) | ((g >> 2) << gs) | ((b >> 3) << bs));
                // For a 32-bit source with red 200, green 100 and blue 50, the channels reduce to
                // 25, 25 and 6, and the word is 51200 + 800 + 6 = 52006, or 0xCB26.
                std::memcpy(q, &w, 2);
            }
        }
        delete[] pixels;
        pixels = converted;
    }
    // Only the depth bit is exchanged; the other flags, such as the alpha map bit, are carried
    // over.
    format = static_cast<uint8_t>((format & ~source) | target);
}

// Gives fully transparent alpha to pixels whose bytes are all zero and full opacity to the rest.
// An image that already has alpha is left alone.
void ImageQ::MakeAlphaFromBlack() {
    if (format & IMG_ALPHAMAP) {
        return;
    }
    delete[] alphaMap;
    alphaMap = new uint8_t[static_cast<size_t>(width) * height];
    const unsigned bytes = BytesPerPixel();
    for (int i = 0; i < width * height; ++i) {
        bool black = true;
        for (unsigned k = 0; k < bytes; ++k) {
            // The test is exact at the current depth. On a 16-bit screen a source colour of 7, 3,
            // 7 has already been reduced to the word 0 by ConvertFormat, so it turns transparent
            // as well.
            black = black && pixels[static_cast<size_t>(i) * bytes + k] == 0;
        }
        alphaMap[i] = black ? 0 : 255;
    }
    format |= IMG_ALPHAMAP;
}

// Folds the alpha map into the pixels, with the word 0 meaning transparent. Pixels are changed
// only at 16 bits; at other depths just the flags change. The map itself is freed later by
// Prepare.
void ImageQ::AlphaToColorKey() {
    if (!(format & IMG_ALPHAMAP)) {
        return;
    }
    if (FormatBit(format) == IMG_HIGHCOLOR && pixels != nullptr && alphaMap != nullptr) {
        for (int i = 0; i < pixelCount; ++i) {
            uint16_t w = Read16(pixels + i * 2);
            if (w == 0) {
                w = 1;  // black that must stay visible becomes the darkest blue
            }
            // Tested after black has been raised to 1, so 0 is left for transparent pixels alone.
            // An alpha of 15 is transparent, while 16 and above keep the colour.
            if (alphaMap[i] < 16) {
                w = 0;
            }
            std::memcpy(pixels + i * 2, &w, 2);
        }
    }
    format &= ~IMG_ALPHAMAP;
    format |= IMG_ALPHAKEYED;
}

// Creates the surface for the current options and format, then derives the scales and the row
// table from the size and pitch it really has. On failure surfaceKind stays 0, which sends Prepare
// to its fallback.
void ImageQ::CreateSurface() {
    const bool texture = !(options & IMGOPT_PLAINSURFACE);
    const bool withAlpha =
        (options & IMGOPT_ALPHA) && (format & IMG_ALPHAMAP) && !(options & IMGOPT_COLORKEY);
    const bool renderTarget = (options & IMGOPT_RENDERTARGET) != 0;
    // Size and pixel format are requests; the code below reads back what was granted.
    surface = Tesmar.CreateImageSurface(width, height, texture, withAlpha ? 1 : 0, renderTarget);
    if (surface == nullptr) {
        surfaceKind = 0;
        return;
    }
    DDPIXELFORMAT pixelFormat{};
    pixelFormat.dwSize = sizeof pixelFormat;
    surface->GetPixelFormat(&pixelFormat);
    surfaceBits = static_cast<int32_t>(pixelFormat.dwRGBBitCount);
    // Only a texture that is also a render target gets its own 3D device. If the device cannot be
    // made, the surface is still set up and used.
    if (renderTarget && texture && Tesmar.CreateDevice3D(&device, &surface)) {
        // Clamping stops the linear filter set below from blending in pixels of the opposite edge.
        device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
        device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);
        device->SetRenderState(D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    }
    surfaceKind = texture ? 2 : 1;
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    surface->GetSurfaceDesc(&desc);
    surfaceWidth = static_cast<int32_t>(desc.dwWidth);
    surfaceHeight = static_cast<int32_t>(desc.dwHeight);
    // A 1024-pixel image on a 512-pixel surface gets a scale of 0.5. A larger surface leaves the
    // scale at 1, and the upload then repeats the edge pixels instead.
    if (surfaceWidth < width)
        scaleX = static_cast<float>(surfaceWidth) / static_cast<float>(width);
    if (surfaceHeight < height)
        scaleY = static_cast<float>(surfaceHeight) / static_cast<float>(height);
    // Rows are counted in the surface's own pixels: that is what pixel access and the upload address.
    const int divisor =
        surfaceBits > 0 ? surfaceBits / 8 : (withAlpha ? 4 : static_cast<int>(BytesPerPixel()));
    // The pitch is in bytes and the table in pixels: 2048 bytes at 32 bits are 512 pixels. The
    // pitch may exceed the visible row, so the width cannot stand in for it.
    const int pitchPixels = desc.lPitch / (divisor > 0 ? divisor : 1);
    const int last = height > surfaceHeight ? height : surfaceHeight;
    for (int y = 0; y <= last && y < kImageRowTableSize; ++y) {
        // Maps an image row to the surface row that holds it. With a scale of 0.5, rows 0 and 1
        // both lead to surface row 0, and row 2 leads to row 1.
        rowOffsets[y] = static_cast<int>(y * scaleY) * pitchPixels;
    }
    IDirectDrawClipper* clipper = nullptr;
    if (Tesmar.GetDirectDraw() == nullptr ||
        Tesmar.GetDirectDraw()->CreateClipper(0, &clipper, nullptr) != DD_OK) {
        // Without a clipper the surface is still complete, so this is not treated as a failure.
        return;
    }
    // RGNDATA expects its rectangles directly behind the header; this struct reserves room for
    // exactly one.
    struct {
        RGNDATAHEADER header;
        RECT rect;
    } region{};
    region.header.dwSize = sizeof(RGNDATAHEADER);
    region.header.iType = RDH_RECTANGLES;
    region.header.nCount = 1;
    region.header.nRgnSize = sizeof(RECT);
    // The clip area is the image's size, not the surface's, so clipped blits onto a larger surface
    // stay out of its spare columns and rows.
    region.header.rcBound = RECT{0, 0, width, height};
    region.rect = RECT{0, 0, width, height};
    if (clipper->SetClipList(reinterpret_cast<RGNDATA*>(&region), 0) == DD_OK) {
        surface->SetClipper(clipper);
    }
    clipper->Release();  // the surface holds its own reference
}

// Keeps, of each group of source columns, the first, and of each group of rows, the last; the
// rows keep their length of `width` pixels.
void ImageQ::ShrinkPixelsInPlace(int bytesPerPixel) {
    const int c = bytesPerPixel;
    float accY = 0;
    uint8_t* destRow = pixels;
    uint8_t* destMap = alphaMap;
    for (int y = 0; y < height; ++y) {
        const uint8_t* sourceRow = pixels + static_cast<size_t>(y) * width * c;
        const uint8_t* sourceMap = alphaMap != nullptr ? alphaMap + static_cast<size_t>(y) * width : nullptr;
        // Starting at 1 keeps the first column. With a width of 4 and a scale of 0.5, columns 0
        // and 2 are taken. The row counter starts at 0 instead, so rows 0 and 1 both write
        // destination row 0 and row 1 is what remains.
        float accX = 1;
        if (accY >= 1) {
            accY -= 1;
            destRow += static_cast<size_t>(width) * c;
            if (destMap != nullptr)
                destMap += width;
        }
        int column = 0;
        for (int x = 0; x < width; ++x) {
            if (accX >= 1) {
                accX -= 1;
                // The scales are at most 1, so the destination never runs ahead of the source and
                // unread pixels are not overwritten. The two can coincide, which memmove allows.
                std::memmove(destRow + column * c, sourceRow + x * c, c);
                if (destMap != nullptr)
                    destMap[column] = sourceMap[x];
                ++column;
            }
            accX += scaleX;
        }
        accY += scaleY;
    }
}

// Writes the pixel copy, with its alpha if it has any, into the locked surface. It does nothing
// without a surface or pixels. Shrinking changes the pixel copy itself, so afterwards that copy
// holds the reduced picture.
void ImageQ::TransferToSurface() {
    if (surfaceKind == 0 || pixels == nullptr) {
        return;
    }
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    HRESULT result = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (result != DD_OK) {
        Tesmar.ReportDirectDrawError(result);
        return;
    }
    const unsigned depth = FormatBit(format);
    const int c = static_cast<int>(BytesPerPixel());
    int w = width, h = height;
    if (scaleX != 1 || scaleY != 1) {
        ShrinkPixelsInPlace(c);
        w = static_cast<int>(width * scaleX);
        h = static_cast<int>(height * scaleY);
    }
    const int destBits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    const bool hasMap = (format & IMG_ALPHAMAP) != 0;
    int destBytes = 0;  // bytes per destination pixel; 0 writes nothing
    if (depth == IMG_8BIT) {
        MessageBoxA(Tesmar.GetWindowHandle(),
                    "Error: Unsupported transfer operation (8 bit image to surface).", "Tesmar Error",
                    MB_ICONERROR);
    } else if (depth == IMG_HIGHCOLOR) {
        // An image with alpha needs a 32-bit surface, whatever depth its own pixels have.
        destBytes = hasMap ? 4 : 2;
    } else if (depth == IMG_TRUECOLOR) {
        destBytes = hasMap ? 4 : (destBits == 24 ? 3 : destBits == 32 ? 4 : 0);
    } else if (depth == IMG_TRUECOLOR32) {
        destBytes = 4;
    }
    // The surface must hold what is written: a fallback surface of another depth gets nothing.
    if (destBytes != 0 && destBytes * 8 != destBits) {
        destBytes = 0;
    }
    if (destBytes != 0) {
        uint8_t* base = static_cast<uint8_t*>(desc.lpSurface);
        const int pitch = desc.lPitch;
        auto put = [&](int x, int y, uint32_t v) {
            // Copies the low destBytes bytes of v, so a 16-bit surface receives just the lower
            // word.
            std::memcpy(base + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * destBytes, &v,
                        destBytes);
        };
        const int rs = Tesmar.redShift, gs = Tesmar.greenShift, bs = Tesmar.blueShift;
        const uint32_t rm = Tesmar.redMask, gm = Tesmar.greenMask, bm = Tesmar.blueMask;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Uses width rather than w, because ShrinkPixelsInPlace leaves the rows at their
                // original length.
                const size_t i = static_cast<size_t>(y) * width + x;
                const uint8_t* p = pixels + i * c;
                const uint32_t a = alphaMap != nullptr ? alphaMap[i] : 0;
                uint32_t v;
                if (depth == IMG_HIGHCOLOR) {
                    const uint32_t word = Read16(p);
                    // Builds an alpha, red, green, blue word from the 16-bit pixel. With 5-6-5
                    // masks, pure red 0xF800 and alpha 255 give 31, then 248, and so 0xFFF80000.
                    v = hasMap ? (a << 24) | ((((word & rm) >> rs) << 3) << 16) |
                                     ((((word & gm) >> gs) << 2) << 8) | (((word & bm) >> bs) << 3)
                               : word;
                } else if (depth == IMG_TRUECOLOR) {
                    const uint32_t rgb = (static_cast<uint32_t>(p[0]) << 16) | (p[1] << 8) | p[2];
                    v = hasMap ? (a << 24) + rgb
                               : (destBytes == 3 ? (p[0] | (p[1] << 8) | (p[2] << 16)) : rgb);
                } else {
                    v = Read32(p);
                    // A separate map replaces the top byte; embedded alpha has no map and is
                    // already in v.
                    if (hasMap && alphaMap != nullptr)
                        v = (a << 24) + (v & 0x00FFFFFF);
                }
                put(x, y, v);
                // Spare space next to the picture gets copies of its edges, so that texture
                // filtering across a border does not pick up undefined pixels. For a width of 100
                // on a 128-pixel surface, column 100 repeats column 99, and column 127 repeats
                // column 0 for coordinates just left of the start. Rows are treated the same way.
                const bool wider = surfaceWidth > w, higher = surfaceHeight > h;
                if (x == w - 1 && wider)
                    put(x + 1, y, v);
                if (y == h - 1 && higher) {
                    put(x, y + 1, v);
                    if (x == w - 1 && wider)
                        put(x + 1, y + 1, v);
                }
                if (x == 0 && wider)
                    put(surfaceWidth - 1, y, v);
                if (y == 0 && higher)
                    put(x, surfaceHeight - 1, v);
            }
        }
    }
    // Reached even when nothing was written, since the surface has been locked since the start and
    // must be released.
    result = surface->Unlock(nullptr);
    if (result != DD_OK) {
        Tesmar.ReportDirectDrawError(result);
    }
}
