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

// One position of the scanned square within reach of some channel, relative to the centre: the
// channels whose reach covers it and their weights, the radius over the squared distance.
struct Neighbour {
    int dx, dy;
    bool covers[4];
    float weight[4];
};

// The positions of the square in scan order (rows outer), worked out once for every centre. The
// square need not reach further than the filter area is wide or high: nothing lies beyond.
std::vector<Neighbour> DiscOf(const Reach& reach, const float radius[4], const Area& area) {
    const int n = std::min(reach.halfWidth, std::max(area.Width(), area.Height()));
    std::vector<Neighbour> disc;
    for (int dy = -n; dy <= n; ++dy) {
        for (int dx = -n; dx <= n; ++dx) {
            const float fx = static_cast<float>(dx), fy = static_cast<float>(dy);
            float d2 = fx * fx + fy * fy;
            if (d2 > reach.largest + 0.001f) {
                continue;
            }
            if (d2 < 0.005f) {
                d2 = 1.0f;  // the centre weighs as much as its four direct neighbours
            }
            Neighbour at{dx, dy, {}, {}};
            bool any = false;
            for (int c = 0; c < 4; ++c) {
                at.covers[c] = d2 < reach.squared[c] + 0.001f;
                at.weight[c] = radius[c] / d2;
                any = any || at.covers[c];
            }
            if (any) {
                disc.push_back(at);
            }
        }
    }
    return disc;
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
    const std::vector<Neighbour> disc = DiscOf(reach, radius, area);
    WithPixelRoutines([&](auto routines) {
        ForEachAreaPixel(*this, true, [&](int x, int y) {
            uint8_t* centre = &buffer[area.EntryOf(x, y) * 4];
            float sum[4] = {}, total[4] = {};
            for (const Neighbour& at : disc) {
                const int nx = x + at.dx, ny = y + at.dy;
                // Positions outside the filter area do not count.
                if (nx < area.left || nx >= area.right || ny < area.top || ny >= area.bottom) {
                    continue;
                }
                Rgba neighbour;
                routines.Read(nx, ny, neighbour);
                int v[4] = {neighbour.r, neighbour.g, neighbour.b, neighbour.a};
                if (v[3] < k.g || (keyed && IsKeyColor(k, v[0], v[1], v[2]))) {
                    v[0] = centre[0], v[1] = centre[1], v[2] = centre[2];
                }
                for (int c = 0; c < 4; ++c) {
                    if (!at.covers[c]) {
                        continue;
                    }
                    total[c] += at.weight[c];
                    if (v[c] >= steps[c]) {
                        sum[c] = static_cast<float>(static_cast<double>(sum[c]) +
                                                    static_cast<double>(v[c]) * at.weight[c]);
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
