// Music playback: DirectMusic's and DirectShow's start and shut-down, the current music with its
// repeats, fades, tempo and pitch, and the register of MIDI music that shut-down unloads.
#include <algorithm>

#include "engine/media/music.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/com.h"
#include "platform/crt/crt.h"
#include "platform/win32/win32.h"

namespace {

constexpr int EndlessRewinds = 0x7FFF;
constexpr float ShortestFade = 0.05f;  // seconds: even an instant change is a short curve
constexpr int SettleClocks = 80;       // lets the old notes fade before a segment starts again
constexpr BYTE ControllerCurve = 4;    // volume: the channel-volume controller
constexpr BYTE PitchBendCurve = 3;

// The DirectShow calls act on the current music's graph, whatever music they were given.
MusicQ* CurrentMedia(MusicQ* current) {
    // MIDI gives null here as well, so callers need just one test before they touch a DirectShow
    // interface.
    return current != nullptr && current->kind == MusicQ::KindMedia ? current : nullptr;
}

}  // namespace

bool WinDX::InitDirectMusic() {
    // Running without sound counts as success, with no DirectMusic object created.
    if (noSound) {
        return true;
    }
    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDirectMusicPerformance2,
                                reinterpret_cast<LPVOID*>(&musicPerformance)))) {
        musicPerformance = nullptr;
        return false;
    }
    // When sound is not ready, the null makes DirectMusic use a DirectSound object of its own. If
    // this or a later step fails, musicPerformance stays set, and ShutDownDirectMusic is what
    // closes and releases it.
    if (FAILED(musicPerformance->Init(nullptr, soundReady ? directSound : nullptr, mainWindow))) {
        return false;
    }
    // A null port asks for the default one; without a port the performance has nothing to play its
    // notes on.
    if (FAILED(musicPerformance->AddPort(nullptr))) {
        return false;
    }
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IDirectMusicLoader, reinterpret_cast<LPVOID*>(&musicLoader)))) {
        musicLoader = nullptr;
        return false;
    }
    registeredMusicCount = 0;
    return true;
}

// A probe: it builds an empty filter graph to learn whether DirectShow is available, then gives it
// back and keeps nothing.
bool WinDX::InitDirectShow() {
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<LPVOID*>(&graph))) ||
        graph == nullptr) {
        return false;
    }
    graph->Release();
    return true;
}

// The pieces are unloaded first, last slot to first, while the performance and the loader still
// exist. CloseDown has to come before the performance's Release.
void WinDX::ShutDownDirectMusic() {
    for (int i = MusicRegisterSize - 1; i >= 0; --i) {
        if (registeredMusic[i] != nullptr) {
            registeredMusic[i]->Unload();
            registeredMusic[i] = nullptr;
        }
    }
    registeredMusicCount = 0;
    if (musicPerformance != nullptr) {
        musicPerformance->CloseDown();
        musicPerformance->Release();
        musicPerformance = nullptr;
    }
    if (musicLoader != nullptr) {
        musicLoader->Release();
        musicLoader = nullptr;
    }
}

void WinDX::RegisterMusic(MusicQ* music) {
    registeredMusic[registeredMusicCount] = music;
    // The index stops at the last slot, so the write above stays inside the array.
    if (registeredMusicCount < MusicRegisterSize - 1) {
        ++registeredMusicCount;
    }
}

// Clears each slot that holds the piece but leaves the count alone, so gaps can remain;
// ShutDownDirectMusic skips them.
void WinDX::UnregisterMusic(MusicQ* music) {
    for (MusicQ*& entry : registeredMusic) {
        if (entry == music) {
            entry = nullptr;
        }
    }
}

