// The Direct3D 7 object and device: enumeration, creation, caps, defaults, drawing, clears,
// loss and the blend quirks, on surfaces and a host of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d/d3d.h"
#include "platform/d3d/raster/draw_queue.h"
#include "platform/d3d/surface_access.h"
#include "platform/host/host.h"
#include "platform/quiet_host.h"
#include "raster_support.h"

namespace {

using namespace raster_test;

// Tests the Direct3D object without DirectDraw: a TestHost supplies the profile, failures, losses
// and quirks, and FakeSurface objects stand in for surfaces. The device sees a FakeSurface only as
// an opaque handle, which the callbacks set by InstallFakeSurfaces turn back into the object.
// DeviceTest installs the host and the callbacks before it creates the Direct3D object. A test
// then sets fields on the host or the surface, drives the device and reads raw pixels, usually
// after EndScene, since a device on several threads keeps its draws queued until then.
class TestHost : public testing_host::QuietHost {
  public:
    host::Direct3DProfile profile;
    std::set<std::string> quirks;
    std::map<std::string, int32_t> failures;
    int scheduledDeviceLosses = 0;

    // Looks up the exact name of the call, such as "IDirect3D7::CreateDevice". A name without an
    // entry gives nullopt, so no failure is injected; an entry stays in force until the test
    // removes it.
    std::optional<int32_t> InjectedFailure(std::string_view call) override {
        const auto found = failures.find(std::string(call));
        return found == failures.end() ? std::nullopt : std::optional<int32_t>(found->second);
    }
    // Each scheduled loss is used up by the query that reports it: with a count of 1, the first
    // query for "device" returns true and the next false. Other kinds leave the count alone.
    bool TakeScheduledLoss(std::string_view kind) override {
        if (kind == "device" && scheduledDeviceLosses > 0) {
            --scheduledDeviceLosses;
            return true;
        }
        return false;
    }
    bool IsQuirkEnabled(std::string_view quirk) override { return quirks.count(std::string(quirk)) != 0; }
    host::Direct3DProfile Direct3D() override { return profile; }
};

// A DirectDraw surface as the device sees it through the seam.
struct FakeSurface {
    Surface pixels;
    // Not owned: the z-buffer surface must outlive the use of this one.
    FakeSurface* zBuffer = nullptr;
    int zBits = 16;
    bool lost = false;
    // Counts losses and is not lowered when a test clears `lost`, so a surface that was lost and
    // restored can still be told from one that never was.
    uint64_t losses = 0;
    bool keyed = false;
    // A bare count that frees nothing, starting at 0; tests read it to see what the device still
    // holds.
    int references = 0;
    FakeSurface(int width, int height, PixelLayout layout) : pixels(width, height, layout) {}
    // The handle is a disguised FakeSurface pointer and not a COM object. It may go only to code
    // that reaches surfaces through the installed callbacks; calling a DirectDraw method on it
    // would read the object's fields as a vtable.
    IDirectDrawSurface7* Handle() { return reinterpret_cast<IDirectDrawSurface7*>(this); }
    void Lose() {
        lost = true;
        ++losses;
    }
};
// Undoes Handle, so it is valid only for pointers that came from there.
FakeSurface* Fake(IDirectDrawSurface7* surface) {
    return reinterpret_cast<FakeSurface*>(surface);
}

// What a z-buffer format carries here: its depth, written where the callback reads it.
struct FakePixelFormat {
    // The eight DWORDs fill the 32 bytes of a DDPIXELFORMAT, and the fourth lies where that
    // structure keeps its z-buffer bit depth. Order and size must stay so, as one is written over
    // the other.
    DWORD size, flags, fourCC, zBufferBitDepth;
    DWORD padding[4];
};

// The callbacks capture nothing: each finds its state through the handle it is given, so one
// installation serves all the fake surfaces of a test.
void InstallFakeSurfaces() {
    d3d_internal::SurfaceAccess access;
    access.memoryOf = [](IDirectDrawSurface7* s) { return Fake(s)->pixels.memory; };
    access.attachedZBuffer = [](IDirectDrawSurface7* s) {
        return Fake(s)->zBuffer ? Fake(s)->zBuffer->Handle() : nullptr;
    };
    access.zBufferBitDepth = [](IDirectDrawSurface7* s) { return Fake(s)->zBits; };
    access.lossCount = [](IDirectDrawSurface7* s) { return Fake(s)->losses; };
    access.isLost = [](IDirectDrawSurface7* s) { return Fake(s)->lost; };
    access.sourceColorKey = [](IDirectDrawSurface7* s, uint32_t* low, uint32_t* high) {
        *low = *high = 0;
        // The return value says whether there is a key; the range is set to 0 either way.
        return Fake(s)->keyed;
    };
    access.describeZBufferFormat = [](int bits, DDPIXELFORMAT* format) {
        *reinterpret_cast<FakePixelFormat*>(format) =
            FakePixelFormat{32, 0x400, 0, static_cast<DWORD>(bits), {}};
    };
    access.addRef = [](IDirectDrawSurface7* s) { ++Fake(s)->references; };
    access.release = [](IDirectDrawSurface7* s) { --Fake(s)->references; };
    d3d_internal::InstallSurfaceAccess(access);
}

// The engine's vertex, format 0x1C4.
struct EngineVertex {
    // The order of the fields follows the vertex format: position with rhw, diffuse, specular,
    // then one pair of texture coordinates, 32 bytes in all. The device reads the raw memory by
    // that format, so a field moved here would be read as another.
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
};
constexpr DWORD kEngineFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
static_assert(kEngineFormat == 0x1C4);

// Gives the corners in strip order: top left, top right, bottom left, bottom right. Direct3D 7
// puts pixel centres on whole coordinates, so the shift by half a pixel makes the right and bottom
// edges exclusive: 2 to 10 becomes 1.5 to 9.5 and covers pixels 2 to 9. The texture spans the quad
// exactly once.
std::vector<EngineVertex> EngineStrip(float left, float top, float right, float bottom, DWORD diffuse) {
    return {{left - 0.5f, top - 0.5f, 0, 1, diffuse, 0, 0, 0},
            {right - 0.5f, top - 0.5f, 0, 1, diffuse, 0, 1, 0},
            {left - 0.5f, bottom - 0.5f, 0, 1, diffuse, 0, 0, 1},
            {right - 0.5f, bottom - 0.5f, 0, 1, diffuse, 0, 1, 1}};
}

class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto owned = std::make_unique<TestHost>();
        // Kept as a plain pointer because ownership passes to InstallHost on the next line;
        // through it the tests change the host while the device uses it.
        testHost = owned.get();
        host::InstallHost(std::move(owned));
        InstallFakeSurfaces();
        direct3D = d3d_internal::CreateDirect3D();
    }
    void TearDown() override { direct3D->Release(); }

    // The caller gets one reference and must release it. A failed creation is recorded but does
    // not stop the test, and the result is then null.
    IDirect3DDevice7* Create(FakeSurface& surface, const GUID& type = IID_IDirect3DHALDevice) {
        IDirect3DDevice7* device = nullptr;
        EXPECT_EQ(direct3D->CreateDevice(type, surface.Handle(), &device), D3D_OK);
        return device;
    }

    TestHost* testHost = nullptr;
    IDirect3D7* direct3D = nullptr;
};

