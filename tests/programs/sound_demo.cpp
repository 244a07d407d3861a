// A small engine game that is only heard: a sine sound effect and a MIDI piece, both made by the
// program in its working directory, played through whichever host runs (SDL's audio device, or the
// headless host's captured mix), then it ends by itself after SOUND_DEMO_SECONDS (default 3).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio/midi_maker.h"
#include "engine/media/music.h"
#include "engine/media/sound.h"
#include "engine/runtime/windx.h"

namespace {

SoundQ beep;
MusicQ piece;
int cyclesLeft = 0;

void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// One second of a 660 Hz sine, 16-bit mono at 22050 Hz.
void WriteBeep(const char* path) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 22050; ++i) {
        Put(data,
            static_cast<uint16_t>(
                static_cast<int16_t>(12000.0 * std::sin(2 * 3.14159265 * 660.0 * i / 22050))),
            2);
    }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    Put(file, static_cast<uint32_t>(36 + data.size()), 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) {
        file.push_back(static_cast<uint8_t>(c));
    }
    Put(file, 16, 4);
    Put(file, 1, 2);
    Put(file, 1, 2);
    Put(file, 22050, 4);
    Put(file, 44100, 4);
    Put(file, 2, 2);
    Put(file, 16, 2);
    for (char c : {'d', 'a', 't', 'a'}) {
        file.push_back(static_cast<uint8_t>(c));
    }
    Put(file, static_cast<uint32_t>(data.size()), 4);
    file.insert(file.end(), data.begin(), data.end());
    audio_test::WriteFile(path, file);
}

}  // namespace

void GameInit() {
    Tesmar.Initialize("Sound Demo", VIDEO_16BIT | VIDEO_WINDOWED | RUN_NOCONFIRMQUIT, 320, 240, 60);
    const char* seconds = std::getenv("SOUND_DEMO_SECONDS");
    cyclesLeft = 60 * (seconds != nullptr ? std::atoi(seconds) : 3);
    WriteBeep("demo_beep.wav");
    audio_test::WriteFile("demo_piece.mid", audio_test::SustainedChord(120.0, 8, 19, {60, 64, 67}));
    if (!beep.Load("demo_beep.wav") || !piece.Load("demo_piece.mid")) {
        std::fprintf(stderr, "sound demo: the media did not load\n");
    }
    Tesmar.PlayMusic(&piece, 0, 1.0f, 0.5f, 1.0f, 1.0f);
}

void GameRun() {
    if (cyclesLeft % 60 == 0) {
        Tesmar.PlaySoundEffect(&beep, SOUND_RESTART, 0.6f, 0.0f, 1.0f);
    }
    if (--cyclesLeft == 0) {
        Tesmar.RequestExit(false);
    }
}

void GameDraw() {}
