// Clippers: clip lists given as region data, and window clippers that follow the client area.
#include "platform/ddraw/clipper.h"

#include <cstring>

#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/rect_math.h"

namespace ddraw_internal {

namespace {

// False when no locator is installed or the locator itself fails; `clientArea` must not be read
// then.
bool LocateClientArea(HWND window, RECT& clientArea) {
    const WindowLocator locator = State().windowLocator;
    return locator != nullptr && locator(window, &clientArea);
}

}  // namespace

HRESULT Clipper::QueryInterface(REFIID iid, void** object) {
    if (const auto failure = InjectedFailure("IDirectDrawClipper::QueryInterface")) {
        return *failure;
    }
    return IUnknown::QueryInterface(iid, object);
}

HRESULT Clipper::SetClipList(LPRGNDATA clipList, DWORD flags) {
    if (const auto failure = InjectedFailure("IDirectDrawClipper::SetClipList")) {
        return *failure;
    }
    if (flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    // A window and a list exclude each other. The window has to be removed with SetHWnd before a
    // list is accepted.
    if (window != nullptr) {
        return DDERR_CLIPPERISUSINGHWND;
    }
    // Null removes the list, so blits are no longer clipped by it. A list with no rectangles is
    // different: it sets `hasList` and clips everything away.
    if (clipList == nullptr) {
        list.clear();
        hasList = false;
        return DD_OK;
    }
    const RGNDATAHEADER& header = clipList->rdh;
    // The stated data size must cover all rectangles: three of them need at least 48 bytes. A
    // refused list leaves the current one in place.
    if (header.dwSize != sizeof(RGNDATAHEADER) || header.iType != RDH_RECTANGLES ||
        header.nRgnSize < header.nCount * sizeof(RECT)) {
        return DDERR_INVALIDCLIPLIST;
    }
    std::vector<RECT> rects(header.nCount);
    if (!rects.empty()) {
        std::memcpy(rects.data(), clipList->Buffer, rects.size() * sizeof(RECT));
    }
    list = std::move(rects);
    hasList = true;
    return DD_OK;
}

// Callers usually call twice: with a null `clipList` to learn the size, then with a buffer of that
// size. The rectangles are gathered afresh each time, so a window that moved in between gives its
// new place.
HRESULT Clipper::GetClipList(LPRECT clipTo, LPRGNDATA clipList, LPDWORD size) {
    if (const auto failure = InjectedFailure("IDirectDrawClipper::GetClipList")) {
        return *failure;
    }
    if (size == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    std::vector<RECT> rects;
    if (window != nullptr) {
        RECT clientArea;
        if (!LocateClientArea(window, clientArea)) {
            return DDERR_NOCLIPLIST;
        }
        rects.push_back(clientArea);
    } else if (hasList) {
        rects = list;
    } else {
        return DDERR_NOCLIPLIST;
    }
    // Rectangles wholly outside `clipTo` are dropped, so the count and size below describe only
    // what is left.
    if (clipTo != nullptr) {
        std::vector<RECT> cut;
        for (const RECT& rect : rects) {
            const RECT part = Intersection(rect, *clipTo);
            if (!IsEmpty(part)) {
                cut.push_back(part);
            }
        }
        rects = std::move(cut);
    }
    // Header and rectangles together: two rectangles need 32 + 32 = 64 bytes.
    const DWORD needed = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    if (clipList == nullptr) {
        *size = needed;
        return DD_OK;
    }
    if (*size < needed) {
        *size = needed;
        return DDERR_REGIONTOOSMALL;
    }
    RGNDATAHEADER& header = clipList->rdh;
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = static_cast<DWORD>(rects.size());
    header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    header.rcBound = RECT{0, 0, 0, 0};
    // The first rectangle replaces the zero bound instead of being joined to it; otherwise (10,
    // 10, 20, 20) would give a bound starting at (0, 0). With no rectangles the bound stays zero.
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        RECT& bound = header.rcBound;
        bound = i == 0 ? r
                       : RECT{std::min(bound.left, r.left), std::min(bound.top, r.top),
                              std::max(bound.right, r.right), std::max(bound.bottom, r.bottom)};
    }
    if (!rects.empty()) {
        std::memcpy(clipList->Buffer, rects.data(), rects.size() * sizeof(RECT));
    }
    return DD_OK;
}

// Either way the old list is dropped. A null window therefore leaves the clipper with nothing to
// clip by.
HRESULT Clipper::SetHWnd(DWORD flags, HWND newWindow) {
    if (const auto failure = InjectedFailure("IDirectDrawClipper::SetHWnd")) {
        return *failure;
    }
    if (flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    window = newWindow;
    list.clear();
    hasList = false;
    return DD_OK;
}

HRESULT Clipper::GetHWnd(HWND* result) {
    if (const auto failure = InjectedFailure("IDirectDrawClipper::GetHWnd")) {
        return *failure;
    }
    if (result == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *result = window;
    return DD_OK;
}

// The result tells whether to clip at all, and `rects` what remains. True with no rectangles means
// that nothing may be written.
bool Clipper::ClipRects(const RECT& bounds, std::vector<RECT>& rects) const {
    rects.clear();
    if (window != nullptr) {
        RECT clientArea;
        if (!LocateClientArea(window, clientArea)) {
            // Where the window is cannot be told: blits are cut to the surface only.
            rects.push_back(bounds);
            return true;
        }
        // Added even when the window lies off the surface and nothing is left; DestinationParts
        // drops empty parts after cutting by the destination.
        rects.push_back(Intersection(clientArea, bounds));
        return true;
    }
    if (!hasList) {
        return false;
    }
    for (const RECT& rect : list) {
        const RECT part = Intersection(rect, bounds);
        if (!IsEmpty(part)) {
            rects.push_back(part);
        }
    }
    return true;
}

}  // namespace ddraw_internal
