// Triangle set-up: culling, guard-band clipping, snapping, attribute planes and the walk of
// the triangle's rows by exact fixed-point edge functions; and the clears.
#include "platform/d3d/raster/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/d3d/raster/pixel_layout.h"

namespace d3d_raster {

namespace {

constexpr int kSubpixelBits = 8;
constexpr int64_t kSubpixel = 1 << kSubpixelBits;
// Vertices within this many pixels of the origin are rasterised as they are; beyond it the
// triangle is clipped to it, which keeps every edge product within 64 bits.
constexpr double kGuardBand = 16384.0;

int64_t FloorDiv(int64_t numerator, int64_t denominator) {  // denominator > 0
    int64_t quotient = numerator / denominator;
    if ((numerator % denominator) != 0 && numerator < 0) {
        --quotient;
    }
    return quotient;
}

// floor(m / d) for m moving by a constant step each row, without dividing per row.
// Set by Start before use; no defaults, so that the set-ups holding them cost no stores to make.
struct BoundWalker {
    int64_t quotient;
    int64_t remainder;
    int64_t stepQuotient;
    int64_t stepRemainder;
    int64_t divisor;

    void Start(int64_t m, int64_t d, int64_t step) {
        divisor = d;
        quotient = FloorDiv(m, d);
        remainder = m - quotient * d;
        stepQuotient = FloorDiv(step, d);
        stepRemainder = step - stepQuotient * d;
    }
    void Step() {  // without a branch: the carry is as often taken as not
        remainder += stepRemainder;
        const int64_t carry = remainder >= divisor ? 1 : 0;
        quotient += stepQuotient + carry;
        remainder -= divisor & -carry;
    }
};

// Set by Set before use.
struct Edge {
    int64_t a;  // coefficient of x (in subpixels)
    int64_t b;  // coefficient of y
    int64_t x0;
    int64_t y0;
    int64_t threshold;  // 0 on top and left edges, which own the pixels on them; else 1

