// The screen surfaces: the primary surface and the off-screen back buffer of the game's size, the
// back buffer's colour format and row table, the clippers, the lazy lock, and where the picture
// sits in the window's client area.
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/win32/win32.h"

namespace {

// CreateSurfaces builds the whole drawing target in a fixed order: surfaces, colour format,
// clippers, row table, picture position, then the first clear and present. It works on the global
// engine object and needs DirectDraw, the window and the game size to be ready. Later drawing
// shares backBufferLocked and lockedPixels: LockBackBuffer opens the pixels on demand and
// UnlockBackBuffer closes them before a blit. The view size and offsets computed here say where
// Present puts the picture.
void Release(IDirectDrawSurface7*& surface) {
    if (surface != nullptr) {
        surface->Release();
        surface = nullptr;
    }
}

// Success leaves state one above the failure code, so state tells how far the set-up got. A
// failure leaves the pointer null and the DirectDraw error reported.
bool CreateSurface(DDSURFACEDESC2& desc, IDirectDrawSurface7*& surface, int failureCode) {
    const HRESULT created = Tesmar.directDraw->CreateSurface(&desc, &surface, nullptr);
    if (FAILED(created)) {
        surface = nullptr;
        Tesmar.ReportDirectDrawError(created);
        Tesmar.state = failureCode;
        return false;
    }
    Tesmar.state = failureCode + 1;
    return true;
}

DDSURFACEDESC2 DescribeAndLog(IDirectDrawSurface7* surface, const char* inVideo, const char* notInVideo) {
    DDSURFACEDESC2 desc{};
    // DirectDraw refuses a description whose dwSize is not filled in first.
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    desc.dwFlags = DDSD_PIXELFORMAT | DDSD_PITCH | DDSD_WIDTH | DDSD_HEIGHT;
    surface->GetSurfaceDesc(&desc);
    DebugOutput.WriteLine((desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0 ? inVideo : notInVideo);
    return desc;
}

void ReadColorFormat(const DDSURFACEDESC2& desc) {
    WinDX& engine = Tesmar;
    engine.pitchBytes = desc.lPitch;
    // The pitch may be wider than the picture: 1664 bytes at 16 bits make 832 pixels per row, even
    // for a width of 800. An unknown depth of 0 gives 0 instead of a division by zero.
    engine.pitchPixels = engine.colorDepth != 0 ? engine.pitchBytes * 8 / engine.colorDepth : 0;
    engine.redMask = static_cast<int32_t>(desc.ddpfPixelFormat.dwRBitMask);
    engine.greenMask = static_cast<int32_t>(desc.ddpfPixelFormat.dwGBitMask);
    engine.blueMask = static_cast<int32_t>(desc.ddpfPixelFormat.dwBBitMask);
    // A red mask of 0xF800 gives shift 11 and 5 bits.
    engine.redShift = engine.LowestBitIndex(engine.redMask);
    engine.greenShift = engine.LowestBitIndex(engine.greenMask);
    engine.blueShift = engine.LowestBitIndex(engine.blueMask);
    engine.redBits = engine.BitCount(engine.redMask);
    engine.greenBits = engine.BitCount(engine.greenMask);
    engine.blueBits = engine.BitCount(engine.blueMask);
    // The distance between neighbouring levels on a 0 to 255 scale: a 5-bit channel has 31 as its
    // largest value, so 256 / 31 = 8; 6 bits give 4 and 8 bits give 1. An empty mask gives 0.
    const auto step = [](int mask, int shift) {
        const int largest = mask >> shift;
        return largest != 0 ? 256 / largest : 0;
    };
    engine.redStep = step(engine.redMask, engine.redShift);
    engine.greenStep = step(engine.greenMask, engine.greenShift);
    engine.blueStep = step(engine.blueMask, engine.blueShift);
}

// Blits into the back buffer are clipped to the game's rectangle.
bool AttachBackBufferClipper() {
    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(Tesmar.directDraw->CreateClipper(0, &clipper, nullptr))) {
        return false;
    }
    const RECT whole{0, 0, Tesmar.gameWidth, Tesmar.gameHeight};
    // RGNDATA is a header followed directly by its rectangles, so the block is sized for exactly
    // one.
    auto* region = static_cast<RGNDATA*>(std::malloc(sizeof(RGNDATAHEADER) + sizeof(RECT)));
    region->rdh.dwSize = sizeof(RGNDATAHEADER);
    region->rdh.iType = RDH_RECTANGLES;
    region->rdh.nCount = 1;
    region->rdh.nRgnSize = sizeof(RECT);
    region->rdh.rcBound = whole;
    std::memcpy(region->Buffer, &whole, sizeof whole);
    // The clipper is attached only if it accepted the list; in both cases the region is freed and
    // our own reference dropped below.
    const bool attached =
        SUCCEEDED(clipper->SetClipList(region, 0)) && SUCCEEDED(Tesmar.backBuffer->SetClipper(clipper));
    std::free(region);
    // The surface holds the clipper from here on.
    clipper->Release();
    return attached;
}

// Blits to the screen are clipped to the window; whether that works is not examined.
void AttachWindowClipper() {
    IDirectDrawClipper* clipper = nullptr;
    Tesmar.directDraw->CreateClipper(0, &clipper, nullptr);
    if (clipper != nullptr) {
        // Tied to the window handle, the clip list follows the window as it moves or is covered.
        clipper->SetHWnd(0, Tesmar.mainWindow);
        Tesmar.primarySurface->SetClipper(clipper);
        clipper->Release();
    }
}

// The client size goes into viewWidth and viewHeight first because FitViewToWindow reads it from
// there. Without stretching, the picture keeps the game's size and is centred.
void PlacePicture() {
    WinDX& engine = Tesmar;
    RECT client{};
    GetClientRect(engine.mainWindow, &client);
    engine.viewWidth = client.right - client.left;
    engine.viewHeight = client.bottom - client.top;
    if (!engine.IsStretchDisabled()) {
        engine.FitViewToWindow();
        return;
    }
    // The offset turns negative when the client area is smaller: a game width of 800 in 640 gives
    // -80, and the window's clipper cuts the overhang.
    engine.viewOffsetX = (engine.viewWidth - engine.gameWidth) / 2;
    engine.viewOffsetY = (engine.viewHeight - engine.gameHeight) / 2;
    engine.viewWidth = engine.gameWidth;
    engine.viewHeight = engine.gameHeight;
}

}  // namespace

