// The clipboard: who holds it open, and the one bitmap it keeps.
//
// The bitmap handed over stays a live GDI object owned by the clipboard until the clipboard is
// emptied; a copy of its pixels is taken at once, because the caller may still draw into the
// bitmap's context until it selects the bitmap out, and what was handed over is what counts.
#include "platform/win32/clipboard.h"

#include <optional>
#include <utility>

#include "platform/crt/crt.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/host/host.h"
#include "platform/host/pixel_conversion.h"
#include "platform/win32/kernel.h"
#include "platform/win32/win32_internal.h"

namespace {

struct ClipboardState {
    bool open = false;
    HWND openedBy = nullptr;
    HWND owner = nullptr;
    HBITMAP bitmap = nullptr;  // owned: deleted when the clipboard is emptied
    std::optional<win32_internal::ClipboardPicture> picture;
    bool changedWhileOpen = false;
    bool unsharedNoticeGiven = false;  // said once a run that other programs cannot paste it
};

ClipboardState clipboard;

bool Refused(const char* call) {
    if (host::CurrentHost().InjectedFailure(call)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return true;
    }
    return false;
}

bool RefusedWhenClosed() {
    if (!clipboard.open) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return true;
    }
    return false;
}

void DropData() {
    if (clipboard.bitmap != nullptr) {
        DeleteObject(clipboard.bitmap);
        clipboard.bitmap = nullptr;
    }
    clipboard.picture.reset();
}

// GDI reads a narrow channel shifted to the top of its byte; what another program pastes is what the
// display shows, the channel widened to the full range.
uint32_t AsShown(uint8_t value, const gdi_internal::Channel& channel) {
    if (channel.bits == 0 || channel.bits >= 8) {
        return value;
    }
    return host::WidenChannel(static_cast<uint32_t>(value) >> (8 - channel.bits), channel.bits);
}

win32_internal::ClipboardPicture CopyPixels(const gdi_internal::BitmapRecord& bitmap) {
    win32_internal::ClipboardPicture picture;
    picture.width = bitmap.width;
    picture.height = bitmap.height;
    picture.pixels.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    std::vector<gdi_internal::Rgba> row(static_cast<size_t>(bitmap.width));
    const bool packed = !bitmap.format.Indexed();
    const auto red = gdi_internal::Channel::FromMask(packed ? bitmap.format.redMask : 0);
    const auto green = gdi_internal::Channel::FromMask(packed ? bitmap.format.greenMask : 0);
    const auto blue = gdi_internal::Channel::FromMask(packed ? bitmap.format.blueMask : 0);
    for (int y = 0; y < bitmap.height; ++y) {
        bitmap.ReadSpan(0, y, bitmap.width, row.data());
        uint32_t* out = picture.pixels.data() + static_cast<size_t>(y) * bitmap.width;
        for (int x = 0; x < bitmap.width; ++x) {
            out[x] = AsShown(row[x].red, red) << 16 | AsShown(row[x].green, green) << 8 |
                     AsShown(row[x].blue, blue);
        }
    }
    return picture;
}

void ShowHost(const win32_internal::ClipboardPicture& picture) {
    host::PixelView view;
    view.pixels = reinterpret_cast<const uint8_t*>(picture.pixels.data());
    view.pitch = picture.width * 4;
    view.width = picture.width;
    view.height = picture.height;
    view.bitsPerPixel = 32;
    view.redMask = 0xFF0000;
    view.greenMask = 0x00FF00;
    view.blueMask = 0x0000FF;
    if (!host::CurrentHost().PublishClipboardImage(view) && !clipboard.unsharedNoticeGiven) {
        clipboard.unsharedNoticeGiven = true;
        crt::Notice(
            "Clipboard: the picture stays inside this program; there is no desktop clipboard (X11) to share "
            "it with other programs.");
    }
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    if (Refused("OpenClipboard")) {
        return FALSE;
    }
    if (clipboard.open && clipboard.openedBy != owner) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    clipboard.open = true;
    clipboard.openedBy = owner;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (Refused("EmptyClipboard") || RefusedWhenClosed()) {
        return FALSE;
    }
    DropData();
    clipboard.owner = clipboard.openedBy;
    clipboard.changedWhileOpen = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (Refused("SetClipboardData") || RefusedWhenClosed()) {
        return nullptr;
    }
    const auto* bitmap = gdi_internal::FindBitmap(static_cast<HGDIOBJ>(data));
    if (format != CF_BITMAP || bitmap == nullptr || bitmap->stock) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    win32_internal::ClipboardPicture picture = CopyPixels(*bitmap);
    if (clipboard.bitmap != static_cast<HBITMAP>(data)) {
        DropData();
    }
    clipboard.bitmap = static_cast<HBITMAP>(data);
    clipboard.picture = std::move(picture);
    clipboard.changedWhileOpen = true;
    return data;
}

BOOL CloseClipboard() {
    if (Refused("CloseClipboard") || RefusedWhenClosed()) {
        return FALSE;
    }
    clipboard.open = false;
    clipboard.openedBy = nullptr;
    if (clipboard.changedWhileOpen && clipboard.picture) {
        ShowHost(*clipboard.picture);
    }
    clipboard.changedWhileOpen = false;
    return TRUE;
}

namespace win32_internal {

std::optional<ClipboardPicture> ClipboardBitmap() {
    return clipboard.picture;
}

HBITMAP ClipboardBitmapHandle() {
    return clipboard.bitmap;
}

bool IsClipboardOpen() {
    return clipboard.open;
}

void ResetClipboard() {
    DropData();
    clipboard = ClipboardState{};
}

}  // namespace win32_internal
