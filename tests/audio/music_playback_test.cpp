// The engine's music heard in the headless mix: MIDI played through DirectMusic with its fades, pause,
// repeats and stops; MP3 and WMA through DirectShow with their end events (message 0x8001) repeating
// or stopping the piece; the curve messages and master settings sent; the register; every failure.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/media_maker.h"
#include "audio/midi_maker.h"
#include "engine/media/music.h"
#include "engine/runtime/windx.h"
#include "engine_audio_fixture.h"
#include "platform/com/com_internal.h"
#include "platform/dmusic/dmusic_internal.h"

namespace {

using engine_audio::EngineAudioTest;
using engine_audio::Rms;

// Writes sustained chords as MIDI files, plays them through the global Tesmar engine, and measures
// how loud the headless mix is while Listen and Advance move time on. Faults and box answers go
// into config before Start, and a piece is loaded before it is played. Timing is checked both in
// milliseconds of mix and in music ticks, 768 to the quarter note, which make 1536 a second at 120
// bpm. The last test puts a recording performance in place of the real one and reads the messages
// themselves.
constexpr int ChurchOrgan = 19;  // holds a steady level while its keys are down
constexpr size_t Frames100ms = 4410;

host::Event FocusEvent(host::EventType type) {
    host::Event event;
    event.type = type;
    return event;
}

double Level(const std::vector<int16_t>& mix, size_t fromMs, size_t toMs) {
    // Milliseconds become frames at 44.1 kHz, multiplied before dividing to stay in whole numbers:
    // 50 x 441 / 10 = 2205.
    return Rms(mix, 0, fromMs * 441 / 10, toMs * 441 / 10);
}

class MidiMusic : public EngineAudioTest {
  protected:
    // The file is written as Music/Piece.mid but loaded with a backslash and other letter case, so
    // the path has to be resolved the Windows way. A failed assertion here ends only this helper,
    // not the test that called it.
    void LoadPiece(double bpm, int beats) {
        std::filesystem::create_directories(directory / "Music");
        audio_test::WriteFile(directory / "Music" / "Piece.mid",
                              audio_test::SustainedChord(bpm, beats, ChurchOrgan, {60, 64, 67}));
        ASSERT_TRUE(music.Load("Music\\piece.MID"));
    }
    MUSIC_TIME Now() {
        MUSIC_TIME now = 0;
        // The reference time is not wanted, so null is passed for it and only the music time is
        // filled in.
        Tesmar.GetMusicPerformance()->GetTime(nullptr, &now);
        return now;
    }
    MusicQ music;
};

TEST_F(MidiMusic, APieceFadesInIsHeardAndEndsAfterItsPlays) {
    Start();
    LoadPiece(120.0, 2);  // one second
    EXPECT_EQ(music.kind, MusicQ::KindMidi);
    EXPECT_NEAR(music.tempo.dblTempo, 120.0, 0.01);
    // For MIDI the 2 means two plays in all, whereas media music asked for 2 repeats twice after
    // its first play. The 0.5 is the fade-in in seconds.
    Tesmar.PlayMusic(&music, 2, 1.0f, 0.5f, 1.0f, 1.0f);
    EXPECT_EQ(Tesmar.currentMusic, &music);
    EXPECT_EQ(music.GetPlayState(), 1);
    EXPECT_FLOAT_EQ(music.GetVolume(), 1.0f);
    // Two plays of one second end at 2000 ms: the piece is still playing after these 1900 ms and
    // has ended after the 200 ms added below.
    const auto mix = Listen(1900);
    EXPECT_LT(Level(mix, 0, 50), Level(mix, 600, 900) * 0.5);  // the fade-in
    EXPECT_GT(Level(mix, 600, 900), 500.0);
    EXPECT_GT(Level(mix, 1100, 1800), 500.0);  // the second of two plays
    EXPECT_TRUE(Tesmar.IsMusicPlaying(&music));
    Advance(200);
    EXPECT_FALSE(Tesmar.IsMusicPlaying(&music));
}

TEST_F(MidiMusic, AVolumeCurveFadesItOverTheStatedTime) {
    Start();
    // 32 beats at 120 bpm last 16 seconds, longer than the test, so that silence can come only
    // from the fade.
    LoadPiece(120.0, 32);
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    const double start = Level(Listen(500), 400, 500);
    ASSERT_GT(start, 500.0);
    Tesmar.SetMusicVolume(&music, 0.0f, 1.0f);
    const auto fade = Listen(1300);
    // Halfway through the one-second fade the level must lie between 5 and 90 percent of the
    // start. A jump at either end of the fade would fall outside.
    EXPECT_LT(Level(fade, 450, 550), start * 0.9);
    EXPECT_GT(Level(fade, 450, 550), start * 0.05);
    EXPECT_LT(Level(fade, 1100, 1300), start * 0.02);
    // Fading to silence does not stop the piece; it goes on unheard.
    EXPECT_TRUE(Tesmar.IsMusicPlaying(&music));
    // Back up at once (0.05 s at the least).
    Tesmar.SetMusicVolume(&music, 1.0f, 0.0f);
    // The first 100 ms are left out so that the shortest fade, 50 ms, is over before the level is
    // measured.
    EXPECT_NEAR(Level(Listen(300), 100, 300), start, start * 0.4);
}

TEST_F(MidiMusic, LosingTheFocusPausesItAndRegainingItResumes) {
    Start();
    LoadPiece(120.0, 32);
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    Advance(500);
    headless->QueueEvent(FocusEvent(host::EventType::FocusLost));
    PumpMessages();
    EXPECT_EQ(music.GetPlayState(), 2);
    const MUSIC_TIME paused = Now();
    const auto silence = Listen(1000);
    // The first 200 ms after the pause are left out, since notes may still be dying away.
    EXPECT_LT(Level(silence, 200, 1000), 1.0);
    EXPECT_LT(Now() - paused, 40);  // 1536 ticks a second at tempo 0.02: about 31
    // The pause slows the performance down, but the engine's own master settings must keep the
    // values that resuming goes back to.
    EXPECT_FLOAT_EQ(Tesmar.musicMasterTempo, 1.0f);
    EXPECT_FLOAT_EQ(Tesmar.musicMasterVolume, 1.0f);
    // A paused piece still counts as playing here, although its state is 2.
    EXPECT_TRUE(Tesmar.IsMusicPlaying(&music));

    headless->QueueEvent(FocusEvent(host::EventType::FocusGained));
    PumpMessages();
    EXPECT_EQ(music.GetPlayState(), 1);
    const MUSIC_TIME resumed = Now();
    EXPECT_GT(Level(Listen(500), 100, 500), 500.0);
    // Half a second at full tempo is 768 ticks; the margin of 30 is about 20 ms.
    EXPECT_NEAR(Now() - resumed, 768, 30);
}

TEST_F(MidiMusic, StoppingWithAFadeEndsItThatManyBeatsLater) {
    Start();
    LoadPiece(120.0, 32);
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    Advance(200);
    const MUSIC_TIME before = Now();
    Tesmar.StopMusic(nullptr, 2.0f);  // 120 x 10 x 2 = 2400 ticks on
    // A stop with a fade leaves state 2, the same number a pause gives, until the piece has run
    // out. The engine already has no current music.
    EXPECT_EQ(music.GetPlayState(), 2);
    EXPECT_EQ(Tesmar.currentMusic, nullptr);
    // A step of 20 ms is about 31 ticks, so the loop leaves off close to the end at 2400. The 60
    // ms that follow add about 92 ticks, which carries the time past it.
    while (Now() < before + 2390) {
        Advance(20);
    }
    EXPECT_TRUE(Tesmar.IsMusicPlaying(&music));
    Advance(60);
    EXPECT_FALSE(Tesmar.IsMusicPlaying(&music));

    // Played again while still fading (state 2): the engine waits 80 ms first.
    const int64_t start = headless->ElapsedMilliseconds();
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_GE(headless->ElapsedMilliseconds() - start, 80);
    // With no fade the stop takes effect at once, and the state goes to 0 instead of 2.
    Tesmar.StopMusic(&music, 0.0f);
    EXPECT_EQ(music.GetPlayState(), 0);
    EXPECT_FALSE(Tesmar.IsMusicPlaying(&music));
    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    // Playing null stops whatever is current.
    Tesmar.PlayMusic(nullptr);
    EXPECT_EQ(Tesmar.currentMusic, nullptr);
    EXPECT_FALSE(Tesmar.IsMusicPlaying(&music));
}

TEST_F(MidiMusic, TheRegisterKeeps255EntriesAndReplacesTheLastAndShutDownUnloadsThem) {
    Start();
    LoadPiece(120.0, 2);
    // Loading the same object again must not give it a second entry.
    ASSERT_TRUE(music.Load("Music\\Piece.mid"));
    EXPECT_EQ(Tesmar.registeredMusicCount, 1);
    // The register holds plain pointers, so these objects have to stay alive while they are in it.
    std::vector<std::unique_ptr<MusicQ>> others;
    // The fixture's music is the first entry, so others[i - 2] is entry number i, and the 255th is
    // others[253] at index 254. Each one from the 256th on lands at index 255, over the one
    // before, and the count stays at 255.
    for (int i = 2; i <= 300; ++i) {
        others.push_back(std::make_unique<MusicQ>());
        Tesmar.RegisterMusic(others.back().get());
    }
    EXPECT_EQ(Tesmar.registeredMusicCount, 255);
    EXPECT_EQ(Tesmar.registeredMusic[254], others[253].get());    // the 255th
    EXPECT_EQ(Tesmar.registeredMusic[255], others.back().get());  // the 300th replaced the 299th
    // A destroyed object leaves the register; shut-down unloads the rest before closing DirectMusic.
    others.back().reset();
    EXPECT_EQ(Tesmar.registeredMusic[255], nullptr);
    Tesmar.ShutDownDirectMusic();
    EXPECT_EQ(music.GetSegment(), nullptr);
    EXPECT_EQ(music.kind, MusicQ::KindNone);
    EXPECT_EQ(Tesmar.registeredMusicCount, 0);
    EXPECT_EQ(Tesmar.GetMusicPerformance(), nullptr);
    EXPECT_EQ(Tesmar.GetMusicLoader(), nullptr);
}

TEST_F(MidiMusic, LoadFailuresReturnFalseAndPlayingShowsTheNotLoadedBox) {
    // The first load gets as far as the download and fails there. The second fails earlier, at its
    // search directory, the second such call. The third has no fault left and fails for want of a
    // file.
    config.faults = {{"IDirectMusicSegment::SetParam(GUID_Download)", 1, static_cast<int32_t>(E_FAIL), 1},
                     {"IDirectMusicLoader::SetSearchDirectory", 2, static_cast<int32_t>(E_FAIL), 1}};
    Start();
    audio_test::WriteFile(directory / "Piece.mid", audio_test::SustainedChord(120, 2, ChurchOrgan, {60}));
    // Every failure, a missing file too, leaves a MIDI object without a segment and shows nothing yet.
    for (const char* failing : {"Piece.mid", "Piece.mid", "Missing.mid"}) {  // download, search, no file
        EXPECT_FALSE(music.Load(failing)) << failing;
        EXPECT_EQ(music.kind, MusicQ::KindMidi) << failing;
        EXPECT_EQ(music.GetSegment(), nullptr) << failing;
    }
    EXPECT_EQ(Tesmar.registeredMusicCount, 0);
    EXPECT_EQ(headless->BoxLog().size(), 0u);

    Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
    // The box log writes line breaks as a backslash and an n, so the expected text does the same.
    EXPECT_EQ(
        BoxesContaining("caption=\"Tesmar Error\" text=\"Error: Attempting to play a music file that did "
                        "not load properly.\\nMake sure your music files are in the proper location and "
                        "in .mid format.\\nAlso make sure any music files needed by the game are not open "
                        "in another program.\" buttons=Ok icon=Error"),
        1);
    EXPECT_EQ(music.GetPlayState(), 0);
    // With the faults used up, the same object loads normally; an earlier failure leaves nothing
    // that blocks it.
    EXPECT_TRUE(music.Load("Piece.mid"));
    EXPECT_TRUE(music.Load("Piece.mid"));
    EXPECT_EQ(Tesmar.registeredMusicCount, 1);  // loaded twice, registered once
}

TEST_F(MidiMusic, UnsupportedExtensionsAreRefusedWithABox) {
    Start();
    // The last path has a dot only in its folder name, which must not be taken for a file
    // extension.
    for (const char* path : {"song.ogg", "song", "dir.x\\song"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(music.Load(path));
        const std::string text =
            std::string("Did not load ") + path +
            " because it does not appear to be in a supported music format. If it is a MIDI "
            "or MP3 file, make sure it has the proper .mid or .mp3 filename extension.";
        EXPECT_EQ(Log().back(), text);
        std::string escaped;
        // The box log doubles backslashes while the engine's log keeps them single, so the text is
        // escaped only for the box.
        for (char c : text) {
            escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
        }
        EXPECT_EQ(BoxesContaining("caption=\"Error\" text=\"" + escaped + "\""), 1);
    }
    EXPECT_EQ(music.kind, MusicQ::KindNone);
}

TEST_F(MidiMusic, DirectMusicStartFailuresAreLoggedAndMidiThenDoesNotLoad) {
    struct Case {
        const char* failingCall;  // null: a class that COM cannot create
        const CLSID* missingClass;
    };
    // Two cases let a call on the performance fail; the other two take away a class, so that the
    // object cannot be created at all.
    const Case cases[] = {{"IDirectMusicPerformance::Init", nullptr},
                          {"IDirectMusicPerformance::AddPort", nullptr},
                          {nullptr, &CLSID_DirectMusicPerformance},
                          {nullptr, &CLSID_DirectMusicLoader}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingCall != nullptr ? c.failingCall : "class");
        if (c.failingCall != nullptr) {
            config.faults = {{c.failingCall, 1, static_cast<int32_t>(E_FAIL), 1}};
        } else {
            config.faults.clear();
            com_internal::UnregisterClassFactory(*c.missingClass);
        }
        // Answers prepared for the boxes that a failed start-up may show.
        config.boxAnswers = {host::BoxAnswer::Yes, host::BoxAnswer::Yes};
        Start();
        // Both classes are registered again straight after Start, because an unregistered one
        // would still be missing for the next case and for later tests.
        com_internal::RegisterClassFactory(CLSID_DirectMusicPerformance, dmusic_internal::CreatePerformance);
        com_internal::RegisterClassFactory(CLSID_DirectMusicLoader, dmusic_internal::CreateLoader);
        EXPECT_FALSE(initialized);
        EXPECT_TRUE(LogHas("WinDX: DirectMusic init failed."));
        // The failure stays with DirectMusic; DirectShow must start all the same.
        EXPECT_TRUE(LogHas("WinDX: DirectShow init succeeded."));
        EXPECT_EQ(Tesmar.GetMusicLoader(), nullptr);
        audio_test::WriteFile(directory / "Piece.mid", audio_test::SustainedChord(120, 2, ChurchOrgan, {60}));
        EXPECT_FALSE(music.Load("Piece.mid"));
        Tesmar.PlayMusic(&music, 0, 1.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_EQ(BoxesContaining("Error: Attempting to play a music file that did not load properly."), 1);
        // Without a performance the master settings are only remembered.
        Tesmar.SetMusicTempo(2.0f);
        Tesmar.PauseMusic();
        Tesmar.ResumeMusic();
        // Pausing and resuming in between must not disturb the remembered tempo.
        EXPECT_FLOAT_EQ(Tesmar.musicMasterTempo, 2.0f);
        // The music belongs to the fixture and outlives each engine, so it is unloaded before its
        // engine is torn down.
        music.Unload();
        // Each case needs a fresh engine, so the fixture is taken down and set up by hand. Ending
        // on SetUp leaves a state that GoogleTest's own TearDown can close.
        TearDown();
        SetUp();
    }
}

TEST_F(MidiMusic, AMusicObjectDestroyedWhilePlayingStopsWithAWarning) {
    Start();
    auto doomed = std::make_unique<MusicQ>();
    audio_test::WriteFile(directory / "Piece.mid", audio_test::SustainedChord(120, 32, ChurchOrgan, {60}));
    ASSERT_TRUE(doomed->Load("Piece.mid"));
    Tesmar.PlayMusic(doomed.get(), 0, 1.0f, 0.0f, 1.0f, 1.0f);
    Advance(200);
    // Destroying the object must clear both places that point to it, the current music and its
    // entry in the register; otherwise the engine would keep a dangling pointer.
    doomed.reset();
    EXPECT_EQ(Tesmar.currentMusic, nullptr);
    EXPECT_EQ(BoxesContaining("caption=\"Warning\" text=\"A MusicQ object was deleted while it was still "
                              "playing. Consider replacing code like:"),
              1);
    EXPECT_EQ(Tesmar.registeredMusic[0], nullptr);
}

// A performance that keeps the curve messages and global parameters it is sent.
class RecordingPerformance final : public IDirectMusicPerformance2 {
  public:
    HRESULT Init(IDirectMusic**, LPDIRECTSOUND, HWND) override { return S_OK; }
    HRESULT AddPort(IDirectMusicPort*) override { return S_OK; }
    HRESULT PlaySegment(IDirectMusicSegment*, DWORD, LONGLONG, IDirectMusicSegmentState**) override {
        return S_OK;
    }
    HRESULT Stop(IDirectMusicSegment*, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override { return S_OK; }
    HRESULT IsPlaying(IDirectMusicSegment*, IDirectMusicSegmentState*) override { return S_FALSE; }
    HRESULT GetTime(REFERENCE_TIME*, MUSIC_TIME*) override { return S_OK; }
    // Notes the size asked for but creates a whole curve message whatever it is. The casts in
    // FreePMsg and SendPMsg depend on this.
    HRESULT AllocPMsg(ULONG bytes, DMUS_PMSG** message) override {
        allocated.push_back(bytes);
        *message = reinterpret_cast<DMUS_PMSG*>(new DMUS_CURVE_PMSG{});
        return S_OK;
    }
    HRESULT FreePMsg(DMUS_PMSG* message) override {
        delete static_cast<DMUS_CURVE_PMSG*>(message);
        return S_OK;
    }
    // A sent message belongs to the performance: it is copied for the test and then deleted, so
    // the sender must not free it afterwards.
    HRESULT SendPMsg(DMUS_PMSG* message) override {
        curves.push_back(*static_cast<DMUS_CURVE_PMSG*>(message));
        delete static_cast<DMUS_CURVE_PMSG*>(message);
        return S_OK;
    }
    HRESULT SetGlobalParam(REFGUID type, void* param, DWORD size) override {
        EXPECT_EQ(size, 4u);
        // A parameter that is not the master tempo is filed as a volume. Both are four bytes wide,
        // a float and a 32-bit integer.
        if (std::memcmp(&type, &GUID_PerfMasterTempo, sizeof type) == 0) {
            // emplace_back returns the new element, and memcpy fills it without reading the
            // untyped pointer as a float.
            std::memcpy(&tempos.emplace_back(), param, 4);
        } else {
            std::memcpy(&volumes.emplace_back(), param, 4);
        }
        return S_OK;
    }
    HRESULT GetGlobalParam(REFGUID, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT CloseDown() override { return S_OK; }

    std::vector<ULONG> allocated;
    std::vector<DMUS_CURVE_PMSG> curves;
    std::vector<float> tempos;
    std::vector<int32_t> volumes;
};

TEST_F(MidiMusic, CurveMessagesAndMasterSettingsCarryTheEnginesValues) {
    Start();
    // The real performance is closed first, so that the recorder does not overwrite a pointer
    // still in use.
    Tesmar.ShutDownDirectMusic();
    auto* recorder = new RecordingPerformance;
    Tesmar.musicPerformance = recorder;
    // Set by hand because nothing is loaded, and curves are sent only for MIDI music.
    music.kind = MusicQ::KindMidi;

    music.SendVolumeCurve(50, 100, 4, 0, 0);
    // A start of -1 is a mark, not a level: the message then carries flag 2, where a given start
    // leaves the flags 0.
    music.SendVolumeCurve(50, 100, 4, 0, -1);
    ASSERT_EQ(recorder->curves.size(), 2u);
    const DMUS_CURVE_PMSG& curve = recorder->curves[0];
    EXPECT_EQ(recorder->allocated[0], 88u);
    EXPECT_EQ(curve.dwSize, 88u);
    EXPECT_EQ(curve.rtTime, 0);
    EXPECT_EQ(curve.dwFlags, 0x41u);
    EXPECT_EQ(curve.dwPChannel, 0xFFFFFFFFu);
    EXPECT_EQ(curve.dwType, 5u);
    EXPECT_EQ(curve.dwGroupID, 0x0FFFFFFFu);
    EXPECT_EQ(curve.mtDuration, 50);
    EXPECT_EQ(curve.nEndValue, 100);
    EXPECT_EQ(curve.nStartValue, 0);
    EXPECT_EQ(curve.bType, 4);
    EXPECT_EQ(curve.bCurveShape, 0);
    // Controller 7 is the channel volume in MIDI.
    EXPECT_EQ(curve.bCCData, 7);
    EXPECT_EQ(curve.bFlags, 0);
    EXPECT_EQ(recorder->curves[1].bFlags, 2);
    // The cast back to 16 bits keeps the difference at 1 even if the counter wraps between the two
    // messages.
    EXPECT_EQ(static_cast<WORD>(recorder->curves[1].wMergeIndex - curve.wMergeIndex), 1);
    // The counter is 16 bits in the message: after 65536 more it is back where it was.
    for (int i = 0; i < 65536; ++i) {
        music.SendVolumeCurve(1, 1, 4, 0, 0);
    }
    EXPECT_EQ(recorder->curves.back().wMergeIndex, recorder->curves[1].wMergeIndex);
    // Cleared so that the count at the end covers only the three volume and three pitch curves
    // that follow.
    recorder->curves.clear();

    struct VolumeCase {
        float volume;
        float fade;
        int duration, start, end;
    };
    music.SetVolume(0.5f);
    // Levels are volume x 100, held between -20 and 127, and durations are in milliseconds with a
    // least value of 50. Volume 2.0 gives 200, cut to 127; -1.0 gives -100, raised to -20. Each
    // curve starts where the case before ended, the first at the 50 set above.
    for (const VolumeCase c : {VolumeCase{2.0f, 0.0f, 50, 50, 127}, VolumeCase{-1.0f, 1.5f, 1500, 127, -20},
                               VolumeCase{1.0f, 0.25f, 250, -20, 100}}) {
        Tesmar.SetMusicVolume(&music, c.volume, c.fade);
        const DMUS_CURVE_PMSG& sent = recorder->curves.back();
        EXPECT_EQ(sent.mtDuration, c.duration) << c.volume;
        EXPECT_EQ(sent.nStartValue, c.start) << c.volume;
        EXPECT_EQ(sent.nEndValue, c.end) << c.volume;
        EXPECT_EQ(sent.bType, 4);
        // The object remembers the volume as asked, not the limited level that was sent.
        EXPECT_FLOAT_EQ(music.GetVolume(), c.volume);
    }
    // Pitch is sent as pitch x 8000, held between 1000 and 32767: 0.1 gives 800, raised to 1000,
    // and 5.0 gives 40000, cut to 32767.
    for (const auto& [pitch, value] :
         {std::pair{1.0f, 8000}, std::pair{0.1f, 1000}, std::pair{5.0f, 32767}}) {
        Tesmar.SetMusicPitch(&music, pitch, 0.0f);
        EXPECT_EQ(recorder->curves.back().nEndValue, value) << pitch;
        EXPECT_EQ(recorder->curves.back().bType, 3);
        EXPECT_EQ(recorder->curves.back().bFlags, 2);
        EXPECT_EQ(recorder->curves.back().mtDuration, 50);
    }
    Tesmar.SetMusicTempo(0.001f);
    EXPECT_FLOAT_EQ(Tesmar.musicMasterTempo, 0.01f);
    Tesmar.SetMusicTempo(500.0f);
    EXPECT_FLOAT_EQ(Tesmar.musicMasterTempo, 100.0f);
    // The performance receives the tempo after it was limited to between 0.01 and 100, the same
    // value the engine remembers.
    EXPECT_EQ(recorder->tempos, (std::vector<float>{0.01f, 100.0f}));
    Tesmar.SetMusicMasterVolume(0.5f);
    Tesmar.SetMusicMasterVolume(2.0f);
    // The values are 1000 x ln of the volume, cut to whole numbers: 0.5 gives -693 and 2.0 gives
    // 693.
    EXPECT_EQ(recorder->volumes, (std::vector<int32_t>{-693, 693}));
    EXPECT_FLOAT_EQ(Tesmar.musicMasterVolume, 2.0f);

    // Nothing reaches a performance for music that is not MIDI.
    MusicQ other;
    other.SendVolumeCurve(50, 100, 4, 0, 0);
    EXPECT_TRUE(recorder->curves.size() == 6u);
    // The kind goes back before shut-down because it was set by hand and no segment stands behind
    // it.
    music.kind = MusicQ::KindNone;
    Tesmar.ShutDownDirectMusic();
}

}  // namespace
