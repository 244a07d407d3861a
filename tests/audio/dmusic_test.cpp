// DirectMusic: MIDI files made here, loaded, played through FluidSynth into the mix, with music time,
// repeats, stops, master tempo and volume (the engine's pause), curve messages, and failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "audio_test_host.h"
#include "midi_maker.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/dmusic_internal.h"

namespace {

namespace fs = std::filesystem;
using audio_test::AudioTestHost;
using audio_test::PeakAbs;
using audio_test::Rms;

// Each test makes a MIDI file in memory, writes it to a folder of its own, loads it through the
// loader and plays it on the fixture's performance. Music advances with the frames a test pulls
// from the host, so pulling Rate frames is one second of playing and no real waiting is needed.
// What happened is then read from the level or pitch of the pulled mix, from music time and from
// whether the segment still plays. LoadSegment has to come before Play, and the performance needs
// Init and then AddPort before either.
constexpr int Rate = 44100;
constexpr int ChurchOrgan = 19;  // sustains at a steady level while a key is held
constexpr int SquareLead = 80;

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// The period in frames of the left channel, by the strongest autocorrelation between two lags.
double PeriodOf(const std::vector<int16_t>& mix, int minLag, int maxLag) {
    const size_t frames = mix.size() / 2;
    // Below any sum that silence can give, so a silent mix returns the shortest lag instead of
    // leaving the choice open.
    double best = -1.0;
    int bestLag = minLag;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double sum = 0.0;
        // Each sample is multiplied by the one `lag` frames later; the products add up highest
        // when the shift matches a whole period.
        for (size_t i = 0; i + static_cast<size_t>(lag) < frames; ++i) {
            sum += static_cast<double>(mix[2 * i]) * mix[2 * (i + static_cast<size_t>(lag))];
        }
        // Strictly greater, so of two equally strong lags the shorter one is kept.
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    return bestLag;
}

// Owns one performance with its port, one loader and at most one segment. A test that swaps any of
// them has to release the old one and leave a valid pointer for TearDown.
class DirectMusicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installed first, so that the performance made below opens its audio on this host.
        host = &audio_test::InstallAudioTestHost();
        folder = fs::temp_directory_path() /
                 ("tesmar_dmusic_" + std::to_string(getpid()) + "_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Sounds");
        ASSERT_EQ(dmusic_internal::CreatePerformance(IID_IDirectMusicPerformance2,
                                                     reinterpret_cast<void**>(&performance)),
                  S_OK);
        ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), S_OK);
        ASSERT_EQ(performance->AddPort(nullptr), S_OK);
        ASSERT_EQ(dmusic_internal::CreateLoader(IID_IDirectMusicLoader, reinterpret_cast<void**>(&loader)),
                  S_OK);
        std::wstring directory = Wide(folder.string());
        ASSERT_EQ(loader->SetSearchDirectory(GUID_DirectMusicAllTypes, directory.data(), FALSE), S_OK);
    }
    void TearDown() override {
        // Still null when a test loads nothing or the load fails.
        if (segment != nullptr) {
            segment->Release();
        }
        loader->Release();
        // Closed before the last reference goes, while the folder and the host are still there.
        performance->CloseDown();
        performance->Release();
        fs::remove_all(folder);
    }

    // The engine's way in: a file name with backslashes relative to the search directory.
    HRESULT Load(const std::string& windowsName, IDirectMusicSegment2** out) {
        DMUS_OBJECTDESC desc;
        // Clears the fields that are not set here and leaves the file name terminated even when it
        // is cut to the limit.
        std::memset(&desc, 0, sizeof desc);
        desc.dwSize = DMUS_OBJECTDESC_SIZE;
        desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
        desc.guidClass = CLSID_DirectMusicSegment;
        const std::wstring name = Wide(windowsName);
        std::wcsncpy(desc.wszFileName, name.c_str(), DMUS_MAX_FILENAME - 1);
        return loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<void**>(out));
    }

    // Overwrites `segment` without releasing it, so a test that loads a second time releases the
    // first itself. A failed ASSERT leaves only this helper, not the test that called it.
    void LoadSegment(const std::vector<uint8_t>& file, DWORD repeats = 0) {
        audio_test::WriteFile(folder / "Sounds" / "Piece.mid", file);
        // Differs from the path on disk in case and in the direction of the slash, so every load
        // also tests how the loader resolves Windows names.
        ASSERT_EQ(Load("sounds\\PIECE.MID", &segment), S_OK);
        ASSERT_EQ(segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, performance), S_OK);
        ASSERT_EQ(segment->SetParam(GUID_Download, 0xFFFFFFFF, 0, 0, performance), S_OK);
        // Counts the extra rounds: 0 plays the segment once, 2 plays it three times.
        ASSERT_EQ(segment->SetRepeats(repeats), S_OK);
    }

    void Play() { ASSERT_EQ(performance->PlaySegment(segment, 0, 0, nullptr), S_OK); }

    MUSIC_TIME Now() {
        // A value no test expects, so a call that fails to fill it in shows up in the comparison.
        MUSIC_TIME now = -1;
        EXPECT_EQ(performance->GetTime(nullptr, &now), S_OK);
        return now;
    }

    // The message MusicQ::SendVolumeCurve sends.
    HRESULT SendCurve(int durationMs, int endValue, int type, int startValue) {
        DMUS_CURVE_PMSG* curve = nullptr;
        HRESULT result = performance->AllocPMsg(DMUS_CURVE_PMSG_SIZE, reinterpret_cast<DMUS_PMSG**>(&curve));
        if (FAILED(result)) {
            return result;
        }
        // This wipes the size AllocPMsg has filled in as well, so it is set again on the next
        // line.
        std::memset(curve, 0, sizeof *curve);
        curve->dwSize = DMUS_CURVE_PMSG_SIZE;
        // Makes the duration below count in milliseconds and not in music ticks, so the tempo does
        // not stretch it.
        curve->dwFlags = DMUS_PMSGF_REFTIME | DMUS_PMSGF_LOCKTOREFTIME;
        curve->dwPChannel = DMUS_PCHANNEL_BROADCAST_PERFORMANCE;
        curve->dwType = DMUS_PMSGT_CURVE;
        curve->dwGroupID = 0x0FFFFFFF;
        curve->mtDuration = durationMs;
        curve->nEndValue = static_cast<short>(endValue);
        curve->bType = static_cast<BYTE>(type);
        // Controller 7 is MIDI's channel volume; a pitch bend curve has no use for a controller
        // number.
        curve->bCCData = 7;
        if (startValue == -1) {
            curve->bFlags = DMUS_CURVE_START_FROM_CURRENT;
        } else {
            // The flags are still zero here, which makes the curve begin at this value.
            curve->nStartValue = static_cast<short>(startValue);
        }
        curve->wMergeIndex = static_cast<WORD>(mergeIndex++);
        result = performance->SendPMsg(curve);
        // A message that was sent belongs to the performance; one that was refused is still the
        // caller's to free.
        if (FAILED(result)) {
            performance->FreePMsg(curve);
        }
        return result;
    }

    // S_FALSE means not playing; an error code counts as not playing too.
    bool IsPlaying() { return performance->IsPlaying(segment, nullptr) == S_OK; }

    AudioTestHost* host = nullptr;
    fs::path folder;
    IDirectMusicPerformance2* performance = nullptr;
    IDirectMusicLoader* loader = nullptr;
    IDirectMusicSegment2* segment = nullptr;
    int mergeIndex = 0;
};

