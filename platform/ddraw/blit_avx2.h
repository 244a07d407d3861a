// The stretches' inner loops compiled for AVX2, chosen at run time on processors that have it. They do the
// portable loops' integer arithmetic lane by lane, so the pixels are the same; each returns how many pixels
// it did (a multiple of its step), the caller does the rest.
#pragma once

#include <cstdint>

namespace ddraw_internal::blit_avx2 {

bool Available();

// 16-bit pixels spread into 32 bits under `mask`, weighted in 1/32ths.
// Vertical: out[i] = lerp(spread(upper[i]), spread(lower[i]), weight).
int BlendRows16(const uint16_t* upper, const uint16_t* lower, unsigned weight, uint32_t mask,
                uint32_t rounding, int count, uint32_t* out);
// Horizontal: to[x] = pack(lerp(line[firsts[x]], line[seconds[x]], weights[x])). Both index lists
// rise from left to right, and `line` has 16 readable elements past the last index.
int BlendColumns16(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   uint32_t mask, uint32_t rounding, int count, uint16_t* to);

// 32-bit pixels (and 24-bit ones, three bytes each, as 32-bit ones with a zero top byte), each
// channel weighted in 1/256ths; the rows of vertical blends hold them packed as pixels.
int BlendRows32(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out);
int BlendColumns32(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to);
int BlendRows24(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out);
int BlendColumns24(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to);

// Nearest stretch of one row of 2-, 3- or 4-byte pixels: the pixel at byte offset offsets[x]
// (rising) of `from` goes to pixel x of `to`, or is left out when keyed and equal to `key` (which
// fits the pixel size). Reads no byte of `from` at `end` or past it.
int NearestRow(int bytes, bool keyed, uint32_t key, const uint8_t* from, const int* offsets, int count,
               int end, uint8_t* to);

}  // namespace ddraw_internal::blit_avx2
