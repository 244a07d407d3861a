// DirectSound: secondary buffers as heard through the mixer (gain, pan, rate, looping, one-shots,
// positions, locks, losses, focus) and every refusal and injected failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "audio_test_host.h"
#include "platform/dsound/dsound.h"
#include "platform/dsound/dsound_internal.h"
#include "platform/dsound/mixer.h"

namespace {

using audio_test::AudioTestHost;
using audio_test::PeakAbs;
using audio_test::Rms;
using audio_test::ZeroCrossings;

// Plays generated waveforms through DirectSound buffers and measures the interleaved stereo frames
// that the host pulls from the mixer. The fixture installs the host, creates a DirectSound object
// and gives it a cooperative level, without which the mix stays silent. Its helpers build a
// format, create a buffer and fill it through Lock and Unlock; a test then plays it, pulls frames
// and compares levels, pitch or single samples. Playback is expected to move on only by the frames
// pulled, so cursor positions can be checked to the byte. Other tests make refused calls, or have
// the host inject failures, and compare the result codes.
constexpr double Pi = 3.14159265358979323846;
constexpr int OutputRate = dsound_internal::OutputRate;

// Builds a PCM format whose block align and byte rate follow from the other three values, so a
// caller cannot make them disagree by accident. The value initialisation leaves the remaining
// fields zero.
WAVEFORMATEX Format(DWORD rate, WORD channels, WORD bits) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = bits;
    // Bytes per frame: 16 bits and 2 channels give 16 / 8 * 2 = 4, and at 22050 Hz the next line
    // then gives 88200 bytes per second.
    format.nBlockAlign = static_cast<WORD>(bits / 8 * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * rate;
    return format;
}

// The phase starts at 0, so sample 0 is 0. At 441 Hz and 44100 frames a second one period is
// exactly 100 frames. The amplitude is in sample steps and has to stay within 32767 to fit the
// cast.
std::vector<int16_t> Sine(int frames, double hz, int rate, double amplitude) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<size_t>(i)] =
            static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * Pi * hz * i / rate)));
    }
    return samples;
}

class DirectSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host = &audio_test::InstallAudioTestHost();
        ASSERT_EQ(DirectSoundCreate(nullptr, &directSound, nullptr), DS_OK);
        // Buffers are silent until a level is set, so the tests that listen depend on this step.
        ASSERT_EQ(directSound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    // The pointer is null when creation failed or when a test has already released the object
    // itself. The focus state lives outside the fixture, so it is put back here; left off, it
    // would mute the buffers of later tests.
    void TearDown() override {
        if (directSound != nullptr) {
            directSound->Release();
        }
        dsound_internal::SetApplicationFocused(true);
    }

    // The default flags allow volume, pan and frequency changes; with flags of 0 those calls
    // answer DSERR_CONTROLUNAVAIL. The caller releases the buffer. Creation is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    IDirectSoundBuffer* MakeBuffer(const WAVEFORMATEX& format, DWORD bytes, DWORD flags = 0xE0) {
        // The descriptor takes a pointer to a non-const format, hence the local copy.
        WAVEFORMATEX copy = format;
        DSBUFFERDESC desc{};
        desc.dwSize = DSBUFFERDESC_SIZE;
        desc.dwFlags = flags;
        desc.dwBufferBytes = bytes;
        desc.lpwfxFormat = &copy;
        IDirectSoundBuffer* buffer = nullptr;
        EXPECT_EQ(directSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
        return buffer;
    }

    // A 16-bit mono buffer holding `samples`, filled through Lock and Unlock as the engine does.
    IDirectSoundBuffer* MakeMono16(const std::vector<int16_t>& samples, DWORD rate, DWORD flags = 0xE0) {
        // Two bytes a sample: 1000 samples make a buffer of 2000 bytes, which is also the unit of
        // the cursors.
        const DWORD bytes = static_cast<DWORD>(samples.size() * 2);
        IDirectSoundBuffer* buffer = MakeBuffer(Format(rate, 1, 16), bytes, flags);
        Fill(buffer, samples.data(), bytes);
        return buffer;
    }

    // Writes from offset 0, so as long as `bytes` is no more than the buffer's size the lock
    // cannot wrap: the whole range comes back in the first region and the second is empty. A
    // failed ASSERT leaves only this helper, not the test that called it.
    static void Fill(IDirectSoundBuffer* buffer, const void* data, DWORD bytes) {
        void* p1 = nullptr;
        void* p2 = nullptr;
        DWORD n1 = 0;
        DWORD n2 = 0;
        ASSERT_EQ(buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0), DS_OK);
        ASSERT_EQ(n1, bytes);
        ASSERT_EQ(n2, 0u);
        std::memcpy(p1, data, bytes);
        ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);
    }

    static DWORD Status(IDirectSoundBuffer* buffer) {
        // Starts at a value no test expects, so a GetStatus that wrote nothing could not pass for
        // a stopped buffer, whose status is 0.
        DWORD status = 0xFFFF;
        EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
        return status;
    }

    // The cursor is in bytes, not frames: for 16-bit mono, frame 500 is position 1000.
    static DWORD PlayCursor(IDirectSoundBuffer* buffer) {
        DWORD play = 0;
        DWORD write = 0;
        EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
        return play;
    }

    AudioTestHost* host = nullptr;
    IDirectSound* directSound = nullptr;
};

