// The program-wide DirectDraw state, the registration of hooks, and the host's fault injection.
#include "platform/ddraw/layer_state.h"

#include "platform/ddraw/surface.h"
#include "platform/win32/window_manager.h"

namespace ddraw_internal {

// Holds the one LayerState that the DirectDraw code shares, built on first use, with the small
// functions that read or change it. Setters replace its default hooks. The host is asked here for
// injected failures and scheduled losses, and a scheduled loss ends in LoseVideoMemorySurfaces,
// just as a mode change does.
LayerState& State() {
    // Never destroyed: game globals release their surfaces after main returns.
    static LayerState* state = new LayerState();
    return *state;
}

bool LocateClientArea(HWND window, RECT* area) {
    RECT client;
    POINT origin{0, 0};
    // A client rectangle starts at 0,0, so right and bottom are its size. A 640x480 area with its
    // origin at 100,50 gives 100,50,740,530.
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin)) {
        return false;
    }
    *area = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return true;
}

std::optional<HRESULT> InjectedFailure(std::string_view call) {
    const std::optional<int32_t> code = host::CurrentHost().InjectedFailure(call);
    if (!code) {
        return std::nullopt;
    }
    return static_cast<HRESULT>(*code);
}

void TakeScheduledLoss() {
    if (host::CurrentHost().TakeScheduledLoss("surfaces")) {
        LoseVideoMemorySurfaces();
    }
}

void LoseVideoMemorySurfaces() {
    // MarkLost must not add or remove surfaces, since this walks the shared vector itself.
    for (Surface* surface : State().surfaces) {
        if (surface->InVideoMemory()) {
            surface->MarkLost();
        }
    }
}

bool IsExclusive() {
    return State().exclusive;
}
HWND ExclusiveWindow() {
    return State().exclusiveWindow;
}

void SetDirect3DFactory(Direct3DFactory factory) {
    State().direct3DFactory = factory;
}
void SetWindowLocator(WindowLocator locator) {
    State().windowLocator = locator;
}
void SetSurfaceDCProvider(SurfaceDCCreator create, SurfaceDCReleaser release) {
    State().createSurfaceDC = create;
    State().releaseSurfaceDC = release;
}

}  // namespace ddraw_internal
