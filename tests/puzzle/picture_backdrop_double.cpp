// The darkened backdrop that the engine's boxes draw before they ask, counted instead of drawn: the
// rules' tests run without a screen, and linking the real one would bring in the whole runtime and
// its game callbacks.
#include "engine/runtime/windx.h"

int backdropsDrawn = 0;

void WinDX::DrawMessageBackdrop(float, float, int, int, int, int, int, int, int) {
    ++backdropsDrawn;
}
