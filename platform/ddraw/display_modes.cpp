// Display modes of the virtual desktop and the raster of its refresh.
//
// The raster runs through the picture's lines and then a vertical blank of a sixteenth of
// them, once per refresh, at a phase the host's counter gives.
#include "platform/ddraw/display_modes.h"

#include <cstring>

#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/pixel_format.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/win32/win32_internal.h"

namespace ddraw_internal {

namespace {

// Finds, describes and switches display modes, and works out which raster line is being shown. The
// list comes from the host, filtered through DisplayFormat so that a mode without a pixel format
// is not offered. The current mode is kept by the win32 layer; ChangeDisplayMode replaces it
// there, updates the GDI depth and marks video-memory surfaces lost. ScanLineNow keeps no state
// and computes the line from the host's counter.
constexpr int UnknownRefreshRate = 60;

bool SameMode(const host::DisplayMode& a, int width, int height, int bitsPerPixel) {
    return a.width == width && a.height == height && a.bitsPerPixel == bitsPerPixel;
}

// Rounded down, but at least one line: 480 gives 30, 600 gives 37 and 10 gives 1.
int BlankLines(int height) {
    return height / 16 > 0 ? height / 16 : 1;
}

}  // namespace

// The screen's mode is USER's to keep (GetSystemMetrics reports it); DirectDraw changes it.
host::DisplayMode CurrentDisplayMode() {
    return win32_internal::ScreenMode();
}

std::vector<host::DisplayMode> AvailableModes() {
    std::vector<host::DisplayMode> modes;
    for (const host::DisplayMode& mode : host::CurrentHost().DisplayModes()) {
        if (DisplayFormat(mode.bitsPerPixel) && mode.width > 0 && mode.height > 0) {
            modes.push_back(mode);
        }
    }
    return modes;
}

std::optional<host::DisplayMode> FindMode(int width, int height, int bitsPerPixel, int refreshRate) {
    if (!DisplayFormat(bitsPerPixel)) {
        return std::nullopt;
    }
    // The first match in the host's order wins: with a rate of 0 and 60 Hz listed before 75 Hz,
    // the result is the 60 Hz mode.
    for (const host::DisplayMode& mode : AvailableModes()) {
        if (SameMode(mode, width, height, bitsPerPixel) &&
            (refreshRate == 0 || mode.refreshRate == refreshRate)) {
            return mode;
        }
    }
    const host::DisplayMode desktop = host::CurrentHost().DesktopMode();
    if (SameMode(desktop, width, height, bitsPerPixel) &&
        (refreshRate == 0 || desktop.refreshRate == refreshRate)) {
        return desktop;
    }
    return std::nullopt;
}

void ChangeDisplayMode(const host::DisplayMode& mode) {
    // Setting the current mode again leaves surfaces intact, but a different refresh rate alone
    // counts as a change and loses them.
    const host::DisplayMode current = CurrentDisplayMode();
    if (SameMode(current, mode.width, mode.height, mode.bitsPerPixel) &&
        current.refreshRate == mode.refreshRate) {
        return;
    }
    win32_internal::SetScreenMode(mode);
    gdi_internal::SetDisplayDepth(mode.bitsPerPixel);
    LoseVideoMemorySurfaces();
}

DDSURFACEDESC2 DescribeMode(const host::DisplayMode& mode) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.dwWidth = static_cast<DWORD>(mode.width);
    desc.dwHeight = static_cast<DWORD>(mode.height);
    // 640x480 at 16 bits gives a pitch of 640 * 2 = 1280 bytes. A depth without a display format
    // leaves pitch and pixel format zero.
    const std::optional<PixelFormat> format = DisplayFormat(mode.bitsPerPixel);
    if (format) {
        desc.lPitch = mode.width * format->bytesPerPixel;
        desc.ddpfPixelFormat = ToDescription(*format);
    }
    desc.dwRefreshRate = static_cast<DWORD>(mode.refreshRate);
    return desc;
}

int RefreshRate() {
    const int rate = CurrentDisplayMode().refreshRate;
    return rate > 0 ? rate : UnknownRefreshRate;
}

std::optional<DWORD> ScanLineNow() {
    host::Host& host = host::CurrentHost();
    const int64_t frequency = host.CounterFrequency();
    const int64_t now = host.CounterNow();
    // A zero frequency would divide by zero below, and a negative count would become a huge
    // unsigned one.
    if (frequency <= 0 || now < 0) {
        return std::nullopt;
    }
    const int height = CurrentDisplayMode().height;
    const int lines = height + BlankLines(height);
    // Lines passed since the counter started, modulo one refresh; 128 bits keep it exact.
    const unsigned __int128 passed = static_cast<unsigned __int128>(now) *
                                     static_cast<unsigned>(RefreshRate()) * static_cast<unsigned>(lines) /
                                     static_cast<unsigned __int128>(frequency);
    // 480 lines make a raster of 510. At 60 Hz and 1,000,000 ticks a second, tick 10,000 gives
    // 10,000 * 60 * 510 / 1,000,000 = 306, a picture line; tick 16,000 gives 489, which lies in
    // the blank.
    const DWORD line = static_cast<DWORD>(passed % static_cast<unsigned>(lines));
    if (line >= static_cast<DWORD>(height)) {
        return std::nullopt;
    }
    return line;
}

}  // namespace ddraw_internal
