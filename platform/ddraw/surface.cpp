// Surfaces: creation, memory, locks, colour keys, attachments, clippers, loss and restore.
// Blt lives in blit_call.cpp, GetDC and ReleaseDC in surface_dc.cpp.
#include "platform/ddraw/surface.h"

#include <algorithm>
#include <cstring>

#include "platform/ddraw/clipper.h"
#include "platform/ddraw/display_modes.h"
#include "platform/ddraw/layer_state.h"
#include "platform/ddraw/presentation.h"
#include "platform/ddraw/rect_math.h"

namespace ddraw_internal {

namespace {

// Surfaces larger than this on either side are refused, as hardware of the time did.
constexpr DWORD MaximumSide = 16384;

// Rows start on 16-byte boundaries; 3-byte rows on 12 so that the pitch stays a whole number
// of pixels, which the engine's row tables assume.
int PitchFor(int width, int bytesPerPixel) {
    const int alignment = bytesPerPixel == 3 ? 12 : 16;
    // At 3 bytes per pixel a 10-pixel row takes 30 bytes and is padded to 36, which is 12 whole
    // pixels; rounding to 16 would give 32, which is not a multiple of 3. At 2 bytes per pixel the
    // same row takes 20 bytes and is padded to 32.
    const int bytes = width * bytesPerPixel;
    return (bytes + alignment - 1) / alignment * alignment;
}

// What a restored surface holds: its old contents are gone.
constexpr uint8_t LostContentsByte = 0xCD;

bool SizeIsValid(DWORD size) {
    return size == sizeof(DDSURFACEDESC2) || size == DDSURFACEDESC2_SIZE32;
}

// Picks out the bits that say where the memory lives. Create strips them from the request and sets
// its own, so the caps report where the surface ended up, not what was asked for.
DWORD MemoryCaps(DWORD caps) {
    return caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM);
}

}  // namespace

