// Presentation. The primary surface is the whole virtual desktop; the host shows one window, so
// what it gets is the rectangle of the primary under that window's client area. Which window
// that is comes from the primary's window clipper, or from the exclusive cooperative level.
#include "platform/ddraw/presentation.h"

#include "platform/ddraw/clipper.h"
#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/rect_math.h"
#include "platform/ddraw/surface.h"
#include "platform/win32/win32_internal.h"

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
    // USER knows which window the host shows, where it sits and whether it is minimised; it crops
    // that window's client area out of the whole desktop picture.
    const PixelFormat& format = primary.Format();
    host::PixelView screen;
    screen.pixels = primary.Bits();
    screen.pitch = primary.Pitch();
    screen.width = RectWidth(primary.Bounds());
    screen.height = RectHeight(primary.Bounds());
    screen.bitsPerPixel = format.bitsPerPixel;
    screen.redMask = format.redMask;
    screen.greenMask = format.greenMask;
    screen.blueMask = format.blueMask;
    win32_internal::PresentScreen(screen);
}

}  // namespace ddraw_internal
