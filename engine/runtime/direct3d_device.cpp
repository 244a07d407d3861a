// The Direct3D device: the Direct3D object from DirectDraw, the device-type enumeration that
// decides whether a z-buffer is made, the z-buffer, the device on the back buffer (most capable
// type first) and the engine's default render and texture-stage states.
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"

// Builds the Direct3D side of the engine on an existing DirectDraw object and back buffer. The
// enumeration callback records a device type in the global engine object, and that type decides
// whether a z-buffer is made and which formats are asked for. The device itself is then created by
// a separate walk from the most capable type down, so it may differ from the recorded type. The
// z-buffer has to be attached to the back buffer before the device is created, because the device
// takes up its depth surface at that moment.
HRESULT ChooseDeviceCallback(char*, char*, D3DDEVICEDESC7* desc, void*) {
    const GUID& type = desc->deviceGUID;
    const bool hardwareAllowed = !Tesmar.IsSoftwareOnly();
    if (type == IID_IDirect3DNullDevice) {
        return D3DENUMRET_OK;
    }
    // Nothing better can follow, so the enumeration stops here. The types below let it go on, and
    // a later match replaces an earlier one.
    if (type == IID_IDirect3DTnLHalDevice && hardwareAllowed) {
        Tesmar.chosenDeviceGuid = type;
        return D3DENUMRET_CANCEL;
    }
    if ((type == IID_IDirect3DHALDevice && hardwareAllowed) || type == IID_IDirect3DRGBDevice) {
        Tesmar.chosenDeviceGuid = type;
    }
    return D3DENUMRET_OK;
}

// The first 16-bit format, or else the last one offered.
HRESULT ChooseZBufferFormatCallback(DDPIXELFORMAT* format, void*) {
    // Every format is stored before the test, so offers of 24, 32 and 16 bits end with 16, and
    // offers of 24 and 32 end with 32.
    Tesmar.zBufferFormat = *format;
    return format->dwZBufferBitDepth == 16 ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
}

namespace {

// Success is reported through zBufferAttached alone. After a failed attachment the zBuffer pointer
// is still set and still has to be released, so test the flag, not the pointer, before using
// depth.
void MakeZBuffer() {
    WinDX& engine = Tesmar;
    engine.direct3D->EnumZBufferFormats(engine.chosenDeviceGuid, ChooseZBufferFormatCallback, nullptr);
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = static_cast<DWORD>(engine.gameWidth);
    desc.dwHeight = static_cast<DWORD>(engine.gameHeight);
    desc.ddpfPixelFormat = engine.zBufferFormat;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    if (FAILED(engine.directDraw->CreateSurface(&desc, &engine.zBuffer, nullptr))) {
        engine.zBuffer = nullptr;
        DebugOutput.WriteLine("WinDX: Z-Buffering not supported.");
        return;
    }
    // Without a back buffer (the display could not be set up) there is nothing to attach it to.
    if (engine.backBuffer == nullptr || FAILED(engine.backBuffer->AddAttachedSurface(engine.zBuffer))) {
        DebugOutput.WriteLine("WinDX: Failed to attach z buffer.");
        return;
    }
    engine.zBufferAttached = true;
}

void SetDefaultStates(IDirect3DDevice7* device) {
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    struct RenderState {
        D3DRENDERSTATETYPE state;
        DWORD value;
    };
    // The alpha test starts disabled, but its reference and comparison are already in place: once
    // enabled, only alpha 249 to 255 passes. Culling removes counter-clockwise triangles, so
    // visible ones must be wound clockwise.
    constexpr RenderState Defaults[] = {
        {D3DRENDERSTATE_LIGHTING, FALSE},       {D3DRENDERSTATE_SPECULARENABLE, FALSE},
        {D3DRENDERSTATE_COLORVERTEX, TRUE},     {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE},
        {D3DRENDERSTATE_DITHERENABLE, TRUE},    {D3DRENDERSTATE_ANTIALIAS, D3DANTIALIAS_NONE},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}, {D3DRENDERSTATE_ZENABLE, FALSE},
        {D3DRENDERSTATE_ZWRITEENABLE, FALSE},   {D3DRENDERSTATE_ALPHATESTENABLE, FALSE},
        {D3DRENDERSTATE_ALPHAREF, 248},         {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER},
    };
    for (const RenderState& entry : Defaults) {
        device->SetRenderState(entry.state, entry.value);
    }
}

}  // namespace

void WinDX::SetMaxTextureSize(int size) {
    maxTextureWidth = size;
    maxTextureHeight = size;
}

bool WinDX::InitDirect3D() {
    SetMaxTextureSize(1024);
    if (directDraw == nullptr ||
        FAILED(directDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&direct3D)))) {
        direct3D = nullptr;
        DebugOutput.WriteLine("Direct3D: Device query failed.");
        state = D3DSTART_FAILED;
        return false;
    }
    direct3D->EnumDevices(ChooseDeviceCallback, nullptr);
    zBufferAttached = false;
    if (chosenDeviceGuid != IID_IDirect3DRGBDevice) {
        MakeZBuffer();
    }
    if (!CreateDevice3D(&device3D, &backBuffer)) {
        state = D3DSTART_FAILED;
        return false;
    }
    SetDefaultStates(device3D);
    sceneDevice = nullptr;
    if (zBufferAttached) {
        // Only depth is cleared, over the whole surface, to 1.0, the farthest value; the colour
        // and stencil arguments have no effect with this flag.
        device3D->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    return true;
}

// The most capable type first, whatever the enumeration chose; software types only when asked.
bool WinDX::CreateDevice3D(IDirect3DDevice7** device, IDirectDrawSurface7** surface) {
    const GUID* const AllTypes[] = {&IID_IDirect3DTnLHalDevice, &IID_IDirect3DHALDevice,
                                    &IID_IDirect3DMMXDevice, &IID_IDirect3DRGBDevice};
    HRESULT result = E_FAIL;
    for (const GUID* type : AllTypes) {
        // This compares addresses, not GUID contents, which works because the table holds the
        // addresses of these same constants.
        const bool hardware = type == &IID_IDirect3DTnLHalDevice || type == &IID_IDirect3DHALDevice;
        if (hardware && softwareOnly) {
            continue;
        }
        result = direct3D != nullptr ? direct3D->CreateDevice(*type, *surface, device) : E_FAIL;
        if (SUCCEEDED(result)) {
            return true;
        }
    }
    // Only the last attempt's code is left here, that of the RGB device. Both reporters are tried
    // because it may belong to either table; E_FAIL, for one, has the value of DDERR_GENERIC, so
    // the first logs it and the second stays silent.
    ReportDirectDrawError(result);
    ReportDirect3DError(result);
    state = D3DSTART_FAILED;
    DebugOutput.WriteLine("Direct3D: Device create failed.");
    *device = nullptr;
    return false;
}