TEST_F(DeviceTest, EnumeratesTheHostsDeviceTypesInOrderUntilCancelled) {
    testHost->profile.deviceTypes = {"RGB", "Null", "HAL", "TnLHAL"};
    struct Seen {
        std::vector<GUID> guids;
        std::vector<std::string> names;
        // Higher than the number of types listed, so the first enumeration runs to its end.
        int stopAfter = 99;
    } seen;
    const auto callback = [](char*, char* name, D3DDEVICEDESC7* desc, void* context) -> HRESULT {
        auto* s = static_cast<Seen*>(context);
        s->guids.push_back(desc->deviceGUID);
        s->names.push_back(name);
        // With stopAfter at 2, the second call returns CANCEL and the other two types are not
        // reported.
        return static_cast<int>(s->guids.size()) >= s->stopAfter ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
    };
    ASSERT_EQ(direct3D->EnumDevices(callback, &seen), D3D_OK);
    ASSERT_EQ(seen.guids.size(), 4u);
    EXPECT_EQ(seen.guids[0], IID_IDirect3DRGBDevice);
    EXPECT_EQ(seen.guids[1], IID_IDirect3DNullDevice);
    EXPECT_EQ(seen.guids[2], IID_IDirect3DHALDevice);
    EXPECT_EQ(seen.guids[3], IID_IDirect3DTnLHalDevice);
    seen = Seen{};
    seen.stopAfter = 2;
    direct3D->EnumDevices(callback, &seen);
    EXPECT_EQ(seen.guids.size(), 2u);

    std::vector<DWORD> depths;
    testHost->profile.zBufferDepths = {24, 16, 32};
    direct3D->EnumZBufferFormats(
        IID_IDirect3DHALDevice,
        [](DDPIXELFORMAT* format, void* context) -> HRESULT {
            static_cast<std::vector<DWORD>*>(context)->push_back(
                reinterpret_cast<FakePixelFormat*>(format)->zBufferBitDepth);
            return D3DENUMRET_OK;
        },
        &depths);
    EXPECT_EQ(depths, (std::vector<DWORD>{24, 16, 32}));
}