// Checks caps, then size and format, then room, before it makes anything. The surface joins the
// shared list and reaches the caller only once its memory exists; on failure the output pointer is
// left as it was.
HRESULT Surface::Create(const DDSURFACEDESC2& desc, const void* owner, Surface** result) {
    const DWORD caps = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps : 0;
    const DWORD caps2 = (desc.dwFlags & DDSD_CAPS) != 0 ? desc.ddsCaps.dwCaps2 : 0;
    const bool primary = (caps & DDSCAPS_PRIMARYSURFACE) != 0;
    const bool wantsSystem = (caps & DDSCAPS_SYSTEMMEMORY) != 0;
    const bool wantsVideo = (caps & DDSCAPS_VIDEOMEMORY) != 0;
    const bool managed = (caps2 & (DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_D3DTEXTUREMANAGE)) != 0;
    // System and video memory exclude each other. A managed surface has to be a texture and may
    // name neither.
    if ((wantsSystem && wantsVideo) ||
        (managed && (wantsSystem || wantsVideo || (caps & DDSCAPS_TEXTURE) == 0))) {
        return DDERR_INVALIDCAPS;
    }

    // Size and format.
    const host::DisplayMode mode = CurrentDisplayMode();
    int width = mode.width;
    int height = mode.height;
    if (primary) {
        // The primary takes its size and format from the display mode, so a request that brings
        // its own is refused.
        if ((desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT)) != 0) {
            return DDERR_INVALIDPARAMS;
        }
    } else {
        if ((desc.dwFlags & DDSD_WIDTH) == 0 || (desc.dwFlags & DDSD_HEIGHT) == 0 || desc.dwWidth == 0 ||
            desc.dwHeight == 0) {
            return DDERR_INVALIDPARAMS;
        }
        // Checked while still unsigned, so a huge value cannot turn negative in the casts below.
        // It also keeps the row size small: 16384 pixels of 4 bytes are 65536 bytes.
        if (desc.dwWidth > MaximumSide) {
            return DDERR_TOOBIGWIDTH;
        }
        if (desc.dwHeight > MaximumSide) {
            return DDERR_TOOBIGHEIGHT;
        }
        width = static_cast<int>(desc.dwWidth);
        height = static_cast<int>(desc.dwHeight);
    }
    std::optional<PixelFormat> format;
    if ((desc.dwFlags & DDSD_PIXELFORMAT) != 0) {
        format = FromDescription(desc.ddpfPixelFormat);
    } else if ((caps & DDSCAPS_ZBUFFER) == 0) {
        format = DisplayFormat(mode.bitsPerPixel);
    }
    // The z-buffer cap and a depth format must come together; either one without the other is
    // refused.
    if (!format || format->depth != ((caps & DDSCAPS_ZBUFFER) != 0)) {
        return DDERR_INVALIDPIXELFORMAT;
    }

    // Placement: where it was asked for; otherwise video memory while there is room.
    const int64_t bytes = int64_t{PitchFor(width, format->bytesPerPixel)} * height;
    // Uses the same pitch as Allocate, so the amount tested here is the amount counted there. A
    // surface that exactly fills the remaining room still fits.
    const bool room = State().videoBytesInUse + bytes <= VideoMemoryBytes;
    bool inVideo = false;
    // Only the primary and surfaces that insist on video memory fail when it is full. One that
    // named no place falls back to system memory, and a managed one stays out of the video count.
    if (wantsVideo || primary) {
        if (!room) {
            return DDERR_OUTOFVIDEOMEMORY;
        }
        inVideo = true;
    } else if (!wantsSystem && !managed) {
        inVideo = room;
    }

    Surface* surface = new Surface();
    surface->owner = owner;
    // Must be set before Allocate, which reads the video memory bit to decide whether to count the
    // bytes. A plain request gets the two video bits if there is room and the system bit if not; a
    // managed texture gets neither.
    surface->caps = (caps & ~MemoryCaps(caps)) | (inVideo ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : 0) |
                    (!inVideo && !managed ? DDSCAPS_SYSTEMMEMORY : 0) | (primary ? DDSCAPS_VISIBLE : 0);
    surface->caps2 = caps2;
    if ((desc.dwFlags & DDSD_CKSRCBLT) != 0) {
        surface->sourceKey = desc.ddckCKSrcBlt;
    }
    if ((desc.dwFlags & DDSD_CKDESTBLT) != 0) {
        surface->destKey = desc.ddckCKDestBlt;
    }
    const HRESULT allocated = surface->Allocate(width, height, *format);
    if (FAILED(allocated)) {
        // The destructor is private, so the unfinished surface goes away through Release. It is
        // not in the shared list yet and has counted no video bytes, so the destructor's clean-up
        // changes nothing there.
        surface->Release();
        return allocated;
    }
    // The list holds a plain pointer without a reference; the destructor takes it out again.
    State().surfaces.push_back(surface);
    *result = surface;
    return DD_OK;
}

// Serves both creation and a primary that changes mode. The new memory is obtained before any
// member changes, so a failure leaves the old pixels, size and video count intact.
HRESULT Surface::Allocate(int newWidth, int newHeight, const PixelFormat& newFormat) {
    const int newPitch = PitchFor(newWidth, newFormat.bytesPerPixel);
    const size_t size = static_cast<size_t>(newPitch) * newHeight;
    // The nothrow form returns null when memory runs out, which becomes an error code instead of
    // an exception.
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[size]);
    if (!memory) {
        return DDERR_OUTOFMEMORY;
    }
    std::memset(memory.get(), 0, size);
    // Takes the old share off before adding the new one, so a reallocated surface is not counted
    // twice. A 16-bit primary going from 640x480 to 800x600 gives back 614400 bytes and takes
    // 960000; on first allocation the old share is 0.
    State().videoBytesInUse -= videoBytes;
    videoBytes = InVideoMemory() ? static_cast<int64_t>(size) : 0;
    State().videoBytesInUse += videoBytes;
    bits = std::move(memory);
    width = newWidth;
    height = newHeight;
    pitch = newPitch;
    format = newFormat;
    return DD_OK;
}

