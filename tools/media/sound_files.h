// Sound formats the games read, written byte by byte: PCM WAV (16-bit mono, "RIFF", "fmt " at offset
// 12, "data") and Standard MIDI files built from timed events.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace media {

inline constexpr int kSampleRate = 22050;

// Samples in [-1, 1], rounded to 16 bits.
void WriteWav(const std::vector<double>& samples, const std::filesystem::path& path);

// One track of a MIDI file: events at absolute ticks, written sorted by tick (stable, so events at
// the same tick keep the order they were added in).
class MidiTrack {
  public:
    void Tempo(uint32_t tick, double beatsPerMinute);
    void TimeSignature(uint32_t tick, int numerator, int denominatorPower);
    void TrackName(uint32_t tick, const char* name);
    void Program(uint32_t tick, int channel, int program);
    void Controller(uint32_t tick, int channel, int controller, int value);
    void Note(uint32_t tick, uint32_t length, int channel, int key, int velocity);
    // The end-of-track event; every later event is refused.
    void End(uint32_t tick);
    std::vector<uint8_t> Bytes() const;

  private:
    struct Event {
        uint32_t tick;
        int order;  // note-offs first at equal ticks, so a repeated key restarts cleanly
        std::vector<uint8_t> data;
    };
    void Add(uint32_t tick, int order, std::vector<uint8_t> data);
    std::vector<Event> events;
    uint32_t endTick = 0;
    bool ended = false;
};

// A format 1 file.
void WriteMidi(const std::vector<MidiTrack>& tracks, int ticksPerQuarter, const std::filesystem::path& path);

}  // namespace media
