// The engine's public draw calls: each writes its primitive's kind, corners, points or position
// (and colours) into the current draw state and submits it; the tiled image draw covers the
// viewport with copies of an image, straight or turned about a centre.
#include <cmath>
#include <vector>

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"

namespace {

// Stands in for the right and bottom edges when a call gives only a position, leaving the size to
// be settled once the draw is submitted.
constexpr float kNatural = static_cast<float>(NATURAL_SIZE);
// Radians per degree, rounded to float before it is widened, so the turn in DrawImageTiled has no
// more than float precision in its angle.
constexpr double kDegrees = static_cast<double>(0.017453292f);

}  // namespace

void WinDX::DrawPoint(const CornerColors& colors, int x, int y) {
    drawState->colors = colors;
    drawState->kind = KIND_QUAD;
    drawState->corners = QuadCorners(static_cast<float>(x), static_cast<float>(y), kNatural, kNatural);
    SubmitDraw(nullptr);
}

void WinDX::DrawLine(const CornerColors& colors, int x1, int y1, int x2, int y2) {
    drawState->colors = colors;
    // A line takes its direction from its end points, so an angle set earlier is dropped.
    drawState->angle = 0;
    drawState->kind = KIND_LINE;
    // For a line the four values are two end points, not the edges of a rectangle, so they may
    // come in any order.
    drawState->corners = QuadCorners(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                     static_cast<float>(y2));
    SubmitDraw(nullptr);
}

void WinDX::DrawRect(const CornerColors& colors, int left, int top, int right, int bottom) {
    drawState->colors = colors;
    drawState->kind = KIND_QUAD;
    drawState->corners = QuadCorners(static_cast<float>(left), static_cast<float>(top),
                                     static_cast<float>(right), static_cast<float>(bottom));
    SubmitDraw(nullptr);
}

void WinDX::DrawQuad(const CornerColors& colors, int x0, int y0, int x1, int y1, int x2, int y2, int x3,
                     int y3) {
    drawState->colors = colors;
    drawState->kind = KIND_QUAD;
    drawState->corners = QuadCorners(x0, y0, x1, y1, x2, y2, x3, y3);
    // The caller may list the corners in either turning direction; the flag is added to those
    // already set.
    drawState->flags |= DRAW_TWOSIDED;
    SubmitDraw(nullptr);
}

void WinDX::DrawImage(ImageQ* image, int x, int y) {
    drawState->kind = KIND_QUAD;
    drawState->corners = QuadCorners(static_cast<float>(x), static_cast<float>(y), kNatural, kNatural);
    SubmitDraw(image);
}

// Angle and scale must be in the draw state before DrawImage, which submits the draw at once.
void WinDX::DrawImageRotated(ImageQ* image, int x, int y, float angle, float scale) {
    SetDrawAngle(angle);
    SetDrawScale(scale);
    DrawImage(image, x, y);
}

void WinDX::DrawImageLine(ImageQ* image, int x1, int y1, int x2, int y2, bool fixedWidth) {
    drawState->angle = 0;
    // A fixed width reuses the kind of a plain line, with the image passed along; otherwise the
    // band gets a kind of its own.
    drawState->kind = fixedWidth ? KIND_LINE : KIND_IMAGELINE;
    drawState->corners = QuadCorners(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                                     static_cast<float>(y2));
    SubmitDraw(image);
}

void WinDX::DrawImageStretched(ImageQ* image, int left, int top, int right, int bottom) {
    drawState->source = image;
    drawState->kind = KIND_QUAD;
    drawState->corners = QuadCorners(static_cast<float>(left), static_cast<float>(top),
                                     static_cast<float>(right), static_cast<float>(bottom));
    SubmitDraw(image);
}

void WinDX::DrawImageQuad(ImageQ* image, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3) {
    drawState->source = image;
    drawState->kind = KIND_QUAD;
    drawState->corners = QuadCorners(x0, y0, x1, y1, x2, y2, x3, y3);
    drawState->flags |= DRAW_TWOSIDED;
    SubmitDraw(image);
}

void WinDX::DrawPoint3D(const CornerColors& colors, const Vector3F& point) {
    drawState->colors = colors;
    // A point has no kind of its own in 3D: it is submitted as a world-sized sprite without an
    // image.
    drawState->kind = KIND_WORLDSPRITE3D;
    drawState->position = point;
    SubmitDraw(nullptr);
}

void WinDX::DrawLine3D(const CornerColors& colors, const Vector3F& a, const Vector3F& b) {
    drawState->colors = colors;
    drawState->kind = KIND_LINE3D;
    // The state holds four points, so the two ends are given twice, as the first pair and again as
    // the second.
    drawState->points = QuadPoints3D(a, b, a, b);
    SubmitDraw(nullptr);
}

