// MP3 and WMA music through the engine: pieces made here with FFmpeg's encoders play, tell the window
// their end with message 0x8001, and repeat or stop as PlayMusic asked; volume, pause with the focus,
// and the failures of building, rendering and running a graph.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "audio/media_maker.h"
#include "engine/media/music.h"
#include "engine/runtime/windx.h"
#include "engine_audio_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine_audio::EngineAudioTest;
using engine_audio::Rms;

// Encodes a short and a long sine tone once for the suite, in both formats, and runs every test on
// each format. A test sets any faults in config, calls Start, loads a tone into its MusicQ and
// hands it to the global Tesmar engine. Listen then moves time on and returns the mix, which is
// judged by its RMS level or by Heard's pattern of loud and quiet windows. Faults have to be set
// before Start, because the first creation of a filter graph happens during start-up.
constexpr double Amplitude = 0.5;  // of full scale
// The RMS of a sine is its peak divided by the square root of two: 16383.5 / 1.414 is about 11585.
const double ToneRms = Amplitude * 32767.0 / std::sqrt(2.0);

// The extension names both the file and the test; the encoder and container are FFmpeg's own
// names, and must suit each other.
struct Format {
    const char* extension;
    const char* encoder;
    const char* container;
};

// GoogleTest finds this by argument-dependent lookup and prints the extension for a parameter
// instead of its raw bytes.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.extension;
}

host::Event FocusEvent(host::EventType type) {
    host::Event event;
    event.type = type;
    return event;
}

// Whether each 100 ms window of the mix is heard (above a tenth of the tone).
std::string Heard(const std::vector<int16_t>& mix) {
    std::string pattern;
    // The mix is interleaved stereo, so half its size is the frame count, and 4410 frames are 100
    // ms at 44.1 kHz. A last window that is not full is dropped: 13230 frames give three
    // characters.
    for (size_t from = 0; from + 4410 <= mix.size() / 2; from += 4410) {
        pattern += Rms(mix, 0, from, from + 4410) > ToneRms * 0.1 ? '#' : '.';
    }
    return pattern;
}

class MediaMusic : public EngineAudioTest, public ::testing::WithParamInterface<Format> {
  protected:
    // Both formats are encoded here because a static suite function runs before any test and has
    // no GetParam to ask.
    static void SetUpTestSuite() {
        // The process id keeps test processes that run side by side from writing to, or removing,
        // each other's folder.
        media = fs::temp_directory_path() / ("tesmar_engine_media_" + std::to_string(getpid()));
        fs::create_directories(media);
        for (const Format& f : {Format{"mp3", "libmp3lame", "mp3"}, Format{"wma", "wmav2", "asf"}}) {
            std::string error;
            for (const auto& [name, seconds] : {std::pair{"Tune.", 0.5}, std::pair{"Long.", 2.0}}) {
                ASSERT_TRUE(audio_test::EncodeSine((media / (name + std::string(f.extension))).string(),
                                                   f.encoder, f.container, seconds, 441.0, Amplitude, &error))
                    << error;
            }
        }
    }
    static void TearDownTestSuite() { fs::remove_all(media); }

    // Half a second, for the repeats; two seconds, for levels measured within one play.
    std::string Tune() const { return (media / (std::string("Tune.") + GetParam().extension)).string(); }
    std::string LongTune() const { return (media / (std::string("Long.") + GetParam().extension)).string(); }

    static inline fs::path media;
    MusicQ music;
};

