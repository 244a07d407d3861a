// Writes the puzzle runs' media: JPEG through stb_image_write, GIF and BMP byte by byte, WAV and MIDI
// through the audio tests' makers.
#include "puzzle_media.h"

#include <cmath>

#include "audio/midi_maker.h"
#include "audio/wav_maker.h"

// The library's own initialisers leave fields to zero, which -Wextra reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace puzzle_run {

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Kinds 0 to 7: each has a channel of 255, far above anything the background shows.
constexpr Rgb KindColours[8] = {
    {255, 0, 0},   {0, 255, 0},   {255, 255, 0}, {255, 0, 255},
    {0, 255, 255}, {255, 128, 0}, {128, 255, 0}, {255, 255, 255},
};

void PutLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

std::vector<uint8_t> Jpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    std::vector<uint8_t> file;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            const auto* bytes = static_cast<const uint8_t*>(data);
            out->insert(out->end(), bytes, bytes + size);
        },
        &file, width, height, 3, rgb.data(), 100);
    return file;
}

// A 24-bit BMP, bottom row first as the format stores it.
std::vector<uint8_t> Bmp24(int width, int height, Rgb colour) {
    const int stride = (width * 3 + 3) & ~3;
    std::vector<uint8_t> file{'B', 'M'};
    PutLe(file, static_cast<uint32_t>(54 + stride * height), 4);
    PutLe(file, 0, 4);
    PutLe(file, 54, 4);
    PutLe(file, 40, 4);
    PutLe(file, static_cast<uint32_t>(width), 4);
    PutLe(file, static_cast<uint32_t>(height), 4);
    PutLe(file, 1, 2);
    PutLe(file, 24, 2);
    for (int i = 0; i < 6; ++i) {
        PutLe(file, 0, 4);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            file.push_back(colour.b);
            file.push_back(colour.g);
            file.push_back(colour.r);
        }
        for (int pad = width * 3; pad < stride; ++pad) {
            file.push_back(0);
        }
    }
    return file;
}

std::vector<uint8_t> PieceSheet() {
    constexpr int side = 256;
    std::vector<uint8_t> rgb(side * side * 3, 0);
    for (int kind = 0; kind < 8; ++kind) {
        const int left = kind < 4 ? 0 : 128;
        const int top = (kind % 4) * 64;
        for (int y = top; y < top + 64; ++y) {
            for (int x = left; x < left + 64; ++x) {
                uint8_t* pixel = &rgb[(y * side + x) * 3];
                pixel[0] = KindColours[kind].r;
                pixel[1] = KindColours[kind].g;
                pixel[2] = KindColours[kind].b;
            }
        }
    }
    return Jpeg(side, side, rgb);
}

// Every cell a white bar standing on the cell's floor, with a black border of one pixel: the bar of
// cell column c is c % 14 + 1 pixels high, so that the digits (cell columns 1 to 10) differ.
std::vector<uint8_t> BlockFont() {
    std::vector<bool> white(256 * 96);
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int cx = x % 16, cy = y % 16;
            const int barHeight = (x / 16) % 14 + 1;
            white[y * 256 + x] = cx >= 1 && cx <= 14 && cy <= 14 && cy > 14 - barHeight;
        }
    }
    return TwoColourGif(256, 96, white);
}

std::vector<uint8_t> Sine(double hz, double seconds) {
    return audio_test::SineWav(22050, hz, seconds, 12000);
}

}  // namespace

std::vector<uint8_t> TwoColourGif(int width, int height, const std::vector<bool>& white) {
    std::vector<uint8_t> file{'G', 'I', 'F', '8', '9', 'a'};
    PutLe(file, static_cast<uint32_t>(width), 2);
    PutLe(file, static_cast<uint32_t>(height), 2);
    file.insert(file.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // a global table: black, white
    file.push_back(0x2C);
    PutLe(file, 0, 4);
    PutLe(file, static_cast<uint32_t>(width), 2);
    PutLe(file, static_cast<uint32_t>(height), 2);
    file.push_back(0);
    // LZW with a minimum code size of 7: codes of 8 bits, so each code is one byte. A clear code
    // before every 100 literals keeps the code table from growing to 9-bit codes.
    constexpr uint8_t minimumCodeSize = 7, clearCode = 128, endCode = 129;
    file.push_back(minimumCodeSize);
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < white.size(); ++i) {
        if (i % 100 == 0) {
            codes.push_back(clearCode);
        }
        codes.push_back(white[i] ? 1 : 0);
    }
    codes.push_back(endCode);
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t length = std::min<size_t>(255, codes.size() - at);
        file.push_back(static_cast<uint8_t>(length));
        file.insert(file.end(), codes.begin() + static_cast<long>(at),
                    codes.begin() + static_cast<long>(at + length));
    }
    file.push_back(0);
    file.push_back(0x3B);
    return file;
}

std::vector<uint8_t> SilentMusic(double seconds) {
    return audio_test::SustainedChord(120, static_cast<int>(std::lround(seconds * 2)), 0, {});
}

std::vector<uint8_t> ChordMusic(double seconds) {
    return audio_test::SustainedChord(120, static_cast<int>(std::lround(seconds * 2)), 0, {60, 64, 67});
}

MediaFiles PuzzleMedia(const std::vector<uint8_t>& music) {
    const std::vector<uint8_t> stars(256 * 256 * 3, StarsGrey);
    return {
        {"BrambletImages/text.gif", BlockFont()},
        {"BrambletImages/aliens.jpg", PieceSheet()},
        {"BrambletImages/aliens_alpha.gif", TwoColourGif(256, 256, std::vector<bool>(256 * 256, true))},
        {"BrambletImages/stars.jpg", Jpeg(256, 256, stars)},
        {"BrambletImages/zap.bmp", Bmp24(128, 128, Rgb{40, 40, 40})},
        {"BrambletSounds/gameover.wav", Sine(GameOverHz, 0.3)},
        {"BrambletSounds/poof.wav", Sine(PoofHz, 0.08)},
        {"BrambletSounds/spin.wav", Sine(SpinHz, 0.06)},
        {"BrambletSounds/stick.wav", Sine(StickHz, 0.06)},
        {"BrambletSounds/acs.mid", music},
    };
}

}  // namespace puzzle_run
