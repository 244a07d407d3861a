// Direct3D as a headless script chooses it: the device types and their order, the z-buffer
// depths, the texture caps and sizes, and the blend quirks, all seen through DirectDraw's
// QueryInterface as the engine sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_vertex.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/win32_internal.h"

namespace {

using engine_vertex::kFormat;
using engine_vertex::Vertex;

// The fixture holds one DirectDraw and one Direct3D interface, plus the surfaces a test makes
// through Surface. Start puts the host in place, then builds both interfaces on it, and it has to
// run before the other helpers because they use those pointers unchecked. Stop gives everything
// back and also lets one test start again with another script. Devices are not tracked here, so a
// test that creates one releases it before the fixture is torn down.
class HeadlessDirect3DTest : public ::testing::Test {
  protected:
    // Starts DirectDraw and Direct3D on a headless host made from `script`.
    void Start(const std::string& script) {
        std::string error;
        std::optional<host::HeadlessConfig> config = host::ParseHeadlessScript(script, error);
        ASSERT_TRUE(config) << error;
        // The host goes in before DirectDraw is created, so the interfaces below are made with the
        // script's choices already in force.
        host::InstallHost(std::make_unique<host::HeadlessHost>(*config));
        win32_internal::ResetWindowManager();
        void* object = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        directDraw = static_cast<IDirectDraw7*>(object);
        ASSERT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        // QueryInterface returns a reference of its own, so direct3D needs its own Release in Stop
        // besides the one for directDraw.
        ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), S_OK);
        direct3D = static_cast<IDirect3D7*>(object);
    }

    void TearDown() override { Stop(); }

    // Safe to repeat: the list is emptied and the pointers return to null, so the blend test can
    // call it on each pass and TearDown once more without a second Release. The null checks also
    // cover a Start that ended half way.
    void Stop() {
        for (IUnknown* object : owned) {
            object->Release();
        }
        owned.clear();
        if (direct3D != nullptr) {
            direct3D->Release();
            direct3D = nullptr;
        }
        if (directDraw != nullptr) {
            directDraw->Release();
            directDraw = nullptr;
        }
    }

    std::vector<std::string> DeviceNames() {
        std::vector<std::string> names;
        // The callback is a plain function pointer, so the lambda captures nothing and the vector
        // travels through the context argument. D3DENUMRET_OK asks for the next entry, which makes
        // the vector's order the enumeration order.
        const auto collect = [](char*, char* name, D3DDEVICEDESC7*, void* context) -> HRESULT {
            static_cast<std::vector<std::string>*>(context)->push_back(name);
            return D3DENUMRET_OK;
        };
        EXPECT_EQ(direct3D->EnumDevices(collect, &names), D3D_OK);
        return names;
    }

    std::vector<DWORD> ZBufferDepths(REFCLSID type) {
        std::vector<DWORD> depths;
        const auto collect = [](DDPIXELFORMAT* format, void* context) -> HRESULT {
            static_cast<std::vector<DWORD>*>(context)->push_back(format->dwZBufferBitDepth);
            return D3DENUMRET_OK;
        };
        // EXPECT rather than ASSERT, because ASSERT macros need a void function. A type that is
        // not listed fails here, so the test for that case calls EnumZBufferFormats itself.
        EXPECT_EQ(direct3D->EnumZBufferFormats(type, collect, &depths), D3D_OK);
        return depths;
    }

    // A 32-bit off-screen render target (or texture) of `width` x `height`.
    IDirectDrawSurface7* Surface(int width, int height, DWORD caps) {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 32;
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. No alpha is declared, so
        // the top byte has no meaning and PixelAt masks it off.
        desc.ddpfPixelFormat.dwRBitMask = 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0xFF00;
        desc.ddpfPixelFormat.dwBBitMask = 0xFF;
        desc.ddsCaps.dwCaps = caps;
        IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        if (surface != nullptr) {
            // The fixture keeps the reference that creation returned, so callers must not release
            // the surface. After a failure nothing is stored and the caller gets null.
            owned.push_back(surface);
        }
        return surface;
    }

    static void FillWith(IDirectDrawSurface7* surface, DWORD value) {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = value;
        ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    static uint32_t PixelAt(IDirectDrawSurface7* surface, int x, int y) {
        DDSURFACEDESC2 desc;
        std::memset(&desc, 0, sizeof(desc));
        desc.dwSize = sizeof(desc);
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        uint32_t value = 0;
        // Rows are lPitch bytes apart, which may exceed width * 4; pixel (1, 1) starts at lPitch +
        // 4.
        std::memcpy(&value, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * 4, 4);
        surface->Unlock(nullptr);
        return value & 0xFFFFFF;
    }

    IDirectDraw7* directDraw = nullptr;
    IDirect3D7* direct3D = nullptr;
    std::vector<IUnknown*> owned;
};

TEST_F(HeadlessDirect3DTest, ByDefaultListsThreeDeviceTypesAndEveryDepthWithFreeTextureShapes) {
    Start("");
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"RGB", "HAL", "TnLHAL"}));
    EXPECT_EQ(ZBufferDepths(IID_IDirect3DHALDevice), (std::vector<DWORD>{16, 24, 32}));
    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, Surface(8, 8, DDSCAPS_3DDEVICE), &device),
              D3D_OK);
    D3DDEVICEDESC7 caps{};
    ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.dpcTriCaps.dwTextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
    EXPECT_EQ(caps.dwMaxTextureWidth, 2048u);
    device->Release();
}