    // E(x, y) = b * (y - y0) + a * (x - x0) for the directed edge p -> q; positive inside.
    void Set(int64_t px, int64_t py, int64_t qx, int64_t qy) {
        const int64_t dx = qx - px;
        const int64_t dy = qy - py;
        a = -dy;
        b = dx;
        x0 = px;
        y0 = py;
        const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
        threshold = topLeft ? 0 : 1;
    }
    // The edge's value at pixel column 0 of row y.
    int64_t AtRowStart(int y) const { return b * (static_cast<int64_t>(y) * kSubpixel - y0) - a * x0; }
    // The column bound of an edge that is not horizontal (a != 0), walked from row y.
    BoundWalker WalkFrom(int y) const {
        const int64_t e = AtRowStart(y);
        BoundWalker walker;
        if (a > 0) {  // x >= ceil((threshold - e) / (256 a))
            const int64_t d = a * kSubpixel;
            walker.Start(threshold - e + d - 1, d, -b * kSubpixel);
        } else {  // x <= floor((e - threshold) / (-256 a))
            const int64_t d = -a * kSubpixel;
            walker.Start(e - threshold, d, b * kSubpixel);
        }
        return walker;
    }
};

bool Finite(const RasterVertex& v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

double Sanitised(float value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// The rows a triangle covers within the clip rectangle, and its columns there.
struct RowRange {
    int rowStart, rowEnd;
    int columnStart, columnEnd;
};

struct ClipVertex {
    double x;
    double y;
    double attributes[kAttributeCount];
};

// A triangle's colours as the pipeline takes them, and whether it divides by w.
struct Shading {
    bool flatColor = false;
    uint32_t flatDiffuse = 0;
    uint32_t flatSpecular = 0;
    bool perspective = false;
};

// A triangle ready to clip and set up: its vertices with their attributes and what it is drawn with.
struct PreparedTriangle {
    ClipVertex vertices[3];
    Shading shading;
    int orientation = 1;
    bool insideGuardBand = true;
};

// The rows and columns a draw may write: the viewport within the target, limited to a band.
struct ClipRect {
    int left, top, right, bottom;  // right and bottom exclusive
};

// A snapped triangle with its attribute planes and its edges, ready to walk; filled in whole by
// SetUpTriangle.
struct TriangleSetup {
    AttributePlanes planes;
    Shading shading;
    bool minified;
    Edge edges[3];
    RowRange range;
};

// Reads a triangle's vertices into attributes; false when it is dropped (a vertex not finite, no
// area, or culled by its winding).
bool PrepareTriangle(const RasterState& state, const RasterVertex& a, const RasterVertex& b,
                     const RasterVertex& c, bool flipWinding, PreparedTriangle& out) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) {
        return false;
    }
    const double area = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                        (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
    if (area == 0) {
        return false;
    }
    // Positive area is clockwise on the screen (y grows downward).
    const double windingArea = flipWinding ? -area : area;
    if ((state.cullMode == CullMode::CounterClockwise && windingArea < 0) ||
        (state.cullMode == CullMode::Clockwise && windingArea > 0)) {
        return false;
    }

    const RasterVertex* input[3] = {&a, &b, &c};
    const bool perspective = state.perspective && !(a.rhw == b.rhw && b.rhw == c.rhw);
    const bool flatShade = state.shadeMode == ShadeMode::Flat;
    for (int i = 0; i < 3; ++i) {
        const RasterVertex& in = *input[i];
        // Flat shading takes every colour from the first vertex.
        const uint32_t diffuse = flatShade ? a.diffuse : in.diffuse;
        const uint32_t specular = flatShade ? a.specular : in.specular;
        ClipVertex& vertex = out.vertices[i];
        vertex.x = in.x;
        vertex.y = in.y;
        const double rhw = Sanitised(in.rhw, 1.0);
        const double scale = perspective ? rhw : 1.0;
        vertex.attributes[kZ] = Sanitised(in.z, 0.0);
        vertex.attributes[kRhw] = rhw;
        vertex.attributes[kU] = Sanitised(in.u, 0.0) * scale;
        vertex.attributes[kV] = Sanitised(in.v, 0.0) * scale;
        vertex.attributes[kB] = (diffuse & 0xFF) * scale;
        vertex.attributes[kG] = ((diffuse >> 8) & 0xFF) * scale;
        vertex.attributes[kR] = ((diffuse >> 16) & 0xFF) * scale;
        vertex.attributes[kA] = (diffuse >> 24) * scale;
        vertex.attributes[kSpecB] = (specular & 0xFF) * scale;
        vertex.attributes[kSpecG] = ((specular >> 8) & 0xFF) * scale;
        vertex.attributes[kSpecR] = ((specular >> 16) & 0xFF) * scale;
    }
    out.shading.flatColor = flatShade || (a.diffuse == b.diffuse && b.diffuse == c.diffuse &&
                                          a.specular == b.specular && b.specular == c.specular);
    out.shading.flatDiffuse = a.diffuse;
    out.shading.flatSpecular = a.specular;
    out.shading.perspective = perspective;
    out.orientation = area > 0 ? 1 : -1;
    out.insideGuardBand = true;
    for (const ClipVertex& v : out.vertices) {
        out.insideGuardBand =
            out.insideGuardBand && std::fabs(v.x) <= kGuardBand && std::fabs(v.y) <= kGuardBand;
    }
    return true;
}

// Snaps a triangle inside the guard band and works out its planes, filter and edges; false when
// it covers no pixel of the clip rectangle.
bool SetUpTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, int orientation,
                   const Shading& shading, const ClipRect& clip, const SpanPipeline& pipeline,
                   TriangleSetup& setup) {
    const ClipVertex* v[3] = {&a, &b, &c};
    int64_t x[3];
    int64_t y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = std::llround(v[i]->x * kSubpixel);
        y[i] = std::llround(v[i]->y * kSubpixel);
    }
    int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    // Snapping may flatten a sliver or turn it over: it then covers no pixel centre.
    if (area == 0 || (area > 0) != (orientation > 0)) {
        return false;
    }
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        area = -area;
    }