bool WinDX::CreateSurfaces() {
    // Both pointers become null as well, so a repeated call neither leaks the old surfaces nor
    // keeps a stale pointer if creation fails.
    Release(backBuffer);
    Release(primarySurface);

    DDSURFACEDESC2 primary{};
    primary.dwSize = DDSURFACEDESC2_SIZE32;
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (!CreateSurface(primary, primarySurface, FRONTSURFACE_FAILED)) {
        return false;
    }
    DDSURFACEDESC2 back{};
    back.dwSize = DDSURFACEDESC2_SIZE32;
    back.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    back.dwWidth = static_cast<DWORD>(gameWidth);
    back.dwHeight = static_cast<DWORD>(gameHeight);
    // The 3D capability lets Direct3D render into this surface; software-only mode keeps it in
    // system memory.
    back.ddsCaps.dwCaps =
        DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | (softwareOnly ? DDSCAPS_SYSTEMMEMORY : 0);
    if (!CreateSurface(back, backBuffer, BACKSURFACE_FAILED)) {
        return false;
    }

    DescribeAndLog(primarySurface, "WinDX: Front buffer is in video memory.",
                   "WinDX: Front buffer is NOT IN VIDEO MEMORY.");
    // This has to come before the row table, which is built from pitchPixels.
    ReadColorFormat(DescribeAndLog(backBuffer, "WinDX: Back buffer is in video memory.",
                                   "WinDX: Back buffer is NOT IN VIDEO MEMORY."));
    // Pixel access refuses until a target is chosen.
    drawPixelRoutine = DrawPixelWithoutAccess;
    readPixelRoutine = ReadPixelWithoutAccess;

    if (!AttachBackBufferClipper()) {
        state = CLIPPER_FAILED;
        return false;
    }
    AttachWindowClipper();
    // The table holds the first pixel index of each row plus one entry past the last, bounded by
    // the array. With 832 pixels per row, row 3 starts at 2496.
    for (int y = 0; y <= gameHeight && y < static_cast<int>(std::size(rowOffsets)); ++y) {
        rowOffsets[y] = y * pitchPixels;
    }
    PlacePicture();
    POINT origin{clientOriginX, clientOriginY};
    ClientToScreen(mainWindow, &origin);
    clientOriginX = origin.x;
    clientOriginY = origin.y;

    active = true;
    // Present refuses to draw in any other state, so this must be set before the first frame.
    state = STATE_RUNNING;
    ClearScreen();
    Present();
    return true;
}

