// The darkened backdrop that the engine's boxes draw before they ask, counted instead of drawn: the
// rules' tests run without a screen, and the drawing layer does not define it yet.
#include "engine/runtime/windx.h"

int backdropsDrawn = 0;

void WinDX::DrawMessageBackdrop(float, float, int, int, int, int, int, int, int) {
    ++backdropsDrawn;
}
