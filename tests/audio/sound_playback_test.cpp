// The engine's sound effects heard in the headless mix: volume as decibels, pan, frequency, looping,
// one-shots, SOUND_IFLOUDER and SOUND_RESTART, lost buffers, the window's focus, and every failure of
// DirectSound's start, buffer creation and upload.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/media/sound.h"
#include "engine/runtime/windx.h"
#include "engine_audio_fixture.h"

namespace {

using engine_audio::EngineAudioTest;
using engine_audio::Rms;
using engine_audio::SineWav;
using engine_audio::WriteBytes;
using engine_audio::ZeroCrossings;

// At this rate the 441 Hz test tone takes exactly 100 frames a period, and 100 ms of it is 4410
// frames, the window the loop test measures by.
constexpr int Rate = 44100;
constexpr double Amplitude = 20000.0;
// A sine's RMS is its peak divided by the square root of 2, here about 14142. The level checks
// compare the mix with this value or a fraction of it.
const double FullRms = Amplitude / std::sqrt(2.0);

host::Event FocusEvent(host::EventType type) {
    host::Event event;
    event.type = type;
    return event;
}

// Adds a test tone and two raw readings of the DirectSound buffer to the audio fixture. The
// readings bypass the engine, so they show what really reached the buffer.
class SoundPlayback : public EngineAudioTest {
  protected:
    // A 441 Hz sine of `seconds` at `rate`: whole periods in every 100 ms.
    std::unique_ptr<SoundQ> Sine(double seconds, int rate = Rate) {
        // The file is written into the fixture's directory and loaded by its bare name. A later
        // call overwrites it, so a test can load tones of different lengths one after another.
        WriteBytes(directory / "sine.wav", SineWav(rate, 441.0, seconds, Amplitude));
        auto sound = std::make_unique<SoundQ>();
        EXPECT_TRUE(sound->Load("sine.wav"));
        return sound;
    }
    // Dereferences the buffer, so it may only be called after a play that created one. The
    // starting value 1 lies above DirectSound's maximum of 0, so a failed GetVolume cannot pass
    // for a real reading.
    LONG BufferVolume(SoundQ& sound) {
        LONG volume = 1;
        sound.GetBuffer()->GetVolume(&volume);
        return volume;
    }
    // The cursor is a byte offset, not a frame: the tone is mono 16-bit, so 100 ms at 44100 Hz
    // moves it by 8820. It needs an existing buffer, as BufferVolume does.
    DWORD PlayCursor(SoundQ& sound) {
        DWORD play = 0;
        DWORD write = 0;
        sound.GetBuffer()->GetCurrentPosition(&play, &write);
        return play;
    }
};

TEST_F(SoundPlayback, VolumesBecomeHundredthsOfADecibel) {
    Start();
    struct Case {
        float volume;
        int32_t decibels;
    };
    // The scale is 1000 times the natural logarithm, cut toward zero: 0.5 gives -693.1 and so
    // -693, 0.1 gives -2302.6 and so -2302. Zero and negative volumes have no logarithm and take
    // DirectSound's floor of -10000. Volumes above 1 are not clamped here.
    for (const Case c : {Case{1.0f, 0}, Case{0.5f, -693}, Case{0.1f, -2302}, Case{0.0f, -10000},
                         Case{-1.0f, -10000}, Case{2.0f, 693}}) {
        EXPECT_EQ(Tesmar.VolumeToDecibels(c.volume), c.decibels) << c.volume;
    }
}

TEST_F(SoundPlayback, ASineComesOutAtTheGainOfItsVolume) {
    Start();
    auto sound = Sine(1.0);
    for (const float volume : {1.0f, 0.5f, 0.1f, 0.02f}) {
        Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP | SOUND_RESTART, volume, 0.0f, 1.0f);
        const auto mix = Listen(500);
        // DirectSound turns hundredths of a decibel into a gain of 10^(v/2000). Volume 0.5 thus
        // gives about 0.45 of full level, an RMS near 6367, not half. The engine cuts the decibels
        // to a whole number and this formula does not; the 1 percent tolerance covers the
        // difference.
        const double expected = FullRms * std::pow(10.0, 1000.0 * std::log(volume) / 2000.0);
        EXPECT_NEAR(Rms(mix, 0, 0, SIZE_MAX), expected, expected * 0.01) << volume;
        EXPECT_NEAR(Rms(mix, 1, 0, SIZE_MAX), expected, expected * 0.01) << volume;
    }
    // Playing is what uploads the samples, so none may be left waiting afterwards.
    EXPECT_FALSE(sound->NeedsUpload());
}

