// Blurring the whole screen through the blur of a rectangle.
#include "engine/runtime/windx.h"

void WinDX::BlurScreen(float amount) {
    BlurRect(amount, 0, 0, WHOLE_AREA, WHOLE_AREA);
}
