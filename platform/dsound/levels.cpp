// Levels in hundredths of a decibel, as DirectSound and DirectMusic take them.
#include <cmath>

#include "platform/dsound/mixer.h"

namespace dsound_internal {

float DecibelsToGain(long hundredthsOfDb) {
    if (hundredthsOfDb <= -10000) {
        return 0.0f;
    }
    return std::pow(10.0f, static_cast<float>(hundredthsOfDb) / 2000.0f);
}

}  // namespace dsound_internal
