// IDirectDraw7 and DirectDrawCreateEx.
#include "platform/ddraw/direct_draw.h"

#include <cstring>
#include <set>
#include <tuple>

#include "platform/ddraw/clipper.h"
#include "platform/ddraw/display_modes.h"
#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/surface.h"

namespace ddraw_internal {

namespace {

// Implements the DirectDraw object as checks in front of shared state. A call first asks
// InjectedFailure, and an injected code is returned before any argument is examined or output
// written. Arguments come next, then the cooperative level where one is needed, and only then does
// work pass to the display-mode functions, Surface or the hooks in State(). A program starts at
// DirectDrawCreateEx and must call SetCooperativeLevel before SetDisplayMode or CreateSurface.
// State() is shared between DirectDraw objects, so methods here compare owners.
bool DescSizeIsValid(DWORD size) {
    return size == sizeof(DDSURFACEDESC2) || size == DDSURFACEDESC2_SIZE32;
}

// A null filter accepts every mode, and a field counts only when its DDSD flag is set. Pixel
// formats are compared by bit count alone: a 16-bit filter with 555 masks still matches a 16-bit
// mode described as 565.
bool MatchesFilter(const DDSURFACEDESC2& mode, const DDSURFACEDESC2* filter) {
    if (filter == nullptr) {
        return true;
    }
    const DWORD flags = filter->dwFlags;
    return ((flags & DDSD_WIDTH) == 0 || filter->dwWidth == mode.dwWidth) &&
           ((flags & DDSD_HEIGHT) == 0 || filter->dwHeight == mode.dwHeight) &&
           ((flags & DDSD_PIXELFORMAT) == 0 ||
            filter->ddpfPixelFormat.dwRGBBitCount == mode.ddpfPixelFormat.dwRGBBitCount) &&
           ((flags & DDSD_REFRESHRATE) == 0 || filter->dwRefreshRate == mode.dwRefreshRate);
}

// Fields not set here read as zero. Only the driver's caps carry memory figures: with 16 MB in use
// they are 67108864 total and 50331648 free.
void FillCaps(DDCAPS& caps, bool driver) {
    std::memset(&caps, 0, sizeof(caps));
    caps.dwSize = sizeof(DDCAPS);
    if (driver) {
        caps.dwVidMemTotal = static_cast<DWORD>(VideoMemoryBytes);
        caps.dwVidMemFree = static_cast<DWORD>(VideoMemoryBytes - State().videoBytesInUse);
    }
}

}  // namespace

DirectDraw::~DirectDraw() {
    // Surfaces can still be listed when this object dies; those that point at it must drop the
    // pointer, or later Owner() comparisons would use a dead address.
    for (Surface* surface : State().surfaces) {
        if (surface->Owner() == this) {
            surface->ForgetOwner();
        }
    }
    // Exclusive mode ends with its holder; otherwise SetCooperativeLevel would go on refusing it
    // to other objects.
    if (State().exclusiveOwner == this) {
        State().exclusive = false;
        State().exclusiveWindow = nullptr;
        State().exclusiveOwner = nullptr;
    }
}

HRESULT DirectDraw::QueryInterface(REFIID iid, void** object) {
    if (const auto failure = InjectedFailure("IDirectDraw7::QueryInterface")) {
        return *failure;
    }
    if (object == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *object = nullptr;
    if (iid == IID_IDirectDraw7) {
        AddRef();
        *object = static_cast<IDirectDraw7*>(this);
        return DD_OK;
    }
    // *object is already null here, so a hook that refuses the iid need not clear it.
    if (State().direct3DFactory != nullptr) {
        return State().direct3DFactory(this, iid, object);
    }
    return E_NOINTERFACE;
}

HRESULT DirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) {
    if (const auto failure = InjectedFailure("IDirectDraw7::GetCaps")) {
        return *failure;
    }
    // Both sizes are checked before either structure is filled, so a wrong dwSize in one leaves
    // both untouched.
    if ((driverCaps == nullptr && emulationCaps == nullptr) ||
        (driverCaps != nullptr && driverCaps->dwSize != sizeof(DDCAPS)) ||
        (emulationCaps != nullptr && emulationCaps->dwSize != sizeof(DDCAPS))) {
        return DDERR_INVALIDPARAMS;
    }
    if (driverCaps != nullptr) {
        FillCaps(*driverCaps, true);
    }
    if (emulationCaps != nullptr) {
        FillCaps(*emulationCaps, false);
    }
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) {
    if (const auto failure = InjectedFailure("IDirectDraw7::GetAvailableVidMem")) {
        return *failure;
    }
    // The caps must be given but their contents are not read: the figures describe one pool for
    // whatever kind of surface is asked about.
    if (caps == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    if (total != nullptr) {
        *total = static_cast<DWORD>(VideoMemoryBytes);
    }
    if (free != nullptr) {
        *free = static_cast<DWORD>(VideoMemoryBytes - State().videoBytesInUse);
    }
    return DD_OK;
}

// Zero flags fail because normal and exclusive are then equal (both false). A successful call
// therefore never stores 0, which is why a level of 0 can mean that none has been set.
HRESULT DirectDraw::SetCooperativeLevel(HWND newWindow, DWORD flags) {
    if (const auto failure = InjectedFailure("IDirectDraw7::SetCooperativeLevel")) {
        return *failure;
    }
    const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
    const bool fullScreen = (flags & DDSCL_FULLSCREEN) != 0;
    const bool normal = (flags & DDSCL_NORMAL) != 0;
    // Exclusive and full screen go together, need a window, and exclude the normal level.
    if (exclusive != fullScreen || normal == exclusive || (exclusive && newWindow == nullptr)) {
        return DDERR_INVALIDPARAMS;
    }
    LayerState& state = State();
    // Only another object's hold is a conflict; the holder may repeat the call, for example with a
    // new window. A refused call keeps the previous level, since the members change only after
    // this.
    if (exclusive && state.exclusive && state.exclusiveOwner != this) {
        return DDERR_EXCLUSIVEMODEALREADYSET;
    }
    cooperativeLevel = flags;
    window = newWindow;
    // The normal level gives up exclusive mode only if this object held it, so a second object
    // asking for DDSCL_NORMAL does not end the first one's hold.
    if (exclusive) {
        state.exclusive = true;
        state.exclusiveWindow = newWindow;
        state.exclusiveOwner = this;
    } else if (state.exclusiveOwner == this) {
        state.exclusive = false;
        state.exclusiveWindow = nullptr;
        state.exclusiveOwner = nullptr;
    }
    return DD_OK;
}

HRESULT DirectDraw::EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 filter, LPVOID context,
                                     LPDDENUMMODESCALLBACK2 callback) {
    if (const auto failure = InjectedFailure("IDirectDraw7::EnumDisplayModes")) {
        return *failure;
    }
    if (callback == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    const bool withRates = (flags & DDEDM_REFRESHRATES) != 0;
    // Sizes and depths already seen. Of 800x600x16 at 60 and 75 Hz, the first in the host's order
    // is reported with rate 0 and the second is skipped.
    std::set<std::tuple<int, int, int>> listed;
    for (host::DisplayMode mode : AvailableModes()) {
        if (!withRates) {
            // Without refresh rates, modes that differ only in their rate are one mode.
            if (!listed.insert({mode.width, mode.height, mode.bitsPerPixel}).second) {
                continue;
            }
            mode.refreshRate = 0;
        }
        DDSURFACEDESC2 desc = DescribeMode(mode);
        if (!MatchesFilter(desc, filter)) {
            continue;
        }
        // The description lives for this pass only, so the callback must copy what it wants to
        // keep. Cancelling still counts as success.
        if (callback(&desc, context) == DDENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                                   DWORD flags) {
    if (const auto failure = InjectedFailure("IDirectDraw7::SetDisplayMode")) {
        return *failure;
    }
    if (flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    if (cooperativeLevel == 0) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    const std::optional<host::DisplayMode> mode =
        FindMode(static_cast<int>(width), static_cast<int>(height), static_cast<int>(bitsPerPixel),
                 static_cast<int>(refreshRate));
    if (!mode) {
        return DDERR_INVALIDMODE;
    }
    ChangeDisplayMode(*mode);
    return DD_OK;
}

HRESULT DirectDraw::RestoreDisplayMode() {
    if (const auto failure = InjectedFailure("IDirectDraw7::RestoreDisplayMode")) {
        return *failure;
    }
    // No cooperative level is needed. If the desktop's mode is already current, nothing changes
    // and no surface is lost.
    ChangeDisplayMode(host::CurrentHost().DesktopMode());
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc) {
    if (const auto failure = InjectedFailure("IDirectDraw7::GetDisplayMode")) {
        return *failure;
    }
    if (desc == nullptr || !DescSizeIsValid(desc->dwSize)) {
        return DDERR_INVALIDPARAMS;
    }
    // DescribeMode puts sizeof(DDSURFACEDESC2) into dwSize, while the caller may have passed
    // DDSURFACEDESC2_SIZE32; the caller's value is put back after the copy.
    const DWORD size = desc->dwSize;
    *desc = DescribeMode(CurrentDisplayMode());
    desc->dwSize = size;
    return DD_OK;
}

HRESULT DirectDraw::GetMonitorFrequency(LPDWORD frequency) {
    if (const auto failure = InjectedFailure("IDirectDraw7::GetMonitorFrequency")) {
        return *failure;
    }
    if (frequency == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *frequency = static_cast<DWORD>(RefreshRate());
    return DD_OK;
}

HRESULT DirectDraw::GetScanLine(LPDWORD line) {
    if (const auto failure = InjectedFailure("IDirectDraw7::GetScanLine")) {
        return *failure;
    }
    if (line == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    // No line means either the vertical blank or an unusable host counter; both give the same code
    // and leave *line as it was.
    const std::optional<DWORD> now = ScanLineNow();
    if (!now) {
        return DDERR_VERTICALBLANKINPROGRESS;
    }
    *line = *now;
    return DD_OK;
}

HRESULT DirectDraw::RestoreAllSurfaces() {
    if (const auto failure = InjectedFailure("IDirectDraw7::RestoreAllSurfaces")) {
        return *failure;
    }
    // One failure does not stop the pass. If the second and fourth surfaces fail, the others are
    // still restored and the fourth's code is returned.
    HRESULT result = DD_OK;
    for (Surface* surface : State().surfaces) {
        if (surface->Owner() == this && surface->Lost()) {
            const HRESULT restored = surface->RestoreNow();
            if (FAILED(restored)) {
                result = restored;
            }
        }
    }
    return result;
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* result, IUnknown* outer) {
    if (const auto failure = InjectedFailure("IDirectDraw7::CreateSurface")) {
        return *failure;
    }
    if (desc == nullptr || result == nullptr || outer != nullptr || !DescSizeIsValid(desc->dwSize)) {
        return DDERR_INVALIDPARAMS;
    }
    *result = nullptr;
    if (cooperativeLevel == 0) {
        return DDERR_NOCOOPERATIVELEVELSET;
    }
    // The caps count only when DDSD_CAPS is set. The limit of one primary surface is per
    // DirectDraw object, so another object's primary is no obstacle.
    const bool primary =
        (desc->dwFlags & DDSD_CAPS) != 0 && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
    if (primary) {
        for (const Surface* surface : State().surfaces) {
            if (surface->Owner() == this && surface->IsPrimary()) {
                return DDERR_PRIMARYSURFACEALREADYEXISTS;
            }
        }
    }
    // A local receives the new surface, so *result stays null if Create fails.
    Surface* surface = nullptr;
    const HRESULT created = Surface::Create(*desc, this, &surface);
    if (FAILED(created)) {
        return created;
    }
    *result = surface;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* result, IUnknown* outer) {
    if (const auto failure = InjectedFailure("IDirectDraw7::CreateClipper")) {
        return *failure;
    }
    if (result == nullptr || outer != nullptr || flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    *result = new Clipper();
    return DD_OK;
}

}  // namespace ddraw_internal

HRESULT DirectDrawCreateEx(GUID* guid, LPVOID* directDraw, REFIID iid, IUnknown* outer) {
    if (const auto failure = ddraw_internal::InjectedFailure("DirectDrawCreateEx")) {
        return *failure;
    }
    if (directDraw == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *directDraw = nullptr;
    // Only a null guid is accepted. This comes before the iid test, so a call wrong in both
    // reports the guid.
    if (guid != nullptr) {
        return DDERR_INVALIDDIRECTDRAWGUID;
    }
    if (!(iid == IID_IDirectDraw7) || outer != nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *directDraw = static_cast<IDirectDraw7*>(new ddraw_internal::DirectDraw());
    return DD_OK;
}