TEST_F(DirectMusicTest, AMidiFileMadeHereIsHeardAndEndsWithItsLength) {
    LoadSegment(audio_test::SustainedChord(120.0, 2, ChurchOrgan, {60, 64, 67}));
    MUSIC_TIME length = 0;
    segment->GetLength(&length);
    // Two beats of 768 ticks, 1536 in all, whatever resolution the file itself uses.
    EXPECT_EQ(length, 2 * DMUS_PPQ);
    Play();
    EXPECT_TRUE(IsPlaying());
    // The first half of the one-second piece, so the chord is still held.
    const auto mix = host->Pull(Rate / 2);
    EXPECT_GT(Rms(mix, 0), 500.0);
    EXPECT_GT(Rms(mix, 1), 500.0);
    EXPECT_TRUE(IsPlaying());
    // The 128 extra frames carry the pull a little past the exact end.
    host->Pull(Rate / 2 + 128);  // two beats at 120 per minute: one second
    EXPECT_FALSE(IsPlaying());
    host->Pull(Rate * 2);  // the release and the reverb die away
    // Measured three seconds after the start; a note left hanging would still be at full level
    // here.
    EXPECT_LT(PeakAbs(host->Pull(Rate / 10), 0), 50);
}

// A synthesiser that has long had nothing to play rests; a piece started after a silence sounds as
// on a synthesiser just opened, its release and reverb included.
TEST_F(DirectMusicTest, APieceAfterALongSilenceSoundsAsOnANewSynthesiser) {
    const auto file = audio_test::SustainedChord(120.0, 2, ChurchOrgan, {60, 64, 67});
    constexpr int Block = 64;
    // 70400 frames, about 1.6 seconds: one of playing and 0.6 of dying away.
    constexpr int Heard = Block * 1100;  // the one-second piece and most of its release
    LoadSegment(file);
    Play();
    const auto first = host->Pull(Heard);

    // A second performance with its own synthesiser, silent for six seconds before it plays.
    segment->Release();
    segment = nullptr;
    performance->CloseDown();
    performance->Release();
    ASSERT_EQ(dmusic_internal::CreatePerformance(IID_IDirectMusicPerformance2,
                                                 reinterpret_cast<void**>(&performance)),
              S_OK);
    ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(performance->AddPort(nullptr), S_OK);
    // 262400 frames, just under six seconds, in which this performance has nothing to play.
    host->Pull(Block * 4100);
    // Exactly zero, not merely quiet: an idle synthesiser must add no noise of its own.
    EXPECT_EQ(PeakAbs(host->Pull(Block * 16), 0), 0);
    LoadSegment(file);
    Play();
    const auto later = host->Pull(Heard);

    ASSERT_EQ(first.size(), later.size());
    // The notes start on the same sample; only the chorus's sweep, which runs on while the
    // synthesiser renders, may stand elsewhere, so later on the two agree in level.
    int largestAtTheStart = 0;
    // The first 2048 frames of both channels, about 46 ms. A start that was even one sample late
    // would differ by far more than the one step of rounding allowed below.
    for (size_t i = 0; i < 2 * 2048; ++i) {
        largestAtTheStart = std::max(largestAtTheStart, std::abs(first[i] - later[i]));
    }
    EXPECT_LE(largestAtTheStart, 1);
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_NEAR(Rms(later, channel), Rms(first, channel), Rms(first, channel) * 0.02) << channel;
        // From 1.1 seconds on, a tenth of a second after the piece's end, so only release and
        // reverb are measured.
        const double release = Rms(first, channel, Rate * 11 / 10, Heard);
        // Without this, two silent endings would agree and the comparison below would prove
        // nothing.
        EXPECT_GT(release, 10.0) << "the release after the piece's end";
        EXPECT_NEAR(Rms(later, channel, Rate * 11 / 10, Heard), release, release * 0.05) << channel;
    }
}

