// The Windows clipboard as the engine uses it: one window opens it, empties it, hands it a bitmap
// and closes it again.
//
// A bitmap handed over with SetClipboardData belongs to the clipboard from then on (the caller
// must not delete it); the clipboard deletes it when it is emptied. The picture it holds is also
// kept as a copy of its pixels, which is what the host is shown when the clipboard is closed and
// what tests read (win32_internal::ClipboardBitmap).
#pragma once

#include "platform/win32/windows_types.h"

// Standard clipboard formats; only CF_BITMAP is held.
constexpr UINT CF_BITMAP = 2;
constexpr UINT CF_DIB = 8;

constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Fails while another window holds the clipboard open.
BOOL OpenClipboard(HWND owner);
// Drops what the clipboard holds; the window that opened it becomes its owner.
BOOL EmptyClipboard();
// Returns `data` on success: the clipboard now owns the bitmap. Null when the clipboard is not
// open, the format is not CF_BITMAP or the handle is not a bitmap (the caller keeps it then).
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL CloseClipboard();
