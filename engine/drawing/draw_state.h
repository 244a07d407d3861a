// The values every draw hands to the engine: corner colours, 2D and 3D quad corners, the draw
// flags and primitive kinds, the marker values, and DrawState, the record of the current draw
// (also the node type of the depth-sorted 3D queue).
#pragma once

#include <cstdint>

#include "engine/support/vector.h"

class ImageQ;
class Camera;

// The screen (the back buffer) where an image is expected as a target, a source or for pixel access.
#define VIEWPORT (reinterpret_cast<ImageQ*>(1))

inline constexpr int WHOLE_AREA = -99999;
inline constexpr int NATURAL_SIZE = -99998;

// Blend modes: the low ten bits, one per mode.
inline constexpr int DRAW_NORMAL = 0x1;
inline constexpr int DRAW_ADDITIVE = 0x2;
inline constexpr int DRAW_SUBTRACTIVE = 0x4;
inline constexpr int DRAW_GHOST = 0x8;
inline constexpr int DRAW_INVERT = 0x10;
inline constexpr int DRAW_BURN = 0x20;
inline constexpr int DRAW_INTENSIFY = 0x40;
inline constexpr int DRAW_SOFTADDITIVE = 0x80;
inline constexpr int DRAW_SHARPADDITIVE = 0x100;
inline constexpr int DRAW_MULTIPLY = 0x200;
inline constexpr int DRAW_BLENDMASK = 0x3FF;
// Options.
inline constexpr int DRAW_BRIGHTEN = 0x1000;
inline constexpr int DRAW_NEGATIVE = 0x2000;
inline constexpr int DRAW_NOFILTER = 0x4000;
inline constexpr int DRAW_NODITHER = 0x8000;
inline constexpr int DRAW_CENTERED = 0x10000;
inline constexpr int DRAW_FLIPHORIZONTAL = 0x20000;
inline constexpr int DRAW_FLIPVERTICAL = 0x40000;
inline constexpr int DRAW_TWOSIDED = 0x80000;
inline constexpr int DRAW_NOALPHA = 0x100000;
inline constexpr int DRAW_DEPTHWRITE = 0x200000;
inline constexpr int DRAW_KEEPSTATE = 0x400000;

// Primitive kinds. A screen quad's corners are final screen positions: the geometry neither scales
// nor turns them (the turned tiling places its tiles so, on one shared lattice).
inline constexpr int KIND_SCREENQUAD = -3;
inline constexpr int KIND_LINE = -2;
inline constexpr int KIND_IMAGELINE = -1;
inline constexpr int KIND_QUAD = 0;
inline constexpr int KIND_QUAD3D = 1;
inline constexpr int KIND_SPRITE3D = 2;
inline constexpr int KIND_WORLDSPRITE3D = 3;
inline constexpr int KIND_IMAGELINE3D = 4;
inline constexpr int KIND_LINE3D = 5;

// Texture modes the submission hands to the renderer and the blit.
inline constexpr int TEXMODE_PLAIN = 0;
inline constexpr int TEXMODE_COLORKEY = 1;
inline constexpr int TEXMODE_ALPHA = 2;

// A colour per quad corner (top-left, top-right, bottom-left, bottom-right), each r, g, b, a.
// Nothing keeps the values in 0..255 until Clamp.
class CornerColors {
  public:
    CornerColors() {
        for (int& v : c) {
            v = 255;
        }
    }
    CornerColors(int r, int g, int b, int a = 255) {
        for (int i = 0; i < 4; ++i) {
            SetCorner(i, r, g, b, a);
        }
    }
    CornerColors(int r0, int g0, int b0, int a0, int r1, int g1, int b1, int a1, int r2, int g2, int b2,
                 int a2, int r3, int g3, int b3, int a3)
        : c{r0, g0, b0, a0, r1, g1, b1, a1, r2, g2, b2, a2, r3, g3, b3, a3} {}
    CornerColors(const CornerColors& c0, const CornerColors& c1, const CornerColors& c2,
                 const CornerColors& c3) {
        const CornerColors* from[4] = {&c0, &c1, &c2, &c3};
        for (int i = 0; i < 4; ++i) {
            SetCorner(i, from[i]->c[0], from[i]->c[1], from[i]->c[2], from[i]->c[3]);
        }
    }
    CornerColors(const CornerColors&) = default;
    CornerColors& operator=(const CornerColors&) = default;

    CornerColors operator*(float f) const {
        CornerColors result(*this);
        result.MultiplyRGB(f);
        return result;
    }
    CornerColors& MultiplyRGB(float f);
    CornerColors& DivideRGB(float f);
    void Clamp();
    bool HasTranslucency() const;
    bool HasVisibleAlpha() const;
    bool IsNonBlack() const;

    int& R(int corner) { return c[corner * 4]; }
    int& G(int corner) { return c[corner * 4 + 1]; }
    int& B(int corner) { return c[corner * 4 + 2]; }
    int& A(int corner) { return c[corner * 4 + 3]; }
    int R(int corner) const { return c[corner * 4]; }
    int G(int corner) const { return c[corner * 4 + 1]; }
    int B(int corner) const { return c[corner * 4 + 2]; }
    int A(int corner) const { return c[corner * 4 + 3]; }

    int c[16];

  private:
    void SetCorner(int i, int r, int g, int b, int a) {
        c[i * 4] = r;
        c[i * 4 + 1] = g;
        c[i * 4 + 2] = b;
        c[i * 4 + 3] = a;
    }
};

// Four corners in screen coordinates: the four x, then the four y, in corner ("Z") order.
class QuadCorners {
  public:
    QuadCorners() {}
    QuadCorners(float left, float top, float right, float bottom)
        : x{left, right, left, right}, y{top, top, bottom, bottom} {}
    QuadCorners(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
        : x{x0, x1, x2, x3}, y{y0, y1, y2, y3} {}

    float x[4];
    float y[4];
};

// Four world points in corner order.
class QuadPoints3D {
  public:
    QuadPoints3D() {}
    QuadPoints3D(const Vector3F& p0, const Vector3F& p1, const Vector3F& p2, const Vector3F& p3)
        : p{p0, p1, p2, p3} {}

    Vector3F p[4];
};

// The engine's current draw settings and the screen quad computed for the last draw.
class DrawState {
  public:
    DrawState() {}
    DrawState(const DrawState&) = default;
    DrawState& operator=(const DrawState&) = default;
    ~DrawState() {}

    DrawState* next = nullptr;
    DrawState* prev = nullptr;
    ImageQ* source = nullptr;
    ImageQ* target = VIEWPORT;
    Camera* camera = nullptr;
    int kind = KIND_QUAD;
    QuadCorners corners;
    QuadPoints3D points;
    Vector3F position;
    int sourceRect[4] = {0, 0, WHOLE_AREA, WHOLE_AREA};
    CornerColors colors;
    int colorOp = 0;
    float angle = 0;
    float scaleX = 1, scaleY = 1;
    float offsetX = 0, offsetY = 0;
    int rhwMode = 0;
    float rhw[4] = {1, 1, 1, 1};
    int flags = DRAW_NORMAL;
    float screenX[4] = {};
    float screenY[4] = {};
    float screenZ[4] = {};
    float depth2D = 0;
    float sortKey = 0;
    int clipRect[4] = {};
};

inline bool IsImage(const ImageQ* image) {
    return image != nullptr && image != VIEWPORT;
}
