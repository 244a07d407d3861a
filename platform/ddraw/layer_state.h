// The state DirectDraw keeps for the whole program: the live surfaces, the video memory they
// take, the hooks the other stand-ins registered, and the questions put to the host first.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/d3d/surface_access.h"
#include "platform/ddraw/ddraw_internal.h"
#include "platform/gdi/gdi_internal.h"

namespace ddraw_internal {

class Surface;

// The video memory the layer reports and hands out.
constexpr int64_t VideoMemoryBytes = 64 * 1024 * 1024;

// Where `window`'s client area lies on the desktop, as USER reports it.
bool LocateClientArea(HWND window, RECT* area);

struct LayerState {
    std::vector<Surface*> surfaces;  // every live surface, in creation order
    int64_t videoBytesInUse = 0;
    bool exclusive = false;
    HWND exclusiveWindow = nullptr;
    const void* exclusiveOwner = nullptr;  // the DirectDraw object holding exclusive mode
    Direct3DFactory direct3DFactory = d3d_internal::QueryDirect3D;
    // Draws Direct3D has queued on a surface, before its pixels are read, written, moved or lost.
    void (*flushDrawsUsing)(IDirectDrawSurface7* surface) = d3d_internal::FlushDrawsUsing;
    WindowLocator windowLocator = LocateClientArea;
    SurfaceDCCreator createSurfaceDC = gdi_internal::CreateSurfaceDC;
    SurfaceDCReleaser releaseSurfaceDC = gdi_internal::ReleaseSurfaceDC;
};

LayerState& State();

// The failure the host injects into `call` ("Interface::Method"), if any.
std::optional<HRESULT> InjectedFailure(std::string_view call);

// Takes a loss of surfaces that the host has scheduled for now.
void TakeScheduledLoss();

}  // namespace ddraw_internal
