// The mixer and the synthesiser measured as a share of one core: the counter core_share is the
// processor time spent per second of audio produced (0.01 is 1% of a core).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_test_host.h"
#include "midi_maker.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/dmusic_internal.h"
#include "platform/dsound/dsound.h"

namespace {

// Plays 32 looping voices through the mixer, or an endlessly repeating MIDI piece through the
// synthesiser, and times how long the audio test host takes to pull each block. Both benchmarks
// install the host first, then build their sound objects, and leave that set-up outside the timed
// loop. The loop itself does nothing but pull blocks, so the time measured is that of producing
// audio. Both end in the same counter, so the two shares can be compared directly.
constexpr int Rate = 44100;
constexpr int PullFrames = 1024;

void CountCoreShare(benchmark::State& state) {
    // iterations x 1024 / 44100 is the audio produced in seconds; kIsRate divides it by the
    // processor time and kInvert turns the fraction over. 1,000 iterations make 23.22 s of audio,
    // and if they took 0.2322 s the counter reads 0.01.
    state.counters["core_share"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * PullFrames / Rate,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

IDirectSoundBuffer* MakeVoice(IDirectSound* directSound, int index) {
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    // One second of 16-bit mono, 44,100 bytes. The 0xE0 flags are DirectSound's frequency, pan and
    // volume controls, which the three setters below need.
    DSBUFFERDESC desc{DSBUFFERDESC_SIZE, 0xE0, 22050 * 2, 0, &format, {}};
    IDirectSoundBuffer* buffer = nullptr;
    directSound->CreateSoundBuffer(&desc, &buffer, nullptr);
    void* memory = nullptr;
    DWORD bytes = 0;
    buffer->Lock(0, desc.dwBufferBytes, &memory, &bytes, nullptr, nullptr, 0);
    auto* samples = static_cast<int16_t*>(memory);
    for (DWORD i = 0; i < bytes / 2; ++i) {
        // The pitch is a whole number of hertz, so the one-second buffer holds whole cycles and
        // loops without a click. At amplitude 800 even 32 voices in step sum to 25,600, inside the
        // 16-bit range.
        samples[i] = static_cast<int16_t>(800.0 * std::sin(2 * M_PI * (200.0 + 20 * index) * i / 22050));
    }
    buffer->Unlock(memory, bytes, nullptr, 0);
    // In hundredths of a decibel: voice 0 plays at full volume, voice 9 at -9 dB, voice 10 at full
    // volume again.
    buffer->SetVolume(-100 * (index % 10));
    buffer->SetPan(-2048 + 128 * index);
    buffer->SetFrequency(22050 + 300 * (index % 7));  // rates that never line up with the output's
    buffer->Play(0, 0, DSBPLAY_LOOPING);
    return buffer;
}

void BM_MixerWith32Voices(benchmark::State& state) {
    audio_test::AudioTestHost& host = audio_test::InstallAudioTestHost();
    IDirectSound* directSound = nullptr;
    DirectSoundCreate(nullptr, &directSound, nullptr);
    directSound->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    for (int i = 0; i < 32; ++i) {
        MakeVoice(directSound, i);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.Pull(PullFrames));
    }
    CountCoreShare(state);
    directSound->Release();
}
BENCHMARK(BM_MixerWith32Voices)->Unit(benchmark::kMicrosecond);

// Sixteen channels of six-note chords changing every eighth note at 140 beats a minute.
std::vector<uint8_t> BusyPiece() {
    constexpr int division = 480;
    std::vector<audio_test::MidiTrack> tracks(1);
    tracks[0].Tempo(0, 140.0).End(0);
    for (int channel = 0; channel < 16; ++channel) {
        audio_test::MidiTrack track;
        const auto status = static_cast<uint8_t>(channel);
        track.Message(0, {static_cast<uint8_t>(0xC0 | status), static_cast<uint8_t>((channel * 7) % 96)});
        // 140 eighth notes are 70 beats, which at 140 beats a minute last 30 seconds.
        for (int step = 0; step < 140; ++step) {
            // Roots stay within 36 to 83, so the top note of a chord is at most 83 + 20 = 103,
            // inside MIDI's 0 to 127.
            const int root = 36 + (channel * 3 + step * 5) % 48;
            for (int note = 0; note < 6; ++note) {
                track.Message(
                    0, {static_cast<uint8_t>(0x90 | status), static_cast<uint8_t>(root + note * 4), 90});
            }
            for (int note = 0; note < 6; ++note) {
                // Only the first note-off carries the wait of 240 ticks; the other five follow at
                // the same tick, as do the next chord's note-ons.
                track.Message(note == 0 ? division / 2 : 0, {static_cast<uint8_t>(0x80 | status),
                                                             static_cast<uint8_t>(root + note * 4), 0});
            }
        }
        track.End(0);
        tracks.push_back(track);
    }
    return audio_test::MidiFile(1, division, tracks);
}

void BM_FluidSynthBusyPiece(benchmark::State& state) {
    audio_test::AudioTestHost& host = audio_test::InstallAudioTestHost();
    const auto folder = std::filesystem::temp_directory_path() / "tesmar_bench_midi";
    std::filesystem::create_directories(folder);
    audio_test::WriteFile(folder / "busy.mid", BusyPiece());

    IDirectMusicPerformance2* performance = nullptr;
    IDirectMusicLoader* loader = nullptr;
    dmusic_internal::CreatePerformance(IID_IDirectMusicPerformance2, reinterpret_cast<void**>(&performance));
    performance->Init(nullptr, nullptr, nullptr);
    // Without a port there is nothing to measure, so the benchmark is skipped. The loader does not
    // exist yet, and only the performance has to be released.
    if (FAILED(performance->AddPort(nullptr))) {
        state.SkipWithError("no General MIDI SoundFont");
        performance->Release();
        return;
    }
    dmusic_internal::CreateLoader(IID_IDirectMusicLoader, reinterpret_cast<void**>(&loader));
    DMUS_OBJECTDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DMUS_OBJECTDESC_SIZE;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
    desc.guidClass = CLSID_DirectMusicSegment;
    const std::string path = (folder / "busy.mid").string();
    std::wstring wide(path.begin(), path.end());
    // The descriptor was zeroed and at most DMUS_MAX_FILENAME - 1 characters are copied, so the
    // name stays terminated however long the path is.
    std::wcsncpy(desc.wszFileName, wide.c_str(), DMUS_MAX_FILENAME - 1);
    IDirectMusicSegment2* segment = nullptr;
    loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&segment));
    // The benchmark may pull more than the piece's 30 seconds; without the repeat it would go on
    // to time silence.
    segment->SetRepeats(DMUS_SEG_REPEAT_INFINITE);
    performance->PlaySegment(segment, 0, 0, nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(host.Pull(PullFrames));
    }
    CountCoreShare(state);
    segment->Release();
    loader->Release();
    performance->CloseDown();
    performance->Release();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_FluidSynthBusyPiece)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
