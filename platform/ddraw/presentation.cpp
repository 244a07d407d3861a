// Presentation. The primary surface is the whole virtual desktop; the host shows one window, so
// what it gets is the rectangle of the primary under that window's client area. Which window
// that is comes from the primary's window clipper, or from the exclusive cooperative level.
#include "platform/ddraw/presentation.h"

#include "platform/ddraw/clipper.h"
#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/rect_math.h"
#include "platform/ddraw/surface.h"

namespace ddraw_internal {

namespace {

HWND VisibleWindow(const Surface& primary) {
    if (primary.AttachedClipper() != nullptr && primary.AttachedClipper()->Window() != nullptr) {
        return primary.AttachedClipper()->Window();
    }
    return State().exclusive ? State().exclusiveWindow : nullptr;
}

// The client area on the desktop; when the window stand-in cannot say, the written rectangle.
RECT ClientArea(const Surface& primary, const RECT& touched) {
    const HWND window = VisibleWindow(primary);
    RECT area;
    if (window != nullptr && State().windowLocator != nullptr && State().windowLocator(window, &area)) {
        return area;
    }
    return touched;
}

}  // namespace

void ShowPrimary(const Surface& primary, const RECT& touched) {
    const RECT client = ClientArea(primary, touched);
    if (!Intersects(client, touched)) {
        return;
    }
    // Parts of the client area off the desktop have no pixels to show.
    const RECT shown = Intersection(client, primary.Bounds());
    if (IsEmpty(shown)) {
        return;
    }
    const PixelFormat& format = primary.Format();
    host::PixelView view;
    view.pixels = primary.Bits() + shown.top * primary.Pitch() + shown.left * format.bytesPerPixel;
    view.pitch = primary.Pitch();
    view.width = RectWidth(shown);
    view.height = RectHeight(shown);
    view.bitsPerPixel = format.bitsPerPixel;
    view.redMask = format.redMask;
    view.greenMask = format.greenMask;
    view.blueMask = format.blueMask;
    host::CurrentHost().Present(view);
}

}  // namespace ddraw_internal