TEST_F(DirectMusicTest, MusicTimeRunsAt768TicksAQuarterNoteAtTheFilesTempo) {
    LoadSegment(audio_test::SustainedChord(90.0, 8, ChurchOrgan, {60}));
    DMUS_TEMPO_PARAM tempo{};
    ASSERT_EQ(segment->GetParam(GUID_TempoParam, 0xFFFF, 0, 0, nullptr, &tempo), S_OK);
    EXPECT_NEAR(tempo.dblTempo, 90.0, 0.01);
    const MUSIC_TIME start = Now();
    Play();
    host->Pull(Rate * 2);  // two seconds at 90 beats a minute: three beats
    // 3 * 768 = 2304 ticks, with two to spare for rounding.
    EXPECT_NEAR(Now() - start, 3 * 768, 2);
    REFERENCE_TIME reference = 0;
    performance->GetTime(&reference, nullptr);
    // Reference time counts in units of 100 ns, so two seconds are 20,000,000. It is exact because
    // nothing was pulled before these frames.
    EXPECT_EQ(reference, 20000000);

    IDirectMusicSegment2* plain = nullptr;
    audio_test::WriteFile(folder / "plain.mid",
                          audio_test::MidiFile(0, 96, {audio_test::MidiTrack().End(96)}));
    ASSERT_EQ(Load("plain.mid", &plain), S_OK);
    ASSERT_EQ(plain->GetParam(GUID_TempoParam, 0xFFFF, 0, 0, nullptr, &tempo), S_OK);
    EXPECT_DOUBLE_EQ(tempo.dblTempo, 120.0);  // a file without a tempo plays at 120
    plain->Release();
}

