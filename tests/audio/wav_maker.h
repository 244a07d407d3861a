// Builds PCM WAV files in memory for the tests: any layout of samples, or a mono sine.
#pragma once

#include <cstdint>
#include <vector>

namespace audio_test {

// A PCM WAV file: the RIFF header, a 16-byte format chunk and one data chunk.
std::vector<uint8_t> WavFile(int rate, int channels, int bits, const std::vector<uint8_t>& data);
// `seconds` of a mono 16-bit sine at `amplitude`.
std::vector<uint8_t> SineWav(int rate, double hz, double seconds, double amplitude);

}  // namespace audio_test
