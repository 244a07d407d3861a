// The recording stand-in for the runtime's DirectX, drawing, music and screenshot calls: a real
// DirectDraw object and an off-screen back buffer from the platform, so that the engine counts as
// ready to draw, and a log of everything else it is asked.
#include "directx_half_double.h"

#include <algorithm>
#include <cstdio>

#include "engine/runtime/windx.h"
#include "platform/host/host.h"
#include "platform/win32/win32.h"

namespace directx_double {

Record record;

int Count(const std::string& call) {
    return static_cast<int>(std::count(record.calls.begin(), record.calls.end(), call));
}

}  // namespace directx_double

using directx_double::record;

namespace {

bool CreateBackBuffer(WinDX& engine) {
    if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&engine.directDraw), IID_IDirectDraw7,
                                  nullptr))) {
        return false;
    }
    engine.directDraw->SetCooperativeLevel(engine.mainWindow, DDSCL_NORMAL);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<DWORD>(engine.gameWidth);
    desc.dwHeight = static_cast<DWORD>(engine.gameHeight);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    return SUCCEEDED(engine.directDraw->CreateSurface(&desc, &engine.backBuffer, nullptr));
}

}  // namespace

bool WinDX::InitDirectX() {
    record.calls.push_back("InitDirectX");
    if (!CreateBackBuffer(*this)) {
        state = DDSTART_FAILED;
        ShowError();
        return false;
    }
    // As the screen surfaces do: the picture is fitted into the window's client area.
    RECT client{};
    GetClientRect(mainWindow, &client);
    viewWidth = client.right - client.left;
    viewHeight = client.bottom - client.top;
    FitViewToWindow();
    ShowLoading(10);
    ShowLoading(20);
    const bool inputReady = InitDirectInput();
    ShowLoading(30);
    ShowLoading(40);
    ShowLoading(50);
    ShowLoading(60);
    ShowLoading(70);
    active = true;
    state = STATE_RUNNING;
    return inputReady;
}

// The back buffer goes to the host as it stands, so that the host counts (and can capture) frames.
bool WinDX::Present() {
    record.calls.push_back("Present");
    ++record.presents;
    if (backBuffer == nullptr) {
        return false;
    }
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(backBuffer->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
        return false;
    }
    host::PixelView view;
    view.pixels = static_cast<const uint8_t*>(desc.lpSurface);
    view.pitch = desc.lPitch;
    view.width = static_cast<int>(desc.dwWidth);
    view.height = static_cast<int>(desc.dwHeight);
    view.bitsPerPixel = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
    view.redMask = desc.ddpfPixelFormat.dwRBitMask;
    view.greenMask = desc.ddpfPixelFormat.dwGBitMask;
    view.blueMask = desc.ddpfPixelFormat.dwBBitMask;
    host::CurrentHost().Present(view);
    backBuffer->Unlock(nullptr);
    return true;
}

template <typename Object>
void ReleaseAndForget(Object*& object) {
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// Releases what this stand-in and the input start-up created.
bool WinDX::CleanUp() {
    record.calls.push_back("CleanUp");
    if (keyboardDevice != nullptr) {
        keyboardDevice->Unacquire();
    }
    if (mouseDevice != nullptr) {
        mouseDevice->Unacquire();
    }
    ReleaseAndForget(keyboardDevice);
    ReleaseAndForget(mouseDevice);
    ReleaseAndForget(directInput);
    ReleaseAndForget(backBuffer);
    ReleaseAndForget(directDraw);
    return true;
}

void WinDX::SetViewport(int left, int top, int right, int bottom) {
    viewport = RECT{left, top, right, bottom};
}

// The picture fills the client area: enough for the mouse arithmetic of a stretched view.
void WinDX::FitViewToWindow() {
    record.calls.push_back("FitViewToWindow");
    viewOffsetX = 0;
    viewOffsetY = 0;
}

void WinDX::SetWindowOrigin(int x, int y) {
    clientOriginX = x > screenWidth ? x - 65536 : x;
    clientOriginY = y > screenHeight ? y - 65536 : y;
}

bool WinDX::ToggleFullScreen() {
    record.calls.push_back("ToggleFullScreen");
    ++record.fullScreenToggles;
    return true;
}

void WinDX::TestCapabilities() {
    record.calls.push_back("TestCapabilities");
}

void WinDX::ClearScreen() {
    record.calls.push_back("ClearScreen");
}

void WinDX::DrawPlainText(int x, int y, const char* text, int, int, int) {
    char line[160];
    std::snprintf(line, sizeof line, "%s at %d,%d", text, x, y);
    record.texts.push_back(line);
}

void WinDX::DrawOutlinedText(int x, int y, const char* text, int, int, int, int, int, int) {
    DrawPlainText(x, y, text, 0, 0, 0);
}

void WinDX::DrawMessageBackdrop(float, float, int redMin, int redMax, int greenMin, int greenMax, int blueMin,
                                int blueMax, int alpha) {
    char line[96];
    std::snprintf(line, sizeof line, "Backdrop %d..%d %d..%d %d..%d %d", redMin, redMax, greenMin, greenMax,
                  blueMin, blueMax, alpha);
    record.calls.push_back(line);
}

void WinDX::TakeScreenshot() {
    record.calls.push_back("TakeScreenshot");
}