void WinDX::PlayMusic(MusicQ* music, int repeats, float volume, float fade, float tempo, float pitch) {
    // The old piece has to stop before currentMusic changes, because the DirectShow calls in
    // StopMusic reach the graph through currentMusic.
    StopMusic(currentMusic, 0.0f);
    currentMusic = music;
    if (music == nullptr) {
        return;
    }
    // HandleMusicEvents takes one off at each completion of a DirectShow piece; MIDI repeats are
    // counted by the segment itself.
    music->repeatsLeft = repeats == 0 ? EndlessRewinds : repeats;
    if (music->kind == MusicQ::KindNone) {
        return;
    }
    if (music->kind == MusicQ::KindMidi) {
        if (music->segment == nullptr || musicPerformance == nullptr) {
            MessageBoxA(
                mainWindow,
                "Error: Attempting to play a music file that did not load properly.\nMake sure your "
                "music files are in the proper location and in .mid format.\nAlso make sure any music "
                "files needed by the game are not open in another program.",
                "Tesmar Error", MB_ICONERROR);
            return;
        }
        // This also sets the stored volume to 0, so the curve sent at the end of this method rises
        // from silence.
        SetMusicVolume(music, 0.0f, 0.0f);
        // StopMusic leaves 0 after an instant stop and 2 after a faded one, so a piece that was
        // just cut off does not wait here.
        if (music->playState != 0) {
            const long start = crt::clock();
            while (crt::clock() - start < SettleClocks) {
            }
        }
        // SetRepeats counts the plays after the first: repeats of 3 passes 2, and 0 loops without
        // end.
        music->segment->SetRepeats(repeats == 0 ? DMUS_SEG_REPEAT_INFINITE : static_cast<DWORD>(repeats - 1));
        SetMusicTempo(tempo);
        IDirectMusicSegmentState* segmentState = nullptr;
        musicPerformance->PlaySegment(music->segment, 0, 0, &segmentState);
        // PlaySegment hands over a reference to the segment state. It is not needed, since
        // StopMusic stops by segment, so it is released at once.
        if (segmentState != nullptr) {
            segmentState->Release();
        }
    } else {
        if (music->mediaControl == nullptr || FAILED(music->mediaControl->Run())) {
            DebugOutput.WriteLine("WinDX: Failed to Run MP3");
            return;
        }
    }
    SetMusicPitch(music, pitch, 0.0f);
    SetMusicVolume(music, volume, fade);
    music->playState = 1;
}

// A null music means the current one. MIDI fades out and stops at a scheduled time; a DirectShow
// piece stops at once, whatever the fade.
void WinDX::StopMusic(MusicQ* music, float fade) {
    if (music == nullptr) {
        music = currentMusic;
    }
    if (music == nullptr) {
        return;
    }
    if (music->kind == MusicQ::KindMidi) {
        if (music->segment == nullptr) {
            return;
        }
        SetMusicVolume(music, 0.0f, fade);
        DMUS_TEMPO_PARAM tempoNow{};
        music->segment->GetParam(GUID_TempoParam, 0xFFFF, 0, 0, nullptr, &tempoNow);
        // The delay is in music time: a tempo of 120 and a fade of 2 seconds give 120 * 10 * 2 =
        // 2400 units from now, and a fade of 0 gives no delay.
        const float delay = static_cast<float>(tempoNow.dblTempo * 10.0) * fade;
        if (musicPerformance != nullptr) {
            MUSIC_TIME now = 0;
            musicPerformance->GetTime(nullptr, &now);
            musicPerformance->Stop(music->segment, nullptr, now + static_cast<MUSIC_TIME>(delay), 0);
        }
        music->playState = delay != 0.0f ? 2 : 0;
    } else if (music->kind == MusicQ::KindMedia) {
        if (MusicQ* current = CurrentMedia(currentMusic)) {
            if (current->mediaControl != nullptr) {
                current->mediaControl->Stop();
            }
            // Stopping does not rewind, so the position is set back for the next Run to begin at
            // the start.
            if (current->mediaPosition != nullptr) {
                current->mediaPosition->put_CurrentPosition(0.0);
            }
        }
        music->playState = 0;
    } else {
        return;
    }
    // With no current piece, PauseMusic, ResumeMusic and HandleMusicEvents return without doing
    // anything.
    currentMusic = nullptr;
}