    const int64_t minX = std::min({x[0], x[1], x[2]});
    const int64_t maxX = std::max({x[0], x[1], x[2]});
    const int64_t minY = std::min({y[0], y[1], y[2]});
    const int64_t maxY = std::max({y[0], y[1], y[2]});
    RowRange& range = setup.range;
    range.columnStart =
        static_cast<int>(std::max<int64_t>(clip.left, FloorDiv(minX + kSubpixel - 1, kSubpixel)));
    range.columnEnd = static_cast<int>(std::min<int64_t>(clip.right - 1, FloorDiv(maxX, kSubpixel)));
    range.rowStart = static_cast<int>(std::max<int64_t>(clip.top, FloorDiv(minY + kSubpixel - 1, kSubpixel)));
    range.rowEnd = static_cast<int>(std::min<int64_t>(clip.bottom - 1, FloorDiv(maxY, kSubpixel)));
    if (range.columnStart > range.columnEnd || range.rowStart > range.rowEnd) {
        return false;
    }

    // Attribute planes from the snapped positions.
    AttributePlanes& planes = setup.planes;
    const double px[3] = {x[0] / double(kSubpixel), x[1] / double(kSubpixel), x[2] / double(kSubpixel)};
    const double py[3] = {y[0] / double(kSubpixel), y[1] / double(kSubpixel), y[2] / double(kSubpixel)};
    const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
    // A triangle of one colour reads no colour planes.
    const int planeCount = shading.flatColor ? kB : kAttributeCount;
    for (int k = planeCount; k < kAttributeCount; ++k) {
        planes.c[k] = planes.dx[k] = planes.dy[k] = 0;
    }
    for (int k = 0; k < planeCount; ++k) {
        const double a0 = v[0]->attributes[k];
        const double d1 = v[1]->attributes[k] - a0;
        const double d2 = v[2]->attributes[k] - a0;
        const double dx = (d1 * (py[2] - py[0]) - d2 * (py[1] - py[0])) / det;
        const double dy = (d2 * (px[1] - px[0]) - d1 * (px[2] - px[0])) / det;
        planes.dx[k] = dx;
        planes.dy[k] = dy;
        planes.c[k] = a0 - dx * px[0] - dy * py[0];
    }

    setup.minified = false;
    if (pipeline.Textured()) {
        // Texels per pixel at the centroid decides between the magnification and minification
        // filters.
        const double cx = (px[0] + px[1] + px[2]) / 3;
        const double cy = (py[0] + py[1] + py[2]) / 3;
        double dudx = planes.dx[kU], dudy = planes.dy[kU], dvdx = planes.dx[kV], dvdy = planes.dy[kV];
        if (shading.perspective) {
            const double rhw = planes.c[kRhw] + planes.dx[kRhw] * cx + planes.dy[kRhw] * cy;
            const double u = (planes.c[kU] + planes.dx[kU] * cx + planes.dy[kU] * cy) / rhw;
            const double vv = (planes.c[kV] + planes.dx[kV] * cx + planes.dy[kV] * cy) / rhw;
            dudx = (planes.dx[kU] - u * planes.dx[kRhw]) / rhw;
            dudy = (planes.dy[kU] - u * planes.dy[kRhw]) / rhw;
            dvdx = (planes.dx[kV] - vv * planes.dx[kRhw]) / rhw;
            dvdy = (planes.dy[kV] - vv * planes.dy[kRhw]) / rhw;
        }
        const double texelArea =
            std::fabs(dudx * dvdy - dudy * dvdx) * pipeline.TextureWidth() * pipeline.TextureHeight();
        setup.minified = texelArea > 1.0 + 1e-9;
    }
    setup.shading = shading;
    setup.edges[0].Set(x[0], y[0], x[1], y[1]);
    setup.edges[1].Set(x[1], y[1], x[2], y[2]);
    setup.edges[2].Set(x[2], y[2], x[0], y[0]);
    return true;
}

void UseTriangle(SpanPipeline& pipeline, const TriangleSetup& setup) {
    const Shading& shading = setup.shading;
    pipeline.SetTriangle(setup.planes, shading.flatColor, shading.flatDiffuse, shading.flatSpecular,
                         shading.perspective, setup.minified);
}

