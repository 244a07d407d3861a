// The Direct3D 7 object: the device types the host reports, their z-buffer formats, and device
// creation on DirectDraw surfaces; the seam to DirectDraw; the blend quirks.
#include <string>

#include "platform/d3d/device.h"
#include "platform/d3d/surface_access.h"
#include "platform/host/host.h"

namespace d3d_internal {
namespace {

// DirectDraw's own surfaces unless a test of the device installs surfaces of its own.
SurfaceAccess& Access() {
    // The table is built from DirectDraw's functions on the first call and then kept for the whole
    // run. It is handed out by reference, so an assignment through it changes what every later
    // call sees.
    static SurfaceAccess access = DirectDrawSurfaceAccess();
    return access;
}

struct DeviceType {
    const char* name;  // as the host lists it
    const GUID* guid;
    const char* description;
};
// This table joins the host's device names to Direct3D's GUIDs. A name the host lists but this
// table lacks is skipped by both enumeration and creation.
constexpr DeviceType kDeviceTypes[] = {
    {"RGB", &IID_IDirect3DRGBDevice, "Software rasteriser, RGB"},
    {"HAL", &IID_IDirect3DHALDevice, "Software rasteriser, HAL"},
    {"TnLHAL", &IID_IDirect3DTnLHalDevice, "Software rasteriser, T&L HAL"},
    {"MMX", &IID_IDirect3DMMXDevice, "Software rasteriser, MMX"},
    {"Null", &IID_IDirect3DNullDevice, "Null device"},
};

// The match is exact and case-sensitive: "HAL" finds its row, while "hal" gives nullptr.
const DeviceType* TypeNamed(const std::string& name) {
    for (const DeviceType& type : kDeviceTypes) {
        if (name == type.name) {
            return &type;
        }
    }
    return nullptr;
}

// A GUID must be in the table and its name in the host's current list. With only "HAL" listed, the
// RGB GUID is refused although the table knows it. The list is read again on each call, so nothing
// is remembered between calls.
bool IsReported(const GUID& guid) {
    for (const std::string& name : host::CurrentHost().Direct3D().deviceTypes) {
        const DeviceType* type = TypeNamed(name);
        if (type != nullptr && *type->guid == guid) {
            return true;
        }
    }
    return false;
}

class Direct3D final : public IDirect3D7 {
  public:
    // The reference taken on success belongs to the caller, who must release it. A refused
    // interface sets the pointer to null, so the caller never keeps a stale one.
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IDirect3D7) {
            AddRef();
            *object = static_cast<IDirect3D7*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // Devices are offered in the host's order, not the table's, until the callback returns
    // D3DENUMRET_CANCEL. Stopping early still counts as success.
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) override {
        if (callback == nullptr) {
            return E_INVALIDARG;
        }
        for (const std::string& name : host::CurrentHost().Direct3D().deviceTypes) {
            const DeviceType* type = TypeNamed(name);
            if (type == nullptr) {
                continue;
            }
            D3DDEVICEDESC7 desc;
            Device::Describe(*type->guid, &desc);
            // The callback takes writable character pointers, so it gets fresh copies, not the
            // table's literals. These strings and the description live for one iteration only; a
            // callback that wants to keep them must copy them.
            std::string description = type->description;
            std::string deviceName = type->name;
            if (callback(description.data(), deviceName.data(), &desc, context) == D3DENUMRET_CANCEL) {
                break;
            }
        }
        return D3D_OK;
    }

    // The order of the checks decides which error a caller sees. The output pointer is cleared
    // first, so every later failure leaves it null.
    HRESULT CreateDevice(REFCLSID type, IDirectDrawSurface7* surface, IDirect3DDevice7** device) override {
        if (device == nullptr) {
            return E_INVALIDARG;
        }
        *device = nullptr;
        // An injected failure wins over the remaining checks, so it is returned even for a null
        // surface or an unreported device type.
        if (const auto failure = host::CurrentHost().InjectedFailure("IDirect3D7::CreateDevice")) {
            return *failure;
        }
        const SurfaceAccess& access = Access();
        if (surface == nullptr || access.memoryOf == nullptr) {
            return E_INVALIDARG;
        }
        if (!IsReported(type)) {
            return E_NOINTERFACE;
        }
        // Loss is tested before the layout, so a lost surface answers with the surface-lost code
        // and its memory is not asked for.
        if (access.isLost(surface)) {
            return D3D_DDERR_SURFACELOST;
        }
        if (d3d_raster::LayoutOf(access.memoryOf(surface)) == d3d_raster::PixelLayout::Unsupported) {
            return E_INVALIDARG;  // a render target of a layout the rasteriser cannot draw into
        }
        *device = new Device(type, surface);
        return D3D_OK;
    }