TEST_F(DirectMusicTest, RepeatsPlayTheSegmentThatManyMoreTimes) {
    LoadSegment(audio_test::SustainedChord(120.0, 1, ChurchOrgan, {60}), 2);  // half a second each
    Play();
    // 1.4 seconds in: the third round runs from 1.0 to 1.5.
    host->Pull(Rate * 14 / 10);
    EXPECT_TRUE(IsPlaying());
    EXPECT_GT(Rms(host->Pull(Rate / 20), 0), 300.0);  // the third time round is heard too
    // Brings the total to 1.55 seconds, just past the end of the third round.
    host->Pull(Rate / 10);
    EXPECT_FALSE(IsPlaying());

    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    Play();
    // Ten seconds are twenty rounds of half a second, far more than the two repeats set before.
    host->Pull(Rate * 10);
    EXPECT_TRUE(IsPlaying());
}

TEST_F(DirectMusicTest, StopAtALaterMusicTimePlaysOnUntilThen) {
    LoadSegment(audio_test::SustainedChord(120.0, 16, ChurchOrgan, {60}));
    Play();
    host->Pull(Rate / 4);
    // The engine's fade-out: at 120 beats a minute a fade of 1 s stops 1200 ticks on.
    ASSERT_EQ(performance->Stop(segment, nullptr, Now() + 1200, 0), S_OK);
    // One second is 1536 ticks at this tempo, so the stop at 1200 is still 48 ticks away.
    host->Pull(Rate * 3 / 4);  // 1152 ticks
    EXPECT_TRUE(IsPlaying());
    // Adds about 77 ticks, which makes 1229 and passes the stop.
    host->Pull(Rate / 20);
    EXPECT_FALSE(IsPlaying());

    Play();
    EXPECT_TRUE(IsPlaying());
    ASSERT_EQ(performance->Stop(segment, nullptr, 0, 0), S_OK);  // time 0: at once
    EXPECT_FALSE(IsPlaying());
    // With neither a segment nor a state there is nothing to ask about.
    EXPECT_EQ(performance->IsPlaying(nullptr, nullptr), E_POINTER);
}

