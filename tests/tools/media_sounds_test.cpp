// The built media tree's sounds and tune, loaded by the engine the way the games load them: each
// WAV through SoundQ::Load with no box (PCM 16-bit mono 22050 Hz, peaks near -3 dBFS, quiet ends),
// the puzzle tune through MusicQ::Load and heard; the tune's layout read by the MIDI reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/media/music.h"
#include "engine/media/sound.h"
#include "engine/runtime/windx.h"
#include "engine_audio_fixture.h"
#include "platform/dmusic/midi_file.h"
#include "samples/game_run.h"

namespace {

namespace fs = std::filesystem;
using engine_audio::EngineAudioTest;
using engine_audio::Rms;

// A file that cannot be opened gives an empty vector and no error, so callers must check the size
// or the parsed result.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MediaSounds : public EngineAudioTest {
  protected:
    // The inherited set-up runs first, then both media folders are copied below directory.
    // fs::copy throws on failure, so a folder missing from the built tree fails the test here
    // rather than at a later load.
    void SetUp() override {
        EngineAudioTest::SetUp();
        for (const char* folder : {"BrambletSounds", "Sounds"}) {
            fs::copy(game_run::MediaTree() / folder, directory / folder, fs::copy_options::recursive);
        }
    }
};

struct Effect {
    const char* path;  // as the game names it
    // Upper limit for GetSeconds, exclusive; the lower limit of 0.1 s is common to all five
    // effects.
    double longestSeconds;
};

TEST_F(MediaSounds, EveryEffectLoadsAsShortCleanSixteenBitMonoPeakingNearMinusThreeDecibels) {
    Start();
    const Effect effects[] = {{"BrambletSounds\\gameover.wav", 3.0},
                              {"BrambletSounds\\poof.wav", 0.8},
                              {"BrambletSounds\\spin.wav", 0.5},
                              {"BrambletSounds\\stick.wav", 0.5},
                              {"Sounds\\torpedo.wav", 0.5}};
    for (const Effect& effect : effects) {
        SCOPED_TRACE(effect.path);
        SoundQ sound;
        // Asserted, because the checks below read the loaded data.
        ASSERT_TRUE(sound.Load(effect.path));
        EXPECT_EQ(sound.GetSampleRate(), 22050u);
        EXPECT_EQ(sound.GetBitsPerSample(), 16);
        EXPECT_EQ(sound.GetChannels(), 1);
        EXPECT_GT(sound.GetSeconds(), 0.1f);
        EXPECT_LT(sound.GetSeconds(), effect.longestSeconds);
        const auto* samples = reinterpret_cast<const int16_t*>(sound.GetData());
        const int count = sound.GetSampleCount();
        // Guards what follows: with no samples, samples[0] and samples[count - 1] would read
        // outside the data.
        ASSERT_GT(count, 100);
        int peak = 0;
        for (int i = 0; i < count; ++i) {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        }
        // Decibels relative to 32768. A peak of 23198 gives -3.0, and the tolerance admits roughly
        // 22670 to 23738. An all-zero file gives minus infinity and fails.
        EXPECT_NEAR(20 * std::log10(peak / 32768.0), -3.0, 0.2);
        // No click at either end: the first and last samples are near silence.
        EXPECT_LT(std::abs(samples[0]), 300);
        EXPECT_LT(std::abs(samples[count - 1]), 300);
    }
    EXPECT_EQ(BoxesContaining(""), 0);
}

TEST_F(MediaSounds, WavFilesCarryTheHeaderInTheSimplestLayout) {
    for (const char* path : {"BrambletSounds/gameover.wav", "BrambletSounds/poof.wav",
                             "BrambletSounds/spin.wav", "BrambletSounds/stick.wav", "Sounds/torpedo.wav"}) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> bytes = ReadBytes(directory / path);
        // The simplest header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk, 8 for
        // the data chunk's name and size. Asserting more than that also keeps the fixed offsets
        // below inside the vector.
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
        // Offset 36 is 12 + 8 + 16, so this holds when the format chunk has a 16-byte body and no
        // other chunk stands before the data.
        EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
        const uint32_t riffSize =
            bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
        // The RIFF size leaves out its own first eight bytes, the tag and the size field, hence
        // the + 8.
        EXPECT_EQ(riffSize + 8, bytes.size());
    }
}

