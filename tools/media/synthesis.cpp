// Oscillators, the state-variable filter for noise, a Schroeder reverb and the final levelling.
#include "synthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound_files.h"

namespace media {
namespace {

// Builds effects by adding sounds into one shared sample buffer. AddTone and AddNoise place their
// sound at its start time, lengthen the buffer when needed and sum with what is already there, so
// overlapping sounds mix and may pass 1. AddReverb works on everything added so far and appends
// its tail. Finish belongs last, because it trims the end, fades both ends and sets the final
// level.
constexpr double kTwoPi = 2 * std::numbers::pi;

double Level(const Envelope& e, double t) {
    if (t < 0) {
        return 0;
    }
    if (t < e.attack) {
        return t / e.attack;
    }
    t -= e.attack;
    if (t < e.hold) {
        return 1;
    }
    return std::exp(-(t - e.hold) / e.decay);
}

double Oscillator(Wave wave, double phase) {
    // Phase counts whole cycles, and only its fraction matters. Subtracting the floor keeps p in
    // [0, 1) for negative phases too.
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * p);
        case Wave::Triangle:
            return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
        case Wave::Square:
            // Softened edges keep the harmonics from aliasing harshly at 22 kHz.
            return std::tanh(4 * std::sin(kTwoPi * p));
        case Wave::Saw:
            return 2 * p - 1;
    }
    return 0;
}

size_t SampleAt(double seconds) {
    return static_cast<size_t>(std::max(0.0, seconds) * kSampleRate);
}

// Every tone and noise closes with a short linear release, so no cut-off clicks.
double Release(size_t index, size_t count) {
    // About 264 samples. The last index gets 1 / 264.6, not quite zero; index must be below count,
    // since the difference is unsigned.
    const double release = 0.012 * kSampleRate;
    return std::min(1.0, static_cast<double>(count - index) / release);
}

void EnsureLength(Samples& out, size_t n) {
    if (out.size() < n) {
        out.resize(n, 0.0);
    }
}

}  // namespace

Samples Silence(double seconds) {
    return Samples(SampleAt(seconds), 0.0);
}

void AddTone(Samples& out, const ToneShape& tone) {
    const size_t first = SampleAt(tone.start);
    const size_t count = SampleAt(tone.length);
    EnsureLength(out, first + count);
    double phase = 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double progress = t / tone.length;
        // Equal times give equal pitch ratios: a sweep from 440 to 880 Hz passes 622 Hz halfway.
        // Both ends must be above zero.
        double hz = tone.fromHz * std::pow(tone.toHz / tone.fromHz, progress);
        hz *= 1 + tone.vibratoDepth * std::sin(kTwoPi * tone.vibratoHz * t);
        // Summing the phase step by step keeps the wave continuous while the pitch moves;
        // computing it as hz * t would bend the sweep.
        phase += hz / kSampleRate;
        out[first + i] +=
            tone.amplitude * Level(tone.envelope, t) * Release(i, count) * Oscillator(tone.wave, phase);
    }
}

void AddNoise(Samples& out, const NoiseShape& noise, Random& random) {
    const size_t first = SampleAt(noise.start);
    const size_t count = SampleAt(noise.length);
    EnsureLength(out, first + count);
    double low = 0, band = 0, highPassState = 0;
    const double highPassAlpha =
        noise.highPassHz > 0 ? std::exp(-kTwoPi * noise.highPassHz / kSampleRate) : 0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        const double cutoff =
            noise.fromCutoffHz * std::pow(noise.toCutoffHz / noise.fromCutoffHz, t / noise.length);
        // The coefficient of a Chamberlin state-variable filter. The cap at a sixth of the sample
        // rate, 3675 Hz, holds f at 1 or below, as the recursion grows without bound at high
        // cutoffs. At f = 1 it is stable while 1 / resonance stays below 1.5; the default 0.7
        // gives about 1.43.
        const double f = 2 * std::sin(std::numbers::pi * std::min(cutoff, kSampleRate / 6.0) / kSampleRate);
        const double input = random.Range(-1, 1);
        const double high = input - low - band / noise.resonance;
        band += f * high;
        low += f * band;
        double v = low;
        if (noise.highPassHz > 0) {
            // A one-pole low-pass follows the slow part of the signal, and subtracting it leaves
            // the high part.
            highPassState = highPassAlpha * highPassState + (1 - highPassAlpha) * v;
            v -= highPassState;
        }
        out[first + i] += noise.amplitude * Level(noise.envelope, t) * Release(i, count) * v;
    }
}

void AddReverb(Samples& out, double wet, double roomSeconds) {
    const size_t tail = SampleAt(roomSeconds);
    // The combs must read the sound as it was before the tail was added.
    const Samples dry = out;
    out.resize(out.size() + tail, 0.0);
    // Four parallel combs with mutually prime delays, then two all-passes.
    const int combDelays[] = {1117, 1277, 1423, 1559};
    // The gain per trip round a comb, chosen so that a delay of 1481 samples would fall to 0.001,
    // or -60 dB, after roomSeconds. For one second it is about 0.63.
    const double feedback = std::pow(0.001, 1481.0 / (roomSeconds * kSampleRate));
    Samples sum(out.size(), 0.0);
    for (int delay : combDelays) {
        Samples line(static_cast<size_t>(delay), 0.0);
        size_t pos = 0;
        double damp = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const double input = i < dry.size() ? dry[i] : 0.0;
            const double delayed = line[pos];
            // Smoothing inside the loop dulls the echoes a little more on each trip; the weights
            // add up to 1, so low frequencies keep their level.
            damp = 0.7 * delayed + 0.3 * damp;
            line[pos] = input + feedback * damp;
            pos = (pos + 1) % line.size();
            sum[i] += delayed / 4;
        }
    }
    for (int delay : {347, 113}) {
        Samples line(static_cast<size_t>(delay), 0.0);
        size_t pos = 0;
        for (double& v : sum) {
            const double delayed = line[pos];
            const double input = v + 0.5 * delayed;
            line[pos] = input;
            // Feeding back +0.5 and forward -0.5 passes all frequencies equally loud but smears
            // them in time, which thickens the echoes.
            v = delayed - 0.5 * input;
            pos = (pos + 1) % line.size();
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] += wet * sum[i];
    }
}

void Finish(Samples& out) {
    double peak = 0;
    for (double v : out) {
        peak = std::max(peak, std::abs(v));
    }
    // Pure silence is left at its full length; there is no peak to scale by.
    if (peak == 0) {
        return;
    }
    // Drop the tail once it stays below -60 dB of the peak.
    size_t end = out.size();
    while (end > 0 && std::abs(out[end - 1]) < peak * 0.001) {
        --end;
    }
    out.resize(std::min(out.size(), end + SampleAt(0.01)));
    const size_t fadeIn = std::min(out.size(), SampleAt(0.002));
    const size_t fadeOut = std::min(out.size(), SampleAt(0.015));
    for (size_t i = 0; i < fadeIn; ++i) {
        out[i] *= static_cast<double>(i) / fadeIn;
    }
    for (size_t i = 0; i < fadeOut; ++i) {
        out[out.size() - 1 - i] *= static_cast<double>(i) / fadeOut;
    }
    // Measured again because the fades may have lowered the loudest sample. The target is about
    // 0.708.
    peak = 0;
    for (double v : out) {
        peak = std::max(peak, std::abs(v));
    }
    const double target = std::pow(10.0, -3.0 / 20.0);
    for (double& v : out) {
        v *= target / peak;
    }
}

}  // namespace media