TEST_F(DeviceTest, CreatesReportedTypesOnlyAndDescribesThemAsTheHostChose) {
    testHost->profile.deviceTypes = {"RGB", "HAL"};
    testHost->profile.texturesPowerOfTwo = true;
    testHost->profile.texturesSquareOnly = true;
    testHost->profile.minTextureSize = 8;
    testHost->profile.maxTextureSize = 512;
    FakeSurface back(64, 48, PixelLayout::R5G6B5);
    IDirect3DDevice7* device = nullptr;
    // The host lists only RGB and HAL, so a TnLHAL device is refused and the pointer stays null.
    EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, back.Handle(), &device), E_NOINTERFACE);
    EXPECT_EQ(device, nullptr);
    device = Create(back, IID_IDirect3DHALDevice);
    ASSERT_NE(device, nullptr);
    D3DDEVICEDESC7 desc;
    ASSERT_EQ(device->GetCaps(&desc), D3D_OK);
    EXPECT_EQ(desc.deviceGUID, IID_IDirect3DHALDevice);
    EXPECT_TRUE(desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_POW2);
    EXPECT_TRUE(desc.dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY);
    EXPECT_EQ(desc.dwMinTextureWidth, 8u);
    EXPECT_EQ(desc.dwMaxTextureHeight, 512u);
    // The device holds one reference to its target from creation until its own last release.
    EXPECT_EQ(back.references, 1);
    device->Release();
    EXPECT_EQ(back.references, 0);

    testHost->failures["IDirect3D7::CreateDevice"] = E_OUTOFMEMORY;
    EXPECT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, back.Handle(), &device), E_OUTOFMEMORY);
}