TEST_F(SoundPlayback, PanAttenuatesTheFarSideAndFadesBeyondIt) {
    Start();
    auto sound = Sine(1.0);
    struct Case {
        float pan;
        double volume;  // what the pan leaves of volume 1
        LONG directSoundPan;
    };
    for (const Case c : {Case{0.5f, 1.0, 1024}, Case{-0.3f, 1.0, -614}, Case{1.5f, 0.5, 2048},
                         Case{-1.25f, 0.75, -2048}, Case{2.5f, 0.0, 2048}}) {
        Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, c.pan, 1.0f);
        LONG pan = 0;
        sound->GetBuffer()->GetPan(&pan);
        EXPECT_EQ(pan, c.directSoundPan) << c.pan;
        EXPECT_EQ(BufferVolume(*sound), Tesmar.VolumeToDecibels(static_cast<float>(c.volume))) << c.pan;
        const auto mix = Listen(300);
        // Volume 0 becomes -10000, a gain of 0.00001, which is treated here as plain silence.
        const double level =
            c.volume <= 0.0 ? 0.0 : FullRms * std::pow(10.0, Tesmar.VolumeToDecibels(c.volume) / 2000.0);
        // The far side is lowered by the pan on top of the volume. For pan 1.5 the level is about
        // 6368 and the left side falls to about 0.095 of that, near 602.
        const double farSide = level * std::pow(10.0, -std::abs(c.directSoundPan) / 2000.0);
        const double left = c.directSoundPan > 0 ? farSide : level;
        const double right = c.directSoundPan < 0 ? farSide : level;
        // The tolerance is a share of the full level, not of the expected one, so that a side
        // expected to be silent still has some room.
        EXPECT_NEAR(Rms(mix, 0, 0, SIZE_MAX), left, FullRms * 0.01) << c.pan;
        EXPECT_NEAR(Rms(mix, 1, 0, SIZE_MAX), right, FullRms * 0.01) << c.pan;
    }
}

TEST_F(SoundPlayback, AFrequencyFactorScalesTheRecordedRate) {
    Start();
    auto sound = Sine(1.0, 22050);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
    // A sine crosses zero twice a period, so 441 Hz gives 882 crossings a second, and half the
    // playback rate gives 441. The tolerance of 3 allows for crossings at the edges of the
    // recording.
    EXPECT_NEAR(ZeroCrossings(Listen(1000), 0, 0, SIZE_MAX), 882, 3);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 0.5f);
    EXPECT_NEAR(ZeroCrossings(Listen(1000), 0, 0, SIZE_MAX), 441, 3);
    DWORD frequency = 0;
    // 22050 * 0.333 is 7342.65, and the fraction is dropped.
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 0.333f);
    sound->GetBuffer()->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 7342u);
    // A rate DirectSound refuses leaves the last one.
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, -1.0f);
    sound->GetBuffer()->GetFrequency(&frequency);
    EXPECT_EQ(frequency, 7342u);
}

TEST_F(SoundPlayback, LoopsRepeatSeamlesslyAndOneShotsEndAndRewind) {
    Start();
    auto sound = Sine(0.1);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
    const auto looped = Listen(1000);
    for (size_t window = 0; window < 10; ++window) {
        // Each window is as long as one pass of the 0.1 s sound. Silence for about 2 percent of a
        // window, some 88 frames, would already cost 1 percent of the RMS, so a gap at the loop
        // point shows.
        EXPECT_NEAR(Rms(looped, 0, window * 4410, (window + 1) * 4410), FullRms, FullRms * 0.01) << window;
    }
    EXPECT_TRUE(Tesmar.IsSoundPlaying(sound.get()));
    // Switched to a one-shot where it is: it plays out the rest of this pass and stops.
    Tesmar.PlaySoundEffect(sound.get(), 0, 1.0f, 0.0f, 1.0f);
    const auto once = Listen(500);
    // At most one pass of 4410 frames can remain after the switch, so everything later must be
    // silent.
    EXPECT_LT(Rms(once, 0, 4410, SIZE_MAX), 1.0);
    EXPECT_FALSE(Tesmar.IsSoundPlaying(sound.get()));
    EXPECT_EQ(PlayCursor(*sound), 0u);
    // Played again without a restart, it starts from the beginning and lasts its whole length.
    Tesmar.PlaySoundEffect(sound.get(), 0, 1.0f, 0.0f, 1.0f);
    const auto again = Listen(300);
    EXPECT_NEAR(Rms(again, 0, 0, 4410), FullRms, FullRms * 0.02);
    // Starts ten frames past the sound's length, to leave a small margin around its end.
    EXPECT_LT(Rms(again, 0, 4420, SIZE_MAX), 1.0);
}

