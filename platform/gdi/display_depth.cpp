// The depth of the current display mode: the one DirectDraw switched to, else the host's desktop.
#include "platform/gdi/gdi_internal.h"
#include "platform/host/host.h"

namespace gdi_internal {
namespace {

int chosenDepth = 0;

}  // namespace

void SetDisplayDepth(int bitsPerPixel) {
    chosenDepth = bitsPerPixel > 0 ? bitsPerPixel : 0;
}

int DisplayDepth() {
    if (chosenDepth != 0) {
        return chosenDepth;
    }
    return host::CurrentHost().DesktopMode().bitsPerPixel;
}

}  // namespace gdi_internal