TEST_F(DeviceTest, ANewDeviceRunsOnDirect3DsOwnDefaults) {
    FakeSurface back(32, 32, PixelLayout::X8R8G8B8);
    FakeSurface depth(32, 32, PixelLayout::R5G6B5);
    IDirect3DDevice7* plain = Create(back);
    // Attached between the two creations, so the devices share a target and differ only in whether
    // it had a z-buffer when they were made.
    back.zBuffer = &depth;
    IDirect3DDevice7* withDepth = Create(back);
    const std::pair<DWORD, DWORD> expected[] = {
        {D3DRENDERSTATE_ZWRITEENABLE, TRUE},          {D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL},
        {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE},     {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO},    {D3DRENDERSTATE_DITHERENABLE, FALSE},
        {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},       {D3DRENDERSTATE_ALPHAREF, 0},
        {D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS},    {D3DRENDERSTATE_LIGHTING, TRUE},
        {D3DRENDERSTATE_COLORKEYENABLE, FALSE},       {D3DRENDERSTATE_COLORKEYBLENDENABLE, FALSE},
        {D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},
    };
    for (const auto& [state, value] : expected) {
        // A starting value that none of the expected states has, so a call that reports success
        // without writing is noticed.
        DWORD got = 12345;
        ASSERT_EQ(plain->GetRenderState(state, &got), D3D_OK);
        EXPECT_EQ(got, value) << "render state " << state;
    }
    DWORD z = 99;
    plain->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
    EXPECT_EQ(z, D3DZB_FALSE);
    withDepth->GetRenderState(D3DRENDERSTATE_ZENABLE, &z);
    EXPECT_EQ(z, D3DZB_TRUE);
    const std::pair<DWORD, DWORD> stage[] = {
        {D3DTSS_COLOROP, D3DTOP_MODULATE},   {D3DTSS_COLORARG1, D3DTA_TEXTURE},
        {D3DTSS_COLORARG2, D3DTA_CURRENT},   {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
        {D3DTSS_ADDRESSU, D3DTADDRESS_WRAP}, {D3DTSS_MAGFILTER, D3DTFG_POINT},
        {D3DTSS_MINFILTER, D3DTFN_POINT}};
    for (const auto& [state, value] : stage) {
        DWORD got = 12345;
        plain->GetTextureStageState(0, state, &got);
        EXPECT_EQ(got, value) << "stage state " << state;
    }
    DWORD stage1 = 0;
    // Stage 1 starts disabled, so with the defaults only stage 0 shapes the colour.
    plain->GetTextureStageState(1, D3DTSS_COLOROP, &stage1);
    EXPECT_EQ(stage1, D3DTOP_DISABLE);
    plain->Release();
    withDepth->Release();
}

TEST_F(DeviceTest, DrawsTheEnginesQuadsInsideAScene) {
    FakeSurface back(16, 16, PixelLayout::R5G6B5);
    FakeSurface image(4, 4, PixelLayout::R5G6B5);
    image.pixels.Fill(0xFFFFFFFF);
    IDirect3DDevice7* device = Create(back);
    auto quad = EngineStrip(2, 2, 10, 10, 0xFFFF0000);
    // Outside a scene a draw is refused before anything is queued or drawn.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kEngineFormat, quad.data(), 4, 0),
              D3DERR_SCENE_NOT_IN_SCENE);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    ASSERT_EQ(device->SetTexture(0, image.Handle()), D3D_OK);
    EXPECT_EQ(image.references, 1);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kEngineFormat, quad.data(), 4, 0), D3D_OK);
    // Untransformed vertices are refused; lists and fans draw too.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE, quad.data(), 4, 0),
              D3DERR_INVALIDVERTEXTYPE);
    // The fan is drawn untextured. Unbinding also drops the device's own hold on the image, so a
    // reference still counted below belongs to the queued quad.
    device->SetTexture(0, nullptr);
    auto fan = EngineStrip(11, 11, 15, 15, 0xFF00FF00);
    std::swap(fan[2], fan[3]);  // TL, TR, BR, BL: a fan round the quad
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, kEngineFormat, fan.data(), 4, 0), D3D_OK);
    // A queued draw keeps its texture until the scene ends and it is drawn.
    const bool queued = d3d_raster::DrawThreading::FromEnvironment().threads > 1;
    EXPECT_EQ(image.references, queued ? 1 : 0);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(image.references, 0);
    EXPECT_EQ(back.pixels.Raw(2, 2), 0xF800u);
    // The quad was given edges 2 and 10: pixel 9 is the last one covered, and pixel 10 must stay
    // black.
    EXPECT_EQ(back.pixels.Raw(9, 9), 0xF800u);
    EXPECT_EQ(back.pixels.Raw(10, 10), 0u);
    EXPECT_EQ(back.pixels.Raw(1, 5), 0u);
    EXPECT_EQ(back.pixels.Raw(11, 11), 0x07E0u);
    EXPECT_EQ(back.pixels.Raw(14, 14), 0x07E0u);
    EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
    device->Release();
}