void WinDX::SetMusicVolume(MusicQ* music, float volume, float fade) {
    if (music == nullptr) {
        music = currentMusic;
    }
    if (music == nullptr) {
        return;
    }
    if (music->kind == MusicQ::KindMidi) {
        fade = std::max(fade, ShortestFade);
        // A volume of 0.8 becomes 80, and 1.5 is cut to 127, the highest value a MIDI controller
        // takes. The curve starts from the volume stored by the previous call.
        const float start = std::clamp(music->volume * 100.0f, -20.0f, 127.0f);
        const float end = std::clamp(volume * 100.0f, -20.0f, 127.0f);
        music->SendVolumeCurve(static_cast<int>(fade * 1000.0f), static_cast<int>(end), ControllerCurve, 0,
                               static_cast<int>(start));
        music->volume = volume;
    } else if (music->kind == MusicQ::KindMedia) {
        MusicQ* current = CurrentMedia(currentMusic);
        if (current != nullptr && current->basicAudio != nullptr) {
            // DirectShow has no part in the performance's master volume, so it is multiplied in
            // here; the fade is not used.
            current->basicAudio->put_Volume(VolumeToDecibels(volume * musicMasterVolume));
        }
    }
}

void WinDX::SetMusicPitch(MusicQ* music, float pitch, float fade) {
    if (music == nullptr) {
        music = currentMusic;
    }
    if (music == nullptr || music->kind != MusicQ::KindMidi) {
        return;
    }
    fade = std::max(fade, ShortestFade);
    // A pitch of 1.0 gives 8000; 0.1 would give 800 and is raised to 1000, and 5.0 is cut to
    // 32767.
    const float value = std::clamp(pitch * 8000.0f, 1000.0f, 32767.0f);
    music->SendVolumeCurve(static_cast<int>(fade * 1000.0f), static_cast<int>(value), PitchBendCurve, 0, -1);
}

// The tempo applies to the whole performance, not to one piece. The clamped value is what gets
// remembered, even without a performance; PauseMusic puts the earlier value back afterwards.
void WinDX::SetMusicTempo(float tempo) {
    tempo = std::clamp(tempo, DMUS_MASTERTEMPO_MIN, DMUS_MASTERTEMPO_MAX);
    if (musicPerformance != nullptr) {
        musicPerformance->SetGlobalParam(GUID_PerfMasterTempo, &tempo, sizeof tempo);
    }
    musicMasterTempo = tempo;
}

// Reaches MIDI at once through the performance; a DirectShow piece takes up the new value at its
// next SetMusicVolume.
void WinDX::SetMusicMasterVolume(float volume) {
    int32_t decibels = VolumeToDecibels(volume);
    if (musicPerformance != nullptr) {
        musicPerformance->SetGlobalParam(GUID_PerfMasterVolume, &decibels, sizeof decibels);
    }
    musicMasterVolume = volume;
}

// Unlike the setters, null here means no piece and not the current one.
bool WinDX::IsMusicPlaying(MusicQ* music) {
    if (music == nullptr) {
        return false;
    }
    if (music->kind == MusicQ::KindMidi) {
        // IsPlaying answers S_FALSE for a silent segment, which SUCCEEDED would accept, hence the
        // comparison with S_OK.
        return musicPerformance != nullptr && music->segment != nullptr &&
               musicPerformance->IsPlaying(music->segment, nullptr) == S_OK;
    }
    if (music->kind == MusicQ::KindMedia) {
        MusicQ* current = CurrentMedia(currentMusic);
        if (current == nullptr || current->mediaEvent == nullptr) {
            return false;
        }
        LONG code = 0;
        // A timeout of 0 only polls. While the graph has not finished, code is not EC_COMPLETE, so
        // a paused piece also counts as playing.
        current->mediaEvent->WaitForCompletion(0, &code);
        return code != EC_COMPLETE;
    }
    return false;
}
