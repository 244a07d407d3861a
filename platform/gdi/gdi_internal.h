// What the other platform stand-ins ask of GDI: device contexts on DirectDraw surface memory and
// the depth of the current display mode.
#pragma once

#include "platform/ddraw/surface_memory.h"
#include "platform/win32/windows_types.h"

namespace gdi_internal {

// A device context that draws straight into a surface's memory (IDirectDrawSurface7::GetDC). The
// memory must stay where it is until ReleaseSurfaceDC; locking the surface does not disturb it.
// Null when the memory is not a 16-, 24- or 32-bit RGB picture.
HDC CreateSurfaceDC(const ddraw_internal::SurfaceMemory& memory);
void ReleaseSurfaceDC(HDC hdc);

// The display depth that GetDeviceCaps(BITSPIXEL) reports and that device-dependent bitmaps of the
// screen take. DirectDraw sets it on SetDisplayMode; 0 goes back to the host's desktop depth.
void SetDisplayDepth(int bitsPerPixel);
int DisplayDepth();

}  // namespace gdi_internal