// Strips and fans of 3 to 8 vertices drawn by a device on several threads in bands of odd
// heights (their triangles paired, each pair drawn one span a row where it meets), with clears
// queued among them, must give the bits of the same triangles sent one by one as a list to a
// device on one thread.
TEST_F(DeviceTest, StripsAndFansGiveTheBitsOfTheirTrianglesAsAList) {
    // A fixed seed gives the same surfaces and primitives on every run with the same library, so a
    // mismatch can be repeated.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    FakeSurface image(16, 16, PixelLayout::A8R8G8B8);
    const Surface texels = RandomSurface(16, 16, PixelLayout::A8R8G8B8, random);
    std::copy(texels.bytes.begin(), texels.bytes.end(), image.pixels.bytes.begin());
    const Surface screen = RandomSurface(97, 61, PixelLayout::R5G6B5, random);
    struct Primitive {
        D3DPRIMITIVETYPE type;
        std::vector<EngineVertex> vertices;
    };
    std::vector<Primitive> primitives;
    for (int n = 0; n < 120; ++n) {
        Primitive primitive{n % 2 ? D3DPT_TRIANGLESTRIP : D3DPT_TRIANGLEFAN, {}};
        // Gives 3 to 8 vertices. The parity of n also picks the type, so fans get 3, 5 or 7 and
        // strips 4, 6 or 8.
        const int count = 3 + n % 6;
        // Centres lie on the screen but sizes run from 4 to 34, so some shapes reach past the
        // edges and must be clipped alike in both forms.
        const float cx = 97 * unit(random), cy = 61 * unit(random), size = 4 + 30 * unit(random);
        const DWORD diffuse = n % 3 ? 0xC0FFE0A0 : 0xFFFFFFFF;
        for (int i = 0; i < count; ++i) {
            // A strip zig-zags along a band; a fan goes round its centre.
            const float along = static_cast<float>(i / 2), side = static_cast<float>(i % 2);
            // Vertex 0 of a fan is its centre and the others lie on a circle round it: with 5
            // vertices, at 72, 144, 216 and 288 degrees.
            const float angle = 6.2832f * i / count;
            const float x = n % 2 ? cx + size * (along / 3 - 0.5f) : cx + (i ? size * std::cos(angle) : 0);
            const float y = n % 2 ? cy + size * (side - 0.5f) : cy + (i ? size * std::sin(angle) : 0);
            // Each vertex's own texel, so that neighbouring triangles' planes differ.
            primitive.vertices.push_back({x, y, unit(random), 1, diffuse, 0, unit(random), unit(random)});
        }
        primitives.push_back(primitive);
    }
    const auto drawAll = [&](FakeSurface& back, bool asList) {
        IDirect3DDevice7* device = Create(back);
        // Culling has to be off: in a strip every second triangle winds the other way, which a
        // strip draw allows for but a list does not. Sent as a list under the default culling,
        // half of a strip's triangles would vanish.
        device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        // Blending makes each pixel depend on what was there before, so triangles drawn in the
        // wrong order, twice or not at all along a shared edge change the bits.
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
        device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTexture(0, image.Handle());
        EXPECT_EQ(device->BeginScene(), D3D_OK);
        for (size_t n = 0; n < primitives.size(); ++n) {
            const Primitive& primitive = primitives[n];
            const std::vector<EngineVertex>& v = primitive.vertices;
            // True for n = 17, 57 and 97, in both forms alike. The second rectangle starts left of
            // the target and ends below it, so clipping of clears is covered too.
            if (n % 40 == 17) {  // now and then a clear of two rectangles, drawn over afterwards
                const LONG k = static_cast<LONG>(n);
                D3DRECT rects[2] = {{k % 50, k % 20, 70, 40 + k % 20}, {-5, 30 + k % 25, 30 + k % 40, 90}};
                EXPECT_EQ(device->Clear(2, rects, D3DCLEAR_TARGET,
                                        0xFF000000u | static_cast<DWORD>(k * 0x10305), 0, 0),
                          D3D_OK);
            }
            if (!asList) {
                EXPECT_EQ(
                    device->DrawPrimitive(primitive.type, kEngineFormat, const_cast<EngineVertex*>(v.data()),
                                          static_cast<DWORD>(v.size()), 0),
                    D3D_OK);
                continue;
            }
            std::vector<EngineVertex> list;
            // Each vertex from the third on closes one triangle. A fan of 5 becomes 0-1-2, 0-2-3,
            // 0-3-4, joined to its first vertex; a strip of 4 becomes 0-1-2, 1-2-3.
            for (size_t i = 2; i < v.size(); ++i) {
                const bool strip = primitive.type == D3DPT_TRIANGLESTRIP;
                list.insert(list.end(), {strip ? v[i - 2] : v[0], v[i - 1], v[i]});
            }
            EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, kEngineFormat, list.data(),
                                            static_cast<DWORD>(list.size()), 0),
                      D3D_OK);
        }
        // Ending the scene carries out the queue, so the caller may compare the memory afterwards.
        EXPECT_EQ(device->EndScene(), D3D_OK);
        device->SetTexture(0, nullptr);
        device->Release();
    };
    // The thread count is set before drawAll, which creates the device and does all its drawing.
    setenv("TESMAR_D3D_THREADS", "1", 1);
    FakeSurface apart(97, 61, PixelLayout::R5G6B5);
    std::copy(screen.bytes.begin(), screen.bytes.end(), apart.pixels.bytes.begin());
    drawAll(apart, true);
    // Guards against an empty proof: if nothing were drawn, every comparison below would hold
    // anyway.
    ASSERT_NE(apart.pixels.bytes, screen.bytes);
    // The first pair uses one thread, so it tests strips and fans against lists without threading;
    // the others add threads, with bands as thin as a single row.
    for (const auto& [threads, bandRows] : {std::pair{"1", ""}, {"3", "5"}, {"4", "1"}, {"7", "13"}}) {
        setenv("TESMAR_D3D_THREADS", threads, 1);
        if (*bandRows) {
            setenv("TESMAR_D3D_BAND_ROWS", bandRows, 1);
        }
        FakeSurface together(97, 61, PixelLayout::R5G6B5);
        // Every run starts from the same random screen, since blending lets the old contents show
        // in the result.
        std::copy(screen.bytes.begin(), screen.bytes.end(), together.pixels.bytes.begin());
        drawAll(together, false);
        // Compared as a plain truth value, so a mismatch does not print both pixel buffers.
        EXPECT_TRUE(together.pixels.bytes == apart.pixels.bytes)
            << threads << " threads, bands of " << bandRows;
        // Cleared on each pass, so one pair's band height cannot carry over to the next.
        unsetenv("TESMAR_D3D_BAND_ROWS");
    }
    unsetenv("TESMAR_D3D_THREADS");
}

