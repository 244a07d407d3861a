// Showing the primary surface: the part of it under the visible window's client area goes to
// the host's window.
#pragma once

#include "platform/win32/windows_types.h"

namespace ddraw_internal {

class Surface;

// Called after `touched` (primary-surface coordinates) of the primary was written.
void ShowPrimary(const Surface& primary, const RECT& touched);

}  // namespace ddraw_internal
