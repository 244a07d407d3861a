// Clearing the screen: a Direct3D fill of the current target, or a colour fill of the viewport.
#include "engine/runtime/windx.h"

void WinDX::ClearScreen() {
    if (direct3D != nullptr) {
        FillScreen(CornerColors(0, 0, 0));
    } else {
        ColorFill(0, 0, 0, viewport.left, viewport.top, viewport.right, viewport.bottom);
    }
}
