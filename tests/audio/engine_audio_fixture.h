// The engine's sound and music on the headless host: a fresh engine object with a window, DirectSound,
// DirectMusic and DirectShow started as the DirectX start-up starts them, in a working directory of its
// own; the mix is what the headless host pulled on its virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/wav_maker.h"
#include "platform/host/headless/headless_host.h"

namespace engine_audio {

constexpr double Pi = 3.14159265358979323846;

using audio_test::SineWav;
using audio_test::WavFile;
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// Root mean square of one channel (0 left, 1 right) of interleaved stereo frames [begin, end).
double Rms(const std::vector<int16_t>& mix, int channel, size_t begin, size_t end);
int ZeroCrossings(const std::vector<int16_t>& mix, int channel, size_t begin, size_t end);

class EngineAudioTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Installs the host made from `config` and initialises the engine in a 320 x 240 window, DirectX
    // with its sound and music included; `flags` are Initialize's.
    void Start(uint32_t flags = 0);
    // Lets `milliseconds` of virtual time pass (the host pulls the mix) and handles the window's messages.
    void Advance(int milliseconds);
    void PumpMessages();
    // The stereo frames pulled since `fromFrame`.
    std::vector<int16_t> MixSince(size_t fromFrame) const;
    size_t FramesSoFar() const;
    // Plays for `milliseconds` and returns what was heard.
    std::vector<int16_t> Listen(int milliseconds);

    std::vector<std::string> Log() const;
    bool LogHas(const std::string& part) const;
    int BoxesContaining(const std::string& part) const;

    std::filesystem::path directory;
    std::filesystem::path previousDirectory;
    host::HeadlessConfig config;
    host::HeadlessHost* headless = nullptr;
    bool started = false;
    bool initialized = false;  // what Initialize answered
};

}  // namespace engine_audio