TEST_F(DirectSoundTest, OpensTheHostOutputOnceAtTheMixRateAndClosesItWithTheLastUser) {
    EXPECT_EQ(host->openedRate, 44100);
    EXPECT_TRUE(host->audioOpen);
    IDirectSound* second = nullptr;
    // The second object shares the output that is already open, so the host's count of opens stays
    // at 1 and the output outlives the release of either object alone.
    ASSERT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DS_OK);
    EXPECT_EQ(host->opens, 1);
    second->Release();
    EXPECT_TRUE(host->audioOpen);
    directSound->Release();
    // Cleared so that TearDown does not release the object a second time.
    directSound = nullptr;
    EXPECT_FALSE(host->audioOpen);
}

TEST_F(DirectSoundTest, VolumeIsHundredthsOfADecibel) {
    struct Case {
        double volume;
        DWORD rate;
    };
    // The engine's levels: trunc(1000 ln v) for v = 1, 0.5, 0.1, 0.01; at the mix rate and resampled.
    for (const Case c : {Case{1.0, 44100}, Case{0.5, 44100}, Case{0.1, 22050}, Case{0.01, 11025}}) {
        // The cast cuts towards zero: for 0.5, 1000 ln 0.5 is -693.1 and the level becomes -693,
        // which is -6.93 dB.
        const LONG level = static_cast<LONG>(1000.0 * std::log(c.volume));
        const int frames = static_cast<int>(c.rate);  // one second: whole periods of 441 Hz
        IDirectSoundBuffer* buffer =
            MakeMono16(Sine(frames, 441.0, static_cast<int>(c.rate), 20000.0), c.rate);
        ASSERT_EQ(buffer->SetVolume(level), DS_OK);
        ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
        const auto mix = host->Pull(OutputRate);
        // A sine's RMS is its amplitude over the square root of 2, here about 14142. 2000
        // hundredths of a decibel are a factor of ten, so level -693 gives a gain of 10^-0.3465,
        // about 0.450, and an expected RMS near 6368.
        const double expected = 20000.0 / std::sqrt(2.0) * std::pow(10.0, level / 2000.0);
        EXPECT_NEAR(Rms(mix, 0), expected, expected * 0.01) << c.volume;
        EXPECT_NEAR(Rms(mix, 1), expected, expected * 0.01) << c.volume;
        // 1 is not a valid volume, so a GetVolume that left the variable alone would fail the
        // comparison.
        LONG readBack = 1;
        EXPECT_EQ(buffer->GetVolume(&readBack), DS_OK);
        EXPECT_EQ(readBack, level);
        buffer->Release();
    }
}

