// The engine's start-up in a window, call by call with the flags and records it passes, on the
// headless host: the window, COM, DirectDraw's caps and display depth switch, the primary and
// back buffer, their clippers, Direct3D with an attached z-buffer, managed image and render-target
// textures, text on the locked back buffer, and the present that shows it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/com.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"
#include "platform/gdi/gdi.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace {

constexpr int GameWidth = 320;
constexpr int GameHeight = 240;

LRESULT CALLBACK EngineProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

DDSURFACEDESC2 Desc(DWORD flags, DWORD caps, DWORD caps2 = 0, DWORD width = GameWidth,
                    DWORD height = GameHeight) {
    DDSURFACEDESC2 desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = 124;
    desc.dwFlags = flags;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = caps;
    desc.ddsCaps.dwCaps2 = caps2;
    return desc;
}

DDPIXELFORMAT Argb() {
    DDPIXELFORMAT format{};
    format.dwSize = 32;
    format.dwFlags = 0x41;  // DDPF_RGB | DDPF_ALPHAPIXELS
    format.dwRGBBitCount = 32;
    format.dwRGBAlphaBitMask = 0xFF000000;
    format.dwRBitMask = 0x00FF0000;
    format.dwGBitMask = 0x0000FF00;
    format.dwBBitMask = 0x000000FF;
    return format;
}

class EngineStartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        host::HeadlessConfig config;
        config.desktop = {1024, 768, 16, 60};
        auto owned = std::make_unique<host::HeadlessHost>(config);
        headless = owned.get();
        host::InstallHost(std::move(owned));
        win32_internal::ResetWindowManager();
    }
    void TearDown() override {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            (*it)->Release();
        }
        CoUninitialize();
    }
    template <typename T>
    T* Keep(T* object) {
        if (object != nullptr) {
            objects.push_back(object);
        }
        return object;
    }
    IDirectDrawSurface7* Create(DDSURFACEDESC2 desc) {
        IDirectDrawSurface7* surface = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK)
            << std::hex << desc.ddsCaps.dwCaps;
        return Keep(surface);
    }

    host::HeadlessHost* headless = nullptr;
    IDirectDraw7* directDraw = nullptr;
    std::vector<IUnknown*> objects;
};

