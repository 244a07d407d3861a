// Screen services on DirectDraw and GDI: a blur of the draw target made by shrinking a rectangle
// with a blit and stretching it back, and text written with GDI on the back buffer, plain or
// outlined (text always goes to the screen, whatever the draw target).
#include <cstring>
#include <utility>

#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "platform/gdi/gdi.h"

namespace {

bool IsScreen(const ImageQ* target) {
    return target == VIEWPORT;
}

ImageQ* DrawTarget(const WinDX& engine) {
    return engine.drawState != nullptr ? engine.drawState->target : VIEWPORT;
}

bool DrawsTwoSided(const WinDX& engine) {
    return engine.drawState != nullptr && (engine.drawState->flags & DRAW_TWOSIDED) != 0;
}

// Drawing on the screen from inside GameRun is refused, and the draw state starts over.
bool RefusedInGameRun(WinDX& engine, bool onScreen) {
    if (!engine.inGameRun || !onScreen) {
        return false;
    }
    engine.ReportError(INVALID_DRAW_TIME_FAIL);
    engine.ResetDrawState();
    return true;
}

// A reversed pair is swapped for a two-sided draw; the whole-target marker is no pair at all.
bool OrderEdges(const WinDX& engine, int& low, int& high) {
    if (high > low || high == WHOLE_AREA) {
        return true;
    }
    if (DrawsTwoSided(engine) && low != high) {
        std::swap(low, high);
        return true;
    }
    return false;
}

int Scaled(int size, float scale) {
    return scale != 1.0f ? static_cast<int>(static_cast<float>(size) * scale) : size;
}

COLORREF GdiColor(int r, int g, int b) {
    return RGB(r & 0xFF, g & 0xFF, b & 0xFF);
}

HDC BackBufferContext(WinDX& engine) {
    if (engine.backBuffer == nullptr) {
        return nullptr;
    }
    // The lock ends an open 3D scene; the device context is had whether or not it succeeds.
    engine.LockBackBuffer();
    HDC context = nullptr;
    const HRESULT result = engine.backBuffer->GetDC(&context);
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

// Blurring the screen can be switched off by the blur speed test; blurring images never is.
void WinDX::BlurRect(float amount, int x1, int y1, int x2, int y2) {
    ImageQ* target = DrawTarget(*this);
    if (RefusedInGameRun(*this, IsScreen(target)) || amount <= 0.01f || (!blurEnabled && IsScreen(target))) {
        return;
    }
    if (!OrderEdges(*this, x1, x2) || !OrderEdges(*this, y1, y2)) {
        return;
    }
    const float g = (1.0f - amount) * (1.0f - amount);
    IDirectDrawSurface7* surface = nullptr;
    if (IsScreen(target)) {
        UnlockBackBuffer();
        surface = backBuffer;
    } else if (target != nullptr) {
        surface = target->surface;
    }
    if (surface == nullptr) {
        return;
    }
    if (x2 == WHOLE_AREA) {
        if (IsScreen(target)) {
            x1 = viewport.left;
            y1 = viewport.top;
            x2 = viewport.right;
            y2 = viewport.bottom;
        } else {
            x2 = Scaled(target->GetWidth(), target->scaleX);
            y2 = Scaled(target->GetHeight(), target->scaleY);
        }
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
    BlitSurface(surface, surface, &full, &small, 1);
    BlitSurface(surface, surface, &small, &full, 1);
}

void WinDX::DrawPlainText(int x, int y, const char* text, int r, int g, int b) {
    if (RefusedInGameRun(*this, true)) {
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
    if (RefusedInGameRun(*this, true)) {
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
