// The queue of draws and its banded flush.
#include "platform/d3d/raster/draw_queue.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/d3d/raster/draw_workers.h"

namespace d3d_raster {
namespace {

// Text that is not a number makes atoi return 0, so "abc", "0" and "-2" all give the fallback, as
// does an unset variable.
int PositiveSetting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr) {
        return fallback;
    }
    const int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

// The rows a shape may reach: its vertices' rows, one more each side for snapping; every row
// when a vertex lies outside the guard band or is not a number (the rasteriser clips or drops it).
void RowsReached(const RasterVertex* v, int count, int& top, int& bottom) {
    float low = v[0].y, high = v[0].y;
    // NaN needs its own flag because std::min and std::max keep their first argument when the
    // second is NaN, so a bad later vertex would vanish from low and high.
    bool numbers = !std::isnan(v[0].y);
    for (int i = 1; i < count; ++i) {
        low = std::min(low, v[i].y);
        high = std::max(high, v[i].y);
        numbers = numbers && !std::isnan(v[i].y);
    }
    // The comparisons are negated so that a NaN also fails them. The band limits also keep the
    // float-to-int conversions below within range.
    if (!numbers || !(low >= -16384.f) || !(high <= 16384.f)) {
        top = INT_MIN;
        bottom = INT_MAX;
        return;
    }
    // Heights 10.2, 20.7 and 15 give rows 9 to 22: floor and ceil give 10 and 21, and each side
    // widens by one. Too wide a range costs only time, but too narrow a one would make a band skip
    // rows of the shape.
    top = static_cast<int>(std::floor(low)) - 1;
    bottom = static_cast<int>(std::ceil(high)) + 1;
}

// Pixel memory is compared by address and layout, not content. Two draws with new pixels written
// between them at the same address still count as the same.
bool SameMemory(const ddraw_internal::SurfaceMemory& a, const ddraw_internal::SurfaceMemory& b) {
    return a.bits == b.bits && a.pitch == b.pitch && a.width == b.width && a.height == b.height &&
           a.bitsPerPixel == b.bitsPerPixel && a.redMask == b.redMask && a.greenMask == b.greenMask &&
           a.blueMask == b.blueMask && a.alphaMask == b.alphaMask;
}

}  // namespace

bool SameDrawInputs(const RenderTarget& target, const RasterState& state, const RasterTexture* texture,
                    const RenderTarget& otherTarget, const RasterState& otherState,
                    const RasterTexture* otherTexture) {
    // One draw with a texture and one without never match; after this test, both pointers are null
    // or neither is.
    if ((texture == nullptr) != (otherTexture == nullptr)) {
        return false;
    }
    if (texture != nullptr && (!SameMemory(texture->memory, otherTexture->memory) ||
                               texture->hasColorKey != otherTexture->hasColorKey ||
                               texture->colorKeyLow != otherTexture->colorKeyLow ||
                               texture->colorKeyHigh != otherTexture->colorKeyHigh)) {
        return false;
    }
    return SameMemory(target.color, otherTarget.color) && SameMemory(target.depth, otherTarget.depth) &&
           target.depthBits == otherTarget.depthBits && state == otherState;
}

DrawThreading DrawThreading::FromEnvironment() {
    DrawThreading threading;
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency may return 0 when the count is unknown; the maximum then gives one
    // thread.
    threading.threads = PositiveSetting("TESMAR_D3D_THREADS", std::max(1, machine - 1));
    threading.bandRows = PositiveSetting("TESMAR_D3D_BAND_ROWS", 0);
    if (threading.bandRows > 0) {
        threading.minPixelsForThreads = 0;
    }
    return threading;
}

DrawQueue::DrawQueue(const DrawThreading& threading) : threading_(threading) {
    // A caller may pass any count; at least one is kept, because Flush always uses the first
    // rasteriser and divides by the count.
    threading_.threads = std::max(1, threading_.threads);
}

void DrawQueue::Begin(const RenderTarget& target, const RasterState& state, const RasterTexture* texture) {
    if (!draws_.empty()) {
        const Draw& last = draws_.back();
        // A clear is never extended, as its entry holds no shapes. Only the last entry is
        // compared: joining an earlier one would move shapes ahead of the draws between them.
        if (!last.clears && SameDrawInputs(target, state, texture, last.target, last.state,
                                           last.textured ? &last.texture : nullptr)) {
            return;
        }
    }
    Draw& draw = draws_.emplace_back();
    draw.target = target;
    draw.state = state;
    draw.textured = texture != nullptr;
    if (texture != nullptr) {
        draw.texture = *texture;
    }
    // The draw owns the shapes from first up to, not including, end. The range starts empty, and
    // Added moves end forward as shapes arrive.
    draw.first = draw.end = shapes_.size();
}

void DrawQueue::Add(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, bool flipWinding) {
    // The third vertex is repeated because Append copies four. The count of 3 keeps the copy out
    // of the row calculation, and the quad order passed here is not used for triangles.
    const RasterVertex v[4] = {a, b, c, c};
    Append(v, 3, false, QuadOrder::Strip, flipWinding);
}

void DrawQueue::AddQuad(const RasterVertex* v, QuadOrder order) {
    Append(v, 4, true, order, false);
}