TEST_F(EngineStartUp, InAWindowWithTheEnginesOwnCallsAndRecords) {
    // The window class and the temporary and main windows.
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = EngineProc;
    windowClass.hInstance = reinterpret_cast<HINSTANCE>(1);
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = "Menu";
    windowClass.lpszClassName = "Tesmar";
    ASSERT_NE(RegisterClassA(&windowClass), 0);
    const DWORD style = WS_SYSMENU | WS_MINIMIZEBOX;
    HWND temporary = CreateWindowExA(0x40000, "Tesmar", "Game - Tesmar 5.0", style, 0, 0, GameWidth,
                                     GameHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(temporary, nullptr);
    RECT client{};
    ASSERT_TRUE(GetClientRect(temporary, &client));
    const int frameWidth = 2 * GameWidth - client.right;
    const int frameHeight = 2 * GameHeight - client.bottom;
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2 - frameWidth / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2 - frameHeight / 2;
    HWND window = CreateWindowExA(0x40000, "Tesmar", "Game - Tesmar 5.0", style, x, y, frameWidth,
                                  frameHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    ASSERT_NE(window, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_TRUE(UpdateWindow(window));
    FlashWindow(window, FALSE);
    BringWindowToTop(window);

    // COM, DirectDraw, its memory and the window's cooperative level.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    void* object = nullptr;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
    directDraw = Keep(static_cast<IDirectDraw7*>(object));
    DDCAPS caps;
    std::memset(&caps, 0, sizeof caps);
    caps.dwSize = 380;
    ASSERT_EQ(directDraw->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_GE(static_cast<int>(caps.dwVidMemTotal), 22'000'000);  // no "outdated card" box
    EXPECT_GE(static_cast<int>(caps.dwVidMemFree), 1'500'000);    // no "lack of acceleration" box
    ASSERT_EQ(directDraw->SetCooperativeLevel(window, 0x08), DD_OK);

    // A 32-bit game on a 16-bit desktop switches the desktop's depth in the window.
    HDC windowDc = GetDC(window);
    EXPECT_EQ(GetDeviceCaps(windowDc, BITSPIXEL), 16);
    ASSERT_EQ(
        directDraw->SetDisplayMode(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 32, 0, 0),
        DD_OK);
    EXPECT_EQ(GetDeviceCaps(windowDc, BITSPIXEL), 32);
    ReleaseDC(window, windowDc);
    EXPECT_TRUE(UpdateWindow(window));
    DWORD hertz = 0;
    ASSERT_EQ(directDraw->GetMonitorFrequency(&hertz), DD_OK);
    EXPECT_EQ(hertz, 60u);

    // The primary is the whole desktop; the back buffer takes the display's format; both are
    // in video memory, as the log lines want.
    IDirectDrawSurface7* primary = Create(Desc(DDSD_CAPS, 0x200));
    IDirectDrawSurface7* back = Create(Desc(7, 0x2040));
    ASSERT_TRUE(primary && back);
    for (IDirectDrawSurface7* surface : {primary, back}) {
        DDSURFACEDESC2 desc = Desc(0x100E, 0);
        ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_NE(desc.ddsCaps.dwCaps & 0x4000, 0u);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0x00FF0000u);
        EXPECT_GE(desc.lPitch, static_cast<LONG>(desc.dwWidth * 4));
    }
    DDSURFACEDESC2 primaryDesc = Desc(0x100E, 0);
    primary->GetSurfaceDesc(&primaryDesc);
    EXPECT_EQ(primaryDesc.dwWidth, 1024u);
    EXPECT_EQ(primaryDesc.dwHeight, 768u);

    // The back buffer's clip list in one 48-byte block, and the window clipper on the primary.
    IDirectDrawClipper* backClipper = nullptr;
    ASSERT_EQ(directDraw->CreateClipper(0, &backClipper, nullptr), DD_OK);
    Keep(backClipper);
    alignas(8) unsigned char block[48] = {};
    auto* region = reinterpret_cast<RGNDATA*>(block);
    region->rdh.dwSize = 32;
    region->rdh.iType = RDH_RECTANGLES;
    region->rdh.nCount = 1;
    region->rdh.nRgnSize = 16;
    region->rdh.rcBound = RECT{0, 0, GameWidth, GameHeight};
    std::memcpy(region->Buffer, &region->rdh.rcBound, sizeof(RECT));
    ASSERT_EQ(backClipper->SetClipList(region, 0), DD_OK);
    ASSERT_EQ(back->SetClipper(backClipper), DD_OK);
    IDirectDrawClipper* windowClipper = nullptr;
    ASSERT_EQ(directDraw->CreateClipper(0, &windowClipper, nullptr), DD_OK);
    Keep(windowClipper);
    ASSERT_EQ(windowClipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(windowClipper), DD_OK);

    // Direct3D: the T&L HAL device with the first 16-bit z-buffer format attached to the back buffer.
    ASSERT_EQ(directDraw->QueryInterface(IID_IDirect3D7, &object), S_OK);
    IDirect3D7* direct3D = Keep(static_cast<IDirect3D7*>(object));
    DDPIXELFORMAT depthFormat{};
    const auto firstSixteenBit = [](DDPIXELFORMAT* format, void* context) -> HRESULT {
        *static_cast<DDPIXELFORMAT*>(context) = *format;
        return format->dwZBufferBitDepth == 16 ? D3DENUMRET_CANCEL : D3DENUMRET_OK;
    };
    ASSERT_EQ(direct3D->EnumZBufferFormats(IID_IDirect3DTnLHalDevice, firstSixteenBit, &depthFormat), D3D_OK);
    EXPECT_EQ(depthFormat.dwZBufferBitDepth, 16u);
    DDSURFACEDESC2 depthDesc = Desc(0x1007, 0x24000);
    depthDesc.ddpfPixelFormat = depthFormat;
    IDirectDrawSurface7* depth = Create(depthDesc);
    ASSERT_EQ(back->AddAttachedSurface(depth), DD_OK);
    IDirect3DDevice7* device = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, back, &device), D3D_OK);
    Keep(device);

    // Image surfaces: a managed ARGB texture keyed on black, and a square render-target texture.
    DDSURFACEDESC2 imageDesc = Desc(0x10007 | DDSD_PIXELFORMAT, 0x1000, 0x10, 64, 32);
    imageDesc.ddpfPixelFormat = Argb();
    IDirectDrawSurface7* image = Create(imageDesc);
    DDSURFACEDESC2 targetDesc = Desc(0x10007 | DDSD_PIXELFORMAT, 0x1000 | 0x2000, 0x10 | 0x4, 64, 64);
    targetDesc.ddpfPixelFormat = Argb();
    IDirectDrawSurface7* target = Create(targetDesc);
    ASSERT_TRUE(image && target);
    DDCOLORKEY key{1, 1};
    ASSERT_EQ(image->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0u);
    IDirect3DDevice7* targetDevice = nullptr;
    ASSERT_EQ(direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, target, &targetDevice), D3D_OK);
    targetDevice->Release();

    // A frame: a clear, a pixel through the locked back buffer, text on it while still locked,
    // then the present into the window's client area on the primary.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000040, 1.0f, 0), D3D_OK);
    DDSURFACEDESC2 locked = Desc(0, 0);
    ASSERT_EQ(back->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    static_cast<uint32_t*>(locked.lpSurface)[GameWidth * 2 + 2] = 0x00FF00FF;
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    EXPECT_TRUE(TextOutA(dc, 12, GameHeight - 24, "Frames: 1", 9));
    ASSERT_EQ(back->ReleaseDC(dc), DD_OK);
    ASSERT_EQ(back->Unlock(nullptr), DD_OK);
    EXPECT_EQ(back->IsLost(), DD_OK);
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(window, &origin));
    RECT onScreen{origin.x, origin.y, origin.x + GameWidth, origin.y + GameHeight};
    ASSERT_EQ(primary->Blt(&onScreen, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);

    const std::optional<host::CapturedFrame>& frame = headless->LastFrame();
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->width, GameWidth);
    ASSERT_EQ(frame->height, GameHeight);
    EXPECT_EQ(frame->At(2, 2), 0xFF00FFu);
    EXPECT_EQ(frame->At(100, 100), 0x000040u);
    int white = 0;
    for (int row = GameHeight - 24; row < GameHeight - 8; ++row) {
        for (int column = 12; column < 100; ++column) {
            white += frame->At(column, row) == 0xFFFFFFu ? 1 : 0;
        }
    }
    EXPECT_GT(white, 40);
}

}  // namespace