void WinDX::DrawQuad3D(const CornerColors& colors, const Vector3F& p0, const Vector3F& p1, const Vector3F& p2,
                       const Vector3F& p3) {
    drawState->colors = colors;
    drawState->kind = KIND_QUAD3D;
    drawState->points = QuadPoints3D(p0, p1, p2, p3);
    SubmitDraw(nullptr);
}

void WinDX::DrawImage3D(ImageQ* image, const Vector3F& point, bool worldSize) {
    drawState->kind = worldSize ? KIND_WORLDSPRITE3D : KIND_SPRITE3D;
    drawState->position = point;
    SubmitDraw(image);
}

// Image bands and quads in 3D interpolate their textures with perspective.
void WinDX::DrawImageLine3D(ImageQ* image, const Vector3F& a, const Vector3F& b, bool fixedWidth) {
    drawState->source = image;
    drawState->kind = fixedWidth ? KIND_LINE3D : KIND_IMAGELINE3D;
    drawState->points = QuadPoints3D(a, b, a, b);
    // Only an unset mode is replaced, so a mode the caller chose beforehand stays in force.
    if (drawState->rhwMode == 0) {
        drawState->rhwMode = 2;
    }
    SubmitDraw(image);
}

void WinDX::DrawImageQuad3D(ImageQ* image, const Vector3F& p0, const Vector3F& p1, const Vector3F& p2,
                            const Vector3F& p3) {
    drawState->source = image;
    drawState->kind = KIND_QUAD3D;
    drawState->points = QuadPoints3D(p0, p1, p2, p3);
    if (drawState->rhwMode == 0) {
        drawState->rhwMode = 2;
    }
    SubmitDraw(image);
}

void WinDX::FillScreen(const CornerColors& colors) {
    drawState->colors = colors;
    drawState->kind = KIND_QUAD;
    // The marker goes into the right and bottom edges and is resolved later, so the fill needs no
    // size here.
    const float whole = static_cast<float>(WHOLE_AREA);
    drawState->corners = QuadCorners(0, 0, whole, whole);
    SubmitDraw(nullptr);
}

// Splits a position into a tile index and an offset so that tile * size + offset gives the
// position back, also left of or above the origin. With size 32, 70 gives tile 2, offset 6, and -1
// gives tile -1, offset 31. Negative positions have offsets from 1 to size, so -32 gives tile -2,
// offset 32. The sizes must not be zero.
void WinDX::SplitTileCoordinate(int x, int y, int tileWidth, int tileHeight, int* tileX, int* tileY,
                                int* offsetX, int* offsetY) {
    auto split = [](int v, int size, int* tile, int* offset) {
        if (v >= 0) {
            *tile = v / size;
            *offset = v % size;
        } else {
            *tile = v / size - 1;
            *offset = size + v % size;
        }
    };
    split(x, tileWidth, tileX, offsetX);
    split(y, tileHeight, tileY, offsetY);
}

// The turned tiling without centring, tile (c, r) for r from -rows to rows - 1 and c from -columns to
// columns - 1. Turning a tile about its own centre puts its top-left corner at centre - scroll +
// R (c * tileW - centreX, r * tileH - centreY), R the turn: one lattice point. Each point is computed
// once and shared by the four tiles that meet there, so the tiles meet exactly; turned one by one,
// their corners would differ by rounding and leave single pixels of what lay below uncovered.
void WinDX::DrawTurnedLattice(ImageQ* image, int columns, int rows, float tileW, float tileH, float scrollX,
                              float scrollY, float centreX, float centreY, double cs, double sn) {
    const int points = 2 * columns + 1;
    // Two rows of lattice points are enough at a time, each point stored as x then y.
    std::vector<float> upper(2 * points), lower(2 * points);
    auto latticeRow = [&](int r, std::vector<float>& row) {
        const double dy = static_cast<double>(r) * tileH - centreY;
        for (int c = -columns; c <= columns; ++c) {
            const double dx = static_cast<double>(c) * tileW - centreX;
            // Adding columns shifts c to an index from 0: with 3 columns, c = -3 fills entries 0
            // and 1, and c = 3 fills 12 and 13, the last of 14. The sums run in double and are
            // rounded to float once, here.
            row[2 * (c + columns)] = static_cast<float>(dx * cs - dy * sn + centreX - scrollX);
            row[2 * (c + columns) + 1] = static_cast<float>(dx * sn + dy * cs + centreY - scrollY);
        }
    };
    latticeRow(-rows, upper);
    for (int r = -rows; r < rows; ++r) {
        latticeRow(r + 1, lower);
        for (int i = 0; i < 2 * columns; ++i) {
            // Point i is the tile's left side and point i + 1, two floats on, its right side, so
            // neighbours read the very same values.
            const float* top = &upper[2 * i];
            const float* bottom = &lower[2 * i];
            drawState->kind = KIND_SCREENQUAD;
            drawState->corners =
                QuadCorners(top[0], top[1], top[2], top[3], bottom[0], bottom[1], bottom[2], bottom[3]);
            SubmitDraw(image);
        }
        // The lower points of this row become the upper points of the next without being computed
        // again; the old upper buffer is then overwritten.
        upper.swap(lower);
    }
}