TEST_F(SoundPlayback, IfLouderKeepsTheLouderSoundAndRestartRewinds) {
    Start();
    auto sound = Sine(1.0);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 0.5f, 0.0f, 1.0f);
    Advance(300);
    // 300 ms is 13230 frames or 26460 bytes, so a cursor above 20000 proves that the sound was not
    // rewound.
    EXPECT_GT(PlayCursor(*sound), 20000u);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_IFLOUDER | SOUND_RESTART, 0.2f, 0.0f, 1.0f);
    // The quieter request is dropped as a whole: neither its volume nor its restart takes effect.
    EXPECT_EQ(BufferVolume(*sound), -693);
    EXPECT_GT(PlayCursor(*sound), 20000u);
    // As loud counts as louder: replayed from the start.
    Tesmar.PlaySoundEffect(sound.get(), SOUND_IFLOUDER | SOUND_RESTART, 0.5f, 0.0f, 1.0f);
    EXPECT_LT(PlayCursor(*sound), 100u);
    Advance(100);
    // Louder but without SOUND_RESTART, so the volume changes while the cursor runs on from about
    // 8820 bytes.
    Tesmar.PlaySoundEffect(sound.get(), SOUND_IFLOUDER, 0.8f, 0.0f, 1.0f);
    EXPECT_EQ(BufferVolume(*sound), Tesmar.VolumeToDecibels(0.8f));
    EXPECT_GT(PlayCursor(*sound), 8000u);
    // A stopped sound is not playing, so IFLOUDER does not hold back a quieter one.
    Tesmar.StopSound(sound.get());
    Tesmar.RewindSound(sound.get());
    EXPECT_EQ(PlayCursor(*sound), 0u);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_IFLOUDER, 0.1f, 0.0f, 1.0f);
    EXPECT_EQ(BufferVolume(*sound), -2302);
    EXPECT_TRUE(Tesmar.IsSoundPlaying(sound.get()));
}

TEST_F(SoundPlayback, SoundIsMutedWhileTheWindowLacksTheFocus) {
    Start();
    auto sound = Sine(1.0);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(Rms(Listen(200), 0, 0, SIZE_MAX), FullRms, FullRms * 0.01);
    headless->QueueEvent(FocusEvent(host::EventType::FocusLost));
    // The queued event has no effect until the messages are pumped.
    PumpMessages();
    EXPECT_FALSE(Tesmar.active);
    EXPECT_EQ(Rms(Listen(200), 0, 0, SIZE_MAX), 0.0);
    // Losing the focus silences the mix but does not stop the sound, which is why it is heard
    // again below without another play.
    EXPECT_TRUE(Tesmar.IsSoundPlaying(sound.get()));
    headless->QueueEvent(FocusEvent(host::EventType::FocusGained));
    PumpMessages();
    EXPECT_NEAR(Rms(Listen(200), 0, 0, SIZE_MAX), FullRms, FullRms * 0.01);
}