// Undoes what the surface holds in shared state: its list entry, its video bytes and a device
// context still out. The references to clipper and z-buffer go last.
Surface::~Surface() {
    auto& surfaces = State().surfaces;
    surfaces.erase(std::remove(surfaces.begin(), surfaces.end(), this), surfaces.end());
    State().videoBytesInUse -= videoBytes;
    if (dc != nullptr && State().releaseSurfaceDC != nullptr) {
        State().releaseSurfaceDC(dc);
    }
    if (clipper != nullptr) {
        clipper->Release();
    }
    if (zBuffer != nullptr) {
        zBuffer->Release();
    }
}

// Gives null both for a null pointer and for an object of another class, so callers need one check
// for the two cases.
Surface* Surface::From(IDirectDrawSurface7* surface) {
    return dynamic_cast<Surface*>(surface);
}

SurfaceMemory Surface::Memory() const {
    SurfaceMemory memory;
    memory.bits = bits.get();
    memory.pitch = pitch;
    memory.width = width;
    memory.height = height;
    // A depth format can report fewer bits than it occupies: 24 reported bits stored in 4 bytes
    // are given as 32, because a renderer steps through memory by the stored width.
    memory.bitsPerPixel = format.depth ? format.bytesPerPixel * 8 : format.bitsPerPixel;
    memory.redMask = format.redMask;
    memory.greenMask = format.greenMask;
    memory.blueMask = format.blueMask;
    memory.alphaMask = format.alphaMask;
    return memory;
}

// Has to run before pixels are read, overwritten or reallocated, or a draw still waiting would
// land after the change.
void Surface::FinishQueuedDraws() {
    State().flushDrawsUsing(this);
}

// Only the step from intact to lost counts, so marking twice adds one. Restoring does not reset
// the count, which lets a holder of an earlier count notice a loss that has already been repaired.
void Surface::MarkLost() {
    if (!lost) {
        FinishQueuedDraws();
        lost = true;
        ++lossCount;
    }
}

void Surface::FillDesc(DDSURFACEDESC2& desc) const {
    // The caller's dwSize is kept across the clearing, so the record goes back with the size it
    // came with.
    const DWORD size = desc.dwSize;
    std::memset(&desc, 0, sizeof(desc));
    desc.dwSize = size;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    desc.lPitch = pitch;
    desc.ddpfPixelFormat = ToDescription(format);
    desc.ddsCaps.dwCaps = caps;
    desc.ddsCaps.dwCaps2 = caps2;
    // A key's flag is set only when the surface has that key; without the flag the key field is
    // just zero.
    if (sourceKey) {
        desc.dwFlags |= DDSD_CKSRCBLT;
        desc.ddckCKSrcBlt = *sourceKey;
    }
    if (destKey) {
        desc.dwFlags |= DDSD_CKDESTBLT;
        desc.ddckCKDestBlt = *destKey;
    }
}

HRESULT Surface::QueryInterface(REFIID iid, void** object) {
    // The host can order a call to fail by its name. The check comes before the call changes the
    // surface's own state, so an injected failure leaves that state as it was.
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::QueryInterface")) {
        return *failure;
    }
    return IUnknown::QueryInterface(iid, object);
}

