// The drawing tests' screen, built on real DirectDraw surfaces with the runtime's own DirectX
// half, and empty game callbacks.
#include "drawing_host.h"

#include <cstring>
#include <memory>

#include "engine/support/debug_log.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"
#include "platform/host/host.h"
#include "platform/win32/window_manager_state.h"

void GameInit() {}
void GameRun() {}
void GameDraw() {}

namespace drawing_test {

namespace {

// Does not own the host: InstallHost takes ownership in SetUpScreen, and each new screen replaces
// this pointer. It is null before the first one.
host::HeadlessHost* currentHost = nullptr;

// The headless host with the Direct3D device rules a test chooses.
class DrawingHost : public host::HeadlessHost {
  public:
    DrawingHost(host::HeadlessConfig config, host::Direct3DProfile rules)
        : HeadlessHost(std::move(config)), rules_(std::move(rules)) {}
    // Returns a copy, so the rules kept here stay as the test chose them.
    host::Direct3DProfile Direct3D() override { return rules_; }

  private:
    host::Direct3DProfile rules_;
};
// Kept here so that ReleaseScreen can drop the reference; the engine is only told, by a flag, that
// a z-buffer is attached.
IDirectDrawSurface7* zBuffer = nullptr;

// Depth 32 ignores rgb555. A 555 screen still reports 16 bits per pixel and differs from 565 only
// in its masks.
DDPIXELFORMAT ScreenFormat(int depth, bool rgb555) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    format.dwFlags = DDPF_RGB;
    format.dwRGBBitCount = static_cast<DWORD>(depth);
    if (depth == 32) {
        format.dwRBitMask = 0xFF0000, format.dwGBitMask = 0xFF00, format.dwBBitMask = 0xFF;
    } else if (rgb555) {
        format.dwRBitMask = 0x7C00, format.dwGBitMask = 0x03E0, format.dwBBitMask = 0x001F;
    } else {
        format.dwRBitMask = 0xF800, format.dwGBitMask = 0x07E0, format.dwBBitMask = 0x001F;
    }
    return format;
}

// Derives the pixel packing from the masks. For 565 green, 0x07E0 has its lowest bit at 5 and six
// bits set, and its step is 256 / 63 = 4. Red and blue get 256 / 31 = 8, and 8-bit channels get 1.
// A zero mask would divide by zero.
void SetScreenFormat(WinDX& engine, const DDPIXELFORMAT& format) {
    engine.redMask = static_cast<int>(format.dwRBitMask);
    engine.greenMask = static_cast<int>(format.dwGBitMask);
    engine.blueMask = static_cast<int>(format.dwBBitMask);
    engine.redShift = engine.LowestBitIndex(engine.redMask);
    engine.greenShift = engine.LowestBitIndex(engine.greenMask);
    engine.blueShift = engine.LowestBitIndex(engine.blueMask);
    engine.redBits = engine.BitCount(engine.redMask);
    engine.greenBits = engine.BitCount(engine.greenMask);
    engine.blueBits = engine.BitCount(engine.blueMask);
    // The colour steps: 256 over each field's largest value.
    engine.redStep = 256 / (engine.redMask >> engine.redShift);
    engine.greenStep = 256 / (engine.greenMask >> engine.greenShift);
    engine.blueStep = 256 / (engine.blueMask >> engine.blueShift);
}

void SetDefaultDeviceStates(IDirect3DDevice7* device) {
    device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    device->SetRenderState(D3DRENDERSTATE_COLORVERTEX, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    // Together with D3DCMP_GREATER this rejects alpha 16 and below, but only while alpha testing
    // is enabled, which is not done here.
    device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x10);
    device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
}

}  // namespace

// Valid only after SetUpScreen has installed a host, since the pointer is dereferenced unchecked.
host::HeadlessHost& Host() {
    return *currentHost;
}

