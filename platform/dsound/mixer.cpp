// The software mixer: resamples every audible voice to OutputRate, adds the music streams, and
// hands the host 16-bit stereo frames.
#include "platform/dsound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/dsound/dsound_internal.h"
#include "platform/host/host.h"

namespace dsound_internal {
namespace {

// Scales the low 32 bits of a 32.32 position, the part below one frame, to a fraction from 0 to 1.
constexpr float FractionScale = 1.0f / 4294967296.0f;

// Both widths come out on the 16-bit scale, so voices of either kind mix at the same level: an
// 8-bit 128 gives 0, 0 gives -32768 and 255 gives 32512.
template <int Bytes>
float SampleAt(const uint8_t* data) {
    if constexpr (Bytes == 1) {
        return (static_cast<float>(data[0]) - 128.0f) * 256.0f;
    } else {
        int16_t value;
        std::memcpy(&value, data, sizeof value);
        return static_cast<float>(value);
    }
}

// A one-shot voice that runs off its end stops there and rewinds, as DirectSound does.
bool EndReached(Voice& voice, uint64_t& position) {
    const uint64_t end = static_cast<uint64_t>(voice.frames) << 32;
    if (position < end) {
        return false;
    }
    if (voice.looping) {
        position %= end;
        return false;
    }
    voice.playing = false;
    position = 0;
    return true;
}

// Source frames to move for each output frame, in 32.32 fixed point: at 22050 Hz the step is half
// a frame (1 << 31), at 88200 Hz two whole frames.
uint64_t StepPerOutputFrame(const Voice& voice) {
    return (static_cast<uint64_t>(voice.frequency) << 32) / static_cast<uint64_t>(OutputRate);
}

// Adds the voice to what is already in stereo. The voice must have at least one frame, and data
// must hold frames * blockAlign bytes. The sample width and channel count are template arguments,
// so the loop does not test them for each sample.
template <int Bytes, int Channels>
void MixVoiceAs(Voice& voice, float* stereo, int frames, float leftGain, float rightGain) {
    const uint64_t step = StepPerOutputFrame(voice);
    const uint8_t* data = voice.data.data();
    uint64_t position = voice.position;
    for (int i = 0; i < frames; ++i) {
        // Checked before any read, so index stays below voice.frames even when one step jumps far
        // past the end.
        if (EndReached(voice, position)) {
            break;
        }
        const uint32_t index = static_cast<uint32_t>(position >> 32);
        uint32_t next = index + 1;
        // The last frame has no successor: a loop blends into frame 0, while a one-shot blends the
        // frame with itself and so holds its value.
        if (next >= voice.frames) {
            next = voice.looping ? 0 : index;
        }
        // Position 1.5 gives index 1 and fraction 0.5, halfway between frames 1 and 2.
        const float fraction = static_cast<float>(position & 0xFFFFFFFFu) * FractionScale;
        const uint8_t* a = data + static_cast<size_t>(index) * voice.blockAlign;
        const uint8_t* b = data + static_cast<size_t>(next) * voice.blockAlign;
        const float left0 = SampleAt<Bytes>(a);
        const float left = left0 + (SampleAt<Bytes>(b) - left0) * fraction;
        float right = left;
        if constexpr (Channels == 2) {
            const float right0 = SampleAt<Bytes>(a + Bytes);
            right = right0 + (SampleAt<Bytes>(b + Bytes) - right0) * fraction;
        }
        stereo[2 * i] += left * leftGain;
        stereo[2 * i + 1] += right * rightGain;
        position += step;
    }
    // The last step may have reached the end. Without this check a finished one-shot would count
    // as playing until the next mix.
    EndReached(voice, position);
    voice.position = position;
}

// A muted voice goes on playing where no one hears it.
void AdvanceSilently(Voice& voice, int frames) {
    uint64_t position = voice.position + StepPerOutputFrame(voice) * static_cast<uint64_t>(frames);
    EndReached(voice, position);
    voice.position = position;
}

void MixVoice(Voice& voice, float* stereo, int frames, bool focused) {
    const float gain = DecibelsToGain(voice.volume);
    if (!voice.audible || (!focused && !voice.keepsPlayingUnfocused) || gain == 0.0f) {
        AdvanceSilently(voice, frames);
        return;
    }
    // A pan attenuates only the far side, by the pan's hundredths of a dB.
    const float leftGain = gain * (voice.pan > 0 ? DecibelsToGain(-voice.pan) : 1.0f);
    // Pan 2000 multiplies the left by DecibelsToGain(-2000) = 0.1 and leaves the right at full
    // gain.
    const float rightGain = gain * (voice.pan < 0 ? DecibelsToGain(voice.pan) : 1.0f);
    // Tens digit for bytes, units digit for channels: 8-bit stereo is 12, and 16-bit stereo takes
    // the default.
    const int kind = voice.bytesPerSample * 10 + voice.channels;
    switch (kind) {
        case 11:
            MixVoiceAs<1, 1>(voice, stereo, frames, leftGain, rightGain);
            break;
        case 12:
            MixVoiceAs<1, 2>(voice, stereo, frames, leftGain, rightGain);
            break;
        case 21:
            MixVoiceAs<2, 1>(voice, stereo, frames, leftGain, rightGain);
            break;
        default:
            MixVoiceAs<2, 2>(voice, stereo, frames, leftGain, rightGain);
            break;
    }
}

}  // namespace

Mixer& Mixer::Instance() {
    // Never destroyed: buffers released by game globals after main returns still find it.
    static Mixer* mixer = new Mixer();
    return *mixer;
}

// The lock is held while the host opens, so a second user waits for the outcome. A failed open
// leaves the count at 0 and the next call tries again.
bool Mixer::AcquireOutput() {
    std::lock_guard lock(outputMutex);
    if (outputUsers == 0) {
        const bool opened = host::CurrentHost().OpenAudio(
            OutputRate, [this](int16_t* samples, int frames) { Render(samples, frames); });
        if (!opened) {
            return false;
        }
    }
    ++outputUsers;
    return true;
}

void Mixer::ReleaseOutput() {
    std::lock_guard lock(outputMutex);
    // A release without a matching acquire is ignored instead of taking the count below zero.
    if (outputUsers > 0 && --outputUsers == 0) {
        host::CurrentHost().CloseAudio();
    }
}

// The mixer keeps the bare pointer, so the owner must remove the voice before destroying it.
void Mixer::AddVoice(Voice* voice) {
    voices.push_back(voice);
}

void Mixer::RemoveVoice(Voice* voice) {
    std::erase(voices, voice);
}

void Mixer::LoseAllVoices() {
    for (Voice* voice : voices) {
        voice->lost = true;
        voice->playing = false;
    }
}

void Mixer::AddStream(std::shared_ptr<Stream> stream) {
    std::lock_guard lock(streamMutex);
    streams.push_back(std::move(stream));
}

// A Render already under way may still call MixInto from its snapshot after this returns; the
// snapshot's shared_ptr keeps the stream alive until then.
void Mixer::RemoveStream(const Stream* stream) {
    std::lock_guard lock(streamMutex);
    std::erase_if(streams, [stream](const std::shared_ptr<Stream>& s) { return s.get() == stream; });
}

void Mixer::MixVoices(float* stereo, int frames) {
    const bool focused = applicationFocused;
    for (Voice* voice : voices) {
        // EndReached takes a remainder by the voice's length, so an empty voice must not get that
        // far.
        if (voice->playing && !voice->lost && voice->frames > 0) {
            MixVoice(*voice, stereo, frames, focused);
        }
    }
}

void Mixer::Render(int16_t* samples, int frames) {
    if (frames <= 0) {
        return;
    }
    mix.assign(static_cast<size_t>(frames) * 2, 0.0f);
    {
        std::lock_guard lock(voiceMutex);
        MixVoices(mix.data(), frames);
    }
    {
        // Streams render outside the locks, so a stream may take its own lock without ordering trouble.
        std::lock_guard lock(streamMutex);
        streamSnapshot = streams;
    }
    for (const auto& stream : streamSnapshot) {
        stream->MixInto(mix.data(), frames);
    }
    // Drops the extra references now, so a removed stream does not live on until the next Render.
    streamSnapshot.clear();
    for (size_t i = 0; i < mix.size(); ++i) {
        // Clamped before the conversion: two voices at 30000 sum to 60000 and come out as 32767
        // instead of wrapping.
        samples[i] = static_cast<int16_t>(std::lrint(std::clamp(mix[i], -32768.0f, 32767.0f)));
    }
}

void SetApplicationFocused(bool focused) {
    Mixer::Instance().SetApplicationFocused(focused);
}

bool IsApplicationFocused() {
    return Mixer::Instance().IsApplicationFocused();
}

}  // namespace dsound_internal
