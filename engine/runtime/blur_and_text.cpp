// Screen services on DirectDraw and GDI: a blur made by shrinking a rectangle with a blit and
// stretching it back, and text written with GDI on the back buffer, plain or outlined.
#include <cstring>

#include "engine/runtime/windx.h"
#include "platform/gdi/gdi.h"

namespace {

// As the right edge of a blur rectangle: the whole target.
constexpr int WholeArea = -99999;

// Drawing on the screen from inside GameRun is refused. (The draw state, once it exists, is
// reset here as well.)
bool RefusedInGameRun(WinDX& engine) {
    if (!engine.inGameRun) {
        return false;
    }
    engine.ReportError(INVALID_DRAW_TIME_FAIL);
    return true;
}

COLORREF GdiColor(int r, int g, int b) {
    return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

HDC BackBufferContext(WinDX& engine) {
    // The lock ends an open 3D scene; the device context is had whether or not it succeeds.
    engine.LockBackBuffer();
    HDC context = nullptr;
    const HRESULT result =
        engine.backBuffer != nullptr ? engine.backBuffer->GetDC(&context) : DDERR_INVALIDOBJECT;
    if (FAILED(result)) {
        engine.ReportDirectDrawError(result);
        return nullptr;
    }
    SetBkMode(context, TRANSPARENT);
    return context;
}

void Write(HDC context, int x, int y, const char* text) {
    TextOutA(context, x, y, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

// The draw target is the screen until the draw state can name an image; blurring images and the
// two-sided swap of a reversed rectangle come with it.
void WinDX::BlurRect(float amount, int x1, int y1, int x2, int y2) {
    if (RefusedInGameRun(*this) || amount <= 0.01f || backBuffer == nullptr) {
        return;
    }
    if ((x2 <= x1 && x2 != WholeArea) || (y2 <= y1 && y2 != WholeArea)) {
        return;
    }
    const float g = (1.0f - amount) * (1.0f - amount);
    UnlockBackBuffer();
    if (x2 == WholeArea) {
        x1 = viewport.left;
        y1 = viewport.top;
        x2 = viewport.right;
        y2 = viewport.bottom;
    }
    const int w = x2 - x1;
    const int h = y2 - y1;
    RECT full{x1, y1, x2, y2};
    RECT small{x1 + static_cast<int>(static_cast<float>(w) * (1.0f - g)) / 2,
               y1 + static_cast<int>(static_cast<float>(h) * (1.0f - g)) / 2,
               x1 + static_cast<int>(static_cast<float>(w) * (1.0f + g)) / 2,
               y1 + static_cast<int>(static_cast<float>(h) * (1.0f + g)) / 2};
    if (small.right == small.left) {
        small.left -= 1;
    }
    if (small.bottom == small.top) {
        small.top -= 1;
    }
    BlitSurface(backBuffer, backBuffer, &full, &small, 1);
    BlitSurface(backBuffer, backBuffer, &small, &full, 1);
}

void WinDX::DrawPlainText(int x, int y, const char* text, int r, int g, int b) {
    if (RefusedInGameRun(*this)) {
        return;
    }
    HDC context = BackBufferContext(*this);
    if (context == nullptr) {
        return;
    }
    SetTextColor(context, GdiColor(r, g, b));
    Write(context, x, y, text);
    backBuffer->ReleaseDC(context);
}

void WinDX::DrawOutlinedText(int x, int y, const char* text, int r, int g, int b, int outlineR, int outlineG,
                             int outlineB) {
    if (RefusedInGameRun(*this)) {
        return;
    }
    HDC context = BackBufferContext(*this);
    if (context == nullptr) {
        return;
    }
    constexpr int Around[8][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}};
    SetTextColor(context, GdiColor(outlineR, outlineG, outlineB));
    for (const auto& offset : Around) {
        Write(context, x + offset[0], y + offset[1], text);
    }
    SetTextColor(context, GdiColor(r, g, b));
    Write(context, x, y, text);
    backBuffer->ReleaseDC(context);
}