// A triangle's edges by the side they bound, walked from a row; a horizontal edge bounds rows,
// not columns. A triangle has one or two of each side and at most one horizontal edge.
struct EdgeWalk {
    BoundWalker lefts[2];
    BoundWalker rights[2];
    int leftCount = 0;
    int rightCount = 0;
    const Edge* horizontal = nullptr;

    EdgeWalk(const TriangleSetup& setup, int row) {
        for (const Edge& edge : setup.edges) {
            if (edge.a > 0) {
                lefts[leftCount++] = edge.WalkFrom(row);
            } else if (edge.a < 0) {
                rights[rightCount++] = edge.WalkFrom(row);
            } else {
                horizontal = &edge;
            }
        }
    }
};

// A triangle's walk with the number of its left and right edges fixed, kept in registers: the
// pixels of each row in turn (none where a horizontal edge or the edges leave the row empty;
// outside the triangle's own rows the exact edges leave every row empty).
template <int Lefts, int Rights>
struct SidesWalk {
    BoundWalker lefts[Lefts];
    BoundWalker rights[Rights];
    const Edge* horizontal;
    RowRange range;

    SidesWalk(const EdgeWalk& walk, const RowRange& rows) : horizontal(walk.horizontal), range(rows) {
        std::copy(walk.lefts, walk.lefts + Lefts, lefts);
        std::copy(walk.rights, walk.rights + Rights, rights);
    }
    int Span(int row, int& x) {
        int64_t left = range.columnStart;
        int64_t right = range.columnEnd;
        for (BoundWalker& walker : lefts) {
            left = std::max(left, walker.quotient);
            walker.Step();
        }
        for (BoundWalker& walker : rights) {
            right = std::min(right, walker.quotient);
            walker.Step();
        }
        const bool empty = horizontal != nullptr && horizontal->AtRowStart(row) < horizontal->threshold;
        if (empty || left > right) {
            return 0;
        }
        x = static_cast<int>(left);
        return static_cast<int>(right - left + 1);
    }
};

// Calls `walk` with the triangle's SidesWalk of its kind.
template <typename Walk>
void WithSides(const EdgeWalk& edges, const RowRange& range, Walk&& walk) {
    if (edges.leftCount == 2) {
        walk(SidesWalk<2, 1>(edges, range));
    } else if (edges.rightCount == 2) {
        walk(SidesWalk<1, 2>(edges, range));
    } else {
        walk(SidesWalk<1, 1>(edges, range));
    }
}

// Draws a triangle set up for the pipeline's current triangle: its rows' spans handed to the
// pipeline in batches, so that the triangle's rows run together.
void WalkTriangle(SpanPipeline& pipeline, const TriangleSetup& setup) {
    WithSides(EdgeWalk(setup, setup.range.rowStart), setup.range, [&](auto walk) {
        constexpr int kBatch = 256;
        FusedRow rows[kBatch];
        int rowCount = 0;
        for (int row = setup.range.rowStart; row <= setup.range.rowEnd; ++row) {
            int x;
            const int count = walk.Span(row, x);
            if (count > 0) {
                rows[rowCount++] = FusedRow{row, x, count, 0};
                if (rowCount == kBatch) {
                    pipeline.DrawRows(rows, rowCount);
                    rowCount = 0;
                }
            }
        }
        if (rowCount > 0) {
            pipeline.DrawRows(rows, rowCount);
        }
    });
}

// One row of a pair of triangles: each one's span (count 0 where the row misses it).
struct PairRow {
    int y;
    int x[2];
    int count[2];
};