TEST_F(DeviceTest, ClearsTargetAndDepthWithinTheViewportOnly) {
    FakeSurface back(16, 16, PixelLayout::X8R8G8B8);
    FakeSurface depth(16, 16, PixelLayout::R5G6B5);
    back.zBuffer = &depth;
    IDirect3DDevice7* device = Create(back);
    // Reaches from 8 to 24 on a surface 16 wide and high, so it is refused. The next viewport
    // covers 4 to 11, whose corners the checks probe from both sides.
    D3DVIEWPORT7 outside{8, 8, 16, 16, 0, 1};
    EXPECT_EQ(device->SetViewport(&outside), D3D_DDERR_INVALIDPARAMS);
    D3DVIEWPORT7 viewport{4, 4, 8, 8, 0, 1};
    ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
    // Clears are queued behind the draws where the device queues them: each scene's end draws them.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF123456, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(back.pixels.Raw(4, 4), 0xFF123456u);
    EXPECT_EQ(back.pixels.Raw(11, 11), 0xFF123456u);
    EXPECT_EQ(back.pixels.Raw(3, 4), 0u);
    EXPECT_EQ(back.pixels.Raw(12, 11), 0u);
    EXPECT_EQ(depth.pixels.Raw(4, 4), 0xFFFFu);
    EXPECT_EQ(depth.pixels.Raw(3, 3), 0u);
    // The rectangle covers 0 to 5 and the viewport 4 to 11, so only rows and columns 4 and 5 turn
    // green. Pixel (2, 2) lies in the rectangle but outside the viewport and stays 0.
    D3DRECT rect{0, 0, 6, 6};  // limited to the viewport as well
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 0, 0);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(back.pixels.Raw(5, 5), 0xFF00FF00u);
    EXPECT_EQ(back.pixels.Raw(2, 2), 0u);
    device->Release();
}

