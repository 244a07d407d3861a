// DirectDraw's side of drawing: the colour fill of a back-buffer rectangle (by hand in locked
// memory when the blit fails), surface-to-surface blits with or without the black colour key, and
// the clipping of a pair of blit rectangles.
#include <utility>

#include "engine/runtime/windx.h"

namespace {

bool DrawsTwoSided() {
    return Tesmar.drawState != nullptr && (Tesmar.drawState->flags & DRAW_TWOSIDED) != 0;
}

// A reversed edge pair is swapped for a two-sided draw and fills nothing otherwise; an empty one
// never fills.
bool OrderEdges(int& low, int& high) {
    if (high > low) {
        return true;
    }
    if (DrawsTwoSided() && low != high) {
        std::swap(low, high);
        return true;
    }
    return false;
}

void FillByHand(WinDX& engine, uint32_t value, int x1, int y1, int x2, int y2) {
    if (!engine.LockBackBuffer()) {
        return;
    }
    x1 = x1 < 0 ? 0 : x1;
    y1 = y1 < 0 ? 0 : y1;
    x2 = x2 > engine.gameWidth ? engine.gameWidth : x2;
    y2 = y2 > engine.gameHeight ? engine.gameHeight : y2;
    for (int y = y1; y < y2; ++y) {
        for (int x = x1; x < x2; ++x) {
            const int offset = engine.rowOffsets[y] + x;
            if (engine.colorDepth == 32) {
                reinterpret_cast<uint32_t*>(engine.lockedPixels)[offset] = value;
            } else {
                reinterpret_cast<uint16_t*>(engine.lockedPixels)[offset] = static_cast<uint16_t>(value);
            }
        }
    }
}

int Width(const RECT& r) {
    return r.right - r.left;
}
int Height(const RECT& r) {
    return r.bottom - r.top;
}

// Clips `clipped` to `bounds`; each edge moved moves the same edge of `other` by the amount,
// scaled by other's size over clipped's size when the two differ.
void ClipPair(RECT& clipped, RECT& other, const RECT& bounds, bool scaled) {
    const auto move = [scaled](int delta, int otherSize, int clippedSize) {
        return scaled && clippedSize != 0 ? delta * otherSize / clippedSize : delta;
    };
    if (clipped.left < bounds.left) {
        other.left += move(bounds.left - clipped.left, Width(other), Width(clipped));
        clipped.left = bounds.left;
    }
    if (clipped.top < bounds.top) {
        other.top += move(bounds.top - clipped.top, Height(other), Height(clipped));
        clipped.top = bounds.top;
    }
    if (clipped.right > bounds.right) {
        other.right += move(bounds.right - clipped.right, Width(other), Width(clipped));
        clipped.right = bounds.right;
    }
    if (clipped.bottom > bounds.bottom) {
        other.bottom += move(bounds.bottom - clipped.bottom, Height(other), Height(clipped));
        clipped.bottom = bounds.bottom;
    }
}

}  // namespace

void WinDX::ColorFill(int r, int g, int b, int x1, int y1, int x2, int y2) {
    if (!OrderEdges(x1, x2) || !OrderEdges(y1, y2) || backBuffer == nullptr) {
        return;
    }
    UnlockBackBuffer();
    const uint32_t value =
        static_cast<uint32_t>(((r >> (8 - redBits)) << redShift) + ((g >> (8 - greenBits)) << greenShift) +
                              ((b >> (8 - blueBits)) << blueShift));
    RECT area{x1, y1, x2, y2};
    DDBLTFX effects{};
    effects.dwSize = sizeof effects;
    effects.dwFillColor = value;
    const HRESULT filled = backBuffer != nullptr ? backBuffer->Blt(&area, nullptr, nullptr,
                                                                   DDBLT_COLORFILL | DDBLT_WAIT, &effects)
                                                 : DDERR_INVALIDOBJECT;
    if (SUCCEEDED(filled)) {
        return;
    }
    ReportDirectDrawError(filled);
    FillByHand(*this, value, x1, y1, x2, y2);
}

int WinDX::BlitSurface(IDirectDrawSurface7* source, IDirectDrawSurface7* destination, RECT* sourceRect,
                       RECT* destinationRect, int opaque) {
    const DWORD flags = DDBLT_WAIT | (opaque == 0 ? DDBLT_KEYSRC : 0);
    const HRESULT result = destination->Blt(destinationRect, source, sourceRect, flags, nullptr);
    if (FAILED(result)) {
        ReportDirectDrawError(result);
        return 0;
    }
    return 1;
}

int WinDX::ClipBlitRects(RECT* a, RECT* b, RECT* boundsA, RECT* boundsB) {
    if (b->right < boundsB->left || b->left > boundsB->right || b->bottom < boundsB->top ||
        b->top > boundsB->bottom) {
        return 0;
    }
    const bool sameSize = Width(*a) == Width(*b) && Height(*a) == Height(*b);
    ClipPair(*b, *a, *boundsB, !sameSize);
    ClipPair(*a, *b, *boundsA, !sameSize);
    if (b->left < b->right && b->top < b->bottom) {
        return sameSize ? 1 : 2;
    }
    return 0;
}
