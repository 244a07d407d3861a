// Deterministic randomness for the procedural art and sounds: a seeded generator, and noise that
// tiles with a given period, so textures made from it are seamless.
#pragma once

#include <cstdint>

namespace media {

// xorshift64*: the same numbers on every machine for the same seed.
class Random {
  public:
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next();
    double Uniform();                    // [0, 1)
    double Range(double lo, double hi);  // [lo, hi)
    int Int(int lo, int hi);             // [lo, hi]

  private:
    uint64_t state;
};

// A hash of lattice coordinates to [0, 1).
double Hash(int x, int y, uint32_t seed);

// Smooth value noise in [0, 1) that repeats every `period` lattice cells in x and y.
double TiledNoise(double x, double y, int period, uint32_t seed);
// The same with its own period along each axis, for streaks.
double TiledNoise(double x, double y, int periodX, int periodY, uint32_t seed);
// Sum of `octaves` of TiledNoise, each at twice the frequency and half the weight; still in [0, 1).
double TiledFbm(double x, double y, int period, int octaves, uint32_t seed);

struct CellDistances {
    double nearest;  // distance to the nearest feature point, in cells
    double second;   // to the second nearest
    uint32_t id;     // which cell's point is nearest
};
// Worley noise with one feature point per lattice cell, repeating every `period` cells.
CellDistances TiledCells(double x, double y, int period, uint32_t seed);

}  // namespace media
