// Sound synthesis for the games' effects: tones with pitch sweeps and envelopes, filtered noise, a
// small reverb, and the finish every effect gets (soft ends, peak at -3 dBFS).
#pragma once

#include <vector>

#include "noise.h"

namespace media {

using Samples = std::vector<double>;

enum class Wave { Sine, Triangle, Square, Saw };

struct Envelope {
    double attack = 0.005;  // seconds to full level
    double decay = 0.2;     // time constant of the exponential fall after the attack
    double hold = 0;        // seconds at full level before the fall
};

struct ToneShape {
    double start = 0, length = 0.2;   // seconds
    double fromHz = 440, toHz = 440;  // exponential sweep over the length
    double amplitude = 0.5;
    Wave wave = Wave::Sine;
    Envelope envelope;
    double vibratoHz = 0, vibratoDepth = 0;  // depth as a fraction of the pitch
};

struct NoiseShape {
    double start = 0, length = 0.2;
    double amplitude = 0.5;
    double fromCutoffHz = 4000, toCutoffHz = 4000;  // low-pass, swept exponentially
    double highPassHz = 0;
    double resonance = 0.7;  // the low-pass filter's Q
    Envelope envelope;
};

Samples Silence(double seconds);
void AddTone(Samples& out, const ToneShape& tone);
void AddNoise(Samples& out, const NoiseShape& noise, Random& random);
// Lays a decaying reverberant tail under the sound, `wet` of the dry level.
void AddReverb(Samples& out, double wet, double roomSeconds);
// Removes the trailing silence, fades the first 2 ms and the last 15 ms and scales the peak to -3 dBFS.
void Finish(Samples& out);

}  // namespace media
