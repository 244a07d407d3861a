// The stretches' inner loops for processors with AVX-512 byte permutes (VBMI), chosen at run time.
// Nearest: each step takes 64 bytes of output from two 64-byte windows of the source row, as
// planned once for every row of a blit. Bilinear: the AVX2 loops' arithmetic sixteen pixels a
// step, each returning how many pixels it did (a multiple of 16), the caller doing the rest.
// Both give the portable loops' pixels exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace ddraw_internal::blit_avx512 {

bool Available();

// Where each step of a row reads its window and which of its bytes go where.
struct NearestPlan {
    int bytes = 0;
    int count = 0;
    std::vector<int> starts;            // byte offset of each step's window in the source row
    std::vector<uint64_t> lowMasks;     // bytes of the window's first 64 that the step reads
    std::vector<uint64_t> highMasks;    // and of the second 64
    std::vector<uint8_t> permutations;  // 64 a step: which window byte makes each output byte
};

// Plans a row of `count` pixels of `bytes` bytes, pixel x being the source pixel at byte offset
// offsets[x] (rising). False when some step's pixels lie too far apart for its two windows, as
// when shrinking to less than about half.
bool PlanNearest(int bytes, const int* offsets, int count, NearestPlan& plan);

// One row by the plan, leaving out pixels equal to `key` when keyed (the key fits the pixel).
void NearestRow(const NearestPlan& plan, bool keyed, uint32_t key, const uint8_t* from, uint8_t* to);

// Bilinear, as blit_avx2.h's loops of the same names, except that `line` must have 32 readable
// elements past the last index.
int BlendRows16(const uint16_t* upper, const uint16_t* lower, unsigned weight, uint32_t mask,
                uint32_t rounding, int count, uint32_t* out);
int BlendColumns16(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   uint32_t mask, uint32_t rounding, int count, uint16_t* to);
int BlendRows32(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out);
int BlendColumns32(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to);
int BlendRows24(const uint8_t* upper, const uint8_t* lower, unsigned weight, int count, uint32_t* out);
int BlendColumns24(const uint32_t* line, const int* firsts, const int* seconds, const unsigned* weights,
                   int count, uint8_t* to);

}  // namespace ddraw_internal::blit_avx512