TEST_F(SoundPlayback, ALostBufferIsRestoredWhenTheSamplesAreUploadedAgain) {
    // The loss is set on the headless clock and has to be configured before Start.
    config.losses.push_back({"sound", {host::Trigger::Kind::AtMilliseconds, 20000}});
    Start();
    auto sound = Sine(1.0);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
    // Advances by what is left to 20100 ms, however much time the start has used, so the loss at
    // 20000 ms has just happened.
    Advance(20100 - static_cast<int>(headless->ElapsedMilliseconds()));
    DWORD status = 0;
    sound->GetBuffer()->GetStatus(&status);
    EXPECT_NE(status & DSBSTATUS_BUFFERLOST, 0u);
    EXPECT_EQ(Rms(Listen(200), 0, 0, SIZE_MAX), 0.0);
    // Loaded again: the upload finds the buffer lost, restores it and fills it.
    ASSERT_TRUE(sound->Load("sine.wav"));
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
    EXPECT_NEAR(Rms(Listen(200), 0, 0, SIZE_MAX), FullRms, FullRms * 0.01);
    // Neither the loss nor the recovery may raise a message box.
    EXPECT_EQ(headless->BoxLog().size(), 0u);
}

TEST_F(SoundPlayback, WithoutSoundEveryCallDoesNothing) {
    Start(AUDIO_NOSOUND);
    EXPECT_EQ(Tesmar.GetDirectSound(), nullptr);
    EXPECT_FALSE(Tesmar.soundReady);
    EXPECT_EQ(Tesmar.GetMusicPerformance(), nullptr);
    // Sound switched off by choice is not a failure, so both starts report success although they
    // create nothing.
    EXPECT_TRUE(Tesmar.InitDirectSound());
    EXPECT_TRUE(Tesmar.InitDirectMusic());
    auto sound = Sine(0.5);
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
    Tesmar.RewindSound(sound.get());
    EXPECT_FALSE(Tesmar.IsSoundPlaying(sound.get()));
    EXPECT_EQ(sound->GetBuffer(), nullptr);
    // Loading works without sound, but with no buffer to take them the samples stay marked as
    // waiting.
    EXPECT_TRUE(sound->NeedsUpload());
}