// The pair's rows as fused rows over the `left` triangle's context (0 or 1): a row where `left`'s
// span ends right where the other's begins is one span with a seam; in any other row each span
// goes alone, the first triangle's before the second's, so that pixels both cover are drawn in
// the order the two triangles were given.
int PairRowsToFused(const PairRow* pairs, int count, int left, FusedRow* rows) {
    const int right = 1 - left;
    int out = 0;
    for (int i = 0; i < count; ++i) {
        const PairRow& p = pairs[i];
        if (p.count[left] > 0 && p.count[right] > 0 && p.x[left] + p.count[left] == p.x[right]) {
            rows[out++] = FusedRow{p.y, p.x[left], p.count[left], p.count[right]};
            continue;
        }
        for (int t = 0; t < 2; ++t) {
            if (p.count[t] > 0) {
                rows[out++] =
                    t == left ? FusedRow{p.y, p.x[t], p.count[t], 0} : FusedRow{p.y, p.x[t], 0, p.count[t]};
            }
        }
    }
    return out;
}

// Draws a pair of triangles that take the same fused span with the same colour, one span a row
// where they meet. Where the fused span stops at a chunk out of its range, each part of that row
// is drawn by its own triangle's general steps.
void DrawPairRows(SpanPipeline& pipeline, FusedSpanFn fused, const FusedSpanContext& leftContext,
                  const TriangleSetup& leftSetup, const TriangleSetup& rightSetup, FusedRow* rows,
                  int count) {
    int done = 0;
    while (done < count) {
        done += fused(leftContext, rows + done, count - done);
        if (done == count) {
            break;
        }
        const FusedRow& row = rows[done];
        if (row.count > 0) {
            UseTriangle(pipeline, leftSetup);
            pipeline.DrawSpan(row.y, row.x, row.count);
        }
        if (row.rightCount > 0) {
            UseTriangle(pipeline, rightSetup);
            pipeline.DrawSpan(row.y, row.x + row.count, row.rightCount);
        }
        ++done;
    }
}

// Draws two triangles of one draw as drawing them one after the other would. When both take the
// same fused span with the same colour, their rows are walked together and drawn one span a row
// where they meet (a quad's two triangles along their shared edge); otherwise one, then the other.
void WalkPair(SpanPipeline& pipeline, const TriangleSetup& first, const TriangleSetup& second) {
    FusedSpanContext contexts[2];
    UseTriangle(pipeline, second);
    const FusedSpanFn fused = pipeline.FusedFunction();
    contexts[1] = pipeline.FusedContext();
    UseTriangle(pipeline, first);
    contexts[0] = pipeline.FusedContext();
    if (fused == nullptr || pipeline.FusedFunction() != fused ||
        !std::equal(contexts[0].diffuse, contexts[0].diffuse + 4, contexts[1].diffuse)) {
        WalkTriangle(pipeline, first);
        UseTriangle(pipeline, second);
        WalkTriangle(pipeline, second);
        return;
    }
    const TriangleSetup* setups[2] = {&first, &second};
    contexts[0].planes = &first.planes;
    contexts[1].planes = &second.planes;

    const int top = std::min(first.range.rowStart, second.range.rowStart);
    const int bottom = std::max(first.range.rowEnd, second.range.rowEnd);
    const EdgeWalk edges[2] = {EdgeWalk(first, top), EdgeWalk(second, top)};
    constexpr int kBatch = 128;
    PairRow pairs[kBatch];
    FusedRow rows[2 * kBatch];
    int pairCount = 0;
    // Which triangle is left where both meet: the one that is so in more of the batch's rows.
    int firstOnLeft = 0;
    const auto drawBatch = [&] {
        const int left = firstOnLeft >= 0 ? 0 : 1;
        contexts[left].right = &contexts[1 - left];
        const int count = PairRowsToFused(pairs, pairCount, left, rows);
        DrawPairRows(pipeline, fused, contexts[left], *setups[left], *setups[1 - left], rows, count);
        pairCount = 0;
        firstOnLeft = 0;
    };
    WithSides(edges[0], first.range, [&](auto firstWalk) {
        WithSides(edges[1], second.range, [&](auto secondWalk) {
            for (int row = top; row <= bottom; ++row) {
                PairRow& pair = pairs[pairCount];
                pair.y = row;
                pair.count[0] = firstWalk.Span(row, pair.x[0]);
                pair.count[1] = secondWalk.Span(row, pair.x[1]);
                if (pair.count[0] == 0 && pair.count[1] == 0) {
                    continue;
                }
                if (pair.count[0] > 0 && pair.count[1] > 0) {
                    firstOnLeft += pair.x[0] < pair.x[1] ? 1 : -1;
                }
                if (++pairCount == kBatch) {
                    drawBatch();
                }
            }
        });
    });
    if (pairCount > 0) {
        drawBatch();
    }
}

}  // namespace

