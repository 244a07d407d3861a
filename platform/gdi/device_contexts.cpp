// Device contexts: the screen's, memory contexts with their selected bitmap, and contexts on
// DirectDraw surface memory; their text and background settings and device capabilities.
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace gdi_internal {

// Asked anew on each call, so a context that follows the display picks up a mode change made after
// it was created.
PixelFormat DcRecord::DeviceFormat() const {
    return followsDisplay ? PixelFormat::ForDisplayDepth(DisplayDepth()) : deviceFormat;
}

// Every memory context starts with this 1 x 1 monochrome bitmap selected.
HBITMAP StockBitmap() {
    // Made on the first call and then shared by all memory contexts, which is why its selectedInto
    // is not tracked.
    static HBITMAP stock = [] {
        auto bitmap = MakeBitmap(1, 1, PixelFormat::Indexed(1), true, false);
        bitmap->colorTable = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        bitmap->stock = true;
        return AddBitmap(std::move(bitmap));
    }();
    return stock;
}

namespace {

// Builds the pixel format from the surface's masks. When red, green and blue are all 0, the usual
// format for that depth is taken instead, and the surface's alpha mask is dropped with them.
PixelFormat SurfaceFormat(const ddraw_internal::SurfaceMemory& memory) {
    PixelFormat format{memory.bitsPerPixel, memory.redMask, memory.greenMask, memory.blueMask,
                       memory.alphaMask};
    if (format.redMask == 0 && format.greenMask == 0 && format.blueMask == 0) {
        format = PixelFormat::ForDisplayDepth(memory.bitsPerPixel);
    }
    return format;
}

}  // namespace

// Wraps the surface's memory in a bitmap record without copying, so drawing lands in the surface
// itself. The record's storage stays empty and the context owns the record, not the pixels.
HDC CreateSurfaceDC(const ddraw_internal::SurfaceMemory& memory) {
    const int bitsPerPixel = memory.bitsPerPixel;
    // A row must hold its pixels: 100 pixels at 16 bits need a pitch of at least 200. Negative
    // pitches fail this too.
    if (memory.bits == nullptr || memory.width <= 0 || memory.height <= 0 ||
        (bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) ||
        memory.pitch < memory.width * (bitsPerPixel / 8)) {
        return nullptr;
    }
    auto view = std::make_unique<BitmapRecord>();
    view->width = memory.width;
    view->height = memory.height;
    view->format = SurfaceFormat(memory);
    view->bits = memory.bits;
    view->stride = memory.pitch;
    view->topDown = true;

    auto dc = std::make_unique<DcRecord>();
    dc->kind = DcKind::Surface;
    // The surface keeps its own format even if the display depth changes later.
    dc->followsDisplay = false;
    // Has to come before the move below, which leaves view empty.
    dc->deviceFormat = view->format;
    dc->surfaceView = std::move(view);
    return AddDc(std::move(dc));
}

void ReleaseSurfaceDC(HDC hdc) {
    const DcRecord* dc = FindDc(hdc);
    // Each kind of context has its own way out: this one for surfaces, ReleaseDC for the screen,
    // DeleteDC for memory. A handle of another kind is left alone.
    if (dc != nullptr && dc->kind == DcKind::Surface) {
        RemoveDc(hdc);
    }
}

}  // namespace gdi_internal

using namespace gdi_internal;

// Each call adds a new record with default settings, to be given back with ReleaseDC.
HDC GetDC(HWND hwnd) {
    (void)hwnd;
    auto dc = std::make_unique<DcRecord>();
    dc->kind = DcKind::Screen;
    return AddDc(std::move(dc));
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    (void)hwnd;
    const DcRecord* dc = FindDc(hdc);
    if (dc == nullptr || dc->kind != DcKind::Screen) {
        return 0;
    }
    RemoveDc(hdc);
    return 1;
}

// Takes over the parent's format but not its colours, background mode or bitmap. With a null
// handle the defaults apply, which follow the display.
HDC CreateCompatibleDC(HDC hdc) {
    auto dc = std::make_unique<DcRecord>();
    dc->kind = DcKind::Memory;
    if (hdc != nullptr) {
        const DcRecord* parent = FindDc(hdc);
        if (parent == nullptr) {
            return nullptr;
        }
        dc->followsDisplay = parent->followsDisplay;
        dc->deviceFormat = parent->deviceFormat;
    }
    const HBITMAP stock = StockBitmap();
    dc->selected = stock;
    return AddDc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) {
    const DcRecord* dc = FindDc(hdc);
    if (dc == nullptr || dc->kind != DcKind::Memory) {
        return FALSE;
    }
    // The selected bitmap outlives the context. Clearing its mark lets it be selected elsewhere;
    // otherwise SelectObject would go on refusing it.
    if (BitmapRecord* bitmap = FindBitmap(dc->selected); bitmap != nullptr && !bitmap->stock) {
        bitmap->selectedInto = nullptr;
    }
    RemoveDc(hdc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DcRecord* dc = FindDc(hdc);
    BitmapRecord* bitmap = FindBitmap(object);
    if (dc == nullptr || dc->kind != DcKind::Memory || bitmap == nullptr) {
        return nullptr;
    }
    const HBITMAP previous = dc->selected;
    // Must precede the next check, which would refuse a bitmap already selected into this very
    // context.
    if (previous == object) {
        return previous;
    }
    // A bitmap is in at most one context at a time.
    if (!bitmap->stock && bitmap->selectedInto != nullptr) {
        return nullptr;
    }
    // Comes after every refusal, so a failed call changes nothing. The old bitmap is then free for
    // another context.
    if (BitmapRecord* old = FindBitmap(previous); old != nullptr && !old->stock) {
        old->selectedInto = nullptr;
    }
    if (!bitmap->stock) {
        bitmap->selectedInto = hdc;
    }
    dc->selected = object;
    return previous;
}

int GetDeviceCaps(HDC hdc, int index) {
    const DcRecord* dc = FindDc(hdc);
    if (dc == nullptr) {
        return 0;
    }
    switch (index) {
        case BITSPIXEL:
            return dc->followsDisplay ? DisplayDepth() : dc->deviceFormat.bitsPerPixel;
        case PLANES:
            return 1;
        case LOGPIXELSX:
        case LOGPIXELSY:
            return 96;
        default:
            return 0;
    }
}

int SetBkMode(HDC hdc, int mode) {
    DcRecord* dc = FindDc(hdc);
    // 0 can signal failure because the two valid modes are 1 and 2.
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) {
        return 0;
    }
    const int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DcRecord* dc = FindDc(hdc);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->textColor;
    // Dropping the top byte keeps a stored colour from equalling CLR_INVALID, so a later call's
    // result cannot be mistaken for failure: 0xFFFFFFFF is kept as 0x00FFFFFF.
    dc->textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DcRecord* dc = FindDc(hdc);
    if (dc == nullptr) {
        return CLR_INVALID;
    }
    const COLORREF previous = dc->backgroundColor;
    // Masked for the same reason as the text colour.
    dc->backgroundColor = color & 0xFFFFFF;
    return previous;
}
