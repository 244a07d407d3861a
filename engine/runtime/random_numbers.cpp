// Random numbers from the C runtime's one generator (0 to 32767), the cycle-driven oscillator and
// the two bit functions that read the screen format's colour masks.
#include <cmath>
#include <ctime>

#include "engine/runtime/windx.h"
#include "platform/crt/crt.h"

int WinDX::GetRandomInt(int a, int b) {
    if (a > b) {
        const int swap = a;
        a = b;
        b = swap;
    }
    return a + crt::rand() % (b - a + 1);
}

float WinDX::GetRandomFloat(float a, float b) {
    return static_cast<float>(a + crt::rand() * (static_cast<double>(b) - a) / 32767.0);
}

float WinDX::Oscillate(float lo, float hi, float speed, float phase) const {
    constexpr float DegreesToRadians = 0.017453292384743690f;
    const float degrees = static_cast<float>(totalCycles) * speed + phase;
    const float radians = degrees * DegreesToRadians;
    return static_cast<float>(lo + (std::sin(static_cast<double>(radians)) + 1.0) * (hi - lo) / 2.0);
}

void WinDX::SeedRandom() {
    crt::srand(static_cast<unsigned int>(crt::time(nullptr)) << 2);
}

void WinDX::SetRandomSeed(int seed) {
    crt::srand(static_cast<unsigned int>(seed) << 2);
}

int WinDX::LowestBitIndex(int mask) const {
    if (mask == 0) {
        return 0;
    }
    int index = 0;
    while ((mask & 1) == 0) {
        mask >>= 1;
        ++index;
    }
    return index;
}

// The shifts keep the sign, so a mask with bit 31 set counts 0; colour masks never have it set.
int WinDX::BitCount(int mask) const {
    if (mask == 0) {
        return 0;
    }
    while ((mask & 1) == 0) {
        mask >>= 1;
    }
    int count = 0;
    while (mask > 0) {
        mask >>= 1;
        ++count;
    }
    return count;
}