// Covers the viewport with copies of the image: finds the range of tiles in view, then submits
// them one by one, in a plain grid when the angle is 0 and turned about the centre otherwise. All
// tiles share the caller's scale, angle and other settings, so the draw state has to outlive each
// submission.
void WinDX::DrawImageTiled(ImageQ* image, float scrollX, float scrollY, float centreX, float centreY) {
    // Remembers whether the caller had asked to keep the state, since the flag is now set for the
    // tiles in any case and the end must know whether to undo it.
    const bool callerKept = (drawState->flags & DRAW_KEEPSTATE) != 0;
    drawState->flags |= DRAW_KEEPSTATE;
    int rect[4];
    GetSourceRect(rect, drawState->sourceRect, image);
    float tileW = (rect[2] - rect[0]) * drawState->scaleX, tileH = (rect[3] - rect[1]) * drawState->scaleY;
    // The image's own scale is divided out: a source 128 wide with scaleX 2 makes tiles 64 wide at
    // draw scale 1.
    if (IsImage(image)) {
        if (image->scaleX != 1)
            tileW /= image->scaleX;
        if (image->scaleY != 1)
            tileH /= image->scaleY;
    }
    // Smaller tiles draw nothing. The limit also keeps w and h at 2 or more, so the split below
    // never divides by zero.
    if (tileW >= 2 && tileH >= 2) {
        const int sx = static_cast<int>(scrollX), sy = static_cast<int>(scrollY);
        const int w = static_cast<int>(tileW), h = static_cast<int>(tileH);
        int lastColumn, lastRow, firstColumn, firstRow, offX, offY, unusedX, unusedY;
        // With the viewport from 0 to 800, tiles 64 wide and a scroll of 10, the right edge falls
        // in tile 810 / 64 = 12 and the left in tile 0 at offset 10. That makes 13 columns, the
        // first starting at -10 and the last ending at 822.
        SplitTileCoordinate(sx + viewport.right, sy + viewport.bottom, w, h, &lastColumn, &lastRow, &unusedX,
                            &unusedY);
        SplitTileCoordinate(sx + viewport.left, sy + viewport.top, w, h, &firstColumn, &firstRow, &offX,
                            &offY);
        int columns = lastColumn - firstColumn + 1, rows = lastRow - firstRow + 1;
        // Tiles are placed at fractional positions, so the corners are written here directly.
        auto tileAt = [&](float left, float top) {
            drawState->kind = KIND_QUAD;
            drawState->corners = QuadCorners(left, top, kNatural, kNatural);
            SubmitDraw(image);
        };
        if (drawState->angle == 0) {
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    tileAt(c * tileW - offX, r * tileH - offY);
                }
            }
        } else {
            // The marker in centreX alone selects the middle of the viewport, and centreY is then
            // replaced too.
            if (centreX == WHOLE_AREA) {
                centreX = (viewport.left + viewport.right) / 2.0f;
                centreY = (viewport.top + viewport.bottom) / 2.0f;
            }
            // A turned grid needs tiles from beyond the viewport's edges. The loops run from minus
            // the count to the count less one, so 13 columns become 39 and 78 tiles across.
            columns *= 3;
            rows *= 3;
            // Taking the angle from 360 reverses the sense of the turn: 90 becomes 270, with
            // cosine 0 and sine -1, which carries a point right of the centre to above it.
            const double a = (360 - drawState->angle) * kDegrees;
            const double cs = std::cos(a), sn = std::sin(a);
            if (!(drawState->flags & DRAW_CENTERED)) {
                DrawTurnedLattice(image, columns, rows, tileW, tileH, scrollX, scrollY, centreX, centreY, cs,
                                  sn);
            } else {
                for (int r = -rows; r < rows; ++r) {
                    for (int c = -columns; c < columns; ++c) {
                        const double px = c * tileW, py = r * tileH;
                        // The turn is taken about the centre less half a tile, so the tile whose
                        // position equals (hx, hy) is moved by the scroll alone. For a centre at
                        // 400 and tiles 64 wide, hx is 368.
                        const double hx = centreX - tileW / 2, hy = centreY - tileH / 2;
                        const double X = (px - hx) * cs - (py - hy) * sn - scrollX + hx;
                        const double Y = (px - hx) * sn + (py - hy) * cs - scrollY + hy;
                        tileAt(static_cast<float>(X), static_cast<float>(Y));
                    }
                }
            }
        }
    }
    // Even when no tile was drawn, the state starts over unless the caller had set the flag; in
    // that case the flag and the settings stay for the next draw.
    if (!callerKept) {
        drawState->flags &= ~DRAW_KEEPSTATE;
        ResetDrawState();
    }
}
