// A DirectDraw object on a test host, with helpers to make surfaces and to read and write their
// pixels through Lock.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_internal.h"
#include "test_host.h"

namespace ddraw_test {

// Builds format and surface records and gives each test its own DirectDraw object on the installed
// test host. The format helpers fill DDPIXELFORMAT records, the Make functions turn such records
// into surfaces, and Read, Write and Fill move raw pixel values in and out of them. What the Make
// functions create goes into one owned list, which TearDown releases before the DirectDraw object,
// so a test that releases one of these objects early must take it out of the list first.
inline DDPIXELFORMAT RgbFormat(DWORD bits, DWORD red, DWORD green, DWORD blue, DWORD alpha = 0) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = DDPF_RGB | (alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    format.dwRGBBitCount = bits;
    format.dwRBitMask = red;
    format.dwGBitMask = green;
    format.dwBBitMask = blue;
    format.dwRGBAlphaBitMask = alpha;
    return format;
}

inline DDPIXELFORMAT Format565() {
    return RgbFormat(16, 0xF800, 0x07E0, 0x001F);
}
inline DDPIXELFORMAT Format555() {
    return RgbFormat(16, 0x7C00, 0x03E0, 0x001F);
}
inline DDPIXELFORMAT Format888() {
    return RgbFormat(24, 0xFF0000, 0xFF00, 0xFF);
}
inline DDPIXELFORMAT Format8888() {
    return RgbFormat(32, 0xFF0000, 0xFF00, 0xFF);
}
inline DDPIXELFORMAT FormatArgb() {
    return RgbFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
}

inline DDPIXELFORMAT DepthFormat(DWORD bits) {
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    format.dwFlags = DDPF_ZBUFFER;
    format.dwZBufferBitDepth = bits;
    // Shifting a 32-bit one by 32 places is undefined in C++, so the full mask is its own case.
    // Depth 16 gives 0x10000 - 1 = 0xFFFF.
    format.dwZBitMask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return format;
}

inline DDSURFACEDESC2 EmptyDesc() {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof(desc));
    // The size has to be set before the record is passed on: Lock answers DDERR_INVALIDPARAMS to a
    // size it does not know.
    desc.dwSize = sizeof(desc);
    return desc;
}

class DirectDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host = &testing_host::InstallTestHost();
        host->modes = {{640, 480, 16, 0}, {800, 600, 16, 0}, {800, 600, 32, 0}, {1024, 768, 32, 0}};
        void* object = nullptr;
        ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
        directDraw = static_cast<IDirectDraw7*>(object);
        ASSERT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        // Each test starts on its own host's desktop.
        ASSERT_EQ(directDraw->RestoreDisplayMode(), DD_OK);
    }

    void TearDown() override {
        for (IUnknown* object : owned) {
            object->Release();
        }
        directDraw->Release();
    }

    // A surface that the fixture releases at the end of the test.
    IDirectDrawSurface7* Make(DDSURFACEDESC2 desc) {
        IDirectDrawSurface7* surface = nullptr;
        const HRESULT result = directDraw->CreateSurface(&desc, &surface, nullptr);
        // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
        // void. After a failure the caller gets null, and null is kept out of the owned list.
        EXPECT_EQ(result, DD_OK);
        if (surface != nullptr) {
            owned.push_back(surface);
        }
        return surface;
    }

    IDirectDrawSurface7* MakePlain(int width, int height, const DDPIXELFORMAT& format,
                                   DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
        DDSURFACEDESC2 desc = EmptyDesc();
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<DWORD>(width);
        desc.dwHeight = static_cast<DWORD>(height);
        desc.ddpfPixelFormat = format;
        desc.ddsCaps.dwCaps = caps;
        return Make(desc);
    }

    // Gives neither size nor format, because the primary surface takes both from the current
    // display mode.
    IDirectDrawSurface7* MakePrimary() {
        DDSURFACEDESC2 desc = EmptyDesc();
        desc.dwFlags = DDSD_CAPS;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
        return Make(desc);
    }

    IDirectDrawClipper* MakeClipper() {
        IDirectDrawClipper* clipper = nullptr;
        EXPECT_EQ(directDraw->CreateClipper(0, &clipper, nullptr), DD_OK);
        owned.push_back(clipper);
        return clipper;
    }

    // Pixels as raw values, row by row, read through Lock.
    static std::vector<uint32_t> Read(IDirectDrawSurface7* surface) {
        DDSURFACEDESC2 desc = EmptyDesc();
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount) / 8;
        std::vector<uint32_t> values;
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            // Rows are stepped by the pitch, not by the pixel bytes. A 16-bit surface 10 pixels
            // wide has 20 bytes of pixels but a pitch of 32.
            const uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch;
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                // Cleared for each pixel, as the copy fills just 2 or 3 of the 4 bytes for 16-bit
                // and 24-bit formats.
                uint32_t value = 0;
                std::memcpy(&value, row + x * bytes, bytes);
                values.push_back(value);
            }
        }
        EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
        return values;
    }

    // An ASSERT in here ends this helper but not the test that called it; the test goes on with
    // the failure recorded.
    static void Write(IDirectDrawSurface7* surface, const std::vector<uint32_t>& values) {
        DDSURFACEDESC2 desc = EmptyDesc();
        ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        const int bytes = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount) / 8;
        ASSERT_EQ(values.size(), size_t{desc.dwWidth} * desc.dwHeight);
        for (DWORD y = 0; y < desc.dwHeight; ++y) {
            uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch;
            for (DWORD x = 0; x < desc.dwWidth; ++x) {
                // The values are packed without row padding: in a surface 4 pixels wide, x = 1 and
                // y = 2 take values[9].
                std::memcpy(row + x * bytes, &values[y * desc.dwWidth + x], bytes);
            }
        }
        ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    }

    // The value is a raw pixel in the surface's own format, as Read returns it. A null area fills
    // the whole surface.
    static void Fill(IDirectDrawSurface7* surface, uint32_t value, RECT* area = nullptr) {
        DDBLTFX fx{};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = value;
        ASSERT_EQ(surface->Blt(area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    }

    static void SetClipList(IDirectDrawClipper* clipper, const std::vector<RECT>& rects) {
        // The header and the rectangles have to lie in one block, the rectangles directly behind
        // the header. The vector starts out zeroed, so the header's bounding rectangle, which is
        // not set below, stays empty.
        std::vector<uint8_t> block(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
        RGNDATA* region = reinterpret_cast<RGNDATA*>(block.data());
        region->rdh.dwSize = sizeof(RGNDATAHEADER);
        region->rdh.iType = RDH_RECTANGLES;
        region->rdh.nCount = static_cast<DWORD>(rects.size());
        region->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
        std::memcpy(region->Buffer, rects.data(), rects.size() * sizeof(RECT));
        ASSERT_EQ(clipper->SetClipList(region, 0), DD_OK);
    }

    testing_host::TestHost* host = nullptr;
    IDirectDraw7* directDraw = nullptr;
    // Holds one reference for each object. The IUnknown type lets surfaces and clippers share the
    // list.
    std::vector<IUnknown*> owned;
};

}  // namespace ddraw_test
