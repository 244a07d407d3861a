// Sound-effect playback: DirectSound's start, the upload of a SoundQ's samples into its buffer, and
// playing, rewinding and stopping it with the engine's volume, pan and frequency rules.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/media/sound.h"
#include "engine/runtime/windx.h"

namespace {

// Samples reach DirectSound lazily: playing, rewinding or querying a sound first uploads it if it
// is marked as needing that, and UploadSound makes the buffer when there is none. InitDirectSound
// must have succeeded before, since soundReady and directSound decide whether these calls do
// anything. Each SoundQ has one buffer here, so playing it again changes the running sound instead
// of layering a second one.
constexpr int MaxRestoreRetries = 10;
constexpr float PanScale = 2048.0f;  // a full pan attenuates the far side by about 20 dB only

// Results without a code of their own keep the state passed in.
int LockFailureState(HRESULT result, int unchanged) {
    switch (result) {
        case DSERR_BUFFERLOST:
            return SOUNDLOST_FAIL;
        case DSERR_INVALIDCALL:
            return SOUNDINVALID_FAIL;
        case DSERR_INVALIDPARAM:
            return SOUNDPARAM_FAIL;
        case DSERR_PRIOLEVELNEEDED:
            return SOUNDPRIORITY_FAIL;
        default:
            return unchanged;
    }
}

// The rate truncated toward zero; a negative or huge product becomes a rate DirectSound refuses, so the
// old rate stays instead of a wrapped one.
DWORD FrequencyOf(uint32_t sampleRate, float factor) {
    const double rate = static_cast<double>(sampleRate) * static_cast<double>(static_cast<float>(factor));
    // Written as a negation so that a rate that is not a number is refused too.
    if (!(rate >= 0.0)) {
        return 0xFFFFFFFF;
    }
    return rate >= 4294967295.0 ? 0xFFFFFFFF : static_cast<DWORD>(static_cast<float>(sampleRate) * factor);
}

}  // namespace

bool WinDX::InitDirectSound() {
    // Running without sound counts as success; the playing methods do nothing while soundReady is
    // false.
    if (noSound) {
        return true;
    }
    if (FAILED(DirectSoundCreate(nullptr, &directSound, nullptr))) {
        state = SOUNDINIT_FAILED;
        directSound = nullptr;
        soundReady = false;
        return false;
    }
    // On failure the object is released and the pointer cleared, so shutting down does not release
    // it twice.
    if (FAILED(directSound->SetCooperativeLevel(mainWindow, DSSCL_PRIORITY))) {
        directSound->Release();
        state = SOUNDCOOP_FAILED;
        directSound = nullptr;
        soundReady = false;
        return false;
    }
    musicMasterTempo = 1.0f;
    musicMasterVolume = 1.0f;
    soundReady = true;
    return true;
}

void WinDX::ShutDownDirectSound() {
    if (directSound != nullptr) {
        directSound->Release();
        directSound = nullptr;
    }
}

// The result is in DirectSound's hundredths of a decibel, with -10000 as silence. The natural
// logarithm makes the curve a little steeper than true decibels: 1.0 gives 0 and 0.5 gives -693,
// where -602 would be exact.
int32_t WinDX::VolumeToDecibels(float volume) const {
    if (volume <= 0.0f) {
        return -10000;
    }
    const float natural = std::log(volume);
    return static_cast<int32_t>(natural * 1000.0f);
}