HRESULT Surface::AddAttachedSurface(LPDIRECTDRAWSURFACE7 attached) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::AddAttachedSurface")) {
        return *failure;
    }
    Surface* depth = From(attached);
    // Rejects null, foreign surfaces and a surface attached to itself.
    if (depth == nullptr || depth == this) {
        return DDERR_INVALIDPARAMS;
    }
    if (zBuffer != nullptr) {
        return DDERR_SURFACEALREADYATTACHED;
    }
    // Only a depth buffer of the same size can hang off a surface here.
    if (!depth->format.depth || format.depth || depth->width != width || depth->height != height) {
        return DDERR_CANNOTATTACHSURFACE;
    }
    // This reference keeps the z-buffer alive until DeleteAttachedSurface or the destructor
    // releases it.
    depth->AddRef();
    zBuffer = depth;
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE7 attached) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::DeleteAttachedSurface")) {
        return *failure;
    }
    if (flags != 0) {
        return DDERR_INVALIDPARAMS;
    }
    // A null argument means whichever z-buffer is attached; any other must be that very one.
    if (zBuffer == nullptr || (attached != nullptr && From(attached) != zBuffer)) {
        return DDERR_SURFACENOTATTACHED;
    }
    zBuffer->Release();
    zBuffer = nullptr;
    return DD_OK;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 wanted, LPDIRECTDRAWSURFACE7* result) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::GetAttachedSurface")) {
        return *failure;
    }
    if (wanted == nullptr || result == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *result = nullptr;
    // Every wanted bit must be present in the z-buffer's caps; extra bits do not matter, so a
    // request of 0 matches any attached z-buffer.
    if (zBuffer == nullptr || (zBuffer->caps & wanted->dwCaps) != wanted->dwCaps) {
        return DDERR_NOTFOUND;
    }
    // The caller gets a reference of its own and must release it.
    zBuffer->AddRef();
    *result = zBuffer;
    return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS2 result) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::GetCaps")) {
        return *failure;
    }
    if (result == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *result = DDSCAPS2{caps, caps2, 0, 0};
    return DD_OK;
}

HRESULT Surface::GetClipper(LPDIRECTDRAWCLIPPER* result) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::GetClipper")) {
        return *failure;
    }
    if (result == nullptr) {
        return DDERR_INVALIDPARAMS;
    }
    *result = clipper;
    // The output has already been set to null here, so the caller gets both the error and a null
    // pointer.
    if (clipper == nullptr) {
        return DDERR_NOCLIPPERATTACHED;
    }
    clipper->AddRef();
    return DD_OK;
}

HRESULT Surface::SetClipper(LPDIRECTDRAWCLIPPER newClipper) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::SetClipper")) {
        return *failure;
    }
    Clipper* attached = nullptr;
    if (newClipper != nullptr) {
        attached = dynamic_cast<Clipper*>(newClipper);
        if (attached == nullptr) {
            return DDERR_INVALIDPARAMS;
        }
        // The new clipper is referenced before the old one is released, so setting the clipper
        // that is already attached cannot destroy it. Passing null just detaches.
        attached->AddRef();
    }
    if (clipper != nullptr) {
        clipper->Release();
    }
    clipper = attached;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::GetColorKey")) {
        return *failure;
    }
    // Exactly one kind may be asked for; both flags together, or an added DDCKEY_COLORSPACE, are
    // refused.
    if (key == nullptr || (flags != DDCKEY_SRCBLT && flags != DDCKEY_DESTBLT)) {
        return DDERR_INVALIDPARAMS;
    }
    const std::optional<DDCOLORKEY>& held = flags == DDCKEY_SRCBLT ? sourceKey : destKey;
    if (!held) {
        return DDERR_NOCOLORKEY;
    }
    *key = *held;
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::SetColorKey")) {
        return *failure;
    }
    // DDCKEY_COLORSPACE only says that the key is a range, so it is masked off before the kind is
    // compared.
    const DWORD kind = flags & ~DDCKEY_COLORSPACE;
    if (kind != DDCKEY_SRCBLT && kind != DDCKEY_DESTBLT) {
        return DDERR_INVALIDPARAMS;
    }
    std::optional<DDCOLORKEY>& held = kind == DDCKEY_SRCBLT ? sourceKey : destKey;
    // A null key removes the one held.
    if (key == nullptr) {
        held.reset();
        return DD_OK;
    }
    // Keys are exact values: a range is kept as given but matched by its low value only.
    held = *key;
    // Without the range flag the high value is ignored: low 5 and high 9 are stored as 5 and 5.
    if ((flags & DDCKEY_COLORSPACE) == 0) {
        held->dwColorSpaceHighValue = held->dwColorSpaceLowValue;
    }
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT result) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::GetPixelFormat")) {
        return *failure;
    }
    // The caller must fill in dwSize beforehand; it is checked before the record is overwritten.
    if (result == nullptr || result->dwSize != sizeof(DDPIXELFORMAT)) {
        return DDERR_INVALIDPARAMS;
    }
    *result = ToDescription(format);
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc) {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::GetSurfaceDesc")) {
        return *failure;
    }
    if (desc == nullptr || !SizeIsValid(desc->dwSize)) {
        return DDERR_INVALIDPARAMS;
    }
    FillDesc(*desc);
    return DD_OK;
}

