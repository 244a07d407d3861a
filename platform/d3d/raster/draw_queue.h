// Draws held back until the picture is needed, then drawn by several threads at once.
//
// Each draw keeps what it was given: its target, a copy of its states, its texture and its
// triangles. A flush cuts the target into horizontal bands and lets the drawing threads take
// bands; a band draws every queued triangle that reaches it, in the order they were queued,
// limited to its rows. Because the rasteriser's pixels do not depend on where a triangle's rows
// start, and no span writes outside its own row, the picture is the same bit for bit as drawing
// each triangle whole on one thread. Whoever reads or writes the target, its z-buffer or a queued
// texture in another way must flush first.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "platform/d3d/raster/raster_types.h"
#include "platform/d3d/raster/rasterizer.h"

namespace d3d_raster {

struct DrawThreading {
    // Threads that draw a flush, the caller among them; 1 draws every triangle at once, as it
    // comes, with no queue.
    int threads = 1;
    // Rows of a band; 0 chooses from the target's height and the threads.
    int bandRows = 0;
    // Flushes covering fewer pixels than this are drawn on the calling thread alone.
    long long minPixelsForThreads = 32768;

    // The machine's hardware threads less one (at least one), unless TESMAR_D3D_THREADS gives the
    // number; TESMAR_D3D_BAND_ROWS fixes the band height and makes even small flushes use bands.
    static DrawThreading FromEnvironment();
};

// Whether two draws have the same target, states and texture (and so draw alike).
bool SameDrawInputs(const RenderTarget& target, const RasterState& state, const RasterTexture* texture,
                    const RenderTarget& otherTarget, const RasterState& otherState,
                    const RasterTexture* otherTexture);

class DrawQueue {
  public:
    explicit DrawQueue(const DrawThreading& threading);

    const DrawThreading& Threading() const { return threading_; }
    bool Empty() const { return draws_.empty(); }

    // Starts a draw under these states (which the caller has checked with Rasterizer::Begin). A
    // draw like the one before it (same target, states and texture) goes on with that one, so
    // that a band sets up the states once for a run of such draws.
    void Begin(const RenderTarget& target, const RasterState& state, const RasterTexture* texture);
    // Queues a triangle of the current draw, as Rasterizer::DrawTriangle takes it.
    void Add(const RasterVertex& a, const RasterVertex& b, const RasterVertex& c, bool flipWinding);
    // Queues the two triangles of four vertices of the current draw, as Rasterizer::DrawQuad takes them.
    void AddQuad(const RasterVertex* v, QuadOrder order);
    // Queues a clear of the rectangle (within the target) to a colour, a depth or both, done in
    // its turn among the draws, each band clearing its own rows.
    void AddClear(const RenderTarget& target, const Viewport& rect, bool color, uint32_t argb, bool depth,
                  float z);

    // Draws everything queued and empties the queue.
    void Flush();

  private:
    // A triangle (v[0] .. v[2]) or a quad's two triangles (v[0] .. v[3]).
    struct Shape {
        RasterVertex v[4];
        bool quad;
        QuadOrder order;
        bool flipWinding;       // of the triangle
        int rowTop, rowBottom;  // rows it may reach, widened by one each side
    };
    struct Clear {
        Viewport rect;
        bool color = false;
        uint32_t argb = 0;
        bool depth = false;
        float z = 0;
    };
    struct Draw {
        RenderTarget target;
        RasterState state;
        bool textured = false;
        RasterTexture texture;
        bool clears = false;  // a clear (`clear`) in place of shapes
        Clear clear;
        size_t first = 0;
        size_t end = 0;
        int rowTop = INT_MAX;
        int rowBottom = INT_MIN;
    };
    void DrawBand(Rasterizer& rasterizer, int top, int bottom) const;
    void Append(const RasterVertex* v, int count, bool quad, QuadOrder order, bool flipWinding);
    void Added(int rowTop, int rowBottom);

    DrawThreading threading_;
    std::vector<Draw> draws_;
    std::vector<Shape> shapes_;
    std::vector<std::unique_ptr<Rasterizer>> rasterizers_;  // one a drawing thread
};

}  // namespace d3d_raster
