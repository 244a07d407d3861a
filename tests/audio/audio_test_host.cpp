// The audio tests' host and the measurements they take of the mix.
#include "audio_test_host.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace audio_test {

// Opening audio stores the mixer's callback instead of starting a device, so the callback runs
// only when Pull asks it for frames, and closing drops it again. Rms, PeakAbs and ZeroCrossings
// then read the interleaved samples that Pull returned, after cutting the frame range to what the
// mix holds.
bool AudioTestHost::OpenAudio(int sampleRate, host::AudioSource newSource) {
    if (refuseAudio) {
        return false;
    }
    openedRate = sampleRate;
    source = std::move(newSource);
    audioOpen = true;
    ++opens;
    return true;
}

void AudioTestHost::CloseAudio() {
    source = nullptr;
    audioOpen = false;
    ++closes;
}

// An entry keeps failing its call until the test erases it. The map's transparent comparison takes
// the string_view as it is.
std::optional<int32_t> AudioTestHost::InjectedFailure(std::string_view call) {
    const auto found = failures.find(call);
    if (found == failures.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Each loss is used up by one question: with 2 scheduled, two calls for "sound" answer true and
// the third false.
bool AudioTestHost::TakeScheduledLoss(std::string_view kind) {
    if (kind == "sound" && scheduledSoundLosses > 0) {
        --scheduledSoundLosses;
        return true;
    }
    return false;
}

std::vector<int16_t> AudioTestHost::Pull(int frames) {
    // Filled with zeros, so with audio closed the result is silence of the full length.
    std::vector<int16_t> mix(static_cast<size_t>(frames) * 2, 0);
    if (source) {
        source(mix.data(), frames);
    }
    return mix;
}

AudioTestHost& InstallAudioTestHost() {
    auto made = std::make_unique<AudioTestHost>();
    // Taken before the move; the object stays where it is on the heap, so the reference holds as
    // long as the host does.
    AudioTestHost& reference = *made;
    host::InstallHost(std::move(made));
    return reference;
}

namespace {

// Turns the default SIZE_MAX into the frame count: 200 samples make 100 frames.
size_t FrameEnd(const std::vector<int16_t>& mix, size_t end) {
    return std::min(end, mix.size() / 2);
}

}  // namespace

double Rms(const std::vector<int16_t>& mix, int channel, size_t begin, size_t end) {
    end = FrameEnd(mix, end);
    // An empty range would divide by zero below.
    if (end <= begin) {
        return 0.0;
    }
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double value = mix[2 * i + static_cast<size_t>(channel)];
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}

int PeakAbs(const std::vector<int16_t>& mix, int channel, size_t begin, size_t end) {
    end = FrameEnd(mix, end);
    int peak = 0;
    for (size_t i = begin; i < end; ++i) {
        // Widened first, because the absolute value of -32768 does not fit 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(mix[2 * i + static_cast<size_t>(channel)])));
    }
    return peak;
}

int ZeroCrossings(const std::vector<int16_t>& mix, int channel, size_t begin, size_t end) {
    end = FrameEnd(mix, end);
    int crossings = 0;
    int previousSign = 0;
    for (size_t i = begin; i < end; ++i) {
        const int value = mix[2 * i + static_cast<size_t>(channel)];
        const int sign = value > 0 ? 1 : (value < 0 ? -1 : 0);
        // Zeros are passed over: 5, 0, -3 is one crossing and 5, 0, 4 is none.
        if (sign != 0) {
            if (previousSign != 0 && sign != previousSign) {
                ++crossings;
            }
            previousSign = sign;
        }
    }
    return crossings;
}

}  // namespace audio_test