TEST_F(DirectMusicTest, PauseNearlyHaltsMusicTimeAndSilencesItAndResumeGoesOn) {
    LoadSegment(audio_test::SustainedChord(120.0, 16, ChurchOrgan, {60, 67}));
    Play();
    host->Pull(Rate / 2);
    // Pausing is done by slowing music time to a fiftieth, so the segment still counts as playing
    // and can go on from the same place.
    float tempo = 0.02f;
    // In hundredths of a decibel: 100 dB down.
    LONG volume = -10000;
    ASSERT_EQ(performance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, sizeof tempo), S_OK);
    ASSERT_EQ(performance->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume), S_OK);
    const MUSIC_TIME paused = Now();
    const auto silence = host->Pull(Rate);
    EXPECT_EQ(PeakAbs(silence, 0), 0);
    // A second at this tempo brings only about 31 ticks instead of 1536.
    EXPECT_NEAR(Now() - paused, 1536 * 0.02, 2);
    EXPECT_TRUE(IsPlaying());

    tempo = 1.0f;
    volume = 0;
    performance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, sizeof tempo);
    performance->SetGlobalParam(GUID_PerfMasterVolume, &volume, sizeof volume);
    const MUSIC_TIME resumed = Now();
    EXPECT_GT(Rms(host->Pull(Rate / 2), 0), 500.0);
    // Half a second at full tempo is 768 ticks again, so nothing of the slowed tempo is left over.
    EXPECT_NEAR(Now() - resumed, 768, 2);

    float readBack = 0;
    ASSERT_EQ(performance->GetGlobalParam(GUID_PerfMasterTempo, &readBack, sizeof readBack), S_OK);
    EXPECT_EQ(readBack, 1.0f);
    tempo = 500.0f;  // clamped into 0.01..100
    performance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, sizeof tempo);
    performance->GetGlobalParam(GUID_PerfMasterTempo, &readBack, sizeof readBack);
    EXPECT_EQ(readBack, 100.0f);
    // The size has to match the parameter, a float of four bytes; the value is not looked at.
    EXPECT_EQ(performance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, 8), E_INVALIDARG);
}

TEST_F(DirectMusicTest, AVolumeCurveFadesOverItsMilliseconds) {
    LoadSegment(audio_test::SustainedChord(120.0, 16, ChurchOrgan, {60, 64, 67}));
    Play();
    ASSERT_EQ(SendCurve(50, 100, DMUS_CURVET_CCCURVE, 0), S_OK);  // the engine's fade-in from 0
    // Long past the 50 ms fade-in, so the level measured next is the steady one that the fade is
    // compared with.
    host->Pull(Rate / 2);
    const double full = Rms(host->Pull(Rate / 10), 0);
    ASSERT_GT(full, 500.0);

    ASSERT_EQ(SendCurve(1000, 0, DMUS_CURVET_CCCURVE, -1), S_OK);  // from where it is down to 0 in 1 s
    const auto fade = host->Pull(Rate * 3 / 2);
    // The level over 50 ms of the fade: window(450) covers frames 19845 to 22050.
    const auto window = [&](int fromMs) {
        return Rms(fade, 0, fromMs * Rate / 1000, (fromMs + 50) * Rate / 1000);
    };
    EXPECT_GT(window(0), full * 0.8);
    // Halfway down the level has to be clearly lower already, which rules out a curve that holds
    // its value and drops at the end.
    EXPECT_LT(window(450), window(0) * 0.7);
    EXPECT_LT(window(800), window(450));
    EXPECT_GT(window(800), full * 0.01);  // not over before its time
    // 300 ms after the curve's end, when the tail has had time to die away as well.
    EXPECT_LT(window(1300), full * 0.01);
}