void WinDX::UploadSound(SoundQ* sound) {
    if (sound->GetBuffer() == nullptr) {
        sound->CreateBuffer();
        AddMemoryUse(sound->GetDataSize() / 1024);
    }
    IDirectSoundBuffer* buffer = sound->GetBuffer();
    if (buffer == nullptr) {
        return;
    }
    DSBCAPS caps{};
    caps.dwSize = 20;
    if (FAILED(buffer->GetCaps(&caps))) {
        ReportError(SOUNDCAPS_FAILED);
    }
    void* region1 = nullptr;
    void* region2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    HRESULT result = buffer->Lock(0, caps.dwBufferBytes, &region1, &bytes1, &region2, &bytes2, 0);
    // A lost buffer must be restored before it can be locked; the limit keeps one that stays lost
    // from hanging the game.
    for (int retries = 0; result == DSERR_BUFFERLOST && retries < MaxRestoreRetries; ++retries) {
        buffer->Restore();
        result = buffer->Lock(0, caps.dwBufferBytes, &region1, &bytes1, &region2, &bytes2, 0);
    }
    if (FAILED(result)) {
        state = LockFailureState(result, state);
        ShowError();
    } else {
        const int bytesPerSample = sound->GetBitsPerSample() > 8 ? 2 : 1;
        // One second of 16-bit stereo at 22050 Hz is 22050 * 2 * 2 = 88200 bytes.
        size_t bytes = static_cast<size_t>(sound->GetSampleCount()) * sound->GetChannels() * bytesPerSample;
        // A sound loaded again after its buffer was made may hold more than the buffer: keep to the lock.
        bytes = std::min({bytes, static_cast<size_t>(bytes1), static_cast<size_t>(sound->GetDataSize())});
        if (sound->GetData() != nullptr && region1 != nullptr) {
            std::memcpy(region1, sound->GetData(), bytes);
        }
        buffer->Unlock(region1, bytes1, region2, bytes2);
    }
    // Cleared even after a failed lock, so the error is not raised again at each play. A missing
    // buffer returns earlier and keeps the mark, so creation is tried again.
    sound->SetNeedsUpload(0);
}

bool WinDX::IsSoundPlaying(SoundQ* sound) {
    // Sound off: no buffer is made just to answer.
    if (directSound == nullptr) {
        return false;
    }
    if (sound->NeedsUpload()) {
        UploadSound(sound);
    }
    IDirectSoundBuffer* buffer = sound->GetBuffer();
    if (buffer == nullptr) {
        return false;
    }
    DWORD status = 0;
    buffer->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
}

// Only the position changes: a playing sound goes on from its start, and a silent one stays
// silent.
void WinDX::RewindSound(SoundQ* sound) {
    if (!soundReady) {
        return;
    }
    if (sound->NeedsUpload()) {
        UploadSound(sound);
    }
    if (IDirectSoundBuffer* buffer = sound->GetBuffer()) {
        buffer->SetCurrentPosition(0);
    }
}

// Nothing is uploaded just to be stopped. The position stays where it was, so a later play without
// SOUND_RESTART continues from there.
void WinDX::StopSound(SoundQ* sound) {
    if (!soundReady) {
        return;
    }
    if (IDirectSoundBuffer* buffer = sound->GetBuffer()) {
        buffer->Stop();
    }
}

void WinDX::PlaySoundEffect(SoundQ* sound, unsigned flags, float volume, float pan, float frequencyFactor) {
    if (!soundReady) {
        return;
    }
    if (sound->NeedsUpload()) {
        UploadSound(sound);
    }
    IDirectSoundBuffer* buffer = sound->GetBuffer();
    if (buffer == nullptr) {
        return;
    }
    // A pan beyond a side fades the sound out there: fully silent from 2 on.
    if (pan > 1.0f) {
        // A pan of 1.5 leaves half the volume: 0.8 becomes 0.4, fully on that side.
        volume *= std::max(0.0f, 1.0f - (pan - 1.0f));
        pan = 1.0f;
    } else if (pan < -1.0f) {
        volume *= std::max(0.0f, 1.0f - (-pan - 1.0f));
        pan = -1.0f;
    }
    volume = std::clamp(volume, 0.0f, 1.0f);
    // A quieter request leaves a playing sound untouched, including its pan and frequency; an
    // equal or louder one takes over. At 0.5 the sound plays at -693, so a request at 0.3, about
    // -1203, returns here.
    if ((flags & SOUND_IFLOUDER) != 0) {
        DWORD status = 0;
        buffer->GetStatus(&status);
        if ((status & DSBSTATUS_PLAYING) != 0) {
            LONG playingAt = 0;
            buffer->GetVolume(&playingAt);
            if (VolumeToDecibels(volume) < playingAt) {
                return;
            }
        }
    }
    if ((flags & SOUND_RESTART) != 0) {
        buffer->SetCurrentPosition(0);
    }
    buffer->SetVolume(VolumeToDecibels(volume));
    buffer->SetPan(static_cast<LONG>(pan * PanScale));
    // A refused rate leaves the buffer at its previous frequency, and the sound still plays.
    buffer->SetFrequency(FrequencyOf(sound->GetSampleRate(), frequencyFactor));
    buffer->Play(0, 0, (flags & SOUND_LOOP) != 0 ? DSBPLAY_LOOPING : 0);
}