HRESULT Surface::IsLost() {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::IsLost")) {
        return *failure;
    }
    // Comes before the lost flag is read, as in Lock and GetDC, so a loss that falls due now shows
    // in this answer.
    TakeScheduledLoss();
    return lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, LPVOID event) {
    // Runs ahead of the checks, so waiting draws are finished even when the lock is then refused.
    FinishQueuedDraws();
    (void)flags;  // DDLOCK_WAIT and the rest change nothing: memory is never busy drawing
    (void)event;
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::Lock")) {
        return *failure;
    }
    if (desc == nullptr || !SizeIsValid(desc->dwSize)) {
        return DDERR_INVALIDPARAMS;
    }
    TakeScheduledLoss();
    if (lost) {
        return DDERR_SURFACELOST;
    }
    // Locks do not nest: a second one is refused even for a different rectangle, and so is a lock
    // while a device context is out.
    if (Busy()) {
        return DDERR_SURFACEBUSY;
    }
    const RECT area = rect != nullptr ? *rect : Bounds();
    // A rectangle that reaches outside the surface is refused, not clipped.
    if (IsEmpty(area) || !Contains(Bounds(), area)) {
        return DDERR_INVALIDRECT;
    }
    FillDesc(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // Points at the rectangle's top left pixel, while the record's width, height and pitch still
    // describe the whole surface. With pitch 1280 and 2 bytes per pixel, left 10 and top 2 give
    // offset 2 * 1280 + 10 * 2 = 2580.
    desc->lpSurface = bits.get() + area.top * pitch + area.left * format.bytesPerPixel;
    locked = true;
    return DD_OK;
}

HRESULT Surface::Unlock(LPRECT rect) {
    (void)rect;
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::Unlock")) {
        return *failure;
    }
    // Only the lock is checked, not the loss, so a surface lost while locked can still be
    // unlocked.
    if (!locked) {
        return DDERR_NOTLOCKED;
    }
    locked = false;
    // What was written under the lock is not tracked, so the whole primary counts as touched.
    if (IsPrimary()) {
        ShowPrimary(*this, Bounds());
    }
    return DD_OK;
}

HRESULT Surface::Restore() {
    if (const auto failure = InjectedFailure("IDirectDrawSurface7::Restore")) {
        return *failure;
    }
    return RestoreNow();
}

// Does nothing to a surface that is not lost, so its pixels survive a needless call.
HRESULT Surface::RestoreNow() {
    if (!lost) {
        return DD_OK;
    }
    FinishQueuedDraws();
    const host::DisplayMode mode = CurrentDisplayMode();
    const std::optional<PixelFormat> modeFormat = DisplayFormat(mode.bitsPerPixel);
    // A locked primary keeps its memory, since reallocating would free the pixels the lock's
    // holder still points at. It also keeps it when the mode has no known format or nothing has
    // changed.
    if (IsPrimary() && !locked && modeFormat &&
        (mode.width != width || mode.height != height || *modeFormat != format)) {
        // The primary follows the display into its new mode.
        const HRESULT allocated = Allocate(mode.width, mode.height, *modeFormat);
        // The surface stays lost with its old memory, so restoring can be tried again.
        if (FAILED(allocated)) {
            return allocated;
        }
    }
    // Covers freshly allocated memory too, replacing its zeros; pitch and height are already the
    // new ones here.
    std::memset(bits.get(), LostContentsByte, static_cast<size_t>(pitch) * height);
    lost = false;
    return DD_OK;
}

}  // namespace ddraw_internal