TEST_F(DirectMusicTest, OutOfRangeCurveValuesAreClampedIntoMidisRanges) {
    LoadSegment(audio_test::SustainedChord(120.0, 16, SquareLead, {69}));  // A4: 440 Hz
    Play();
    const int loud = PeakAbs(host->Pull(Rate / 10), 0);
    // -20 is held at 0. If it wrapped round into seven bits instead, the result would be loud.
    ASSERT_EQ(SendCurve(50, -20, DMUS_CURVET_CCCURVE, 127), S_OK);  // the engine's lowest volume
    host->Pull(Rate / 2);
    EXPECT_LT(PeakAbs(host->Pull(Rate / 10), 0), loud / 100);

    // The volume comes back up first, since the pitch cannot be measured in silence, and the bend
    // is put at its centre of 8192.
    ASSERT_EQ(SendCurve(50, 127, DMUS_CURVET_CCCURVE, -1), S_OK);
    ASSERT_EQ(SendCurve(50, 8192, DMUS_CURVET_PBCURVE, -1), S_OK);
    host->Pull(Rate / 5);
    // A4 takes about 100.2 frames a period. The range of 60 to 140 leaves out two periods, about
    // 200, which would match just as strongly.
    const double centre = PeriodOf(host->Pull(Rate / 5), 60, 140);
    EXPECT_NEAR(centre, Rate / 440.0, 1.5);

    // 32767 is beyond the 14-bit range: held at the top, two semitones up.
    ASSERT_EQ(SendCurve(50, 32767, DMUS_CURVET_PBCURVE, -1), S_OK);
    host->Pull(Rate / 5);
    // Two semitones up is about 493.9 Hz or 89.3 frames. The tolerance of 1.5 covers whole-frame
    // lags and is still far less than the 11 frames between the two pitches.
    EXPECT_NEAR(PeriodOf(host->Pull(Rate / 5), 60, 140), Rate / (440.0 * std::pow(2.0, 2.0 / 12)), 1.5);
}

TEST_F(DirectMusicTest, MessagesAreCheckedAndOnlyCurvesAreTaken) {
    DMUS_PMSG* message = nullptr;
    // One byte less than the common header that every message begins with.
    EXPECT_EQ(performance->AllocPMsg(DMUS_PMSG_SIZE - 1, &message), E_INVALIDARG);
    ASSERT_EQ(performance->AllocPMsg(DMUS_PMSG_SIZE, &message), S_OK);
    EXPECT_EQ(message->dwSize, DMUS_PMSG_SIZE);
    message->dwType = DMUS_PMSGT_NOTE;
    EXPECT_EQ(performance->SendPMsg(message), E_NOTIMPL);
    // The size given at allocation is checked along with the type, so relabelling a small message
    // is not enough.
    message->dwType = DMUS_PMSGT_CURVE;  // too small for a curve
    EXPECT_EQ(performance->SendPMsg(message), E_NOTIMPL);
    EXPECT_EQ(performance->FreePMsg(message), S_OK);
    // The performance keeps track of the messages it gave out, so a second free is refused and not
    // carried out.
    EXPECT_EQ(performance->FreePMsg(message), E_INVALIDARG);
    EXPECT_EQ(performance->SendPMsg(nullptr), E_POINTER);
    EXPECT_EQ(SendCurve(100, 0, DMUS_CURVET_MATCURVE, 0), E_NOTIMPL);
    ASSERT_EQ(performance->AllocPMsg(DMUS_CURVE_PMSG_SIZE, &message),
              S_OK);  // never sent: freed with the performance
}