TEST_F(DirectSoundTest, TheLowestVolumeIsSilenceAndOutOfRangeVolumesAreRefused) {
    IDirectSoundBuffer* buffer = MakeMono16(Sine(4410, 441.0, 44100, 20000.0), 44100);
    // A level other than the default, so that the read-back below shows that the refused calls
    // left the earlier setting in place.
    ASSERT_EQ(buffer->SetVolume(-2000), DS_OK);
    EXPECT_EQ(buffer->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->SetVolume(1), DSERR_INVALIDPARAM);
    LONG volume = 0;
    buffer->GetVolume(&volume);
    EXPECT_EQ(volume, -2000);
    ASSERT_EQ(buffer->SetVolume(DSBVOLUME_MIN), DS_OK);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // The lowest level is -100 dB, a factor of 0.00001. It would take the 20000 peak to 0.2, less
    // than one sample step, so the expected peak is exactly 0.
    EXPECT_EQ(PeakAbs(host->Pull(4410), 0), 0);
    buffer->Release();
}

TEST_F(DirectSoundTest, PanAttenuatesOnlyTheFarSide) {
    // Covers the centre, both directions and both extremes. A positive pan turns the left channel
    // down and a negative one the right, while the near side keeps its full level.
    for (const LONG pan : {0L, 2048L, -2048L, -614L, 10000L, -10000L}) {
        IDirectSoundBuffer* buffer = MakeMono16(Sine(44100, 441.0, 44100, 20000.0), 44100);
        ASSERT_EQ(buffer->SetPan(pan), DS_OK);
        buffer->Play(0, 0, DSBPLAY_LOOPING);
        const auto mix = host->Pull(44100);
        const double full = 20000.0 / std::sqrt(2.0);
        // Pan uses the same hundredths of a decibel as volume: 2048 leaves 10^-1.024 of the far
        // side, about 0.095, or an RMS near 1338. At 10000 the far side is taken as fully silent
        // instead of going through the formula.
        const double farSide = std::abs(pan) >= 10000 ? 0.0 : full * std::pow(10.0, -std::abs(pan) / 2000.0);
        const double left = pan > 0 ? farSide : full;
        const double right = pan < 0 ? farSide : full;
        // The tolerance is a share of the full level, not of the expected one, because a share of
        // an expected 0 would allow no deviation at all.
        EXPECT_NEAR(Rms(mix, 0), left, full * 0.005) << pan;
        EXPECT_NEAR(Rms(mix, 1), right, full * 0.005) << pan;
        LONG readBack = 1;
        buffer->GetPan(&readBack);
        EXPECT_EQ(readBack, pan);
        EXPECT_EQ(buffer->SetPan(10001), DSERR_INVALIDPARAM);
        EXPECT_EQ(buffer->SetPan(-10001), DSERR_INVALIDPARAM);
        buffer->Release();
    }
}

TEST_F(DirectSoundTest, HalfTheFrequencyGivesHalfThePitchAndOutOfRangeRatesKeepTheOldOne) {
    IDirectSoundBuffer* buffer = MakeMono16(Sine(22050, 441.0, 22050, 20000.0), 22050);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    const int original = ZeroCrossings(host->Pull(44100), 0);
    // A sine changes sign twice a period, so one second of 441 Hz has about 882 crossings. At half
    // the frequency the tone is 220.5 Hz and gives about 441. The margin of 2 covers the ends of
    // the pulled stretch.
    EXPECT_NEAR(original, 882, 2);

    ASSERT_EQ(buffer->SetFrequency(11025), DS_OK);
    const int halved = ZeroCrossings(host->Pull(44100), 0);
    EXPECT_NEAR(halved, 441, 2);

    // The accepted range is 100 to 100000, both included, as the calls further down show. 0 is not
    // in this list because it is DSBFREQUENCY_ORIGINAL, which brings back the rate the buffer was
    // created with.
    for (const DWORD outside : {DWORD{99}, DWORD{100001}, DWORD{1}, DWORD{0xFFFFFFFF}}) {
        EXPECT_EQ(buffer->SetFrequency(outside), DSERR_INVALIDPARAM) << outside;
    }
    DWORD frequency = 0;
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 11025u);
    EXPECT_EQ(buffer->SetFrequency(100), DS_OK);
    EXPECT_EQ(buffer->SetFrequency(100000), DS_OK);
    EXPECT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    buffer->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 22050u);
    buffer->Release();
}