TEST_F(SoundPlayback, DirectSoundStartFailuresLeaveSoundOff) {
    struct Case {
        const char* call;
        int state;
    };
    for (const Case c : {Case{"DirectSoundCreate", SOUNDINIT_FAILED},
                         Case{"IDirectSound::SetCooperativeLevel", SOUNDCOOP_FAILED}}) {
        SCOPED_TRACE(c.call);
        // The closing 0 keeps the call failing, so that it fails in Start and again in the direct
        // InitDirectSound below. A closing 1, as in the buffer creation test, fails one call only.
        config.faults = {{c.call, 1, static_cast<int32_t>(DSERR_NODRIVER), 0}};
        Start();
        EXPECT_FALSE(Tesmar.soundReady);
        EXPECT_EQ(Tesmar.GetDirectSound(), nullptr);
        EXPECT_EQ(Tesmar.musicMasterVolume, 0.0f);
        // Overwrites the state left by Start, so the one read below can only come from the second
        // attempt.
        Tesmar.state = STATE_RUNNING;
        EXPECT_FALSE(Tesmar.InitDirectSound());
        EXPECT_EQ(Tesmar.GetState(), c.state);
        auto sound = Sine(0.5);
        Tesmar.PlaySoundEffect(sound.get(), 0, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(sound->GetBuffer(), nullptr);
        // GoogleTest renews the fixture per test, not per pass of this loop, so the engine is torn
        // down and set up by hand. SetUp comes last because GoogleTest will call TearDown once
        // more.
        TearDown();
        SetUp();
    }
}

TEST_F(SoundPlayback, BufferCreationFailuresAreLoggedByNameAndReported) {
    struct Case {
        HRESULT code;
        const char* logged;  // null: no name for this code
    };
    for (const Case c : {Case{DSERR_BADFORMAT, "DSERR_BADFORMAT"},
                         Case{DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"}, Case{DSERR_NODRIVER, nullptr}}) {
        config.faults = {{"IDirectSound::CreateSoundBuffer", 1, static_cast<int32_t>(c.code), 1}};
        config.boxAnswers = {host::BoxAnswer::Yes};
        Start();
        auto sound = Sine(0.5);
        Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(sound->GetBuffer(), nullptr);
        EXPECT_EQ(BoxesContaining("Error: SOUNDCREATE_FAILED (Unable to create Direct Sound buffer)"), 1);
        const auto log = Log();
        if (c.logged != nullptr) {
            EXPECT_TRUE(LogHas(c.logged));
        } else {
            EXPECT_FALSE(LogHas("DSERR_"));
        }
        EXPECT_EQ(Rms(Listen(100), 0, 0, SIZE_MAX), 0.0);
        // The next play tries again and succeeds.
        Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
        EXPECT_NEAR(Rms(Listen(100), 0, 0, SIZE_MAX), FullRms, FullRms * 0.01);
        TearDown();
        SetUp();
    }
}

TEST_F(SoundPlayback, UploadFailuresReportTheirStateAndCopyNothing) {
    struct Case {
        const char* call;
        HRESULT code;
        const char* errorLine;
        // A lost buffer is locked 11 times in all before the upload gives up, while the other
        // codes end it after one Lock.
        int lockCalls;
    };
    const Case cases[] = {
        {"IDirectSoundBuffer::Lock", DSERR_BUFFERLOST, "Error: SOUNDLOST_FAIL (Direct Sound buffer was lost)",
         11},
        {"IDirectSoundBuffer::Lock", DSERR_INVALIDCALL,
         "Error: SOUNDINVALID_FAIL (Direct Sound Invalid Call)", 1},
        {"IDirectSoundBuffer::Lock", DSERR_INVALIDPARAM,
         "Error: SOUNDPARAM_FAIL (Direct Sound Invalid Parameter)", 1},
        {"IDirectSoundBuffer::Lock", DSERR_PRIOLEVELNEEDED,
         "Error: SOUNDPARAM_FAIL (Direct Sound needs Priority Level)", 1},
        {"IDirectSoundBuffer::GetCaps", DSERR_GENERIC,
         "Error: SOUNDCAPS_FAILED (Unable to get Sound Buffer Capabilities)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorLine);
        config.faults = {{c.call, 1, static_cast<int32_t>(c.code), 0}};
        config.boxAnswers = {host::BoxAnswer::Yes, host::BoxAnswer::Yes};
        Start();
        auto sound = Sine(0.5);
        Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
        EXPECT_EQ(BoxesContaining(c.errorLine), 1);
        EXPECT_TRUE(LogHas(c.errorLine));
        EXPECT_EQ(headless->CallCount("IDirectSoundBuffer::Lock"), c.lockCalls);
        // A failed upload also clears the mark, so the samples do not stay waiting for the next
        // play.
        EXPECT_FALSE(sound->NeedsUpload());
        // The buffer plays, but holds no samples.
        EXPECT_TRUE(Tesmar.IsSoundPlaying(sound.get()));
        EXPECT_EQ(Rms(Listen(100), 0, 0, SIZE_MAX), 0.0);
        TearDown();
        SetUp();
    }
}

TEST_F(SoundPlayback, ASoundDestroyedWhilePlayingStopsWithAWarning) {
    Start();
    auto sound = Sine(1.0);
    // Taken after the load, so the increase checked next is the buffer's alone.
    const int before = Tesmar.GetMemoryInUse();
    Tesmar.PlaySoundEffect(sound.get(), SOUND_LOOP, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(Tesmar.GetMemoryInUse(), before + 86);  // 88200 bytes: 86 KB counted for the buffer
    sound.reset();
    EXPECT_EQ(
        BoxesContaining("caption=\"Warning\" text=\"A SoundQ object was deleted while it was still playing."),
        1);
    EXPECT_EQ(Rms(Listen(100), 0, 0, SIZE_MAX), 0.0);
    // The samples and the buffer each give back (88200 + 1023) / 1024 KB.
    EXPECT_EQ(Tesmar.GetMemoryInUse(), before + 86 - 87 - 87);
    // A quiet sound goes without a word, and one never played makes no buffer on its way out.
    auto quiet = Sine(0.1);
    Tesmar.PlaySoundEffect(quiet.get(), 0, 1.0f, 0.0f, 1.0f);
    // The one-shot lasts 100 ms, so after 200 ms it has ended and its deletion raises no warning.
    Advance(200);
    quiet.reset();
    auto unplayed = Sine(0.1);
    unplayed.reset();
    // The log still holds the first sound's warning, so a count of 1 means that no further one was
    // added.
    EXPECT_EQ(BoxesContaining("A SoundQ object was deleted"), 1);
}

}  // namespace
