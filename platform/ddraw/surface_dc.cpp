// Device contexts on surfaces. GDI draws straight into the surface's memory, so a DC may be taken
// on a surface the engine holds locked (it writes text between its own pixel writes); while a DC
// is out, blits and new locks of the surface are refused as busy, as with a lock.
#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/presentation.h"
#include "platform/ddraw/surface.h"

namespace ddraw_internal {

HRESULT Surface::GetDC(HDC* result) {
    FinishQueuedDraws();
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::GetDC")) {
        return *failure;
    }
    if (result == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    TakeScheduledLoss();
    if (lost) {
        return DDERR_SURFACELOST;
    }
    if (dc != nullptr) {
        return DDERR_SURFACEBUSY;
    }
    const SurfaceDCCreator create = State().createSurfaceDC;
    if (create == nullptr || format.depth) {
        return DDERR_CANTCREATEDC;
    }
    dc = create(Memory());
    if (dc == nullptr) {
        return DDERR_CANTCREATEDC;
    }
    *result = dc;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC released) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::ReleaseDC")) {
        return *failure;
    }
    if (dc == nullptr) {
        return DDERR_NODC;
    }
    if (released != dc) {
        return DDERR_INVALIDPARAMS;
    }
    if (State().releaseSurfaceDC != nullptr) {
        State().releaseSurfaceDC(dc);
    }
    dc = nullptr;
    if (IsPrimary()) {
        ShowPrimary(*this, Bounds());
    }
    return DD_OK;
}

}  // namespace ddraw_internal
