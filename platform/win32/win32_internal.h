// What the other stand-ins of the platform layer need from the window manager, and tests too.
//
// Not for the engine: these are the seams between USER and DirectDraw, DirectInput and the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/win32/windows_types.h"

namespace win32_internal {

// The current display mode: the host's desktop until DirectDraw sets another. GetSystemMetrics
// reports its size at once; the visible window is shown again to the host if it changed.
host::DisplayMode ScreenMode();
void SetScreenMode(const host::DisplayMode& mode);
void SetScreenSize(int width, int height);

// PostMessage for threads other than the program's own (the audio device's): the message waits in
// a locked inbox until the program's next PeekMessage moves it into the queue.
void PostFromAnyThread(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The window the host shows (the visible window shown last), or null.
HWND HostWindow();

// Whether `window` is the one with the keyboard focus: what foreground DirectInput devices need.
bool HasFocus(HWND window);

// Shows the host window's client rectangle of a screen-sized picture (the primary surface): the
// window's client area at its screen position; parts off the screen show black. Nothing happens
// without a shown, unminimised window.
void PresentScreen(const host::PixelView& screen);

// The mouse's raw movement, wheel and button presses since the last call, as the host's events
// taken in by the message queue tell them: what a DirectInput mouse reads.
struct MouseMotion {
    int dx = 0;
    int dy = 0;
    int wheel = 0;
    bool pressed[4] = {};
};
MouseMotion TakeMouseMotion();

// Takes every waiting host event into the message queue now.
void PumpHostEvents();

// One pass of a modal box's message loop: the waiting messages dispatched to their windows, input
// left out (it belongs to the box, the windows under it take none). False at WM_QUIT, which is
// posted again for the loop outside the box.
bool PumpWhileModal();

// Wide text (a file name handed to DirectMusic or DirectShow) as the UTF-8 that Linux paths
// use, up to the first null or `limit` characters.
std::string Utf8OfWide(const WCHAR* text, size_t limit);
// Appends one character, as UTF-8; values beyond Unicode's range are kept to its 21 bits.
void AppendUtf8(std::string& out, uint32_t code);

// The bitmap the clipboard holds, as 0x00RRGGBB pixels, top row first; none when it is empty.
struct ClipboardPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
std::optional<ClipboardPicture> ClipboardBitmap();
// The bitmap object the clipboard owns (null when empty), and whether some window holds it open.
HBITMAP ClipboardBitmapHandle();
bool IsClipboardOpen();
// Empties and closes the clipboard, deleting its bitmap: for tests that start afresh.
void ResetClipboard();

// Forgets every window, class, queued message and the cursor count, and reads the screen mode
// from the current host again. For tests that install a host of their own.
void ResetWindowManager();

}  // namespace win32_internal