// Repeated calls cost nothing while the lock is held. lockedPixels is valid only until
// UnlockBackBuffer, and after an unlock the address must be fetched again by locking.
bool WinDX::LockBackBuffer() {
    if (backBufferLocked) {
        return true;
    }
    if (backBuffer == nullptr) {
        return false;
    }
    // Direct3D must have finished its scene before the processor touches the same surface.
    if (sceneOpen) {
        EndScene();
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE32;
    const HRESULT locked = backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (FAILED(locked)) {
        ReportDirectDrawError(locked);
        return false;
    }
    lockedPixels = static_cast<uint8_t*>(desc.lpSurface);
    backBufferLocked = true;
    return true;
}

// Harmless when nothing is locked, so callers need not check; a surface cannot be blitted while it
// is locked.
void WinDX::UnlockBackBuffer() {
    if (backBufferLocked) {
        backBuffer->Unlock(nullptr);
        backBufferLocked = false;
    }
}

// A position past the screen's edge is the unsigned form of a negative one.
void WinDX::SetWindowOrigin(int x, int y) {
    // A window at x = -8 arrives as 65528, which exceeds the screen width and becomes -8 again.
    clientOriginX = x > screenWidth ? x - 65536 : x;
    clientOriginY = y > screenHeight ? y - 65536 : y;
}

// On entry viewWidth and viewHeight hold the client size; on return they hold the picture's.
// Callers must therefore store the client size afresh before each call. A game size of zero leaves
// everything unchanged.
void WinDX::FitViewToWindow() {
    const int clientWidth = viewWidth;
    const int clientHeight = viewHeight;
    if (gameWidth <= 0 || gameHeight <= 0) {
        return;
    }
    // Cross-multiplying compares the proportions without fractions. For an 800 x 600 game in a
    // 1000 x 600 client, 480000 is not above 600000, so height decides: the picture is 800 x 600
    // with 100 pixels free on each side.
    if (gameWidth * clientHeight > gameHeight * clientWidth) {
        viewWidth = gameWidth * clientWidth / gameWidth;
        viewHeight = gameHeight * clientWidth / gameWidth;
    } else {
        viewWidth = gameWidth * clientHeight / gameHeight;
        viewHeight = gameHeight * clientHeight / gameHeight;
    }
    viewOffsetX = (clientWidth - viewWidth) / 2;
    viewOffsetY = (clientHeight - viewHeight) / 2;
}

void WinDX::SetViewport(int left, int top, int right, int bottom) {
    viewport = RECT{left, top, right, bottom};
}

void WinDX::ResetViewport() {
    SetViewport(0, 0, gameWidth, gameHeight);
}

void WinDX::GetViewport(int* left, int* top, int* right, int* bottom) const {
    *left = viewport.left;
    *top = viewport.top;
    *right = viewport.right;
    *bottom = viewport.bottom;
}
