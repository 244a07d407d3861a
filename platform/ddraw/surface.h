// A DirectDraw surface: its memory, format, caps, colour keys, clipper, attached z-buffer, lock,
// device context and lost state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/pixel_format.h"
#include "platform/ddraw/surface_memory.h"

namespace ddraw_internal {

class Clipper;

class Surface final : public IDirectDrawSurface7 {
  public:
    // Makes the surface a creation record asks for (CreateSurface has checked the record).
    // `owner` identifies the DirectDraw object that made it.
    static HRESULT Create(const DDSURFACEDESC2& desc, const void* owner, Surface** surface);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT AddAttachedSurface(LPDIRECTDRAWSURFACE7 surface) override;
    HRESULT DeleteAttachedSurface(DWORD flags, LPDIRECTDRAWSURFACE7 surface) override;
    HRESULT GetAttachedSurface(LPDDSCAPS2 caps, LPDIRECTDRAWSURFACE7* surface) override;
    HRESULT Blt(LPRECT destRect, LPDIRECTDRAWSURFACE7 source, LPRECT sourceRect, DWORD flags,
                LPDDBLTFX effects) override;
    HRESULT GetCaps(LPDDSCAPS2 caps) override;
    HRESULT GetClipper(LPDIRECTDRAWCLIPPER* clipper) override;
    HRESULT SetClipper(LPDIRECTDRAWCLIPPER clipper) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, LPVOID event) override;
    HRESULT Unlock(LPRECT rect) override;
    HRESULT Restore() override;

    // For the layer itself.
    SurfaceMemory Memory() const;
    const PixelFormat& Format() const { return format; }
    int Width() const { return width; }
    int Height() const { return height; }
    int Pitch() const { return pitch; }
    uint8_t* Bits() const { return bits.get(); }
    RECT Bounds() const { return RECT{0, 0, width, height}; }
    bool IsPrimary() const { return (caps & DDSCAPS_PRIMARYSURFACE) != 0; }
    bool InVideoMemory() const { return (caps & DDSCAPS_VIDEOMEMORY) != 0; }
    bool Lost() const { return lost; }
    uint64_t LossCount() const { return lossCount; }
    bool Busy() const { return locked || dc != nullptr; }
    const void* Owner() const { return owner; }
    void ForgetOwner() { owner = nullptr; }
    Surface* ZBuffer() const { return zBuffer; }
    Clipper* AttachedClipper() const { return clipper; }
    void MarkLost();
    // Lets queued Direct3D draws into or from this surface finish before its pixels are used.
    void FinishQueuedDraws();
    // Restore without asking the host first (RestoreAllSurfaces restores through this).
    HRESULT RestoreNow();

    // The surface behind an interface pointer, if this layer made it.
    static Surface* From(IDirectDrawSurface7* surface);

  private:
    Surface() = default;
    ~Surface() override;

    HRESULT Allocate(int newWidth, int newHeight, const PixelFormat& newFormat);
    void FillDesc(DDSURFACEDESC2& desc) const;
    HRESULT ColorFill(const RECT& destRect, DWORD fillValue);
    HRESULT Copy(const RECT& destRect, Surface& source, const RECT& sourceRect, std::optional<uint32_t> key);

    const void* owner = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    PixelFormat format;
    std::unique_ptr<uint8_t[]> bits;
    int64_t videoBytes = 0;  // counted against the video memory while the surface lives
    DWORD caps = 0;
    DWORD caps2 = 0;
    std::optional<DDCOLORKEY> sourceKey;
    std::optional<DDCOLORKEY> destKey;
    Clipper* clipper = nullptr;  // referenced
    Surface* zBuffer = nullptr;  // referenced
    bool locked = false;
    HDC dc = nullptr;
    bool lost = false;
    uint64_t lossCount = 0;
};

}  // namespace ddraw_internal
