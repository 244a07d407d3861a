// The source rectangle of a draw in surface pixels: as requested (scaled to a shrunk surface),
// the viewport for the screen, one pixel for a colour-only draw, or the whole image.
#include <cstring>

#include "engine/media/image.h"
#include "engine/runtime/windx.h"

int* WinDX::GetSourceRect(int* out, const int* requested, ImageQ* source) {
    if (requested[2] != WHOLE_AREA) {
        std::memcpy(out, requested, 4 * sizeof(int));
        if (IsImage(source)) {
            if (source->scaleX != 1) {
                out[0] = static_cast<int>(out[0] * source->scaleX);
                out[2] = static_cast<int>(out[2] * source->scaleX);
            }
            if (source->scaleY != 1) {
                out[1] = static_cast<int>(out[1] * source->scaleY);
                out[3] = static_cast<int>(out[3] * source->scaleY);
            }
        }
    } else if (source == VIEWPORT) {
        out[0] = viewport.left, out[1] = viewport.top, out[2] = viewport.right, out[3] = viewport.bottom;
    } else if (source == nullptr) {
        out[0] = 0, out[1] = 0, out[2] = 1, out[3] = 1;
    } else {
        out[0] = 0, out[1] = 0;
        out[2] = source->scaleX != 1 ? static_cast<int>(source->width * source->scaleX) : source->width;
        out[3] = source->scaleY != 1 ? static_cast<int>(source->height * source->scaleY) : source->height;
    }
    return out;
}