bool Rasterizer::Begin(const RenderTarget& target, const RasterState& state, const RasterTexture* texture) {
    target_ = target;
    state_ = state;
    ready_ = pipeline_.Prepare(target, state, texture);
    const Viewport& viewport = state.viewport;
    clipLeft_ = std::max(0, viewport.x);
    clipTop_ = std::max(0, viewport.y);
    clipRight_ = std::min(target.color.width, viewport.x + viewport.width);
    clipBottom_ = std::min(target.color.height, viewport.y + viewport.height);
    if (clipLeft_ >= clipRight_ || clipTop_ >= clipBottom_) {
        ready_ = false;
    }
    return ready_;
}

void Rasterizer::LimitRows(int top, int bottom) {
    clipTop_ = std::max(clipTop_, top);
    clipBottom_ = std::min(clipBottom_, bottom);
    if (clipTop_ >= clipBottom_) {
        ready_ = false;
    }
}

void Rasterizer::DrawTriangle(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c,
                              bool flipWinding) {
    PreparedTriangle triangle;
    if (!ready_ || !PrepareTriangle(state_, a, b, c, flipWinding, triangle)) {
        return;
    }
    const ClipRect clip{clipLeft_, clipTop_, clipRight_, clipBottom_};
    const auto draw = [&](const ClipVertex& p, const ClipVertex& q, const ClipVertex& r) {
        TriangleSetup setup;
        if (SetUpTriangle(p, q, r, triangle.orientation, triangle.shading, clip, pipeline_, setup)) {
            UseTriangle(pipeline_, setup);
            WalkTriangle(pipeline_, setup);
        }
    };
    if (triangle.insideGuardBand) {
        draw(triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]);
        return;
    }

    // Sutherland-Hodgman against the guard band's four sides. An intersection is computed from
    // the edge's endpoints in a fixed order, so two triangles sharing an edge get the same point.
    ClipVertex polygon[16];
    ClipVertex next[16];
    int count = 3;
    std::copy(triangle.vertices, triangle.vertices + 3, polygon);
    for (int side = 0; side < 4 && count >= 3; ++side) {
        const auto distance = [side](const ClipVertex& v) {
            switch (side) {
                case 0:
                    return v.x + kGuardBand;
                case 1:
                    return kGuardBand - v.x;
                case 2:
                    return v.y + kGuardBand;
                default:
                    return kGuardBand - v.y;
            }
        };
        int produced = 0;
        for (int i = 0; i < count; ++i) {
            const ClipVertex& p = polygon[i];
            const ClipVertex& q = polygon[(i + 1) % count];
            const double dp = distance(p);
            const double dq = distance(q);
            if (dp >= 0) {
                next[produced++] = p;
            }
            if ((dp >= 0) != (dq >= 0)) {
                const bool pFirst = p.x < q.x || (p.x == q.x && p.y < q.y);
                const ClipVertex& from = pFirst ? p : q;
                const ClipVertex& to = pFirst ? q : p;
                const double dFrom = pFirst ? dp : dq;
                const double dTo = pFirst ? dq : dp;
                const double t = dFrom / (dFrom - dTo);
                ClipVertex& cut = next[produced++];
                cut.x = from.x + (to.x - from.x) * t;
                cut.y = from.y + (to.y - from.y) * t;
                for (int k = 0; k < kAttributeCount; ++k) {
                    cut.attributes[k] = from.attributes[k] + (to.attributes[k] - from.attributes[k]) * t;
                }
            }
        }
        count = produced;
        std::copy(next, next + count, polygon);
    }
    for (int i = 1; i + 1 < count; ++i) {
        draw(polygon[0], polygon[i], polygon[i + 1]);
    }
}