// The lambda makes the extension the test's suffix; GoogleTest wants such names unique and
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Formats, MediaMusic,
                         ::testing::Values(Format{"mp3", "libmp3lame", "mp3"}, Format{"wma", "wmav2", "asf"}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST_P(MediaMusic, PlaysOnceAndRewindsAsManyTimesAsAskedThenStops) {
    Start();
    ASSERT_TRUE(music.Load(Tune().c_str()));
    EXPECT_EQ(music.kind, MusicQ::KindMedia);
    Tesmar.PlayMusic(&music, 2, 1.0f, 0.0f, 1.0f, 1.0f);  // three plays in all
    EXPECT_EQ(music.repeatsLeft, 2);
    EXPECT_TRUE(Tesmar.IsMusicPlaying(&music));
    // REFTIME is a double in seconds. The length is read back rather than assumed, since an
    // encoded piece need not last exactly half a second.
    REFTIME duration = 0;
    music.mediaPosition->get_Duration(&duration);
    ASSERT_NEAR(duration, 0.5, 0.1);
    const auto mix = Listen(2000);
    const std::string heard = Heard(mix);
    // With a duration of 0.52, 3 x 0.52 x 10 = 15.6, cut to 15 windows that must all be loud. A
    // silence between plays long enough to empty a window would show here.
    const auto playedWindows = static_cast<size_t>(3 * duration * 10);  // whole 100 ms windows of sound
    EXPECT_EQ(heard.substr(0, playedWindows), std::string(playedWindows, '#')) << heard;
    // The window where the last play ends may hold some of it.
    EXPECT_EQ(heard.substr(playedWindows + 2), std::string(20 - playedWindows - 2, '.')) << heard;
    EXPECT_EQ(music.repeatsLeft, 0);
    // Ended: still current and "playing" as far as its state goes.
    EXPECT_EQ(Tesmar.currentMusic, &music);
    EXPECT_EQ(music.GetPlayState(), 1);
    // Losing and regaining the focus runs it again from the start.
    headless->QueueEvent(FocusEvent(host::EventType::FocusLost));
    PumpMessages();
    EXPECT_EQ(music.GetPlayState(), 2);
    headless->QueueEvent(FocusEvent(host::EventType::FocusGained));
    PumpMessages();
    // Only four windows are checked because no repeats are left, and a single play lasts just
    // about half a second.
    EXPECT_EQ(Heard(Listen(800)).substr(0, 4), "####");
}

TEST_P(MediaMusic, EndlessMusicKeepsRepeatingAndStopRewindsIt) {
    Start();
    ASSERT_TRUE(music.Load(Tune().c_str()));
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    // A repeat count of 0 asks for endless play, which is kept as a counter starting at 32767.
    EXPECT_EQ(music.repeatsLeft, 32767);
    REFTIME duration = 0;
    music.mediaPosition->get_Duration(&duration);
    const std::string heard = Heard(Listen(3000));
    EXPECT_EQ(heard, std::string(30, '#'));
    // One repeat is used up at each end reached: with a duration of 0.52, 3.0 / 0.52 = 5.77, so
    // five ends have passed and 32762 are left.
    EXPECT_EQ(music.repeatsLeft, 32767 - static_cast<int>(3.0 / duration));
    // A null pointer stops the current music. The 1.0 does not delay the stop here: the state is 0
    // at once and the next 300 ms are silent.
    Tesmar.StopMusic(nullptr, 1.0f);
    EXPECT_EQ(music.GetPlayState(), 0);
    EXPECT_EQ(Tesmar.currentMusic, nullptr);
    EXPECT_EQ(Heard(Listen(300)), "...");
    // Starting at -1 makes the test fail if the call writes no position.
    REFTIME position = -1;
    music.mediaPosition->get_CurrentPosition(&position);
    EXPECT_DOUBLE_EQ(position, 0.0);
}

TEST_P(MediaMusic, VolumeIsTheEnginesDecibelsTimesTheMasterVolumeAndPauseHolds) {
    Start();
    ASSERT_TRUE(music.Load(LongTune().c_str()));
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    // Frames 2205 to 13230 are 50 to 300 ms, so the first moments after a start or a volume change
    // stay out of the level.
    const double full = Rms(Listen(300), 0, 2205, 13230);
    EXPECT_NEAR(full, ToneRms, ToneRms * 0.15);
    Tesmar.SetMusicVolume(&music, 0.5f);
    // -693 is 1000 x ln 0.5, taken as hundredths of a decibel, so half volume gives a ratio of
    // about 0.45 and not 0.5.
    EXPECT_NEAR(Rms(Listen(300), 0, 2205, 13230) / full, std::pow(10.0, -693 / 2000.0), 0.03);
    Tesmar.SetMusicMasterVolume(0.5f);
    // The music's own volume is set again after the master volume, and the product is measured
    // only then: 1000 x ln 0.25 is -1386, a ratio of about 0.20.
    Tesmar.SetMusicVolume(&music, 0.5f);  // 0.25 in all
    EXPECT_NEAR(Rms(Listen(300), 0, 2205, 13230) / full, std::pow(10.0, -1386 / 2000.0), 0.03);
    Tesmar.PauseMusic();
    EXPECT_EQ(Heard(Listen(300)), "...");
    Tesmar.ResumeMusic();
    EXPECT_EQ(Heard(Listen(200)), "##");
}

// Each fault hits one call, so each attempt gets one step further than the last: building the
// graph, setting the notification, then running it. The log's last line is read right after each
// attempt, before another can add to it.
TEST_P(MediaMusic, GraphFailuresAreLogged) {
    // The first CoCreateInstance of a filter graph is the start-up's test for DirectShow.
    config.faults = {{"CoCreateInstance(CLSID_FilterGraph)", 2, static_cast<int32_t>(E_FAIL), 1},
                     {"IMediaEventEx::SetNotifyWindow", 1, static_cast<int32_t>(E_FAIL), 1},
                     {"IMediaControl::Run", 1, static_cast<int32_t>(E_FAIL), 1}};
    Start();
    ASSERT_TRUE(Tesmar.HasDirectShow());
    EXPECT_FALSE(music.Load(Tune().c_str()));
    EXPECT_EQ(Log().back(), "WinDX: Failed to create graph builder.");
    EXPECT_FALSE(music.Load(Tune().c_str()));
    EXPECT_EQ(Log().back(), "WinDX: Failed to set music notify callback.");
    EXPECT_EQ(music.kind, MusicQ::KindNone);

    // The right extension gets the file past the choice of format, so that it is the rendering
    // that fails.
    engine_audio::WriteBytes(directory / (std::string("Broken.") + GetParam().extension),
                             std::vector<uint8_t>(300, 0x5A));
    const std::string broken = std::string("Broken.") + GetParam().extension;
    EXPECT_FALSE(music.Load(broken.c_str()));
    EXPECT_EQ(Log().back(), "MusicQ: Failed to render (load) the file " + broken + ".");
    // A failed rendering leaves the object a media one, unlike the failed notification above,
    // which leaves KindNone.
    EXPECT_EQ(music.kind, MusicQ::KindMedia);

    ASSERT_TRUE(music.Load(Tune().c_str()));
    Tesmar.PlayMusic(&music, 1, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Log().back(), "WinDX: Failed to Run MP3");
    EXPECT_EQ(music.GetPlayState(), 0);
    EXPECT_EQ(headless->BoxLog().size(), 0u);
}

TEST_P(MediaMusic, WithoutDirectShowMediaFilesDoNotLoadAndSayNothing) {
    config.faults = {{"CoCreateInstance(CLSID_FilterGraph)", 1, static_cast<int32_t>(E_FAIL), 1}};
    Start();
    EXPECT_FALSE(Tesmar.HasDirectShow());
    // Counted after Start, so that the lines logged by start-up do not matter.
    const size_t logLines = Log().size();
    EXPECT_FALSE(music.Load(Tune().c_str()));
    EXPECT_EQ(Log().size(), logLines);
    EXPECT_EQ(headless->BoxLog().size(), 0u);
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(headless->BoxLog().size(), 0u);
    EXPECT_FALSE(Tesmar.IsMusicPlaying(&music));
}

TEST_P(MediaMusic, WithSoundOffMediaMusicStillPlaysButSilentlyUntilTheMasterVolumeIsSet) {
    Start(AUDIO_NOSOUND);
    ASSERT_TRUE(Tesmar.HasDirectShow());
    ASSERT_TRUE(music.Load(Tune().c_str()));
    // Endless play is needed: the two listens take 600 ms, longer than one play of the tune.
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Heard(Listen(300)), "...");
    Tesmar.SetMusicMasterVolume(1.0f);
    Tesmar.SetMusicVolume(&music, 1.0f);
    EXPECT_EQ(Heard(Listen(300)), "###");
}

}  // namespace
