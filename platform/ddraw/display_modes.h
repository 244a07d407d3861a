// The virtual desktop's display mode: which modes exist, changing and describing them, and the
// raster that the clock drives through each refresh.
#pragma once

#include <optional>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/host/host.h"

namespace ddraw_internal {

// The host's modes that DirectDraw can show (16, 24 and 32 bits), in the host's order.
std::vector<host::DisplayMode> AvailableModes();

// The listed mode of this size and depth (any refresh when `refreshRate` is 0), or the desktop's
// own mode when it matches.
std::optional<host::DisplayMode> FindMode(int width, int height, int bitsPerPixel, int refreshRate);

// Switches the virtual desktop to `mode`; a real change loses the surfaces in video memory.
void ChangeDisplayMode(const host::DisplayMode& mode);

// A surface description of a display mode, as EnumDisplayModes and GetDisplayMode give it.
DDSURFACEDESC2 DescribeMode(const host::DisplayMode& mode);

// The refresh rate of the current mode; 60 when the host does not know it.
int RefreshRate();

// The raster line now (0 at the top of the picture), or none during the vertical blank.
std::optional<DWORD> ScanLineNow();

}  // namespace ddraw_internal
