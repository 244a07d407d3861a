// Direct3D on DirectDraw's surfaces: the seam's answers from the DirectDraw stand-in, and the
// Direct3D object behind IDirectDraw7::QueryInterface.
#include "platform/d3d/surface_access.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_internal.h"
#include "platform/ddraw/surface.h"

namespace d3d_internal {
namespace {

// Zero stands for both a failed query and a surface whose format is not a z-buffer's, so callers
// can't tell the two apart.
int ZBufferBitDepth(IDirectDrawSurface7* zBuffer) {
    DDPIXELFORMAT format{};
    // DirectDraw structures carry their own size, which must be set before the call.
    format.dwSize = sizeof(format);
    if (FAILED(zBuffer->GetPixelFormat(&format)) || (format.dwFlags & DDPF_ZBUFFER) == 0) {
        return 0;
    }
    return static_cast<int>(format.dwZBufferBitDepth);
}

// False means that no source key could be read; low and high are then left as the caller had them.
bool SourceColorKey(IDirectDrawSurface7* surface, uint32_t* low, uint32_t* high) {
    DDCOLORKEY key{};
    if (FAILED(surface->GetColorKey(DDCKEY_SRCBLT, &key))) {
        return false;
    }
    *low = key.dwColorSpaceLowValue;
    *high = key.dwColorSpaceHighValue;
    return true;
}

void DescribeZBufferFormat(int bits, DDPIXELFORMAT* format) {
    *format = DDPIXELFORMAT{};
    format->dwSize = sizeof(DDPIXELFORMAT);
    format->dwFlags = DDPF_ZBUFFER;
    format->dwZBufferBitDepth = static_cast<DWORD>(bits);
    // The mask has the low bits set: 16 gives 0xFFFF and 24 gives 0xFFFFFF. A depth of 32 needs
    // its own case because shifting a 32-bit value by 32 is undefined.
    format->dwZBitMask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
}

}  // namespace

// Each successful query makes a new Direct3D object. On refusal the output pointer is not written.
HRESULT QueryDirect3D(IDirectDraw7* directDraw, REFIID iid, void** object) {
    (void)directDraw;  // one Direct3D serves every DirectDraw object
    if (!(iid == IID_IDirect3D7)) {
        return E_NOINTERFACE;
    }
    *object = CreateDirect3D();
    return S_OK;
}

SurfaceAccess DirectDrawSurfaceAccess() {
    SurfaceAccess access;
    access.memoryOf = ddraw_internal::MemoryOf;
    access.attachedZBuffer = ddraw_internal::AttachedZBuffer;
    access.zBufferBitDepth = ZBufferBitDepth;
    access.lossCount = ddraw_internal::LossCount;
    access.isLost = ddraw_internal::IsSurfaceLost;
    // A surface that From does not recognise counts as not busy. The null test must come before
    // Busy is called.
    access.isBusy = [](IDirectDrawSurface7* surface) {
        const ddraw_internal::Surface* own = ddraw_internal::Surface::From(surface);
        return own != nullptr && own->Busy();
    };
    access.sourceColorKey = SourceColorKey;
    access.describeZBufferFormat = DescribeZBufferFormat;
    access.addRef = [](IDirectDrawSurface7* surface) { surface->AddRef(); };
    access.release = [](IDirectDrawSurface7* surface) { surface->Release(); };
    return access;
}

}  // namespace d3d_internal