// Starts from a new engine object and host, then builds the surfaces and the device on them. A
// failed ASSERT leaves just this function, so the screen may be half built; ReleaseScreen checks
// each pointer for that reason.
void SetUpScreen(const ScreenOptions& options) {
    Tesmar.~WinDX();
    new (&Tesmar) WinDX();
    host::HeadlessConfig config;
    config.quirks = options.quirks;
    config.desktop = host::DisplayMode{1024, 768, options.depth, 60};
    auto created = std::make_unique<DrawingHost>(config, options.textureRules);
    // Taken before the move below, which leaves the unique_ptr empty.
    currentHost = created.get();
    host::InstallHost(std::move(created));
    win32_internal::ResetWindowManager();

    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    Tesmar.directDraw = static_cast<IDirectDraw7*>(object);
    // DDSCL_NORMAL works without a window, so none has to be created.
    ASSERT_EQ(Tesmar.directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(options.width);
    desc.dwHeight = static_cast<DWORD>(options.height);
    desc.ddpfPixelFormat = ScreenFormat(options.depth, options.rgb555);
    // The 3D capability lets a Direct3D device render to this offscreen surface.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    ASSERT_EQ(Tesmar.directDraw->CreateSurface(&desc, &Tesmar.backBuffer, nullptr), DD_OK);
    // Reads the description back for the pitch of the surface as created; the pitch and format are
    // used below.
    Tesmar.backBuffer->GetSurfaceDesc(&desc);

    Tesmar.colorDepth = options.depth;
    Tesmar.gameWidth = Tesmar.screenWidth = options.width;
    Tesmar.gameHeight = Tesmar.screenHeight = options.height;
    Tesmar.viewport = RECT{0, 0, options.width, options.height};
    Tesmar.pitchBytes = desc.lPitch;
    // Converts bytes to pixels: a 16-bit row of 128 bytes is 128 * 8 / 16 = 64 pixels.
    Tesmar.pitchPixels = desc.lPitch * 8 / options.depth;
    // Fills height + 1 entries; the last is the offset just past the bottom row.
    for (int y = 0; y <= options.height; ++y) {
        Tesmar.rowOffsets[y] = y * Tesmar.pitchPixels;
    }
    SetScreenFormat(Tesmar, desc.ddpfPixelFormat);
    Tesmar.maxTextureWidth = Tesmar.maxTextureHeight = 1024;
    // Depth 1 and a reciprocal w of 1 mean that flat draws start without perspective.
    Tesmar.drawState->depth2D = 1.0f;
    for (float& rhw : Tesmar.drawState->rhw) {
        rhw = 1.0f;
    }

    if (options.direct3D) {
        ASSERT_EQ(Tesmar.directDraw->QueryInterface(IID_IDirect3D7, &object), S_OK);
        Tesmar.direct3D = static_cast<IDirect3D7*>(object);
        // The z-buffer has to match the back buffer's size and be attached before the device is
        // created, because a Direct3D 7 device picks up its depth surface at creation.
        if (options.zBuffer) {
            DDSURFACEDESC2 depth{};
            depth.dwSize = sizeof depth;
            depth.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
            depth.dwWidth = desc.dwWidth;
            depth.dwHeight = desc.dwHeight;
            depth.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
            depth.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
            depth.ddpfPixelFormat.dwZBufferBitDepth = 16;
            depth.ddpfPixelFormat.dwZBitMask = 0xFFFF;
            depth.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
            ASSERT_EQ(Tesmar.directDraw->CreateSurface(&depth, &zBuffer, nullptr), DD_OK);
            ASSERT_EQ(Tesmar.backBuffer->AddAttachedSurface(zBuffer), DD_OK);
            Tesmar.zBufferAttached = true;
        }
        ASSERT_TRUE(Tesmar.CreateDevice3D(&Tesmar.device3D, &Tesmar.backBuffer));
        SetDefaultDeviceStates(Tesmar.device3D);
        if (options.zBuffer) {
            // Fills the depth with 1.0, the farthest value, so the first draws are not hidden by
            // leftover contents.
            Tesmar.device3D->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        }
    }
    // Pixel access starts closed, with the routines for calls made outside an AccessPixels
    // section.
    Tesmar.drawPixelRoutine = WinDX::DrawPixelWithoutAccess;
    Tesmar.readPixelRoutine = WinDX::ReadPixelWithoutAccess;
    // Set last, so a set-up that stopped at an ASSERT does not leave the engine marked as running.
    Tesmar.initialized = true;
    Tesmar.state = STATE_RUNNING;
}

// Closes the scene while the device still exists, then releases dependants before what they were
// made from, with DirectDraw last. The pointers are cleared so that a second call releases nothing
// twice.
void ReleaseScreen() {
    FinishScene();
    if (Tesmar.device3D != nullptr)
        Tesmar.device3D->Release();
    if (Tesmar.direct3D != nullptr)
        Tesmar.direct3D->Release();
    if (zBuffer != nullptr) {
        zBuffer->Release();
        zBuffer = nullptr;
    }
    if (Tesmar.backBuffer != nullptr)
        Tesmar.backBuffer->Release();
    if (Tesmar.directDraw != nullptr)
        Tesmar.directDraw->Release();
    Tesmar.device3D = nullptr;
    Tesmar.direct3D = nullptr;
    Tesmar.backBuffer = nullptr;
    Tesmar.directDraw = nullptr;
}

void FinishScene() {
    if (Tesmar.sceneOpen) {
        Tesmar.EndScene();
    }
}

// The scene must be closed before the back buffer is locked for reading. EndPixelAccess leaves the
// screen locked, so the explicit unlock is needed before drawing can go on.
Rgb ScreenPixel(int x, int y) {
    FinishScene();
    Rgb c{};
    Tesmar.AccessPixels(VIEWPORT);
    Tesmar.ReadPixelRGB(x, y, &c.r, &c.g, &c.b);
    Tesmar.EndPixelAccess();
    Tesmar.UnlockBackBuffer();
    return c;
}

}  // namespace drawing_test
