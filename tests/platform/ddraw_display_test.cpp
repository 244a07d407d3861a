// The DirectDraw object: creation and interfaces, cooperative levels, display modes, the
// refresh rate and raster, and presentation of the primary surface through the host.
#include "ddraw_fixture.h"
#include "platform/win32/win32.h"

namespace ddraw_test {
namespace {

// A non-null handle for which no window was created, for calls where only its presence matters.
HWND const FakeWindow = reinterpret_cast<HWND>(uintptr_t{0x1234});

// Does without the DirectDraw fixture because creation itself is under test.
TEST(DirectDrawCreate, GivesIDirectDraw7OfTheDefaultDriverOnly) {
    testing_host::TestHost& host = testing_host::InstallTestHost();
    void* object = nullptr;
    GUID driver{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DirectDrawCreateEx(&driver, &object, IID_IDirectDraw7, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    // The driver's GUID stands in as an interface id that is not IDirectDraw7.
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, driver, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(object, nullptr);
    // The host returns injected failures by call name. The arguments of the next call are valid,
    // so its error can only come from here.
    host.failures["DirectDrawCreateEx"] = DDERR_NODIRECTDRAWHW;
    EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DDERR_NODIRECTDRAWHW);
}

// A stand-in for the Direct3D object factory.
IDirectDraw7* askedBy = nullptr;
// Notes who asked and then serves nothing. The owner is kept only for comparison, so no reference
// is taken on it.
HRESULT FakeDirect3DFactory(IDirectDraw7* owner, REFIID, void** object) {
    askedBy = owner;
    *object = nullptr;
    return E_NOINTERFACE;
}

TEST_F(DirectDrawTest, QueryInterfaceAnswersItselfAndPassesOtherInterfacesToDirect3D) {
    void* object = nullptr;
    ASSERT_EQ(directDraw->QueryInterface(IID_IDirectDraw7, &object), DD_OK);
    EXPECT_EQ(object, directDraw);
    // Returns the reference that the successful query added; the fixture's own reference stays.
    directDraw->Release();
    // IID_IDirect3D7 gives the platform's Direct3D object; an interface nobody serves gives nothing.
    const IID direct3D{0xF5049E77, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
    ASSERT_EQ(directDraw->QueryInterface(direct3D, &object), DD_OK);
    ASSERT_NE(object, nullptr);
    static_cast<IUnknown*>(object)->Release();
    // Differs from the Direct3D id in its first field only, so the whole id has to be compared.
    const IID other{0x12345678, 0x4861, 0x11D2, {0xA4, 0x07, 0x00, 0xA0, 0xC9, 0x06, 0x29, 0xA8}};
    EXPECT_EQ(directDraw->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    ddraw_internal::SetDirect3DFactory(FakeDirect3DFactory);
    // The result is the same as without a factory; it is askedBy that proves the request was
    // passed on, with the right owner.
    EXPECT_EQ(directDraw->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(askedBy, directDraw);
    // The factory is set outside the fixture's object, so the fake is taken out again before other
    // tests run.
    ddraw_internal::SetDirect3DFactory(nullptr);
}

TEST_F(DirectDrawTest, CooperativeLevelsFollowDirectDrawsRules) {
    struct Case {
        DWORD flags;
        HWND window;
        HRESULT expected;
    };
    // Exclusive and full screen are accepted only together and only with a window. Normal excludes
    // both and can do without a window.
    const Case cases[] = {
        {DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_ALLOWMODEX, FakeWindow, DD_OK},
        {DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, FakeWindow, DD_OK},
        {DDSCL_NORMAL, FakeWindow, DD_OK},
        {DDSCL_NORMAL, nullptr, DD_OK},
        {DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, nullptr, DDERR_INVALIDPARAMS},
        {DDSCL_EXCLUSIVE, FakeWindow, DDERR_INVALIDPARAMS},
        {DDSCL_FULLSCREEN, FakeWindow, DDERR_INVALIDPARAMS},
        {DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, FakeWindow, DDERR_INVALIDPARAMS},
        {0, FakeWindow, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(directDraw->SetCooperativeLevel(c.window, c.flags), c.expected) << "flags " << c.flags;
        // All the cases run on one object, so order matters: the first normal level comes after
        // two exclusive ones and has to end exclusive mode. The state is checked only after
        // accepted calls.
        if (c.expected == DD_OK) {
            EXPECT_EQ(ddraw_internal::IsExclusive(), (c.flags & DDSCL_EXCLUSIVE) != 0);
        }
    }
}

// Global because the test passes no context to the callback; it has to be emptied before each
// enumeration.
std::vector<std::tuple<DWORD, DWORD, DWORD>> enumerated;
HRESULT CollectMode(LPDDSURFACEDESC2 mode, LPVOID) {
    enumerated.emplace_back(mode->dwWidth, mode->dwHeight, mode->ddpfPixelFormat.dwRGBBitCount);
    // Cancels once the third mode is stored.
    return enumerated.size() < 3 ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

TEST_F(DirectDrawTest, EnumDisplayModesListsTheHostsModesInOrderUntilCancelled) {
    // Holds four distinct modes that can be offered, one more than the callback accepts, so 1280 x
    // 1024 appears only if cancelling is ignored.
    host->modes = {{640, 480, 8, 60}, {640, 480, 16, 60}, {640, 480, 16, 75},
                   {800, 600, 32, 0}, {1024, 768, 16, 0}, {1280, 1024, 32, 0}};
    enumerated.clear();
    ASSERT_EQ(directDraw->EnumDisplayModes(0, nullptr, nullptr, CollectMode), DD_OK);
    // The palettised mode is not offered; two rates of one mode are one mode.
    EXPECT_EQ(enumerated, (std::vector<std::tuple<DWORD, DWORD, DWORD>>{
                              {640, 480, 16}, {800, 600, 32}, {1024, 768, 16}}));
}

TEST_F(DirectDrawTest, SetDisplayModeAcceptsListedModesAndTheDesktopAndIsReported) {
    EXPECT_EQ(directDraw->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 desc = EmptyDesc();
    ASSERT_EQ(directDraw->GetDisplayMode(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 800u);
    EXPECT_EQ(desc.dwHeight, 600u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(ddraw_internal::CurrentDisplayMode().bitsPerPixel, 16);

    EXPECT_EQ(directDraw->SetDisplayMode(1024, 768, 16, 0, 0), DDERR_INVALIDMODE);  // not listed
    EXPECT_EQ(directDraw->SetDisplayMode(640, 480, 8, 0, 0), DDERR_INVALIDMODE);    // palettised
    EXPECT_EQ(directDraw->SetDisplayMode(1024, 768, 32, 0, 0), DD_OK);              // the desktop
    ASSERT_EQ(directDraw->GetDisplayMode(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 1024u);

    // Surfaces made now take the mode's format.
    ASSERT_EQ(directDraw->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    DDSURFACEDESC2 plain = EmptyDesc();
    // DDSD_PIXELFORMAT is left out, so the surface has to take its format from the current mode.
    plain.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    plain.dwWidth = plain.dwHeight = 4;
    plain.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    ASSERT_EQ(Make(plain)->GetPixelFormat(&format), DD_OK);
    // Six bits of green: 5-6-5, where 5-5-5 would give 0x03E0.
    EXPECT_EQ(format.dwGBitMask, 0x07E0u);

    ASSERT_EQ(directDraw->RestoreDisplayMode(), DD_OK);
    EXPECT_EQ(ddraw_internal::CurrentDisplayMode().width, 1024);
}

TEST_F(DirectDrawTest, TheRasterClimbsOncePerRefreshWithAVerticalBlank) {
    DWORD hz = 0;
    ASSERT_EQ(directDraw->GetMonitorFrequency(&hz), DD_OK);
    EXPECT_EQ(hz, 60u);  // the host does not know the rate

    // 768 lines and 48 of blank at 60 Hz: 48.96 lines per millisecond of a 1 MHz counter.
    DWORD line = 0;
    const struct {
        int64_t microseconds;
        HRESULT result;
        DWORD line;
    } samples[] = {{0, DD_OK, 0},
                   {1000, DD_OK, 48},
                   {10000, DD_OK, 489},
                   {15686, DD_OK, 767},
                   {15700, DDERR_VERTICALBLANKINPROGRESS, 0},
                   {16667, DD_OK, 0},
                   {17667, DD_OK, 48}};
    for (const auto& sample : samples) {
        // The test sets the counter itself, so the results do not depend on real time.
        host->counter = sample.microseconds;
        line = 0;
        EXPECT_EQ(directDraw->GetScanLine(&line), sample.result) << sample.microseconds;
        EXPECT_EQ(line, sample.line) << sample.microseconds;
    }
}

LRESULT CALLBACK PlainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// A real shown window of the window manager, whose client area the host is given.
HWND ShowWindowAt(int x, int y, int width, int height) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = PlainWindowProc;
    windowClass.lpszClassName = "DirectDrawTest";
    RegisterClassA(&windowClass);
    // With this style the client area has the full size asked for at the position asked for; the
    // presentation test relies on that for its rectangles.
    HWND window = CreateWindowExA(0, "DirectDrawTest", "Test", WS_SYSMENU, x, y, width, height, nullptr,
                                  nullptr, nullptr, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    return window;
}

TEST_F(DirectDrawTest, ABltToThePrimaryPresentsTheWindowsClientArea) {
    IDirectDrawSurface7* primary = MakePrimary();
    IDirectDrawClipper* windowClipper = MakeClipper();
    const HWND window = ShowWindowAt(100, 50, 4, 3);
    // From here the clip region follows the window, so blits to the primary are limited to its
    // client area.
    ASSERT_EQ(windowClipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(primary->SetClipper(windowClipper), DD_OK);
    IDirectDrawSurface7* picture = MakePlain(2, 1, Format8888());
    Write(picture, {0x112233, 0x445566});

    // The whole client stretched from two pixels, then part of it; beyond it nothing is written.
    RECT client{100, 50, 104, 53};
    ASSERT_EQ(primary->Blt(&client, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(host->presented.size(), 1u);
    // The frame is examined before the next Blt adds another, which may move the stored frames.
    const testing_host::PresentedFrame& frame = host->presented.back();
    EXPECT_EQ(frame.width, 4);
    EXPECT_EQ(frame.height, 3);
    EXPECT_EQ(frame.bitsPerPixel, 32);
    uint32_t first = 0;
    std::memcpy(&first, frame.pixels.data(), 4);
    // The centre of the first destination pixel maps to x = -0.25 in the source, which is clamped
    // to the first pixel, so its colour stays exact despite the stretch.
    EXPECT_EQ(first, 0x112233u);

    // Only the part from 102, 52 to 104, 53 lies inside the window: two pixels of the 8 x 8 asked
    // for.
    RECT overlapping{102, 52, 110, 60};
    ASSERT_EQ(primary->Blt(&overlapping, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(host->presented.size(), 2u);
    const ddraw_internal::SurfaceMemory screen = ddraw_internal::MemoryOf(primary);
    uint32_t outside = 1;
    // The point 105, 55 is inside the requested rectangle but outside the window. The variable
    // starts at 1, so a 0 must have come from the surface.
    std::memcpy(&outside, screen.bits + 55 * screen.pitch + 105 * 4, 4);
    EXPECT_EQ(outside, 0u);

    // A blit beside the window changes nothing the host shows.
    RECT elsewhere{0, 0, 2, 1};
    // Being clipped away entirely is still a success; it just presents no frame.
    ASSERT_EQ(primary->Blt(&elsewhere, picture, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(host->presented.size(), 2u);
}

TEST_F(DirectDrawTest, ClipperGivesBackItsClipList) {
    IDirectDrawClipper* clipper = MakeClipper();
    DWORD size = 0;
    EXPECT_EQ(clipper->GetClipList(nullptr, nullptr, &size), DDERR_NOCLIPLIST);
    SetClipList(clipper, {RECT{0, 0, 640, 480}, RECT{700, 0, 800, 10}});
    // A null buffer asks only for the size needed: a 32-byte header and two rectangles of 16
    // bytes, 64 in all.
    ASSERT_EQ(clipper->GetClipList(nullptr, nullptr, &size), DD_OK);
    EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    std::vector<uint8_t> block(size);
    RGNDATA* region = reinterpret_cast<RGNDATA*>(block.data());
    RECT window{600, 0, 750, 480};
    // The list is cut to the given rectangle: 0 to 640 becomes 600 to 640, and 700 to 800 becomes
    // 700 to 750. Both survive, and together they span 600 to 750.
    ASSERT_EQ(clipper->GetClipList(&window, region, &size), DD_OK);
    EXPECT_EQ(region->rdh.nCount, 2u);
    EXPECT_EQ(region->rdh.rcBound.left, 600);
    EXPECT_EQ(region->rdh.rcBound.right, 750);
    EXPECT_EQ(clipper->SetHWnd(0, FakeWindow), DD_OK);
    // Once a window is attached the clip list comes from it, so setting one by hand is refused
    // even with valid data.
    EXPECT_EQ(clipper->SetClipList(region, 0), DDERR_CLIPPERISUSINGHWND);
}

}  // namespace
}  // namespace ddraw_test