// Begin must have opened a draw first, since Added extends the last entry in draws_.
void DrawQueue::Append(const RasterVertex* v, int count, bool quad, QuadOrder order, bool flipWinding) {
    int rowTop, rowBottom;
    RowsReached(v, count, rowTop, rowBottom);
    shapes_.push_back(Shape{{v[0], v[1], v[2], v[3]}, quad, order, flipWinding, rowTop, rowBottom});
    Added(rowTop, rowBottom);
}

void DrawQueue::AddClear(const RenderTarget& target, const Viewport& rect, bool color, uint32_t argb,
                         bool depth, float z) {
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    Draw& draw = draws_.emplace_back();
    draw.target = target;
    draw.clears = true;
    draw.clear = Clear{rect, color, argb, depth, z};
    draw.first = draw.end = shapes_.size();
    draw.rowTop = rect.y;
    // rowBottom is inclusive: a clear at y 10 with height 5 covers rows 10 to 14. Empty rectangles
    // have already been turned away above, so the range holds at least one row.
    draw.rowBottom = rect.y + rect.height - 1;
}

void DrawQueue::Added(int rowTop, int rowBottom) {
    Draw& draw = draws_.back();
    draw.end = shapes_.size();
    draw.rowTop = std::min(draw.rowTop, rowTop);
    draw.rowBottom = std::max(draw.rowBottom, rowBottom);
}

// Several threads run this at once over the same queue, so it only reads the queue; the changing
// state is in the rasteriser, one for each slot. The band covers top up to, not including, bottom.
void DrawQueue::DrawBand(Rasterizer& rasterizer, int top, int bottom) const {
    for (const Draw& draw : draws_) {
        if (draw.rowBottom < top || draw.rowTop >= bottom) {
            continue;
        }
        if (draw.clears) {
            const Viewport& rect = draw.clear.rect;
            // The clear is cut to the band. Rows 10 to 14 in a band from 12 to 24 give first 12,
            // end 15 and three rows. The overlap test above ensures at least one.
            const int first = std::max(rect.y, top);
            const int end = std::min(rect.y + rect.height, bottom);
            const Viewport rows{rect.x, first, rect.width, end - first};
            if (draw.clear.color) {
                ClearColor(draw.target.color, rows, draw.clear.argb);
            }
            if (draw.clear.depth) {
                ClearDepth(draw.target, rows, draw.clear.z);
            }
            continue;
        }
        if (!rasterizer.Begin(draw.target, draw.state, draw.textured ? &draw.texture : nullptr)) {
            continue;
        }
        rasterizer.LimitRows(top, bottom);
        for (size_t i = draw.first; i < draw.end; ++i) {
            const Shape& shape = shapes_[i];
            // A joined draw can span many bands while each of its shapes touches few, so shapes
            // are tested again one by one.
            if (shape.rowBottom < top || shape.rowTop >= bottom) {
                continue;
            }
            if (shape.quad) {
                rasterizer.DrawQuad(shape.v, shape.order);
            } else {
                rasterizer.DrawTriangle(shape.v[0], shape.v[1], shape.v[2], shape.flipWinding);
            }
        }
    }
}

void DrawQueue::Flush() {
    if (draws_.empty()) {
        shapes_.clear();
        return;
    }
    int height = 0;
    long long pixels = 0;
    for (const Draw& draw : draws_) {
        height = std::max(height, draw.target.color.height);
        // Clamping turns the "every row" limits into the target's full height and avoids overflow
        // in the subtraction. A 640 by 480 target then counts 307200 pixels, well over the default
        // threshold of 32768.
        const long long rows = std::clamp(draw.rowBottom, 0, draw.target.color.height) -
                               std::clamp(draw.rowTop, 0, draw.target.color.height);
        pixels += rows * draw.target.color.width;
    }
    const int threads = threading_.threads;
    // The thread count is fixed at construction, so rasterisers made in one flush are reused by
    // the next.
    rasterizers_.resize(static_cast<size_t>(threads));
    for (auto& rasterizer : rasterizers_) {
        if (!rasterizer) {
            rasterizer = std::make_unique<Rasterizer>();
        }
    }
    if (threads == 1 || pixels < threading_.minPixelsForThreads || height <= 0) {
        // The unlimited range makes one band of the whole picture, drawn by the caller.
        DrawBand(*rasterizers_[0], INT_MIN, INT_MAX);
    } else {
        // Twice as many bands as threads evens out frames whose triangles crowd some rows.
        const int bandRows = threading_.bandRows > 0
                                 ? threading_.bandRows
                                 : std::max(8, (height + 2 * threads - 1) / (2 * threads));
        // Both divisions round up. With 480 rows and 4 threads, a band gets 60 rows and there are
        // 8 bands. With 40 rows the minimum of 8 applies, giving 5 bands. The last band may end
        // below the target.
        const int bands = (height + bandRows - 1) / bandRows;
        // Run returns only when all bands are done, so the lambda may capture locals by reference
        // and the queue can be emptied afterwards. No more threads are asked for than there are
        // bands.
        DrawWorkers::Shared(threads).Run(bands, std::min(threads, bands), [&](int band, int slot) {
            DrawBand(*rasterizers_[static_cast<size_t>(slot)], band * bandRows, band * bandRows + bandRows);
        });
    }
    draws_.clear();
    shapes_.clear();
}

}  // namespace d3d_raster
