// Image surfaces: the kind of surface an image gets, its size under the 3D device's texture rules,
// 32-bit alpha, black as the colour key, and the count of the memory each surface takes.
#include <cstdio>
#include <cstring>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/d3d/d3d.h"

namespace {

// Builds the DirectDraw surface an image is drawn from, and falls back in steps when the hardware
// cannot give what was asked. A texture request with a 3D device present goes through the size
// fitting first; other requests become plain offscreen surfaces of the exact size given. Creation
// is tried with the alpha format if one is wanted, then without it. A surface that succeeds once
// the engine is initialised has its memory added to the engine's count, from the fitted size and
// the depth really obtained.
DWORD PowerOfTwoAtLeast(DWORD n) {
    DWORD p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

bool SameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Fits a texture's size to the device's rules and the engine's limits.
void FitTextureSize(WinDX& engine, DDSURFACEDESC2& desc, bool renderTarget) {
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    D3DDEVICEDESC7 caps{};
    engine.device3D->GetCaps(&caps);
    // Hardware devices get managed textures, which DirectDraw moves in and out of video memory
    // itself. Other devices, such as software rasterisers, read textures from system memory.
    if (SameGuid(caps.deviceGUID, IID_IDirect3DHALDevice) ||
        SameGuid(caps.deviceGUID, IID_IDirect3DTnLHalDevice)) {
        desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    } else {
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
    }
    if (renderTarget) {
        desc.ddsCaps.dwCaps |= DDSCAPS_3DDEVICE;
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_HINTDYNAMIC;
    } else {
        desc.ddsCaps.dwCaps2 |= DDSCAPS2_HINTSTATIC;
    }
    DWORD width = desc.dwWidth, height = desc.dwHeight;
    // The steps run in order: 300x200 becomes 512x256 under the power-of-two rule, then 512x512 if
    // it must be square. With a limit of 256 it drops to 256x256, and low-resolution mode halves
    // that to 128x128.
    if (caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_POW2) {
        width = PowerOfTwoAtLeast(width);
        height = PowerOfTwoAtLeast(height);
    }
    // Render targets are made square even when the device does not demand it, using the longer
    // side so the image still fits before the limits apply.
    if ((caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) || renderTarget) {
        width = height = width > height ? width : height;
    }
    auto smallest = [](DWORD a, DWORD b, DWORD c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); };
    width = smallest(width, static_cast<DWORD>(engine.maxTextureWidth), caps.dwMaxTextureWidth);
    height = smallest(height, static_cast<DWORD>(engine.maxTextureHeight), caps.dwMaxTextureHeight);
    if (engine.lowResTextures) {
        width >>= 1;
        height >>= 1;
    }
    // The device minimum is applied last, so halving cannot push a side below what the device
    // accepts.
    if (width < caps.dwMinTextureWidth)
        width = caps.dwMinTextureWidth;
    if (height < caps.dwMinTextureHeight)
        height = caps.dwMinTextureHeight;
    // The fitted size replaces the requested one, and the memory count and the log read it from
    // here.
    desc.dwWidth = width;
    desc.dwHeight = height;
}

void LogSurfaceLine(unsigned kilobytes, int width, int height, int alpha, const DDSURFACEDESC2& made,
                    DWORD bits) {
    char field[32];
    std::snprintf(field, sizeof field, "%05d", static_cast<int>(kilobytes));
    // Leading zeros become spaces but the last digit stays: "00256" turns into "  256", and
    // "00000" into "    0".
    for (char* c = field; *c == '0' && c[1] != '\0'; ++c) {
        *c = ' ';
    }
    char line[160];
    std::snprintf(line, sizeof line, "%s KB, %dx%d%s -> %dx%dx%d", field, width, height, alpha ? "+A" : "",
                  static_cast<int>(made.dwWidth), static_cast<int>(made.dwHeight), static_cast<int>(bits));
    DebugOutput.WriteLine(line);
}

}  // namespace

IDirectDrawSurface7* WinDX::CreateImageSurface(int width, int height, bool texture, int alpha,
                                               bool renderTarget) {
    if (directDraw == nullptr) {
        ReportError(NO_INIT);
        if (directDraw == nullptr) {
            return nullptr;  // nothing to create a surface with
        }
    }
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_CKSRCBLT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    // Both ends of the key range are 0, so a keyed blit skips just the pixels whose value is 0.
    desc.ddckCKSrcBlt.dwColorSpaceLowValue = 0;
    desc.ddckCKSrcBlt.dwColorSpaceHighValue = 0;
    if (texture && device3D != nullptr) {
        FitTextureSize(*this, desc, renderTarget);
    } else {
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    }
    if (alpha != 0) {
        DDPIXELFORMAT format{};
        format.dwSize = sizeof format;
        if (backBuffer != nullptr) {
            backBuffer->GetPixelFormat(&format);
        }
        // Flags, depth and masks are set whatever the back buffer reported: alpha in the top byte,
        // then red, green and blue.
        format.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
        format.dwRGBBitCount = 32;
        format.dwRGBAlphaBitMask = 0xFF000000;
        format.dwRBitMask = 0x00FF0000;
        format.dwGBitMask = 0x0000FF00;
        format.dwBBitMask = 0x000000FF;
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat = format;
    }
    IDirectDrawSurface7* surface = nullptr;
    HRESULT result = directDraw->CreateSurface(&desc, &surface, nullptr);
    // The retry drops the explicit format and lets DirectDraw choose, so the image may end up
    // without alpha. If no alpha was asked for, the flag is not set and a second try would be
    // identical.
    if (result != DD_OK && (desc.dwFlags & DDSD_PIXELFORMAT)) {
        desc.dwFlags &= ~DDSD_PIXELFORMAT;
        result = directDraw->CreateSurface(&desc, &surface, nullptr);
    }
    if (result != DD_OK) {
        ReportDirectDrawError(result);
        DebugOutput.WriteLine("Failed to allocate image memory!");
        RequestExit(true);
        return nullptr;
    }
    // Before initialisation the surface is handed over uncounted and unlogged.
    if (state == NO_INIT) {
        return surface;
    }
    // The format is read back from the surface because the retry may have produced another depth
    // than the one requested.
    DDPIXELFORMAT made{};
    made.dwSize = sizeof made;
    surface->GetPixelFormat(&made);
    // Shifting by 13 divides bits by 8 and then by 1024: 256x256 at 32 bits is 2097152 bits, or
    // 256 KB. A 16x16 surface at 16 bits gives 0 and is counted as 1 KB.
    unsigned kilobytes = (desc.dwWidth * desc.dwHeight * made.dwRGBBitCount) >> 13;
    if (kilobytes < 1) {
        kilobytes = 1;
    }
    if (state == STATE_RUNNING) {
        LogSurfaceLine(kilobytes, width, height, alpha, desc, made.dwRGBBitCount);
    }
    AddMemoryUse(static_cast<int>(kilobytes));
    return surface;
}
