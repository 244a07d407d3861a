// The threaded device's queue on real DirectDraw surfaces: every way of reading or writing the
// target, its z-buffer or a queued texture other than through the device first draws what is
// queued, so each sees (or overwrites) the draws made before it, as if drawn at once. Each case
// queues a draw, checks that it is still queued, then makes the call and reads the memory raw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ddraw_fixture.h"
#include "engine_vertex.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw_internal.h"

namespace {

using engine_vertex::kFormat;
using engine_vertex::Quad;
using engine_vertex::Vertex;
constexpr int kSize = 16;

// A 16-bit pixel as it is in memory now, without letting queued draws finish.
uint16_t RawPixel(IDirectDrawSurface7* surface, int x, int y) {
    const ddraw_internal::SurfaceMemory memory = ddraw_internal::MemoryOf(surface);
    uint16_t value = 0;
    std::memcpy(&value, memory.bits + y * memory.pitch + x * 2, 2);
    return value;
}

class DeviceFlushTest : public ddraw_test::DirectDrawTest {
  protected:
    void SetUp() override {
        // Three threads in bands of three rows, used even for a quad this small.
        setenv("TESMAR_D3D_THREADS", "3", 1);
        setenv("TESMAR_D3D_BAND_ROWS", "3", 1);
        DirectDrawTest::SetUp();
        void* object = nullptr;
        ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), S_OK);
        direct3D = static_cast<IDirect3D7*>(object);
        back = MakePlain(kSize, kSize, ddraw_test::Format565(),
                         DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY);
        texture = MakePlain(2, 2, ddraw_test::Format565(), DDSCAPS_TEXTURE);
        other = MakePlain(kSize, kSize, ddraw_test::Format565(), DDSCAPS_OFFSCREENPLAIN);
        Write(texture, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
        ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, back, &device), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
    void TearDown() override {
        if (device != nullptr) {
            device->Release();
        }
        direct3D->Release();
        DirectDrawTest::TearDown();
        unsetenv("TESMAR_D3D_THREADS");
        unsetenv("TESMAR_D3D_BAND_ROWS");
    }
    // Queues a red quad over rows and columns 2 .. 11, modulated by the white texture.
    void QueueQuad() {
        device->SetTexture(0, texture);
        Vertex quad[4];
        Quad(quad, 2, 2, 12, 12, 0xFFFF0000);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFormat, quad, 4, 0), D3D_OK);
        device->SetTexture(0, nullptr);
        ASSERT_EQ(RawPixel(back, 5, 5), 0u) << "the draw should still be queued";
    }

    // Clears the target to black through the device, then locks it, which draws the queue.
    void ClearTarget() {
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.f, 0), D3D_OK);
        DDSURFACEDESC2 desc = ddraw_test::EmptyDesc();
        ASSERT_EQ(back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        back->Unlock(nullptr);
    }

  public:
    IDirect3D7* direct3D = nullptr;
    IDirect3DDevice7* device = nullptr;
    IDirectDrawSurface7* back = nullptr;
    IDirectDrawSurface7* texture = nullptr;
    IDirectDrawSurface7* other = nullptr;
};

TEST_F(DeviceFlushTest, EveryReadOfTheTargetSeesTheQueuedDraws) {
    struct Case {
        const char* name;
        std::function<void(DeviceFlushTest&)> read;
    };
    const Case cases[] = {
        {"EndScene", [](DeviceFlushTest& t) { EXPECT_EQ(t.device->EndScene(), D3D_OK); }},
        {"Lock",
         [](DeviceFlushTest& t) {
             DDSURFACEDESC2 desc = ddraw_test::EmptyDesc();
             ASSERT_EQ(t.back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
             EXPECT_EQ(static_cast<const uint16_t*>(desc.lpSurface)[5 * desc.lPitch / 2 + 5], 0xF800);
             t.back->Unlock(nullptr);
         }},
        {"GetDC",
         [](DeviceFlushTest& t) {
             HDC dc = nullptr;
             ASSERT_EQ(t.back->GetDC(&dc), DD_OK);
             t.back->ReleaseDC(dc);
         }},
        {"Blt from the target",
         [](DeviceFlushTest& t) {
             ASSERT_EQ(t.other->Blt(nullptr, t.back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
             EXPECT_EQ(RawPixel(t.other, 5, 5), 0xF800);
         }},
        {"Blt into the target elsewhere",
         [](DeviceFlushTest& t) {
             RECT corner{14, 14, 16, 16};
             ASSERT_EQ(t.back->Blt(&corner, t.other, &corner, DDBLT_WAIT, nullptr), DD_OK);
         }},
        {"releasing the device",
         [](DeviceFlushTest& t) {
             t.device->Release();
             t.device = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueQuad();
        c.read(*this);
        EXPECT_EQ(RawPixel(back, 5, 5), 0xF800);
        EXPECT_EQ(RawPixel(back, 11, 11), 0xF800);
        EXPECT_EQ(RawPixel(back, 12, 12), 0);
        // Start again on a black target.
        if (device == nullptr) {
            ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DHALDevice, back, &device), D3D_OK);
        }
        device->EndScene();
        ClearTarget();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
}

TEST_F(DeviceFlushTest, WritesAfterAQueuedDrawLandOverIt) {
    // Clearing, filling or copying over the quad after it was queued leaves what was written.
    QueueQuad();
    // A clear through the device is queued behind the quad, and drawn over it.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.f, 0), D3D_OK);
    EXPECT_EQ(RawPixel(back, 5, 5), 0u);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(RawPixel(back, 5, 5), 0x001F);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    Vertex quad[4];
    Quad(quad, 2, 2, 12, 12, 0xFF00FF00);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFormat, quad, 4, 0), D3D_OK);
    DDBLTFX fill{};
    fill.dwSize = sizeof(fill);
    fill.dwFillColor = 0x1234;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), DD_OK);
    EXPECT_EQ(RawPixel(back, 5, 5), 0x1234);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLESTRIP, kFormat, quad, 4, 0), D3D_OK);
    ASSERT_EQ(back->Blt(nullptr, other, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(RawPixel(back, 5, 5), 0);
    device->EndScene();
    EXPECT_EQ(RawPixel(back, 5, 5), 0);
}

TEST_F(DeviceFlushTest, ChangingAQueuedTextureWaitsForItsDraws) {
    // The quad was queued over a white texture; writing the texture black after it must not
    // darken it, by a lock or by a blit.
    for (const bool byLock : {true, false}) {
        SCOPED_TRACE(byLock ? "lock" : "blit");
        QueueQuad();
        if (byLock) {
            Write(texture, {0, 0, 0, 0});
        } else {
            DDBLTFX fill{};
            fill.dwSize = sizeof(fill);
            fill.dwFillColor = 0;
            ASSERT_EQ(texture->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fill), DD_OK);
        }
        EXPECT_EQ(RawPixel(back, 5, 5), 0xF800);
        Write(texture, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
        device->EndScene();
        ClearTarget();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }
}

TEST_F(DeviceFlushTest, ALostTargetKeepsNoDrawQueuedBeforeTheLoss) {
    // Drawn at once, the quad would be drawn before the loss and wiped by the restore; queued, it
    // must not appear afterwards in the restored memory.
    QueueQuad();
    ddraw_internal::LoseVideoMemorySurfaces();
    ASSERT_EQ(back->Restore(), DD_OK);
    const uint16_t restored = RawPixel(back, 5, 5);
    EXPECT_NE(restored, 0xF800);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    device->Release();
    device = nullptr;
    EXPECT_EQ(RawPixel(back, 5, 5), restored);
}

}  // namespace