TEST_F(MediaSounds, TheTorpedoShotSpendsItsEnergyBeforeTheNextRestart) {
    Start();
    SoundQ sound;
    ASSERT_TRUE(sound.Load("Sounds\\torpedo.wav"));
    const auto* samples = reinterpret_cast<const int16_t*>(sound.GetData());
    // Integer arithmetic: 22050 * 67 / 1000 gives 1477 samples.
    const int restart = 22050 * 67 / 1000;  // fire held restarts it every 67 ms
    ASSERT_GT(sound.GetSampleCount(), restart);
    // Sums of squared samples on either side of the restart point. The final check asks for more
    // than four fifths of the total energy within the first 1477 samples, so a restart cuts off
    // little of the shot.
    double before = 0, after = 0;
    for (int i = 0; i < sound.GetSampleCount(); ++i) {
        (i < restart ? before : after) += static_cast<double>(samples[i]) * samples[i];
    }
    EXPECT_GT(before, 4 * after);
}

TEST_F(MediaSounds, TheTuneLoadsAndIsHeard) {
    Start();
    MusicQ music;
    ASSERT_TRUE(music.Load("BrambletSounds\\acs.mid"));
    EXPECT_EQ(music.kind, MusicQ::KindMidi);
    Tesmar.PlayMusic(&music, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    // The mix holds two samples per frame, so mix.size() / 2 is its length in frames. The windows
    // start at frame 44100 and are 22050 frames long; a shorter remainder at the end is not
    // measured.
    const std::vector<int16_t> mix = Listen(4000);
    // Every half second after the fade-in holds music.
    for (size_t from = 44100; from + 22050 <= mix.size() / 2; from += 22050) {
        SCOPED_TRACE(from);
        EXPECT_GT(Rms(mix, 0, from, from + 22050), 300.0);
        EXPECT_GT(Rms(mix, 1, from, from + 22050), 300.0);
    }
    // PlayMusic was given the address of a local, so the tune is stopped while that object still
    // exists.
    Tesmar.StopMusic(&music, 0.0f);
    EXPECT_EQ(BoxesContaining(""), 0);
}

TEST(MediaTune, LoopsAboutAMinuteOnFewChannelsWithDrumsAndNoVolumeOrBendEvents) {
    const std::vector<uint8_t> bytes = ReadBytes(game_run::MediaTree() / "BrambletSounds" / "acs.mid");
    std::string error;
    const auto song = dmusic_internal::ReadMidiFile(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(song.has_value()) << error;
    ASSERT_FALSE(song->events.empty());

    bool tempoAtStart = false;
    std::set<int> channels;
    int32_t lastNoteOff = 0;
    for (const auto& e : song->events) {
        if (e.kind == dmusic_internal::MidiEvent::Kind::Tempo) {
            // One tempo event at tick 0 is enough. It matters because the length in seconds below
            // is worked out from TempoAt(0).
            tempoAtStart |= e.tick == 0;
            continue;
        }
        // The high four bits of a status byte give the message type and the low four the channel:
        // 0x99 is a note-on, 0x90, on channel index 9.
        const int type = e.status & 0xF0;
        EXPECT_NE(type, 0xE0) << "pitch bend at " << e.tick;
        EXPECT_FALSE(type == 0xB0 && e.data1 == 7) << "volume at " << e.tick;
        // A note-on with velocity 0 means note-off in MIDI, so it does not mark a channel as used
        // and is counted with the 0x80 events below.
        if (type == 0x90 && e.data2 > 0) {
            channels.insert(e.status & 0x0F);
        }
        if (type == 0x80 || (type == 0x90 && e.data2 == 0)) {
            lastNoteOff = std::max(lastNoteOff, e.tick);
        }
    }
    EXPECT_TRUE(tempoAtStart);
    // Channel indices start at 0 in the status byte, so index 9 is the channel musicians call 10.
    EXPECT_TRUE(channels.count(9)) << "drums on channel 10";
    EXPECT_GE(channels.size(), 4u);
    EXPECT_LE(channels.size(), 6u);

    // The song ends on a bar line of 4/4 and no note rings past it.
    const int32_t bar = 4 * dmusic_internal::MusicTicksPerQuarter;
    EXPECT_EQ(song->length % bar, 0);
    EXPECT_LE(lastNoteOff, song->length);
    // Ticks become quarter notes, then seconds through the tempo in quarters per minute: 128
    // quarters at 120 would last 64 s.
    const double seconds =
        song->length / static_cast<double>(dmusic_internal::MusicTicksPerQuarter) * 60.0 / song->TempoAt(0);
    EXPECT_GT(seconds, 45.0);
    EXPECT_LT(seconds, 75.0);
}

}  // namespace
