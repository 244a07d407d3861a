// The screen quad of a draw: corners of every kind (lines, bands, 3D points and sprites through
// the camera), the clip rectangle, whole-target and natural-size quads, centring, offset, rotation
// and the visibility test.
#include <cmath>

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "engine/support/camera.h"

namespace {

// Radians per degree: the float constant, widened.
constexpr double kDegrees = static_cast<double>(0.017453292f);

// Width over height of the part drawn: a 16 by 64 rectangle gives 0.25.
float SourceAspect(WinDX& engine, DrawState& s) {
    int rect[4];
    engine.GetSourceRect(rect, s.sourceRect, s.source);
    return static_cast<float>(rect[2] - rect[0]) / static_cast<float>(rect[3] - rect[1]);
}

// The line runs from (x[0], y[0]) to (x[1], y[2]) of the corners, and the quad's top edge lies at
// its end point. scaleX is the thickness in pixels for a plain line, but a factor on the image's
// proportions for an image line.
bool LineCorners(WinDX& engine, DrawState& s, float* x, float* y, float* z) {
    const float sx = s.corners.x[0], sy = s.corners.y[0];
    const float ex = s.corners.x[1], ey = s.corners.y[2];
    float f;
    if (s.kind == KIND_LINE) {
        const float length = std::sqrt((ex - sx) * (ex - sx) + (ey - sy) * (ey - sy));
        if (length == 0) {
            return false;
        }
        // Dividing by the length cancels the length in the offset below. From (0,0) to (10,0) with
        // scaleX 4, f is 0.2 and the offset (0, -2), so the line is 4 thick.
        f = s.scaleX / 2 / length;
    } else {
        f = s.scaleX / 2;
        if (s.source != nullptr) {
            // Here the length stays in: an aspect of 0.25 over a length of 100 at scale 1 gives a
            // band 25 wide.
            f *= SourceAspect(engine, s);
        }
    }
    if (f == 0) {
        return false;
    }
    // The direction turned by a right angle, so the corners lie on both sides of the line.
    const float px = (ey - sy) * f, py = (sx - ex) * f;
    x[0] = ex + px, y[0] = ey + py;
    x[1] = ex - px, y[1] = ey - py;
    x[2] = sx + px, y[2] = sy + py;
    x[3] = sx - px, y[3] = sy - py;
    for (int i = 0; i < 4; ++i) {
        z[i] = s.depth2D;
    }
    return true;
}

bool SpriteCorners(DrawState& s, float* x, float* y, float* z) {
    float X, Y, Z;
    s.camera->Project(s.position, X, Y, Z);
    // A sprite exactly at the cull depth is kept, while Quad3DCorners needs a corner strictly
    // beyond it.
    if (Z < s.camera->GetCullDepth()) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        z[i] = Z;
    }
    if (s.kind == KIND_WORLDSPRITE3D) {
        // The floor keeps the division below away from zero and limits the size of very near
        // sprites.
        const float d = Z < 0.02f ? 0.02f : Z;
        // q is the world size of one pixel at this depth: depth 4 and a viewport width of 800 give
        // 0.01, so scaleX 0.5 reaches 50 pixels to each side. The width serves both axes, so a
        // square stays square.
        const float q = 2 * d / s.camera->GetViewportWidth();
        const float hx = s.scaleX / q, hy = s.scaleY / q;
        x[0] = X - hx, y[0] = Y - hy;
        x[1] = X + hx, y[1] = Y - hy;
        x[2] = X - hx, y[2] = Y + hy;
        x[3] = X + hx, y[3] = Y + hy;
    } else {
        x[0] = x[2] = X;
        y[0] = y[1] = Y;
        // Only the anchor and the marker are set; NaturalSize fills in the other edges later.
        x[3] = static_cast<float>(NATURAL_SIZE);
    }
    return true;
}

