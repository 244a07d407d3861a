// PCM WAV files for the tests, built byte by byte.
#include "wav_maker.h"

#include <cmath>
#include <string>

namespace audio_test {

namespace {

// Serialises sample data into an in-memory RIFF/WAVE file. SineWav renders samples to bytes and
// WavFile puts the header in front; numbers in both go through PutLe, so the result does not
// depend on the byte order of the machine.
constexpr double Pi = 3.14159265358979323846;

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    for (const char c : text) {
        out.push_back(static_cast<uint8_t>(c));
    }
}

}  // namespace

std::vector<uint8_t> WavFile(int rate, int channels, int bits, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> file;
    const int blockAlign = bits / 8 * channels;
    PutText(file, "RIFF");
    // The RIFF size leaves out its own tag and size field: 4 for WAVE, 24 for the format chunk and
    // 8 for the data chunk's header make 36. With 100 data bytes the field holds 136 and the file
    // is 144 bytes long.
    PutLe(file, static_cast<uint32_t>(36 + data.size()), 4);
    PutText(file, "WAVEfmt ");
    PutLe(file, 16, 4);
    PutLe(file, 1, 2);
    PutLe(file, static_cast<uint32_t>(channels), 2);
    PutLe(file, static_cast<uint32_t>(rate), 4);
    PutLe(file, static_cast<uint32_t>(rate * blockAlign), 4);
    PutLe(file, static_cast<uint32_t>(blockAlign), 2);
    PutLe(file, static_cast<uint32_t>(bits), 2);
    PutText(file, "data");
    PutLe(file, static_cast<uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

std::vector<uint8_t> SineWav(int rate, double hz, double seconds, double amplitude) {
    std::vector<uint8_t> data;
    const int frames = static_cast<int>(std::lround(rate * seconds));
    for (int i = 0; i < frames; ++i) {
        // The amplitude is in 16-bit sample units, so it must stay within 32767 to fit the cast.
        const auto sample = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * Pi * hz * i / rate)));
        PutLe(data, static_cast<uint16_t>(sample), 2);
    }
    return WavFile(rate, 1, 16, data);
}

}  // namespace audio_test
