// The music's answers to the window: pause when the window loses the focus, resume when it comes
// back, and the DirectShow events (message 0x8001) that repeat or stop a piece at its end.
#include "engine/media/music.h"
#include "engine/runtime/windx.h"

namespace {

constexpr float PausedTempo = 0.02f;  // the sequencer all but stands still

}  // namespace

void WinDX::PauseMusic() {
    if (currentMusic == nullptr || currentMusic->playState != 1) {
        return;
    }
    if (currentMusic->kind == MusicQ::KindMidi) {
        // The remembered settings stay the game's, so that resuming restores them.
        const float tempo = musicMasterTempo;
        const float volume = musicMasterVolume;
        SetMusicTempo(PausedTempo);
        musicMasterTempo = tempo;
        SetMusicMasterVolume(0.0f);
        musicMasterVolume = volume;
    } else if (currentMusic->kind == MusicQ::KindMedia && currentMusic->mediaControl != nullptr) {
        currentMusic->mediaControl->Pause();
    }
    currentMusic->playState = 2;
}

void WinDX::ResumeMusic() {
    if (currentMusic == nullptr) {
        return;
    }
    if (currentMusic->kind == MusicQ::KindMidi) {
        SetMusicTempo(musicMasterTempo);
        SetMusicMasterVolume(musicMasterVolume);
    } else if (currentMusic->kind == MusicQ::KindMedia && currentMusic->playState != 0 &&
               currentMusic->mediaControl != nullptr) {
        currentMusic->mediaControl->Run();
    }
    currentMusic->playState = 1;
}

void WinDX::HandleMusicEvents() {
    if (currentMusic == nullptr || currentMusic->mediaEvent == nullptr) {
        return;
    }
    MusicQ& music = *currentMusic;
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    while (SUCCEEDED(music.mediaEvent->GetEvent(&code, &param1, &param2, 0))) {
        if (FAILED(music.mediaEvent->FreeEventParams(code, param1, param2))) {
            break;
        }
        if (code == EC_COMPLETE) {
            if (music.repeatsLeft != 0) {
                --music.repeatsLeft;
            } else if (music.mediaControl != nullptr) {
                music.mediaControl->Stop();
            }
            if (music.mediaPosition != nullptr) {
                music.mediaPosition->put_CurrentPosition(0.0);
            }
        } else if (code == EC_USERABORT && music.mediaControl != nullptr) {
            music.mediaControl->Stop();
        }
    }
}
