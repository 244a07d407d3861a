// Rectangle arithmetic of the blitter: right and bottom are exclusive, as in RECT.
#pragma once

#include <algorithm>

#include "platform/win32/windows_types.h"

namespace ddraw_internal {

// Measures, intersects and compares rectangles as plain edge arithmetic. Nothing is normalised: a
// reversed rectangle gives a negative width or height and counts as empty, which is how the
// overlap test tells that two rectangles miss each other.
inline LONG RectWidth(const RECT& r) {
    return r.right - r.left;
}
inline LONG RectHeight(const RECT& r) {
    return r.bottom - r.top;
}
inline bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Rectangles that miss each other give a reversed or zero-sized result, not a zeroed one, so test
// it with IsEmpty: columns 0 to 10 and 20 to 30 give left 20 and right 10.
inline RECT Intersection(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

inline bool Intersects(const RECT& a, const RECT& b) {
    return !IsEmpty(Intersection(a, b));
}

// Compares edges only, so an empty inner rectangle can pass; Lock tests for that separately.
inline bool Contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

}  // namespace ddraw_internal
