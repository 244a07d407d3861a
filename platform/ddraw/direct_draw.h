// The DirectDraw object: cooperative level, display modes, video memory, and the factory of
// surfaces and clippers.
#pragma once

#include "platform/ddraw/ddraw.h"

namespace ddraw_internal {

// Gives a program its entry to DirectDraw: each object keeps its own cooperative level and window,
// while surfaces, video memory use and exclusive mode are kept in the shared layer state.
// SetCooperativeLevel has to succeed before SetDisplayMode and CreateSurface will work.
// QueryInterface passes interfaces it does not answer itself to the registered Direct3D hook.
class DirectDraw final : public IDirectDraw7 {
  public:
    DirectDraw() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps) override;
    HRESULT GetAvailableVidMem(LPDDSCAPS2 caps, LPDWORD total, LPDWORD free) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT EnumDisplayModes(DWORD flags, LPDDSURFACEDESC2 filter, LPVOID context,
                             LPDDENUMMODESCALLBACK2 callback) override;
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refreshRate,
                           DWORD flags) override;
    HRESULT RestoreDisplayMode() override;
    HRESULT GetDisplayMode(LPDDSURFACEDESC2 desc) override;
    HRESULT GetMonitorFrequency(LPDWORD frequency) override;
    HRESULT GetScanLine(LPDWORD line) override;
    HRESULT RestoreAllSurfaces() override;
    HRESULT CreateSurface(LPDDSURFACEDESC2 desc, LPDIRECTDRAWSURFACE7* surface, IUnknown* outer) override;
    HRESULT CreateClipper(DWORD flags, LPDIRECTDRAWCLIPPER* clipper, IUnknown* outer) override;

  private:
    // Private, so an object cannot live on the stack or be deleted through this class; it has to
    // be created with new.
    ~DirectDraw() override;

    DWORD cooperativeLevel = 0;  // 0 until SetCooperativeLevel succeeds
    HWND window = nullptr;
};

}  // namespace ddraw_internal
