// The synthesiser loading beside the program: a sequencer used while its SoundFont still loads gives
// every sample a sequencer that waited for it at once gives, and SoundFonts that are missing, not
// SoundFonts or damaged inside fail as they always did.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "midi_maker.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/sequencer.h"

namespace {

namespace fs = std::filesystem;
using dmusic_internal::CurveRequest;
using dmusic_internal::MidiSong;
using dmusic_internal::Sequencer;

constexpr int Rate = 44100;

// A chord on a bright program with full reverb and chorus sends, a bend and a program change while
// it sounds: what the synthesiser's effects and channel state make of it shows in every sample.
std::shared_ptr<const MidiSong> ChorusedChord() {
    audio_test::MidiTrack track;
    track.Message(0, {0xB0, 91, 127})
        .Message(0, {0xB0, 93, 127})
        .Message(0, {0xC0, 19})
        .Message(0, {0x90, 60, 100})
        .Message(0, {0x90, 67, 90})
        .Message(240, {0xE0, 0x00, 0x50})
        .Message(240, {0xC0, 80})
        .Message(0, {0x90, 72, 110})
        .Message(480, {0x80, 60, 0})
        .Message(0, {0x80, 67, 0})
        .Message(0, {0x80, 72, 0})
        .End(480);
    const std::vector<uint8_t> file = audio_test::MidiFile(0, 480, {track});
    auto song = dmusic_internal::ReadMidiFile(file.data(), file.size());
    EXPECT_TRUE(song.has_value());
    return std::make_shared<const MidiSong>(std::move(*song));
}

// One thing done to a sequencer; the same steps run on both sequencers compared.
using Step = std::function<void(Sequencer&, std::vector<float>&)>;

Step Mix(int frames, int pull = 1024) {
    return [=](Sequencer& sequencer, std::vector<float>& out) {
        for (int done = 0; done < frames; done += pull) {
            const int now = std::min(pull, frames - done);
            std::vector<float> block(static_cast<size_t>(now) * 2, 0.0f);
            sequencer.MixInto(block.data(), now);
            out.insert(out.end(), block.begin(), block.end());
        }
    };
}

Step Play(std::shared_ptr<const MidiSong> song, uint64_t id = 1) {
    return [=](Sequencer& sequencer, std::vector<float>&) { sequencer.Play(song, 0, id); };
}

Step Stop() {
    return [](Sequencer& sequencer, std::vector<float>&) { sequencer.StopAt(0, -1.0); };
}

Step Fade(int fromValue, int toValue, int frames) {
    return [=](Sequencer& sequencer, std::vector<float>&) {
        CurveRequest fade;
        fade.startValue = fromValue;
        fade.endValue = toValue;
        fade.startFrame = sequencer.FramesRendered();
        fade.durationFrames = frames;
        sequencer.AddCurve(fade);
    };
}

Step Bend(int value) {
    return [=](Sequencer& sequencer, std::vector<float>&) {
        CurveRequest bend;
        bend.target = CurveRequest::Target::PitchBend;
        bend.shape = DMUS_CURVES_INSTANT;
        bend.startValue = value;
        bend.endValue = value;
        bend.startFrame = sequencer.FramesRendered();
        sequencer.AddCurve(bend);
    };
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
    size_t heardFrom;  // the first frame a segment plays in: before it only the reverb's noise
};

std::vector<Scenario> Scenarios(const std::shared_ptr<const MidiSong>& song) {
    return {
        {"plays at once", {Play(song), Mix(Rate)}, 0},
        {"after silence pulled in odd sizes", {Mix(3000, 735), Play(song), Mix(Rate, 735)}, 3000},
        {"after a fade and a bend with no segment",
         {Fade(0, 110, 4000), Bend(9000), Mix(6000), Play(song), Mix(Rate)},
         6000},
        {"after more silence than is kept for it",
         {Mix(dmusic_internal::LongestSynthesizerDeferral + 3000), Play(song), Mix(Rate)},
         dmusic_internal::LongestSynthesizerDeferral + 3000},
        {"stopped before it sounded, then played",
         {Mix(500), Play(song, 1), Stop(), Mix(2000), Play(song, 2), Mix(Rate)},
         500},
    };
}

std::vector<float> RunSteps(Sequencer& sequencer, const std::vector<Step>& steps) {
    std::vector<float> out;
    for (const Step& step : steps) {
        step(sequencer, out);
    }
    return out;
}

double Peak(const std::vector<float>& mix, size_t fromFrame) {
    double peak = 0.0;
    for (size_t i = fromFrame * 2; i < mix.size(); ++i) {
        peak = std::max(peak, std::fabs(static_cast<double>(mix[i])));
    }
    return peak;
}

class SynthesizerLoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& font : Sequencer::DefaultSoundFonts()) {
            if (dmusic_internal::LooksLikeSoundFont(font)) {
                soundFont = font;
                break;
            }
        }
        if (soundFont.empty()) {
            GTEST_SKIP() << "no General MIDI SoundFont is installed";
        }
        folder =
            fs::temp_directory_path() / ("tesmar_synth_load_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string WriteFile(const std::string& name, const std::string& bytes) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // A sequencer that waits for its synthesiser as soon as its port opens.
    std::unique_ptr<Sequencer> LoadedAtOnce(std::vector<std::string> fonts) {
        auto sequencer = std::make_unique<Sequencer>(std::move(fonts));
        std::string error;
        EXPECT_TRUE(sequencer->OpenSynthesizer(&error)) << error;
        EXPECT_TRUE(sequencer->HasSynthesizer());
        return sequencer;
    }

    std::string soundFont;
    fs::path folder;
};