Vector3F Cross(const Vector3F& a, const Vector3F& b) {
    return Vector3F(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A zero vector comes back unchanged instead of dividing by zero. BandToQuad meets this when the
// band points along the view direction, and the quad then has no width.
Vector3F Normalised(Vector3F v) {
    const float length = v.Length();
    return length == 0 ? v : v * (1 / length);
}

// A 3D band becomes a camera-facing 3D quad.
bool BandToQuad(WinDX& engine, DrawState& s) {
    // Both ends are copied because the same array receives the finished corners below.
    const Vector3F bottom = s.points.p[0], top = s.points.p[1];
    const Vector3F along = top - bottom;
    float h;
    if (s.kind == KIND_IMAGELINE3D) {
        h = s.scaleX / 2;
        if (s.source != nullptr) {
            h *= SourceAspect(engine, s);
        }
        if (h == 0) {
            return false;
        }
        h *= along.Length();
    } else {
        if (along.Length() == 0) {
            return false;
        }
        // For a 3D line scaleX is half the width: 0.5 gives a band one world unit wide.
        h = s.scaleX;
        if (h == 0) {
            return false;
        }
    }
    Vector3F side = Normalised(Cross(along, s.camera->GetDirection()));
    if (s.angle != 0) {
        const Vector3F u = Normalised(along);
        const double r = s.angle * -kDegrees;
        // Rolls the band about its own axis. This short form of the rotation holds because side is
        // perpendicular to u. The angle is then used up and cleared, so the screen quad is not
        // turned again.
        side = side * static_cast<float>(std::cos(r)) + Cross(u, side) * static_cast<float>(std::sin(r));
        s.angle = 0;
    }
    side = side * h;
    s.points.p[0] = top + side;
    s.points.p[1] = top - side;
    s.points.p[2] = bottom + side;
    s.points.p[3] = bottom - side;
    // The points and kind change in the state itself, so the steps after this and a queued copy
    // see an ordinary 3D quad.
    s.kind = KIND_QUAD3D;
    return true;
}

bool Quad3DCorners(DrawState& s, float* x, float* y, float* z) {
    bool inFront = false;
    for (int i = 0; i < 4; ++i) {
        s.camera->Project(s.points.p[i], x[i], y[i], z[i]);
        // One corner beyond the cull depth is enough to keep the quad; it is dropped only when
        // none is.
        if (z[i] > s.camera->GetCullDepth()) {
            inFront = true;
        }
    }
    if (!inFront) {
        return false;
    }
    if (s.rhwMode == 2) {
        for (int i = 0; i < 4; ++i) {
            // In this mode each vertex gets the reciprocal of its depth, which Direct3D uses for
            // perspective-correct texturing: depth 4 gives 0.25.
            s.rhw[i] = z[i] == 0 ? 1.0f : 1 / z[i];
        }
    }
    s.angle = 0;
    return true;
}

// The centre stays in place: edges at 10 and 20 scaled by 2 become 5 and 25.
void ScaleAboutMean(const DrawState& s, float* x, float* y) {
    const float cx = (x[0] + x[1] + x[2] + x[3]) / 4, cy = (y[0] + y[1] + y[2] + y[3]) / 4;
    for (int i = 0; i < 4; ++i) {
        x[i] = cx + (x[i] - cx) * s.scaleX;
        y[i] = cy + (y[i] - cy) * s.scaleY;
    }
}

void FixClipRect(WinDX& engine, DrawState& s) {
    int* clip = s.clipRect;
    if (s.target == VIEWPORT) {
        clip[0] = engine.viewport.left, clip[1] = engine.viewport.top;
        clip[2] = engine.viewport.right, clip[3] = engine.viewport.bottom;
    } else {
        clip[0] = 0, clip[1] = 0, clip[2] = s.target->width, clip[3] = s.target->height;
    }
    // For 3D kinds the camera's viewport can narrow the rectangle but never widen it, because an
    // edge counts only when strictly inside. A target of 0..800 with a camera of 100..900 gives
    // 100..800.
    if (s.kind > 0) {
        int l, t, r, b;
        s.camera->GetViewportRect(l, t, r, b);
        if (l > clip[0] && l < clip[2])
            clip[0] = l;
        if (t > clip[1] && t < clip[3])
            clip[1] = t;
        if (r > clip[0] && r < clip[2])
            clip[2] = r;
        if (b > clip[1] && b < clip[3])
            clip[3] = b;
    }
}

void WholeTarget(WinDX& engine, const DrawState& s, float* x, float* y) {
    if (s.target == VIEWPORT) {
        x[0] = x[2] = static_cast<float>(engine.viewport.left);
        x[1] = x[3] = static_cast<float>(engine.viewport.right);
        y[0] = y[1] = static_cast<float>(engine.viewport.top);
        y[2] = y[3] = static_cast<float>(engine.viewport.bottom);
    } else {
        const ImageQ* image = s.target;
        // For an image target only the right and bottom edges are set; left and top keep the
        // values the draw gave.
        x[1] = x[3] = image->scaleX != 1 ? image->width * image->scaleX : static_cast<float>(image->width);
        y[2] = y[3] = image->scaleY != 1 ? image->height * image->scaleY : static_cast<float>(image->height);
    }
}

void NaturalSize(WinDX& engine, DrawState& s, float* x, float* y) {
    int rect[4];
    engine.GetSourceRect(rect, s.sourceRect, s.source);
    float w = (rect[2] - rect[0]) * s.scaleX, h = (rect[3] - rect[1]) * s.scaleY;
    if (IsImage(s.source)) {
        // Dividing by the storage scale restores the image's nominal size: 50 stored pixels at
        // scaleX 0.5 give a width of 100.
        if (s.source->scaleX != 1)
            w /= s.source->scaleX;
        if (s.source->scaleY != 1)
            h /= s.source->scaleY;
    }
    x[2] = x[0];
    x[1] = x[3] = x[0] + w;
    y[2] = y[3] = y[0] + h;
    if (s.flags & DRAW_CENTERED) {
        // Each sum counts an edge twice, so a quarter of the difference is half the width.
        // Rounding down keeps whole pixels: width 25 at x 100 gives 12, so the quad spans 88 to
        // 113.
        const float cx = std::floor(((x[1] + x[3]) - (x[0] + x[2])) / 4);
        const float cy = std::floor(((y[2] + y[3]) - (y[0] + y[1])) / 4);
        for (int i = 0; i < 4; ++i) {
            x[i] = std::floor(x[i] - cx);
            y[i] = std::floor(y[i] - cy);
        }
        s.flags &= ~DRAW_CENTERED;
    }
}

void Rotate(const DrawState& s, float* x, float* y) {
    const float cx = (x[0] + x[1] + x[2] + x[3]) / 4, cy = (y[0] + y[1] + y[2] + y[3]) / 4;
    // Taking the angle from 360 reverses the turn, so with y pointing down a positive angle turns
    // the quad counter-clockwise on screen.
    const double r = (360 - s.angle) * kDegrees;
    const double c = std::cos(r), sn = std::sin(r);
    for (int i = 0; i < 4; ++i) {
        const double dx = x[i] - cx, dy = y[i] - cy;
        x[i] = static_cast<float>(dx * c - dy * sn + cx);
        y[i] = static_cast<float>(dx * sn + dy * c + cy);
    }
}

bool AnyPartInside(const int* clip, const float* x, const float* y) {
    for (int i = 0; i < 4; ++i) {
        if (clip[0] <= x[i] && x[i] <= clip[2] && clip[1] <= y[i] && y[i] <= clip[3]) {
            return true;
        }
    }
    // With no corner inside, the quad is rejected only when all four lie beyond the same edge. One
    // that covers the whole rectangle is therefore kept, and so may be a slanted one that just
    // misses a corner.
    auto all = [&](auto test) {
        for (int i = 0; i < 4; ++i) {
            if (!test(i))
                return false;
        }
        return true;
    };
    if (all([&](int i) { return x[i] < clip[0]; }))
        return false;
    if (all([&](int i) { return y[i] < clip[1]; }))
        return false;
    if (all([&](int i) { return x[i] > clip[2]; }))
        return false;
    if (all([&](int i) { return y[i] > clip[3]; }))
        return false;
    return true;
}

}  // namespace

// Builds the corners by kind, then resolves markers, moves, turns and tests them, in that order.
// False means there is nothing to draw, though the arrays may already have been written.
bool WinDX::ComputeDrawQuad(float* x, float* y, float* z) {
    DrawState& s = *drawState;
    switch (s.kind) {
        case KIND_LINE:
        case KIND_IMAGELINE:
            if (!LineCorners(*this, s, x, y, z))
                return false;
            break;
        case KIND_SPRITE3D:
        case KIND_WORLDSPRITE3D:
            if (!SpriteCorners(s, x, y, z))
                return false;
            break;
        case KIND_IMAGELINE3D:
        case KIND_LINE3D:
            if (!BandToQuad(*this, s))
                return false;
            [[fallthrough]];
        case KIND_QUAD3D:
            if (!Quad3DCorners(s, x, y, z))
                return false;
            break;
        default:
            for (int i = 0; i < 4; ++i) {
                x[i] = s.corners.x[i];
                y[i] = s.corners.y[i];
                z[i] = s.depth2D;
            }
            // Markers are not coordinates, so scaling must not touch them; NaturalSize applies the
            // scale itself. The exact comparison works because a float holds both marker values
            // exactly.
            if (s.kind != KIND_SCREENQUAD && x[3] != NATURAL_SIZE && x[3] != WHOLE_AREA &&
                (s.scaleX != 1 || s.scaleY != 1)) {
                ScaleAboutMean(s, x, y);
            }
            break;
    }
    FixClipRect(*this, s);
    if (x[3] == WHOLE_AREA) {
        WholeTarget(*this, s, x, y);
    }
    // A negative scale mirrors the quad and is accepted only for two-sided draws; a zero scale
    // leaves no area and is refused for all.
    if (s.flags & DRAW_TWOSIDED ? (s.scaleX == 0 || s.scaleY == 0) : (s.scaleX <= 0 || s.scaleY <= 0)) {
        return false;
    }
    if (x[3] == NATURAL_SIZE) {
        NaturalSize(*this, s, x, y);
    }
    // Added after scaling, so offsets are plain screen pixels, and before the turn, so the centre
    // of rotation moves with the quad.
    if (s.offsetX != 0 || s.offsetY != 0) {
        for (int i = 0; i < 4; ++i) {
            x[i] += s.offsetX;
            y[i] += s.offsetY;
        }
    }
    if (s.angle != 0 && s.kind != KIND_SCREENQUAD) {
        Rotate(s, x, y);
    }
    return AnyPartInside(s.clipRect, x, y);
}
