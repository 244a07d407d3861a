// The seam between Direct3D and DirectDraw: what the device needs to know of a surface, and the
// Direct3D object that DirectDraw hands out for IID_IDirect3D7.
//
// The device uses DirectDraw's answers (DirectDrawSurfaceAccess) unless tests of the device
// install surfaces of their own (InstallSurfaceAccess).
#pragma once

#include <cstdint>

#include "platform/d3d/d3d.h"
#include "platform/ddraw/surface_memory.h"

namespace d3d_internal {

struct SurfaceAccess {
    // The surface's pixels as they are now (bits may move across a loss or a restore).
    ddraw_internal::SurfaceMemory (*memoryOf)(IDirectDrawSurface7* surface) = nullptr;
    // The z-buffer attached to a render surface, or null; and a z-buffer's bits of depth.
    IDirectDrawSurface7* (*attachedZBuffer)(IDirectDrawSurface7* surface) = nullptr;
    int (*zBufferBitDepth)(IDirectDrawSurface7* zBuffer) = nullptr;
    // How many times the surface has been lost so far (a device made before a loss is lost).
    uint64_t (*lossCount)(IDirectDrawSurface7* surface) = nullptr;
    bool (*isLost)(IDirectDrawSurface7* surface) = nullptr;
    // Whether the surface is locked or has a device context out (null: never).
    bool (*isBusy)(IDirectDrawSurface7* surface) = nullptr;
    // The surface's source colour key, raw values of its format; false when it has none.
    bool (*sourceColorKey)(IDirectDrawSurface7* surface, uint32_t* low, uint32_t* high) = nullptr;
    // Fills a DDPIXELFORMAT describing a z-buffer of that many bits.
    void (*describeZBufferFormat)(int bits, DDPIXELFORMAT* format) = nullptr;
    // References held by the device on its render surface and its bound texture.
    void (*addRef)(IDirectDrawSurface7* surface) = nullptr;
    void (*release)(IDirectDrawSurface7* surface) = nullptr;
};

void InstallSurfaceAccess(const SurfaceAccess& access);
const SurfaceAccess& CurrentSurfaceAccess();

// Draws every device's queued triangles that read or write `surface`. DirectDraw calls it before
// it reads or writes a surface's pixels, or moves or loses them.
void FlushDrawsUsing(IDirectDrawSurface7* surface);

// A new Direct3D object (one reference) for DirectDraw's QueryInterface(IID_IDirect3D7).
IDirect3D7* CreateDirect3D();

// DirectDraw's answers for its own surfaces.
SurfaceAccess DirectDrawSurfaceAccess();

// What IDirectDraw7::QueryInterface hands out for IID_IDirect3D7: a new Direct3D object.
HRESULT QueryDirect3D(IDirectDraw7* directDraw, REFIID iid, void** object);

// The quirk that makes a blend configuration render wrongly, for a factor pair, as the host's
// IsQuirkEnabled is asked for it: "blend:<SRC>/<DEST>" with the factor names without
// D3DBLEND_ ("blend:DESTCOLOR/ONE"), or the engine mode that uses the pair ("blend:intensify").
// A configuration so switched writes its source as if the factors were ONE / ZERO.
bool IsBlendQuirkEnabled(DWORD srcBlend, DWORD destBlend);

}  // namespace d3d_internal