TEST_F(DeviceTest, ALostSurfaceLosesItsDeviceForGood) {
    FakeSurface back(8, 8, PixelLayout::R5G6B5);
    IDirect3DDevice7* device = Create(back);
    DWORD passes = 0xFFFFFFFF;
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    back.Lose();
    EXPECT_EQ(device->BeginScene(), D3D_DDERR_SURFACELOST);
    // Only the flag is cleared; the surface's loss count stays at 1.
    back.lost = false;  // restored: the old device stays lost, a new one works
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_DDERR_SURFACELOST);
    auto quad = EngineStrip(0, 0, 8, 8, 0xFFFFFFFF);
    // No scene is open either, yet the loss is what the call reports.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kEngineFormat, quad.data(), 4, 0),
              D3D_DDERR_SURFACELOST);
    device->Release();
    // The loss count is already 1 here and the new device still works, so a count above zero does
    // not by itself mean a lost device.
    device = Create(back);
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    // A loss the host schedules; what was drawn before it stays drawn.
    quad = EngineStrip(0, 0, 4, 4, 0xFFFF0000);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kEngineFormat, quad.data(), 4, 0), D3D_OK);
    if (d3d_raster::DrawThreading::FromEnvironment().threads > 1) {
        EXPECT_EQ(back.pixels.Raw(1, 1), 0u);  // still queued
    }
    // Scheduled only after the draw, so that the loss meets a draw that may still be queued. The
    // ValidateDevice call that reports the loss must also leave that draw finished in memory.
    testHost->scheduledDeviceLosses = 1;
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_DDERR_SURFACELOST);
    EXPECT_EQ(back.pixels.Raw(1, 1), 0xF800u);
    device->Release();
}

TEST_F(DeviceTest, ABlendQuirkBreaksOnlyTheChosenConfiguration) {
    FakeSurface back(4, 4, PixelLayout::X8R8G8B8);
    FakeSurface image(4, 4, PixelLayout::X8R8G8B8);
    image.pixels.Fill(0xFFFF0000);
    // Refills the target and sets every state again, so each call gives a result independent of
    // the earlier ones. The blend computes source times destination plus destination; the mask
    // drops the unused top byte.
    const auto intensify = [&](IDirect3DDevice7* device) {
        back.pixels.Fill(0xFF808080);
        device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR);
        device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        device->SetTexture(0, image.Handle());
        device->BeginScene();
        auto quad = EngineStrip(0, 0, 4, 4, 0xFFFFFFFF);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kEngineFormat, quad.data(), 4, 0);
        device->EndScene();
        device->SetTexture(0, nullptr);
        return back.pixels.Raw(1, 1) & 0xFFFFFF;
    };
    IDirect3DDevice7* device = Create(back);
    EXPECT_EQ(intensify(device), 0xFF8080u);  // 255 * 128 / 255 + 128 saturates; green 0 + 128
    // Both names select the same configuration, one by a word and one by its pair of blend
    // factors.
    for (const char* quirk : {"blend:intensify", "blend:DESTCOLOR/ONE"}) {
        // Assigning replaces the whole set, so each name is tested alone. The device already
        // exists, so the quirk must take effect on draws made after its creation.
        testHost->quirks = {quirk};
        EXPECT_EQ(intensify(device), 0xFF0000u) << quirk;  // drawn as a plain copy
    }
    // A quirk for another blend must leave this one as it was, which also shows that the broken
    // result does not linger once its quirk is gone.
    testHost->quirks = {"blend:ghost"};
    EXPECT_EQ(intensify(device), 0xFF8080u);
    device->Release();
}

}  // namespace
