// A small Windows-style program: registers a class, creates a never-shown temporary window and
// the main window, shows it, and presents a test picture (colour bars over a grey ramp) from a
// screen-sized 565 buffer through the window manager for a number of frames, pumping messages
// as a game loop does. It ends on its own after the frames or when the window is closed.
// Run it on the sdl host to see a real window; on the headless host it checks the path end to end.
#include <cstdlib>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace {

constexpr int ClientWidth = 320;
constexpr int ClientHeight = 240;

LRESULT CALLBACK DemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

uint16_t Pack565(int red, int green, int blue) {
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

void DrawPicture(std::vector<uint16_t>& screen, int screenWidth, POINT origin, int frame) {
    const uint16_t bars[] = {Pack565(255, 255, 255), Pack565(255, 255, 0), Pack565(0, 255, 255),
                             Pack565(0, 255, 0),     Pack565(255, 0, 255), Pack565(255, 0, 0),
                             Pack565(0, 0, 255),     Pack565(0, 0, 0)};
    for (int y = 0; y < ClientHeight; ++y) {
        for (int x = 0; x < ClientWidth; ++x) {
            uint16_t pixel;
            if (y < ClientHeight * 2 / 3) {
                pixel = bars[x * 8 / ClientWidth];
            } else {
                const int grey = (x * 255 / (ClientWidth - 1) + frame) & 0xFF;
                pixel = Pack565(grey, grey, grey);
            }
            screen[static_cast<size_t>(origin.y + y) * screenWidth + origin.x + x] = pixel;
        }
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    const char* framesText = std::getenv("WINDOW_DEMO_FRAMES");
    const int frames = framesText != nullptr ? std::atoi(framesText) : 120;

    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = DemoProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = "Tesmar";
    if (RegisterClassA(&windowClass) == 0) {
        return 1;
    }
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const DWORD style = WS_SYSMENU | WS_MINIMIZEBOX;
    HWND temporary = CreateWindowExA(WS_EX_APPWINDOW, "Tesmar", "Window demo - Tesmar 5.0", style, 0, 0,
                                     ClientWidth, ClientHeight, nullptr, nullptr, instance, nullptr);
    HWND window = CreateWindowExA(WS_EX_APPWINDOW, "Tesmar", "Window demo - Tesmar 5.0", style,
                                  screenWidth / 2 - ClientWidth / 2, screenHeight / 2 - ClientHeight / 2,
                                  ClientWidth, ClientHeight, nullptr, nullptr, instance, nullptr);
    if (temporary == nullptr || window == nullptr) {
        return 2;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    std::vector<uint16_t> screen(static_cast<size_t>(screenWidth) * screenHeight, 0);
    for (int frame = 0; frame < frames; ++frame) {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return static_cast<int>(message.wParam);
            }
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        DrawPicture(screen, screenWidth, origin, frame);
        const host::PixelView view{reinterpret_cast<const uint8_t*>(screen.data()),
                                   screenWidth * 2,
                                   screenWidth,
                                   screenHeight,
                                   16,
                                   0xF800,
                                   0x07E0,
                                   0x001F};
        win32_internal::PresentScreen(view);
        Sleep(16);
    }
    DestroyWindow(window);
    return 0;
}
