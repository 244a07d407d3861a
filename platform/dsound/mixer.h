// The one software mixer: every playing sound buffer and every music stream, resampled and summed
// into the host's single stereo 16-bit output stream at OutputRate.
//
// The host pulls the mix, on its audio thread (sdl) or on demand (headless tests), so the state the
// game's thread changes is guarded here. Sound buffers are voices: PCM data stepped at their own rate
// with linear interpolation. Music (DirectMusic's synthesiser, DirectShow's decoded pieces) are streams
// that add their own samples at the output rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace dsound_internal {

// 44100 Hz stereo: the rate every source is mixed at and the host's stream is opened with.
inline constexpr int OutputRate = 44100;

// A sound buffer's playing state, owned by its buffer and guarded by Mixer::VoiceMutex.
struct Voice {
    int channels = 1;        // 1 or 2
    int bytesPerSample = 2;  // 1 (unsigned 8-bit) or 2 (signed 16-bit)
    int blockAlign = 2;
    uint32_t frames = 0;  // whole frames in data
    std::vector<uint8_t> data;

    bool audible = false;                // the device has a cooperative level
    bool keepsPlayingUnfocused = false;  // made with a focus flag
    bool playing = false;
    bool looping = false;
    bool lost = false;
    uint64_t position = 0;  // frames, 32.32 fixed point
    uint32_t frequency = 0;
    long volume = 0;  // hundredths of a dB, -10000..0
    long pan = 0;     // -10000..10000
};

// A source that adds its own stereo samples (scale +-32768) at OutputRate.
class Stream {
  public:
    virtual ~Stream() = default;
    virtual void MixInto(float* stereo, int frames) = 0;
};

class Mixer {
  public:
    static Mixer& Instance();

    // Users of the output (DirectSound objects, music performances, filter graphs): the host's audio
    // is opened for the first and closed after the last. False when the host has no audio output.
    bool AcquireOutput();
    void ReleaseOutput();

    std::mutex& VoiceMutex() { return voiceMutex; }
    // Both under VoiceMutex.
    void AddVoice(Voice* voice);
    void RemoveVoice(Voice* voice);
    // A loss of sound buffers: every voice stops and is lost until its buffer is restored.
    void LoseAllVoices();

    void AddStream(std::shared_ptr<Stream> stream);
    void RemoveStream(const Stream* stream);

    // Buffers without focus flags are silent while the application lacks the focus.
    void SetApplicationFocused(bool focused) { applicationFocused = focused; }
    bool IsApplicationFocused() const { return applicationFocused; }

    // Produces the next `frames` stereo frames of the mix (the host's AudioSource).
    void Render(int16_t* samples, int frames);

  private:
    Mixer() = default;
    void MixVoices(float* stereo, int frames);

    std::mutex voiceMutex;
    std::vector<Voice*> voices;
    std::mutex streamMutex;
    std::vector<std::shared_ptr<Stream>> streams;
    std::mutex outputMutex;
    int outputUsers = 0;
    std::atomic<bool> applicationFocused{true};
    std::vector<float> mix;  // used only by Render, which the host calls from one thread at a time
    std::vector<std::shared_ptr<Stream>> streamSnapshot;
};

// Gain of a level in hundredths of a dB; -10000 and below are silence.
float DecibelsToGain(long hundredthsOfDb);

}  // namespace dsound_internal
