// The Direct3D device on real DirectDraw surfaces: obtained through QueryInterface, drawing into
// the back buffer with its attached z-buffer and into a render-target texture, the texture's
// colour key, and loss with the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ddraw_fixture.h"
#include "engine_vertex.h"
#include "platform/d3d/d3d.h"
#include "platform/d3d/device.h"

namespace {

using engine_vertex::kFormat;
using engine_vertex::Quad;
using engine_vertex::Vertex;

// Runs the device against surfaces made by DirectDraw itself instead of fakes. The fixture gets
// the Direct3D object from DirectDraw by QueryInterface; each test makes a surface, creates a
// device on it, and checks pixels, return codes or the list of live devices. Pixels are read back
// after EndScene, when queued draws have been carried out. The tests release their devices
// themselves, and TearDown then releases the Direct3D object before the base fixture closes.
class DeviceOnDirectDrawTest : public ddraw_test::DirectDrawTest {
  protected:
    void SetUp() override {
        DirectDrawTest::SetUp();
        void* object = nullptr;
        ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), S_OK);
        direct3D = static_cast<IDirect3D7*>(object);
    }
    void TearDown() override {
        direct3D->Release();
        DirectDrawTest::TearDown();
    }
    // Makes a 16-bit z-buffer that is not yet tied to any target: the caller attaches it with
    // AddAttachedSurface.
    IDirectDrawSurface7* Depth(int width, int height) {
        DDSURFACEDESC2 desc = ddraw_test::EmptyDesc();
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = width;
        desc.dwHeight = height;
        desc.ddpfPixelFormat = ddraw_test::DepthFormat(16);
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
        return Make(desc);
    }
    IDirect3D7* direct3D = nullptr;
};

TEST_F(DeviceOnDirectDrawTest, DrawsIntoTheBackBufferWithItsAttachedZBuffer) {
    IDirectDrawSurface7* back =
        MakePlain(16, 16, ddraw_test::Format565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    IDirectDrawSurface7* depth = Depth(16, 16);
    // Attached before the device is created, because the device chooses its default for ZENABLE by
    // whether its target has a z-buffer at that moment.
    ASSERT_EQ(back->AddAttachedSurface(depth), DD_OK);
    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, back, &device), D3D_OK);
    DWORD zEnable = 0;
    device->GetRenderState(D3DRENDERSTATE_ZENABLE, &zEnable);
    EXPECT_EQ(zEnable, D3DZB_TRUE);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    Vertex nearQuad[4], farQuad[4];
    // The nearer quad is drawn first, so only the depth test can keep it in front. Where the two
    // overlap, columns and rows 4 to 7, depth 0.2 is already stored and the later 0.7 fails the
    // default LESSEQUAL comparison.
    Quad(nearQuad, 0, 0, 8, 8, 0xFF00FF00, 0.2f);
    Quad(farQuad, 4, 4, 12, 12, 0xFFFF0000, 0.7f);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFormat, nearQuad, 4, 0), D3D_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFormat, farQuad, 4, 0), D3D_OK);
    device->EndScene();
    const auto pixels = Read(back);
    EXPECT_EQ(pixels[5 * 16 + 5], 0x07E0u);    // the nearer quad stays in front
    EXPECT_EQ(pixels[10 * 16 + 10], 0xF800u);  // the farther one shows where it is alone
    EXPECT_EQ(pixels[14 * 16 + 14], 0u);
    device->Release();
}

TEST_F(DeviceOnDirectDrawTest, DrawsIntoAnArgbRenderTargetTextureWithTheColourKeyOfItsSource) {
    IDirectDrawSurface7* target =
        MakePlain(4, 4, ddraw_test::FormatArgb(), DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE);
    IDirectDrawSurface7* image = MakePlain(2, 1, ddraw_test::Format565(), DDSCAPS_TEXTURE);
    Write(image, {0x0000, 0x001F});  // black (the key) and blue
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(image->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    Write(target, std::vector<uint32_t>(16, 0x80FF0000));
    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3D_OK);
    device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The default alpha operation takes the texture's alpha alone. Modulating brings in the vertex
    // alpha of 0x80, without which the blue texel would be drawn opaque.
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTexture(0, image);
    device->BeginScene();
    Vertex quad[4];
    Quad(quad, 0, 0, 4, 4, 0x80FFFFFF);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFormat, quad, 4, 0), D3D_OK);
    device->EndScene();
    device->SetTexture(0, nullptr);
    // The two texels are stretched over four columns, so columns 0 and 1 show the black key and
    // columns 2 and 3 the blue.
    const auto pixels = Read(target);
    EXPECT_EQ(pixels[0], 0x80FF0000u);  // keyed: untouched
    // Blue at alpha 128 over red at 128: colour and alpha both blended by the same factors.
    const uint32_t blended = pixels[3];
    // Source alpha 128 gives the factors 128/255 and 127/255. Alpha becomes 64 + 63 = 127, red
    // keeps 127 of its 255, and blue reaches 128; the tolerance of 1 leaves room for rounding.
    EXPECT_NEAR(int(blended >> 24), 128 * 128 / 255 + 128 * 127 / 255, 1);
    EXPECT_NEAR(int((blended >> 16) & 0xFF), 255 * 127 / 255, 1);
    EXPECT_NEAR(int(blended & 0xFF), 128, 1);
    device->Release();
}

TEST_F(DeviceOnDirectDrawTest, LosingTheSurfaceLosesTheDeviceUntilItIsMadeAgain) {
    IDirectDrawSurface7* back = MakePlain(8, 8, ddraw_test::Format565(),
                                          DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, back, &device), D3D_OK);
    ddraw_internal::LoseVideoMemorySurfaces();
    EXPECT_EQ(device->BeginScene(), D3D_DDERR_SURFACELOST);
    ASSERT_EQ(back->Restore(), DD_OK);
    DWORD passes = 0xFFFFFFFF;
    // Restoring the surface brings back its memory but not the device, which was made before the
    // loss and goes on reporting it. Only a device created after the restore works, as the lines
    // below check.
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_DDERR_SURFACELOST);
    device->Release();
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, back, &device), D3D_OK);
    EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    device->EndScene();
    device->Release();
}

// A device a program still holds when DirectDraw is gone (an image's, at exit) stays in the list of
// live devices, as its surface stays in DirectDraw's; released, it leaves the list.
TEST_F(DeviceOnDirectDrawTest, ADeviceIsListedFromItsCreationToItsLastRelease) {
    IDirectDrawSurface7* target =
        MakePlain(8, 8, ddraw_test::Format565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    // Compares addresses without reading through the pointer, which matters for the last query,
    // made after the device's final release.
    const auto listed = [](IDirect3DDevice7* device) {
        const std::vector<d3d_internal::Device*>& live = d3d_internal::Device::Live();
        return std::find(live.begin(), live.end(), device) != live.end();
    };
    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, target, &device), D3D_OK);
    EXPECT_TRUE(listed(device));
    // Takes a second reference, so the first Release below must leave the device listed and only
    // the second may remove it.
    device->AddRef();
    device->Release();
    EXPECT_TRUE(listed(device)) << "one reference is left";
    device->Release();
    EXPECT_FALSE(listed(device));
}

}  // namespace
