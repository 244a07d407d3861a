// A host for the audio tests: it keeps the mixer's source so a test pulls the mix on demand, and
// answers fault injection and scheduled losses from tables the test fills in.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/quiet_host.h"

namespace audio_test {

class AudioTestHost : public testing_host::QuietHost {
  public:
    int64_t CounterFrequency() override { return 1000000; }
    int64_t CounterNow() override { return counter; }
    void Sleep(uint32_t milliseconds) override { counter += int64_t{milliseconds} * 1000; }

    host::DisplayMode DesktopMode() override { return {640, 480, 32, 60}; }
    std::vector<host::DisplayMode> DisplayModes() override { return {DesktopMode()}; }

    bool OpenAudio(int sampleRate, host::AudioSource source) override;
    void CloseAudio() override;

    std::optional<int32_t> InjectedFailure(std::string_view call) override;
    bool TakeScheduledLoss(std::string_view kind) override;

    // The next `frames` stereo frames of the mix, interleaved left, right.
    std::vector<int16_t> Pull(int frames);

    std::map<std::string, int32_t, std::less<>> failures;  // call name -> result code
    int scheduledSoundLosses = 0;
    bool refuseAudio = false;
    int openedRate = 0;
    int opens = 0;
    int closes = 0;
    bool audioOpen = false;

  private:
    int64_t counter = 0;
    host::AudioSource source;
};

// Installs a fresh test host as the current host and returns it.
AudioTestHost& InstallAudioTestHost();

// Analysis of a pulled stereo mix; channel 0 is left, 1 right; [begin, end) in frames.
double Rms(const std::vector<int16_t>& mix, int channel, size_t begin = 0, size_t end = SIZE_MAX);
int PeakAbs(const std::vector<int16_t>& mix, int channel, size_t begin = 0, size_t end = SIZE_MAX);
int ZeroCrossings(const std::vector<int16_t>& mix, int channel, size_t begin = 0, size_t end = SIZE_MAX);

}  // namespace audio_test
