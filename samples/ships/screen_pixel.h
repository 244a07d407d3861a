// A game position in pixels as the whole pixel the drawing functions take: truncated toward zero,
// as a plain conversion would, but without the conversion's undefined result for a position no int
// can hold (nothing limits a ship's speed, so a torpedo fired from a very fast ship flies far out)
// or for a position that is not a number at all: those land far off the screen.
#pragma once

#include <cmath>

inline constexpr float FarOffScreen = 1.0e7f;

inline int ScreenPixel(float position) {
    if (!(std::fabs(position) < FarOffScreen)) {
        return position > 0 ? static_cast<int>(FarOffScreen) : -static_cast<int>(FarOffScreen);
    }
    return static_cast<int>(position);
}
