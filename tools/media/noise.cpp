// The generator and the tiling noise functions.
#include "noise.h"

#include <cmath>

namespace media {
namespace {

// Turns integers into repeatable pseudo-random values and builds tiling noise from them. The noise
// functions floor the point to a lattice cell, wrap the cell's coordinates by the period and hash
// them, so cells one period apart get equal values and the edges meet. TiledFbm stacks TiledNoise,
// while TiledCells measures distances to hashed points. The noise keeps no state, unlike Random,
// whose results depend on the order of calls.
int Wrap(int v, int period) {
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// Quintic fade whose slope and curvature are zero at 0 and 1, so neighbouring cells join without
// visible creases. Smooth(0.25) is about 0.104 and Smooth(0.5) is 0.5.
double Smooth(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}

uint32_t Mix32(uint32_t h) {
    // The finaliser of MurmurHash3: every input bit reaches every output bit.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Folds in seed, x and y in separate rounds, so swapping x and y gives a different hash.
uint32_t HashBits(int x, int y, uint32_t seed) {
    uint32_t h = Mix32(seed * 0x9E3779B9u + 0x7F4A7C15u);
    h = Mix32(h ^ static_cast<uint32_t>(x));
    return Mix32(h ^ static_cast<uint32_t>(y) * 0x27D4EB2Fu);
}

}  // namespace

// A zero state would stay zero forever; the constructor's + 1 starts seed 0 at state 1. The upper
// half of the product is returned.
uint32_t Random::Next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
}

double Random::Uniform() {
    return Next() / 4294967296.0;
}

double Random::Range(double lo, double hi) {
    return lo + (hi - lo) * Uniform();
}

// Needs lo <= hi, as the span hi - lo + 1 is the divisor.
int Random::Int(int lo, int hi) {
    return lo + static_cast<int>(Next() % static_cast<uint32_t>(hi - lo + 1));
}

double Hash(int x, int y, uint32_t seed) {
    return HashBits(x, y, seed) / 4294967296.0;
}

double TiledNoise(double x, double y, int period, uint32_t seed) {
    return TiledNoise(x, y, period, period, seed);
}

double TiledNoise(double x, double y, int periodX, int periodY, uint32_t seed) {
    // floor, not truncation, keeps the fraction in [0, 1) for negative input: x = -0.25 gives cell
    // -1 and fraction 0.75.
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0);
    const double fy = Smooth(y - y0);
    const auto at = [&](int dx, int dy) {
        return Hash(Wrap(x0 + dx, periodX), Wrap(y0 + dy, periodY), seed);
    };
    const double top = at(0, 0) + (at(1, 0) - at(0, 0)) * fx;
    const double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * fx;
    return top + (bottom - top) * fy;
}

double TiledFbm(double x, double y, int period, int octaves, uint32_t seed) {
    double sum = 0, weight = 0.5, total = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += weight * TiledNoise(x, y, period, seed + static_cast<uint32_t>(i) * 101u);
        total += weight;
        x *= 2;
        y *= 2;
        // The period doubles with the coordinates, so every octave still repeats over the caller's
        // original period.
        period *= 2;
        weight *= 0.5;
    }
    return sum / total;
}

CellDistances TiledCells(double x, double y, int period, uint32_t seed) {
    const int cx = static_cast<int>(std::floor(x));
    const int cy = static_cast<int>(std::floor(y));
    CellDistances out{1e9, 1e9, 0};
    // A point two cells away can be closer than the one in the home cell, so a 5 by 5 block is
    // searched.
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int gx = Wrap(cx + dx, period);
            const int gy = Wrap(cy + dy, period);
            // The hash takes the wrapped cell but the position the unwrapped one, so distances
            // stay continuous across the seam.
            const double px = cx + dx + Hash(gx, gy, seed);
            const double py = cy + dy + Hash(gx, gy, seed + 7u);
            const double d = std::hypot(px - x, py - y);
            if (d < out.nearest) {
                out.second = out.nearest;
                out.nearest = d;
                out.id = HashBits(gx, gy, seed + 13u);
            } else if (d < out.second) {
                out.second = d;
            }
        }
    }
    return out;
}

}  // namespace media