TEST_F(DirectMusicTest, LoaderAndSegmentRefuseWhatTheyCannotLoad) {
    // Starts as a pointer that is not null, so the check below shows that a failed load clears it.
    IDirectMusicSegment2* out = reinterpret_cast<IDirectMusicSegment2*>(1);
    EXPECT_EQ(Load("Sounds\\missing.mid", &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    // The file exists but has no MIDI header, so this failure comes from parsing and not from the
    // search.
    audio_test::WriteFile(folder / "noise.mid", {'n', 'o', 'i', 's', 'e'});
    EXPECT_EQ(Load("noise.mid", &out), E_FAIL);

    DMUS_OBJECTDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DMUS_OBJECTDESC_SIZE;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
    desc.guidClass = CLSID_DirectMusicLoader;
    EXPECT_EQ(loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&out)),
              E_INVALIDARG);
    // Each wrong field is put right before the next one is spoiled, so every refusal has a single
    // cause.
    desc.guidClass = CLSID_DirectMusicSegment;
    desc.dwSize = 100;
    EXPECT_EQ(loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&out)),
              E_INVALIDARG);
    desc.dwSize = DMUS_OBJECTDESC_SIZE;
    EXPECT_EQ(loader->GetObject(&desc, IID_IDirectMusicLoader, reinterpret_cast<void**>(&out)),
              E_NOINTERFACE);
    EXPECT_EQ(loader->GetObject(nullptr, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&out)),
              E_POINTER);

    // A download needs a performance that has its synthesiser port.
    LoadSegment(audio_test::SustainedChord(120.0, 1, 0, {60}));
    // Never initialised and without a port, while the fixture's own performance has both.
    IDirectMusicPerformance* portless = nullptr;
    ASSERT_EQ(
        dmusic_internal::CreatePerformance(IID_IDirectMusicPerformance, reinterpret_cast<void**>(&portless)),
        S_OK);
    EXPECT_EQ(segment->SetParam(GUID_Download, 0xFFFFFFFF, 0, 0, portless), E_FAIL);
    EXPECT_EQ(portless->PlaySegment(segment, 0, 0, nullptr), E_FAIL);  // not initialised
    EXPECT_EQ(portless->AddPort(nullptr), E_FAIL);
    portless->Release();
    EXPECT_EQ(segment->SetParam(GUID_Unload, 0xFFFFFFFF, 0, 0, performance), S_OK);
    // SetUp has already initialised this performance.
    EXPECT_EQ(performance->Init(nullptr, nullptr, nullptr), E_FAIL);  // once only
    EXPECT_EQ(performance->PlaySegment(nullptr, 0, 0, nullptr), E_POINTER);

    // The two factories each make one kind of object, so each is asked for an interface that
    // belongs to the other.
    void* wrong = nullptr;
    EXPECT_EQ(dmusic_internal::CreatePerformance(IID_IDirectMusicLoader, &wrong), E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
    EXPECT_EQ(dmusic_internal::CreateLoader(IID_IDirectMusicPerformance2, &wrong), E_NOINTERFACE);
}

TEST_F(DirectMusicTest, SegmentStatesNameTheirPlaying) {
    LoadSegment(audio_test::SustainedChord(120.0, 16, ChurchOrgan, {60}));
    IDirectMusicSegmentState* first = nullptr;
    // The state stands for this one playing of the segment, where the segment itself can be played
    // many times.
    ASSERT_EQ(performance->PlaySegment(segment, 0, 0, &first), S_OK);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(performance->IsPlaying(nullptr, first), S_OK);
    IDirectMusicSegmentState* second = nullptr;
    ASSERT_EQ(performance->PlaySegment(segment, 0, 0, &second), S_OK);  // replaces the first
    // Both states come from the same segment, so only a query by state can tell that the first
    // playing is over.
    EXPECT_EQ(performance->IsPlaying(nullptr, first), S_FALSE);
    EXPECT_EQ(performance->IsPlaying(nullptr, second), S_OK);
    first->Release();
    // `second` is left for the performance to free, as the engine leaves it.
}

