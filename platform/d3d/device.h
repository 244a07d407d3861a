// The Direct3D 7 device: render and texture-stage states, scenes, clears and primitives drawn by
// the software rasteriser into its DirectDraw surface.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/d3d/raster/draw_queue.h"
#include "platform/d3d/raster/rasterizer.h"

namespace d3d_internal {

class Device final : public IDirect3DDevice7 {
  public:
    // A device of the given type on `surface`, using the z-buffer attached to it now.
    Device(const GUID& type, IDirectDrawSurface7* surface);

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetCaps(D3DDEVICEDESC7* desc) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
    HRESULT SetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT7* viewport) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                  DWORD stencil) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count,
                          DWORD flags) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT GetRenderTarget(IDirectDrawSurface7** surface) override;

    // Fills the description of a device type as this rasteriser serves it.
    static void Describe(const GUID& type, D3DDEVICEDESC7* desc);

    // The devices alive now, oldest first. Like DirectDraw's list of surfaces, it keeps hold of the
    // devices a program still holds at its end: an image's device outlives the DirectDraw object at
    // exit, when the engine no longer releases it.
    static const std::vector<Device*>& Live();

    // Draws what the device has queued, if any of it reads or writes `surface` (its target, its
    // z-buffer or a queued texture): called before anything else touches that surface's pixels.
    void FlushIfUsing(IDirectDrawSurface7* surface);

  protected:
    ~Device() override;

  private:
    bool IsLost();
    d3d_raster::RenderTarget Target() const;
    d3d_raster::RasterState RasterStates() const;
    // Draws the queued triangles and lets go of the textures they held.
    void FlushDraws();
    // Whether a surface this draw touches is locked or has a DC out: such a draw is not queued.
    bool AnyBusy() const;

    GUID type_;
    IDirectDrawSurface7* surface_ = nullptr;
    IDirectDrawSurface7* zBuffer_ = nullptr;
    IDirectDrawSurface7* texture_ = nullptr;
    uint64_t lossCountAtCreation_ = 0;
    bool lost_ = false;
    bool inScene_ = false;
    bool nullDevice_ = false;
    D3DVIEWPORT7 viewport_{};
    std::array<DWORD, kD3dRenderStateCount> renderStates_{};
    std::array<std::array<DWORD, kD3dTextureStageStateCount>, kD3dTextureStages> stageStates_{};
    // Blend quirks, asked of the host once per factor pair and scene: 0 unknown, 1 off, 2 on.
    std::array<uint8_t, 16 * 16> blendQuirks_{};
    d3d_raster::Rasterizer rasterizer_;
    // What rasterizer_ was last begun with, and whether it took it: a draw like the last one
    // (the engine's quads, one a call, mostly are) needs no new set-up.
    struct BegunDraw {
        d3d_raster::RenderTarget target;
        d3d_raster::RasterState state;
        bool textured = false;
        d3d_raster::RasterTexture texture;
        bool ready = false;
    };
    std::optional<BegunDraw> begun_;
    d3d_raster::DrawQueue queue_;
    std::vector<IDirectDrawSurface7*> queuedTextures_;  // referenced until their draws are drawn
};

}  // namespace d3d_internal