    HRESULT EnumZBufferFormats(REFCLSID type, LPD3DENUMPIXELFORMATSCALLBACK callback,
                               void* context) override {
        if (callback == nullptr || Access().describeZBufferFormat == nullptr) {
            return E_INVALIDARG;
        }
        if (!IsReported(type)) {
            return E_NOINTERFACE;
        }
        // A DDPIXELFORMAT is 32 bytes; DirectDraw fills it.
        alignas(8) unsigned char storage[32];
        // One buffer serves every depth and is refilled before each call, so the pointer given to
        // the callback holds that format only until the callback returns.
        for (const int bits : host::CurrentHost().Direct3D().zBufferDepths) {
            auto* format = reinterpret_cast<DDPIXELFORMAT*>(storage);
            Access().describeZBufferFormat(bits, format);
            if (callback(format, context) == D3DENUMRET_CANCEL) {
                break;
            }
        }
        return D3D_OK;
    }
};

// The index is the D3DBLEND value itself. Those values start at 1, so slot 0 holds an empty name;
// D3DBLEND_SRCALPHA is 5 and gives "SRCALPHA". Reordering the list would change which quirk names
// are asked for.
const char* FactorName(DWORD factor) {
    static const char* const kNames[] = {"",
                                         "ZERO",
                                         "ONE",
                                         "SRCCOLOR",
                                         "INVSRCCOLOR",
                                         "SRCALPHA",
                                         "INVSRCALPHA",
                                         "DESTALPHA",
                                         "INVDESTALPHA",
                                         "DESTCOLOR",
                                         "INVDESTCOLOR",
                                         "SRCALPHASAT",
                                         "BOTHSRCALPHA",
                                         "BOTHINVSRCALPHA"};
    // The bound must equal the number of entries, 0 to 13. Larger values give an empty name in
    // place of a read past the array.
    return factor < 14 ? kNames[factor] : "";
}

// The engine's modes by the factor pair each draws with.
const char* ModeOf(DWORD src, DWORD dest) {
    struct Mode {
        DWORD src, dest;
        const char* name;
    };
    // Two pairs share the name "additive", so one quirk setting covers both. The pairs are all
    // different, so their order does not affect the result.
    static constexpr Mode kModes[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, "alpha"},
        {D3DBLEND_ONE, D3DBLEND_ONE, "additive"},
        {D3DBLEND_SRCALPHA, D3DBLEND_ONE, "additive"},
        {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR, "subtractive"},
        {D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR, "ghost"},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_INVSRCCOLOR, "invert"},
        {D3DBLEND_INVSRCCOLOR, D3DBLEND_INVSRCCOLOR, "burn"},
        {D3DBLEND_DESTCOLOR, D3DBLEND_ONE, "intensify"},
        {D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, "softadditive"},
        {D3DBLEND_SRCCOLOR, D3DBLEND_ONE, "sharpadditive"},
        {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, "multiply"},
    };
    for (const Mode& mode : kModes) {
        if (mode.src == src && mode.dest == dest) {
            return mode.name;
        }
    }
    return nullptr;
}

}  // namespace

// The whole table is replaced, not merged: a function left null in the new one stays null.
// References from CurrentSurfaceAccess point at the same object and see the change.
void InstallSurfaceAccess(const SurfaceAccess& access) {
    Access() = access;
}
const SurfaceAccess& CurrentSurfaceAccess() {
    return Access();
}

IDirect3D7* CreateDirect3D() {
    return new Direct3D();
}

// A quirk can be switched on by its exact factor pair or by the mode's name. For SRCALPHA and ONE
// the host is asked for "blend:SRCALPHA/ONE" first, then "blend:additive". A pair with no mode has
// only the first name.
bool IsBlendQuirkEnabled(DWORD srcBlend, DWORD destBlend) {
    host::Host& current = host::CurrentHost();
    if (current.IsQuirkEnabled(std::string("blend:") + FactorName(srcBlend) + "/" + FactorName(destBlend))) {
        return true;
    }
    const char* mode = ModeOf(srcBlend, destBlend);
    return mode != nullptr && current.IsQuirkEnabled(std::string("blend:") + mode);
}

}  // namespace d3d_internal
