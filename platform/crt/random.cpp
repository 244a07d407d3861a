// The Windows C runtime's random number generator: a linear congruential generator whose
// upper bits give values from 0 to 32767.
#include "platform/crt/crt.h"

#include <cstdint>

namespace crt {
namespace {

// The runtime starts as if srand(1) had been called.
uint32_t randomState = 1;

}  // namespace

int rand() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

void srand(unsigned int seed) {
    randomState = seed;
}

}  // namespace crt