TEST_F(DirectMusicTest, EveryCallFailsWithTheCodeTheHostInjects) {
    // Needed before the table runs: most of its calls act on a loaded segment.
    LoadSegment(audio_test::SustainedChord(120.0, 1, 0, {60}));
    // Any code with the failure bit set will do, as long as no call returns it by itself.
    constexpr HRESULT Injected = static_cast<HRESULT>(0x88781234);
    float tempo = 1.0f;
    MUSIC_TIME now = 0;
    DMUS_TEMPO_PARAM tempoParam{};
    DMUS_PMSG* message = nullptr;
    IDirectMusicSegment2* out = nullptr;
    std::wstring directory = Wide(folder.string());
    // Each name is the key the call looks up in the host's failure table; for SetParam it includes
    // the parameter. The calls run in this order on shared objects, so an entry sees what earlier
    // ones left behind.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"IDirectMusicPerformance::PlaySegment",
         [&] { return performance->PlaySegment(segment, 0, 0, nullptr); }},
        {"IDirectMusicPerformance::Stop", [&] { return performance->Stop(segment, nullptr, 0, 0); }},
        {"IDirectMusicPerformance::IsPlaying", [&] { return performance->IsPlaying(segment, nullptr); }},
        {"IDirectMusicPerformance::GetTime", [&] { return performance->GetTime(nullptr, &now); }},
        {"IDirectMusicPerformance::AllocPMsg",
         [&] { return performance->AllocPMsg(DMUS_CURVE_PMSG_SIZE, &message); }},
        {"IDirectMusicPerformance::SendPMsg", [&] { return SendCurve(50, 100, DMUS_CURVET_CCCURVE, 0); }},
        {"IDirectMusicPerformance::SetGlobalParam",
         [&] { return performance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, 4); }},
        {"IDirectMusicPerformance::GetGlobalParam",
         [&] { return performance->GetGlobalParam(GUID_PerfMasterTempo, &tempo, 4); }},
        {"IDirectMusicLoader::SetSearchDirectory",
         [&] { return loader->SetSearchDirectory(GUID_DirectMusicAllTypes, directory.data(), FALSE); }},
        {"IDirectMusicLoader::GetObject", [&] { return Load("Sounds\\piece.mid", &out); }},
        {"IDirectMusicSegment::SetParam(GUID_StandardMIDIFile)",
         [&] { return segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, performance); }},
        {"IDirectMusicSegment::SetParam(GUID_Download)",
         [&] { return segment->SetParam(GUID_Download, 0xFFFFFFFF, 0, 0, performance); }},
        {"IDirectMusicSegment::SetParam(GUID_Unload)",
         [&] { return segment->SetParam(GUID_Unload, 0xFFFFFFFF, 0, 0, performance); }},
        {"IDirectMusicSegment::GetParam",
         [&] { return segment->GetParam(GUID_TempoParam, 0xFFFF, 0, 0, nullptr, &tempoParam); }},
        {"IDirectMusicSegment::SetRepeats", [&] { return segment->SetRepeats(1); }},
    };
    // Every call is made twice: with the failure in place it must return exactly that code, and
    // with it erased it must work, which shows that the failed attempt did no lasting harm.
    for (const auto& [name, call] : calls) {
        host->failures[name] = Injected;
        EXPECT_EQ(call(), Injected) << name;
        host->failures.erase(name);
        const HRESULT result = call();
        // Not compared with S_OK, because IsPlaying comes after Stop and answers S_FALSE, which is
        // a success as well.
        EXPECT_TRUE(SUCCEEDED(result)) << name << " " << std::hex << result;
        // Filled by the AllocPMsg entry. It is set to null after the free so that later rounds do
        // not free it again.
        if (message != nullptr) {
            performance->FreePMsg(message);
            message = nullptr;
        }
        if (out != nullptr) {
            out->Release();
            out = nullptr;
        }
    }

    // Init works only once on a performance, so the fixture's own cannot be used to test its
    // failure.
    IDirectMusicPerformance2* fresh = nullptr;
    dmusic_internal::CreatePerformance(IID_IDirectMusicPerformance2, reinterpret_cast<void**>(&fresh));
    host->failures["IDirectMusicPerformance::Init"] = Injected;
    EXPECT_EQ(fresh->Init(nullptr, nullptr, nullptr), Injected);
    host->failures.clear();
    // Succeeds after the injected failure, so the failed Init did not count as the one allowed.
    ASSERT_EQ(fresh->Init(nullptr, nullptr, nullptr), S_OK);
    host->failures["IDirectMusicPerformance::AddPort"] = Injected;
    EXPECT_EQ(fresh->AddPort(nullptr), Injected);
    fresh->Release();  // without CloseDown: the release closes it
}

}  // namespace