TEST_F(DirectSoundTest, LoopingRepeatsSampleForSampleAcrossTheSeam) {
    const auto samples = Sine(1000, 441.0, 44100, 12000.0);  // not a whole number of periods
    IDirectSoundBuffer* buffer = MakeMono16(samples, 44100);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    const auto mix = host->Pull(3500);
    for (size_t i = 0; i < 3500; ++i) {
        // Exact equality can be asked for because the buffer runs at the mix rate with volume and
        // pan untouched, so there is no resampling and no gain to round. Index 2 * i picks the
        // left sample of frame i.
        ASSERT_EQ(mix[2 * i], samples[i % 1000]) << i;
    }
    // 3500 frames are three full rounds of 1000 and 500 more, and a frame is 2 bytes.
    EXPECT_EQ(PlayCursor(buffer), 500u * 2);
    buffer->Release();
}

TEST_F(DirectSoundTest, AOneShotEndsRewoundAndPlaysAgainFromTheStart) {
    const auto samples = Sine(1000, 441.0, 44100, 12000.0);
    IDirectSoundBuffer* buffer = MakeMono16(samples, 44100);
    // Byte 400 is frame 200, which leaves 800 of the 1000 frames to play. The pull of 1000
    // therefore runs 200 frames past the end.
    buffer->SetCurrentPosition(400);
    buffer->Play(0, 0, 0);
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
    const auto mix = host->Pull(1000);
    EXPECT_EQ(mix[0], samples[200]);
    EXPECT_EQ(PeakAbs(mix, 0, 800), 0);  // ended after the 800 frames left
    EXPECT_EQ(Status(buffer), 0u);
    EXPECT_EQ(PlayCursor(buffer), 0u);

    buffer->Play(0, 0, 0);  // no rewind asked for: it starts at the beginning anyway
    const auto again = host->Pull(10);
    // Frame 5 is compared because sample 0 of a sine is 0, which silence would match as well.
    EXPECT_EQ(again[2 * 5], samples[5]);
    buffer->Release();
}

TEST_F(DirectSoundTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
    const auto samples = Sine(4000, 441.0, 44100, 12000.0);
    IDirectSoundBuffer* buffer = MakeMono16(samples, 44100);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    host->Pull(1000);
    ASSERT_EQ(buffer->Stop(), DS_OK);
    EXPECT_EQ(Status(buffer), 0u);
    // 1000 frames of 2 bytes were pulled before the stop. The pull of 500 after it must not move
    // the position.
    EXPECT_EQ(PlayCursor(buffer), 2000u);
    EXPECT_EQ(PeakAbs(host->Pull(500), 0), 0);

    buffer->Play(0, 0, 0);  // the loop flag changes with the new play
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING);
    EXPECT_EQ(host->Pull(1)[0], samples[1000]);

    ASSERT_EQ(buffer->SetCurrentPosition(3001), DS_OK);  // rounded down to a whole frame
    EXPECT_EQ(PlayCursor(buffer), 3000u);
    // The buffer is 8000 bytes long, so 7999 is the last valid position. The refused call leaves
    // the cursor where it was.
    EXPECT_EQ(buffer->SetCurrentPosition(8000), DSERR_INVALIDPARAM);
    EXPECT_EQ(PlayCursor(buffer), 3000u);
    buffer->Release();
}

TEST_F(DirectSoundTest, EightBitAndStereoBuffersMapToTheirChannels) {
    // 200 bytes are 100 stereo frames of 8 bits, so the pull of 300 frames goes round the loop
    // three times.
    IDirectSoundBuffer* buffer = MakeBuffer(Format(44100, 2, 8), 200);
    std::vector<uint8_t> frames(200);
    for (size_t i = 0; i < frames.size(); i += 2) {
        frames[i] = 0xC0;      // left: +64 steps of 256
        frames[i + 1] = 0x40;  // right: -64
    }
    Fill(buffer, frames.data(), 200);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    const auto mix = host->Pull(300);
    for (size_t i = 0; i < 300; ++i) {
        // 8-bit samples are unsigned around 0x80: 0xC0 is 192 - 128 = 64, and scaled by 256 to 16
        // bits that is 16384. 0x40 gives -16384 in the same way.
        ASSERT_EQ(mix[2 * i], 16384);
        ASSERT_EQ(mix[2 * i + 1], -16384);
    }
    buffer->Release();

    // A fresh 8-bit buffer is silent (0x80), not a full-scale negative offset.
    IDirectSoundBuffer* silent = MakeBuffer(Format(11025, 1, 8), 100);
    silent->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(PeakAbs(host->Pull(100), 0), 0);
    silent->Release();
}

