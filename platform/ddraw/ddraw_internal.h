// What the rest of the platform layer needs from DirectDraw, and the hooks through which the
// Direct3D, GDI and window stand-ins plug into it.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/surface_memory.h"
#include "platform/host/host.h"

namespace ddraw_internal {

// The display mode of the virtual desktop as DirectDraw has set it (the host's desktop until
// SetDisplayMode changes it). GetSystemMetrics and GetDeviceCaps(BITSPIXEL) report this.
host::DisplayMode CurrentDisplayMode();

// Whether a DirectDraw object holds the exclusive full-screen cooperative level, and its window.
bool IsExclusive();
HWND ExclusiveWindow();

// Answers IDirectDraw7::QueryInterface for interfaces DirectDraw does not implement itself
// (IID_IDirect3D7): the Direct3D stand-in registers it. It returns E_NOINTERFACE for an iid it
// does not know and leaves *object null then.
using Direct3DFactory = HRESULT (*)(IDirectDraw7* directDraw, REFIID iid, void** object);
void SetDirect3DFactory(Direct3DFactory factory);

// Where a window's client area is on the virtual desktop, in screen coordinates. The window
// stand-in registers it; without it (or when it answers false) a blit to the primary surface
// treats its own destination rectangle as the client area.
using WindowLocator = bool (*)(HWND window, RECT* clientAreaOnScreen);
void SetWindowLocator(WindowLocator locator);

// Device contexts on surface memory, from the GDI stand-in. Without them GetDC fails with
// DDERR_CANTCREATEDC.
using SurfaceDCCreator = HDC (*)(const SurfaceMemory& memory);
using SurfaceDCReleaser = void (*)(HDC dc);
void SetSurfaceDCProvider(SurfaceDCCreator create, SurfaceDCReleaser release);

// The z-buffer attached to a surface (AddAttachedSurface), or null; no reference is added.
IDirectDrawSurface7* AttachedZBuffer(IDirectDrawSurface7* surface);

// Whether the surface is lost now, without asking the host for a scheduled loss.
bool IsSurfaceLost(IDirectDrawSurface7* surface);

// Counts how often the surface has been lost: a device made on it compares this with the count
// it saw when it was made, to learn that its target was lost in between.
uint64_t LossCount(IDirectDrawSurface7* surface);

// Marks every surface in video memory lost (what a display-mode change or another program
// taking the display does); managed textures and system-memory surfaces keep their contents.
void LoseVideoMemorySurfaces();

}  // namespace ddraw_internal