TEST_F(SynthesizerLoadTest, UsedWhileLoadingItPlaysEverySampleAsIfLoadedAtOnce) {
    const auto song = ChorusedChord();
    for (const Scenario& scenario : Scenarios(song)) {
        SCOPED_TRACE(scenario.name);
        auto atOnce = LoadedAtOnce({soundFont});
        Sequencer lazy({soundFont});
        std::string error;
        ASSERT_TRUE(lazy.OpenSynthesizer(&error)) << error;

        const std::vector<float> expected = RunSteps(*atOnce, scenario.steps);
        const std::vector<float> got = RunSteps(lazy, scenario.steps);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_GT(Peak(expected, scenario.heardFrom), 1000.0);  // the song is heard
        // Before the song only the reverb's noise, far below a 16-bit step, which the lazy one
        // leaves out; from the song on, every sample the same to the bit.
        const size_t heard = scenario.heardFrom * 2;
        for (size_t i = 0; i < heard; ++i) {
            ASSERT_EQ(got[i], 0.0f) << "sample " << i;
            ASSERT_LT(std::fabs(expected[i]), 0.01f) << "sample " << i;
        }
        size_t differing = 0;
        for (size_t i = heard; i < got.size(); ++i) {
            differing += got[i] != expected[i] ? 1 : 0;
        }
        EXPECT_EQ(differing, 0u);
        EXPECT_EQ(lazy.FramesRendered(), atOnce->FramesRendered());
        EXPECT_EQ(lazy.MusicTime(), atOnce->MusicTime());
    }
}

TEST_F(SynthesizerLoadTest, WithoutASoundFontThePortDoesNotOpen) {
    const std::vector<std::vector<std::string>> noSoundFont = {
        {},
        {(folder / "missing.sf2").string()},
        {WriteFile("words.sf2", "this is not a SoundFont, only a few words")},
        {WriteFile("wave.sf2", std::string("RIFF\x24\0\0\0WAVEfmt ", 16))},
        {WriteFile("short.sf2", "RIFF")},
    };
    for (const auto& fonts : noSoundFont) {
        Sequencer sequencer(fonts);
        std::string error;
        EXPECT_FALSE(sequencer.OpenSynthesizer(&error));
        EXPECT_EQ(error, "no General MIDI SoundFont could be loaded");
        EXPECT_FALSE(sequencer.HasSynthesizer());
    }
}

TEST_F(SynthesizerLoadTest, ASoundFontDamagedInsideIsPassedOverForTheNext) {
    const std::string damaged = WriteFile(
        "damaged.sf2", std::string("RIFF\x40\0\0\0sfbkLIST\x30\0\0\0INFOjunk", 28) + std::string(40, 'x'));
    ASSERT_TRUE(dmusic_internal::LooksLikeSoundFont(damaged));
    const auto song = ChorusedChord();

    // Alone, it opens the port (only loading shows the damage), then leaves the sequencer silent.
    Sequencer alone({damaged});
    std::string error;
    EXPECT_TRUE(alone.OpenSynthesizer(&error));
    const std::vector<float> silent = RunSteps(alone, {Play(song), Mix(Rate / 2)});
    EXPECT_FALSE(alone.HasSynthesizer());
    EXPECT_EQ(Peak(silent, 0), 0.0);
    EXPECT_GT(alone.MusicTime(), 0.0);  // the song still runs its course in music time

    // Before a good one, the good one plays exactly as it does alone.
    auto good = LoadedAtOnce({soundFont});
    Sequencer second({damaged, soundFont});
    ASSERT_TRUE(second.OpenSynthesizer(&error));
    const std::vector<Step> steps = {Play(song), Mix(Rate / 2)};
    EXPECT_EQ(RunSteps(second, steps), RunSteps(*good, steps));
    EXPECT_TRUE(second.HasSynthesizer());
}

// Destroyed while its SoundFont loads, a sequencer waits for the load and frees what it made.
TEST_F(SynthesizerLoadTest, ClosedWhileLoadingItWaitsAndFreesTheLoad) {
    for (int i = 0; i < 3; ++i) {
        Sequencer sequencer({soundFont});
        std::string error;
        ASSERT_TRUE(sequencer.OpenSynthesizer(&error));
        std::vector<float> block(128, 0.0f);
        sequencer.MixInto(block.data(), 64);
        EXPECT_EQ(Peak(block, 0), 0.0);  // kept for the synthesiser, not heard
    }
}

}  // namespace