TEST_F(DirectSoundTest, LockWrapsAroundIntoTheSecondRegion) {
    IDirectSoundBuffer* buffer = MakeBuffer(Format(22050, 1, 16), 1000);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0;
    DWORD n2 = 0;
    // 300 bytes from offset 900 of 1000 pass the end: 100 bytes remain there and the other 200
    // start again at offset 0. The second pointer is thus the buffer's start, 900 bytes below the
    // first.
    ASSERT_EQ(buffer->Lock(900, 300, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 200u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 900);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), DS_OK);

    // With this flag the byte count of 0 is ignored and the whole buffer is locked. Nothing wraps,
    // so the second pointer is null. The first is now the buffer's start, which the Unlock of 1001
    // bytes below relies on.
    ASSERT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(n1, 1000u);
    EXPECT_EQ(n2, 0u);
    EXPECT_EQ(p2, nullptr);

    // Refused in turn: unlocking memory outside the buffer, unlocking more than it holds, a
    // wrapping lock with nowhere to return the second region, an offset at the end, a length over
    // the size, a length of 0 without the entire-buffer flag, and no place for the first pointer.
    int outside = 0;
    EXPECT_EQ(buffer->Unlock(&outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Unlock(p1, 1001, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(900, 300, &p1, &n1, nullptr, nullptr, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(1000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    EXPECT_EQ(buffer->Lock(0, 10, nullptr, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
    buffer->Release();
}

TEST_F(DirectSoundTest, ALostBufferRefusesUntilRestoredAndComesBackEmpty) {
    const auto samples = Sine(2000, 441.0, 44100, 12000.0);
    IDirectSoundBuffer* buffer = MakeMono16(samples, 44100);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    // Makes the host report one loss, which the next status query already shows. Lost replaces the
    // playing and looping bits, and the state lasts until Restore.
    host->scheduledSoundLosses = 1;
    EXPECT_EQ(Status(buffer), DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(PeakAbs(host->Pull(500), 0), 0);

    void* p1 = nullptr;
    DWORD n1 = 0;
    EXPECT_EQ(buffer->Lock(0, 4000, &p1, &n1, nullptr, nullptr, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_BUFFERLOST);

    // The engine's upload: restore, lock again, copy, play.
    ASSERT_EQ(buffer->Restore(), DS_OK);
    // Restore brings back a stopped buffer; it does not resume the loop that was running at the
    // loss.
    EXPECT_EQ(Status(buffer), 0u);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(PeakAbs(host->Pull(500), 0), 0);  // the samples went with the loss
    buffer->Stop();
    Fill(buffer, samples.data(), 4000);
    // The silent loop above moved the position on by 500 frames and Stop keeps it, so the buffer
    // has to be rewound before its samples can be compared from the start.
    buffer->SetCurrentPosition(0);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    const auto mix = host->Pull(10);
    EXPECT_EQ(mix[2 * 7], samples[7]);
    buffer->Release();
}

TEST_F(DirectSoundTest, BuffersAreMutedWithoutTheFocusAndPlayOnMeanwhile) {
    const auto samples = Sine(44100, 441.0, 44100, 12000.0);
    IDirectSoundBuffer* buffer = MakeMono16(samples, 44100);
    IDirectSoundBuffer* global = MakeMono16(samples, 44100, 0xE0 | DSBCAPS_GLOBALFOCUS);
    // Full pan in opposite directions gives each buffer a channel of its own, so one pull shows
    // separately which of the two is muted.
    global->SetPan(DSBPAN_RIGHT);  // heard on the right only
    buffer->SetPan(DSBPAN_LEFT);   // heard on the left only
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    global->Play(0, 0, DSBPLAY_LOOPING);
    host->Pull(1000);

    dsound_internal::SetApplicationFocused(false);
    EXPECT_FALSE(dsound_internal::IsApplicationFocused());
    const auto unfocused = host->Pull(1000);
    EXPECT_EQ(PeakAbs(unfocused, 0), 0);
    EXPECT_GT(PeakAbs(unfocused, 1), 10000);  // a buffer with a focus flag plays on
    EXPECT_EQ(Status(buffer), DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    // 1000 frames with the focus and 1000 without it: muting does not hold the position, and the
    // buffer comes back further on instead of resuming where it fell silent.
    EXPECT_EQ(PlayCursor(buffer), 2000u * 2);

    dsound_internal::SetApplicationFocused(true);
    const auto focused = host->Pull(1);
    EXPECT_EQ(focused[0], samples[2000]);
    buffer->Release();
    global->Release();
}

TEST_F(DirectSoundTest, NothingIsHeardBeforeACooperativeLevelIsSet) {
    IDirectSound* fresh = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &fresh, nullptr), DS_OK);
    // MakeBuffer works on the fixture's object, so the new one, which has no cooperative level
    // yet, takes its place. The second swap puts the old one back for TearDown.
    std::swap(fresh, directSound);
    IDirectSoundBuffer* buffer = MakeMono16(Sine(4410, 441.0, 44100, 12000.0), 44100);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    EXPECT_EQ(PeakAbs(host->Pull(1000), 0), 0);
    EXPECT_EQ(directSound->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
    // The levels run from 1 to 4, so 0 and 5 lie just outside. After the refusals a valid level
    // makes the same buffer audible without another Play.
    EXPECT_EQ(directSound->SetCooperativeLevel(nullptr, 5), DSERR_INVALIDPARAM);
    ASSERT_EQ(directSound->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    EXPECT_GT(PeakAbs(host->Pull(1000), 0), 10000);
    buffer->Release();
    std::swap(fresh, directSound);
    fresh->Release();
}

TEST_F(DirectSoundTest, CreateSoundBufferRefusesWhatItCannotPlay) {
    // A row changes a descriptor that is otherwise valid, so the expected code can be traced to
    // that change alone. Bad descriptor fields give DSERR_INVALIDPARAM, unplayable formats
    // DSERR_BADFORMAT, and a primary buffer DSERR_UNSUPPORTED.
    struct Case {
        const char* what;
        std::function<void(DSBUFFERDESC&, WAVEFORMATEX&)> change;
        HRESULT expected;
    };
    const Case cases[] = {
        {"size 0", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwSize = 0; }, DSERR_INVALIDPARAM},
        {"no format", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.lpwfxFormat = nullptr; }, DSERR_INVALIDPARAM},
        {"3 bytes", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = 3; }, DSERR_INVALIDPARAM},
        {"too big", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = DSBSIZE_MAX + 1; },
         DSERR_INVALIDPARAM},
        {"primary", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= DSBCAPS_PRIMARYBUFFER; },
         DSERR_UNSUPPORTED},
        {"not PCM", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.wFormatTag = 2; }, DSERR_BADFORMAT},
        {"3 channels", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nChannels = 3; }, DSERR_BADFORMAT},
        {"24 bits", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.wBitsPerSample = 24; }, DSERR_BADFORMAT},
        {"50 Hz", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nSamplesPerSec = 50; }, DSERR_BADFORMAT},
        {"block 3", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nBlockAlign = 3; }, DSERR_BADFORMAT},
    };
    for (const Case& c : cases) {
        WAVEFORMATEX format = Format(22050, 2, 16);
        DSBUFFERDESC desc{};
        desc.dwSize = DSBUFFERDESC_SIZE;
        desc.dwFlags = 0xE0;
        desc.dwBufferBytes = 4000;
        desc.lpwfxFormat = &format;
        c.change(desc, format);
        // Starts as a non-null value that is never used as an object, so the null check below
        // proves that the failed call cleared it.
        IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
        EXPECT_EQ(directSound->CreateSoundBuffer(&desc, &buffer, nullptr), c.expected) << c.what;
        EXPECT_EQ(buffer, nullptr) << c.what;
    }
    WAVEFORMATEX format = Format(22050, 2, 16);
    // A valid descriptor again, so that the outer object, the missing descriptor and the missing
    // result pointer are the only grounds for refusal.
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, 0xE0, 4000, 0, &format, {}};
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(directSound->CreateSoundBuffer(&desc, &buffer, reinterpret_cast<IUnknown*>(directSound)),
              DSERR_NOAGGREGATION);
    EXPECT_EQ(directSound->CreateSoundBuffer(nullptr, &buffer, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(directSound->CreateSoundBuffer(&desc, nullptr, nullptr), DSERR_INVALIDPARAM);
}

TEST_F(DirectSoundTest, CapsReportTheBufferAndControlsNeedTheirFlags) {
    // A 16-bit stereo frame is 4 bytes, so 4002 bytes hold 1000 whole frames and the size is
    // reported as 4000.
    IDirectSoundBuffer* buffer = MakeBuffer(Format(22050, 2, 16), 4002, 0);  // half a frame too many
    DSBCAPS caps{};
    EXPECT_EQ(buffer->GetCaps(&caps), DSERR_INVALIDPARAM);  // dwSize not set
    // The structure has five fields of 4 bytes. The caller has to state that size before GetCaps
    // will fill it in.
    caps.dwSize = 20;
    ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 4000u);
    EXPECT_EQ(caps.dwFlags & DSBCAPS_CTRLVOLUME, 0u);
    LONG value = 0;
    DWORD frequency = 0;
    // The values passed here would be accepted on a buffer with the controls, so the refusals come
    // from the flags of 0.
    EXPECT_EQ(buffer->SetVolume(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->GetVolume(&value), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->GetPan(&value), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(buffer->GetFrequency(&frequency), DSERR_CONTROLUNAVAIL);
    WAVEFORMATEX format{};
    DWORD written = 0;
    ASSERT_EQ(buffer->GetFormat(&format, sizeof format, &written), DS_OK);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.nBlockAlign, 4);
    buffer->Release();

    DSCAPS deviceCaps{};
    EXPECT_EQ(directSound->GetCaps(&deviceCaps), DSERR_INVALIDPARAM);
    deviceCaps.dwSize = sizeof deviceCaps;
    ASSERT_EQ(directSound->GetCaps(&deviceCaps), DS_OK);
    EXPECT_EQ(deviceCaps.dwMaxSecondarySampleRate, DSBFREQUENCY_MAX);
    EXPECT_NE(deviceCaps.dwFlags & DSCAPS_SECONDARY16BIT, 0u);
}

TEST_F(DirectSoundTest, EveryCallFailsWithTheCodeTheHostInjects) {
    IDirectSoundBuffer* buffer = MakeMono16(Sine(1000, 441.0, 44100, 12000.0), 44100);
    void* p1 = nullptr;
    DWORD n1 = 0;
    DWORD dword = 0;
    LONG value = 0;
    DSBCAPS caps{20, 0, 0, 0, 0};
    WAVEFORMATEX format{};
    DSCAPS deviceCaps{};
    deviceCaps.dwSize = sizeof deviceCaps;
    WAVEFORMATEX bufferFormat = Format(44100, 1, 16);
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, 0xE0, 400, 0, &bufferFormat, {}};
    IDirectSoundBuffer* made = nullptr;
    // The names are the keys under which the host looks up an injected failure, so they have to
    // match the implementation's spelling exactly.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"IDirectSoundBuffer::GetCaps", [&] { return buffer->GetCaps(&caps); }},
        {"IDirectSoundBuffer::GetCurrentPosition",
         [&] { return buffer->GetCurrentPosition(&dword, &dword); }},
        {"IDirectSoundBuffer::GetFormat", [&] { return buffer->GetFormat(&format, sizeof format, nullptr); }},
        {"IDirectSoundBuffer::GetVolume", [&] { return buffer->GetVolume(&value); }},
        {"IDirectSoundBuffer::GetPan", [&] { return buffer->GetPan(&value); }},
        {"IDirectSoundBuffer::GetFrequency", [&] { return buffer->GetFrequency(&dword); }},
        {"IDirectSoundBuffer::GetStatus", [&] { return buffer->GetStatus(&dword); }},
        {"IDirectSoundBuffer::Lock", [&] { return buffer->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0); }},
        {"IDirectSoundBuffer::Unlock", [&] { return buffer->Unlock(p1, 4, nullptr, 0); }},
        {"IDirectSoundBuffer::Play", [&] { return buffer->Play(0, 0, 0); }},
        {"IDirectSoundBuffer::SetCurrentPosition", [&] { return buffer->SetCurrentPosition(0); }},
        {"IDirectSoundBuffer::SetVolume", [&] { return buffer->SetVolume(0); }},
        {"IDirectSoundBuffer::SetPan", [&] { return buffer->SetPan(0); }},
        {"IDirectSoundBuffer::SetFrequency", [&] { return buffer->SetFrequency(22050); }},
        {"IDirectSoundBuffer::Stop", [&] { return buffer->Stop(); }},
        {"IDirectSoundBuffer::Restore", [&] { return buffer->Restore(); }},
        {"IDirectSound::GetCaps", [&] { return directSound->GetCaps(&deviceCaps); }},
        {"IDirectSound::SetCooperativeLevel", [&] { return directSound->SetCooperativeLevel(nullptr, 2); }},
        {"IDirectSound::CreateSoundBuffer",
         [&] { return directSound->CreateSoundBuffer(&desc, &made, nullptr); }},
    };
    // Unlock in the list needs a pointer into the buffer, so one is fetched before the loop
    // starts.
    ASSERT_EQ(buffer->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    for (const auto& [name, call] : calls) {
        host->failures[name] = DSERR_INVALIDCALL;
        EXPECT_EQ(call(), DSERR_INVALIDCALL) << name;
        host->failures.erase(name);
        // The same call without the injection has to succeed, which shows that the failure came
        // from the host and not from the arguments.
        EXPECT_EQ(call(), DS_OK) << name;
        // Only the creating call sets this. Releasing at once keeps the extra buffer from lasting
        // into the later calls.
        if (made != nullptr) {
            made->Release();
            made = nullptr;
        }
    }
    // A failed Play really did not play.
    buffer->Stop();
    host->failures["IDirectSoundBuffer::Play"] = DSERR_PRIOLEVELNEEDED;
    buffer->Play(0, 0, 0);
    EXPECT_EQ(Status(buffer), 0u);
    buffer->Release();
}