void Rasterizer::DrawQuad(const RasterVertex* v, QuadOrder order) {
    if (!ready_) {
        return;
    }
    const bool strip = order == QuadOrder::Strip;
    const RasterVertex& secondA = strip ? v[1] : v[0];
    PreparedTriangle triangles[2];
    const bool drawFirst = PrepareTriangle(state_, v[0], v[1], v[2], false, triangles[0]);
    const bool drawSecond = PrepareTriangle(state_, secondA, v[2], v[3], strip, triangles[1]);
    if (drawFirst && drawSecond && triangles[0].insideGuardBand && triangles[1].insideGuardBand) {
        const ClipRect clip{clipLeft_, clipTop_, clipRight_, clipBottom_};
        TriangleSetup setups[2];
        bool covers[2];
        for (int i = 0; i < 2; ++i) {
            const PreparedTriangle& t = triangles[i];
            covers[i] = SetUpTriangle(t.vertices[0], t.vertices[1], t.vertices[2], t.orientation, t.shading,
                                      clip, pipeline_, setups[i]);
        }
        if (covers[0] && covers[1]) {
            WalkPair(pipeline_, setups[0], setups[1]);
        } else {
            for (int i = 0; i < 2; ++i) {
                if (covers[i]) {
                    UseTriangle(pipeline_, setups[i]);
                    WalkTriangle(pipeline_, setups[i]);
                }
            }
        }
        return;
    }
    // Either one dropped or clipped to the guard band: one after the other.
    if (drawFirst) {
        DrawTriangle(v[0], v[1], v[2], false);
    }
    if (drawSecond) {
        DrawTriangle(secondA, v[2], v[3], strip);
    }
}

void ClearColor(const ddraw_internal::SurfaceMemory& surface, const Viewport& rect, uint32_t argb) {
    const PixelLayout layout = LayoutOf(surface);
    if (layout == PixelLayout::Unsupported || surface.bits == nullptr) {
        return;
    }
    const int left = std::max(0, rect.x);
    const int top = std::max(0, rect.y);
    const int right = std::min(surface.width, rect.x + rect.width);
    const int bottom = std::min(surface.height, rect.y + rect.height);
    const uint32_t packed = PackArgb(layout, argb);
    for (int y = top; y < bottom; ++y) {
        uint8_t* row = surface.bits + static_cast<ptrdiff_t>(y) * surface.pitch;
        if (IsSixteenBit(layout)) {
            uint16_t* pixels = reinterpret_cast<uint16_t*>(row);
            std::fill(pixels + left, pixels + std::max(left, right), static_cast<uint16_t>(packed));
        } else {
            uint32_t* pixels = reinterpret_cast<uint32_t*>(row);
            std::fill(pixels + left, pixels + std::max(left, right), packed);
        }
    }
}

void ClearDepth(const RenderTarget& target, const Viewport& rect, float z) {
    const ddraw_internal::SurfaceMemory& depth = target.depth;
    if (depth.bits == nullptr || target.depthBits <= 0) {
        return;
    }
    const int left = std::max(0, rect.x);
    const int top = std::max(0, rect.y);
    const int right = std::min(depth.width, rect.x + rect.width);
    const int bottom = std::min(depth.height, rect.y + rect.height);
    const double clamped = z > 0 ? (z < 1 ? z : 1.0) : 0.0;
    const double scale =
        target.depthBits >= 32 ? 4294967295.0 : static_cast<double>((1ull << target.depthBits) - 1);
    const uint32_t value = static_cast<uint32_t>(clamped * scale + 0.5);
    for (int y = top; y < bottom; ++y) {
        uint8_t* row = depth.bits + static_cast<ptrdiff_t>(y) * depth.pitch;
        if (depth.bitsPerPixel == 16) {
            uint16_t* cells = reinterpret_cast<uint16_t*>(row);
            std::fill(cells + left, cells + std::max(left, right), static_cast<uint16_t>(value));
        } else {
            uint32_t* cells = reinterpret_cast<uint32_t*>(row);
            std::fill(cells + left, cells + std::max(left, right), value);
        }
    }
}

}  // namespace d3d_raster
