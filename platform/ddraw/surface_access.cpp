// What the Direct3D and GDI stand-ins read of a surface: its memory, z-buffer and loss.
#include "platform/ddraw/ddraw_internal.h"
#include "platform/ddraw/surface.h"

namespace ddraw_internal {

SurfaceMemory MemoryOf(IDirectDrawSurface7* surface) {
    const Surface* own = Surface::From(surface);
    return own != nullptr ? own->Memory() : SurfaceMemory{};
}

IDirectDrawSurface7* AttachedZBuffer(IDirectDrawSurface7* surface) {
    const Surface* own = Surface::From(surface);
    return own != nullptr ? own->ZBuffer() : nullptr;
}

bool IsSurfaceLost(IDirectDrawSurface7* surface) {
    const Surface* own = Surface::From(surface);
    return own != nullptr && own->Lost();
}

uint64_t LossCount(IDirectDrawSurface7* surface) {
    const Surface* own = Surface::From(surface);
    return own != nullptr ? own->LossCount() : 0;
}

}  // namespace ddraw_internal