// A plain test without the fixture, whose SetUp would already have opened the output and spoilt
// the final check that it was opened 0 times.
TEST(DirectSoundCreateTest, RefusesOtherDevicesAggregationAndAMissingOutput) {
    AudioTestHost& host = audio_test::InstallAudioTestHost();
    IDirectSound* directSound = reinterpret_cast<IDirectSound*>(1);
    const GUID someDevice = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DirectSoundCreate(&someDevice, &directSound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(directSound, nullptr);
    // Only the fact that the outer object is not null matters here; the value does not point to
    // one.
    EXPECT_EQ(DirectSoundCreate(nullptr, &directSound, reinterpret_cast<IUnknown*>(8)), DSERR_NOAGGREGATION);
    EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
    host.failures["DirectSoundCreate"] = DSERR_NODRIVER;
    EXPECT_EQ(DirectSoundCreate(nullptr, &directSound, nullptr), DSERR_NODRIVER);
    host.failures.clear();
    host.refuseAudio = true;
    EXPECT_EQ(DirectSoundCreate(nullptr, &directSound, nullptr), DSERR_NODRIVER);
    EXPECT_EQ(directSound, nullptr);
    EXPECT_EQ(host.opens, 0);
}

TEST_F(DirectSoundTest, ReleasingDirectSoundReleasesItsBuffersAndSilencesThem) {
    IDirectSoundBuffer* buffer = MakeMono16(Sine(1000, 441.0, 44100, 12000.0), 44100);
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    IDirectSound* second = nullptr;
    // Without a second user the release below would close the output, and the silence would say
    // nothing about the buffer.
    ASSERT_EQ(DirectSoundCreate(nullptr, &second, nullptr), DS_OK);  // keeps the output open
    directSound->Release();
    // Hands the second object to TearDown. The buffer is not released here, since it goes with the
    // object that created it.
    directSound = second;
    EXPECT_EQ(PeakAbs(host->Pull(1000), 0), 0);
}

}  // namespace
