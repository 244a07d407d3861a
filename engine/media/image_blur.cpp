// ImageQ's blur in place: each pixel becomes a weighted mean of the unblurred pixels within a disc
// around it, the weight falling with the square of the distance, with a separate reach for each
// of red, green, blue and alpha. Colour-keyed and transparent neighbours lend the centre its own
// colour, so outlines do not bleed black; the work for large reaches on large images is capped.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/media/image.h"
#include "engine/media/image_effect_frame.h"
#include "engine/runtime/windx.h"

using namespace image_effects;

namespace {

// The scanned square's half-width times its own, times the buffer's bytes, is kept near this.
constexpr float kWorkBudget = 32000000.0f;

// The squared reaches of the four channels (twice each radius, squared), their largest and the
// half-width of the square that holds them all.
struct Reach {
    float squared[4];
    float largest;
    int halfWidth;

    void Settle() {
        largest = std::max({squared[0], squared[1], squared[2], squared[3]});
        // Far beyond any image's size: the square is cut to the filter area anyway.
        halfWidth = static_cast<int>(std::min(std::ceil(std::sqrt(largest)), 1.0e9f));
    }
};

Reach ReachFor(const float radius[4], int areaWidth, int areaHeight) {
    Reach reach{};
    for (int c = 0; c < 4; ++c) {
        reach.squared[c] = 4.0f * radius[c] * radius[c];
    }
    reach.Settle();
    const float bytes = static_cast<float>(areaWidth) * static_cast<float>(areaHeight) * 4.0f;
    const float work = static_cast<float>(reach.halfWidth) * static_cast<float>(reach.halfWidth) * bytes;
    if (work > kWorkBudget) {
        const float factor = kWorkBudget / work;
        for (float& r2 : reach.squared) {
            r2 *= factor;
        }
        reach.Settle();
    }
    return reach;
}

}  // namespace

void ImageQ::Blur(float radius) {
    Blur(radius, radius, radius, radius);
}

void ImageQ::Blur(float radiusR, float radiusG, float radiusB, float radiusA) {
    // A radius that is not a number (or infinite) would poison every sum: it blurs nothing.
    float radius[4] = {radiusR, radiusG, radiusB, radiusA};
    for (float& r : radius) {
        r = std::isfinite(r) ? r : 0.0f;
    }
    const Area area = AreaOf(*this);
    std::vector<uint8_t> buffer(area.Entries() * 4);
    Tesmar.AccessPixels(this);
    ForEachAreaPixel(*this, true, [&](int x, int y) {
        int v[4];
        Tesmar.ReadPixel(x, y, &v[0], &v[1], &v[2], &v[3]);
        uint8_t* entry = &buffer[area.EntryOf(x, y) * 4];
        for (int c = 0; c < 4; ++c) {
            entry[c] = static_cast<uint8_t>(v[c]);
        }
    });
    const Reach reach = ReachFor(radius, area.Width(), area.Height());
    const ColorSteps k = CurrentColorSteps();
    const int steps[4] = {k.r, k.g, k.b, k.g};  // alpha is compared with green's step
    const bool keyed = (options & IMGOPT_COLORKEY) != 0;
    const int n = reach.halfWidth;
    WithPixelRoutines([&](auto routines) {
        ForEachAreaPixel(*this, true, [&](int x, int y) {
            uint8_t* centre = &buffer[area.EntryOf(x, y) * 4];
            float sum[4] = {}, total[4] = {};
            // Positions outside the filter area do not count: the square is cut to it.
            const int firstY = y - std::min(n, y - area.top);
            const int lastY = y + std::min(n, area.bottom - 1 - y);
            const int firstX = x - std::min(n, x - area.left);
            const int lastX = x + std::min(n, area.right - 1 - x);
            for (int ny = firstY; ny <= lastY; ++ny) {
                const float dy = static_cast<float>(ny - y);
                for (int nx = firstX; nx <= lastX; ++nx) {
                    const float dx = static_cast<float>(nx - x);
                    float d2 = dx * dx + dy * dy;
                    if (d2 > reach.largest + 0.001f) {
                        continue;
                    }
                    if (d2 < 0.005f) {
                        d2 = 1.0f;  // the centre weighs as much as its four direct neighbours
                    }
                    Rgba neighbour;
                    routines.Read(nx, ny, neighbour);
                    int v[4] = {neighbour.r, neighbour.g, neighbour.b, neighbour.a};
                    if (v[3] < k.g || (keyed && IsKeyColor(k, v[0], v[1], v[2]))) {
                        v[0] = centre[0], v[1] = centre[1], v[2] = centre[2];
                    }
                    for (int c = 0; c < 4; ++c) {
                        if (!(d2 < reach.squared[c] + 0.001f)) {
                            continue;
                        }
                        const float w = radius[c] / d2;
                        total[c] += w;
                        if (v[c] >= steps[c]) {
                            sum[c] = static_cast<float>(static_cast<double>(sum[c]) +
                                                        static_cast<double>(v[c]) * w);
                        }
                    }
                }
            }
            for (int c = 0; c < 4; ++c) {
                if (total[c] != 0.0f) {
                    centre[c] = static_cast<uint8_t>(TruncateToChannel(sum[c] / total[c]));
                }
            }
        });
    });
    ForEachAreaPixel(*this, false, [&](int x, int y) {
        const uint8_t* entry = &buffer[area.EntryOf(x, y) * 4];
        Tesmar.DrawPixel(x, y, entry[0], entry[1], entry[2], entry[3]);
    });
    Tesmar.EndPixelAccess();
    ResetFilterArea();
}