TEST_F(HeadlessDirect3DTest, AScriptChoosesTheDevicesTheirOrderDepthsAndTextureCaps) {
    // Both lists differ from the default order (RGB comes last, 32 before 16), so the checks below
    // would notice a list that was sorted or left at its default.
    Start(
        "d3d-devices HAL Null RGB\n"
        "d3d-zbuffers 32 16\n"
        "d3d-texture-caps pow2 squareonly\n"
        "d3d-texture-size 8 256\n");
    EXPECT_EQ(DeviceNames(), (std::vector<std::string>{"HAL", "Null", "RGB"}));
    EXPECT_EQ(ZBufferDepths(IID_IDirect3DRGBDevice), (std::vector<DWORD>{32, 16}));
    std::vector<DWORD> none;
    // TnLHAL is not among the scripted types, so its depths are refused outright instead of being
    // listed as empty.
    EXPECT_EQ(
        direct3D->EnumZBufferFormats(
            IID_IDirect3DTnLHalDevice, [](DDPIXELFORMAT*, void*) -> HRESULT { return D3DENUMRET_OK; }, &none),
        E_NOINTERFACE);

    IDirectDrawSurface7* target = Surface(8, 8, DDSCAPS_3DDEVICE);
    IDirect3DDevice7* device = nullptr;
    EXPECT_NE(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, target, &device), D3D_OK);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3D_OK);
    D3DDEVICEDESC7 caps{};
    ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.deviceGUID, IID_IDirect3DHALDevice);
    EXPECT_NE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_POW2, 0u);
    EXPECT_NE(caps.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY, 0u);
    // The script's two sizes are the minimum and the maximum, and each holds for width and height
    // alike.
    EXPECT_EQ(caps.dwMinTextureWidth, 8u);
    EXPECT_EQ(caps.dwMinTextureHeight, 8u);
    EXPECT_EQ(caps.dwMaxTextureWidth, 256u);
    EXPECT_EQ(caps.dwMaxTextureHeight, 256u);
    device->Release();
}

TEST_F(HeadlessDirect3DTest, AnEmptyDeviceListLeavesNothingToCreate) {
    Start("d3d-devices none\nd3d-zbuffers none\n");
    EXPECT_TRUE(DeviceNames().empty());
    IDirect3DDevice7* device = nullptr;
    // RGB heads the default list, yet even it is refused once the list is empty.
    EXPECT_NE(direct3D->CreateDevice(IID_IDirect3DRGBDevice, Surface(4, 4, DDSCAPS_3DDEVICE), &device),
              D3D_OK);
}

// Red drawn with DESTCOLOR / ONE over grey: the right formula saturates red and adds grey to the
// others; the broken configuration writes the source as a plain copy.
TEST_F(HeadlessDirect3DTest, ScriptedBlendQuirksBreakOnlyTheNamedConfiguration) {
    // By the formula red is 255 * 128 / 255 + 128 = 256, held at 255, while green and blue are 0 +
    // 128, giving 0xFF8080. A quirk may be named by mode or by factor pair; the last case names
    // two other configurations, so the result stays correct.
    const struct {
        const char* script;
        uint32_t intensify;
    } cases[] = {
        {"", 0xFF8080},
        {"quirk blend:intensify\n", 0xFF0000},
        {"quirk blend:DESTCOLOR/ONE\n", 0xFF0000},
        {"quirk blend:ghost\nquirk blend:SRCALPHA/INVSRCALPHA\n", 0xFF8080},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Start overwrites the pointers, so the previous pass must be released first.
        Stop();
        Start(c.script);
        IDirectDrawSurface7* target = Surface(4, 4, DDSCAPS_3DDEVICE);
        FillWith(target, 0x808080);
        IDirect3DDevice7* device = nullptr;
        ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3D_OK);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        // Direct3D 7 puts pixel centres on whole coordinates, so edges at -0.5 and 3.5 cover
        // pixels 0 to 3 exactly.
        const Vertex quad[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFF0000, 0, 0, 0},
                                {3.5f, -0.5f, 0, 1, 0xFFFF0000, 0, 1, 0},
                                {-0.5f, 3.5f, 0, 1, 0xFFFF0000, 0, 0, 1},
                                {3.5f, 3.5f, 0, 1, 0xFFFF0000, 0, 1, 1}};
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFormat, const_cast<Vertex*>(quad), 4, 0),
                  D3D_OK);
        device->EndScene();
        EXPECT_EQ(PixelAt(target, 1, 1), c.intensify);
        device->Release();
    }
}

TEST(HeadlessDirect3DScript, RefusesUnknownDevicesDepthsAndCaps) {
    // Messages are matched as substrings. The first bad entry decides: 16 passes and 20 is refused
    // as a depth, whereas 8 already fails as a number, and so does a maximum of 8 below a minimum
    // of 256.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"d3d-devices HAL Voodoo\n", "not a device type"},
        {"d3d-zbuffers 16 20\n", "not a z-buffer depth"},
        {"d3d-zbuffers 8\n", "not a number"},
        {"d3d-texture-caps round\n", "not a texture cap"},
        {"d3d-texture-size 256 8\n", "not a number"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(host::ParseHeadlessScript(c.script, error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " gave: " << error;
    }
}

}  // namespace
