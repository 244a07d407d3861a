// Standard MIDI files (type 0 and 1, optionally wrapped in a RIFF RMID file) read into one list of
// timed events on DirectMusic's music-time grid of 768 ticks per quarter note.
//
// The reader never trusts the file: lengths are clamped to the bytes present, a malformed event ends
// its track (the events before it stay), and only a broken header refuses the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dmusic_internal {

inline constexpr int MusicTicksPerQuarter = 768;
inline constexpr double DefaultTempo = 120.0;  // beats per minute when a file sets none

struct MidiEvent {
    enum class Kind : uint8_t { Channel, Tempo };
    int32_t tick = 0;  // music ticks from the start of the song
    Kind kind = Kind::Channel;
    uint8_t status = 0;  // channel messages: 0x80..0xEF
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint32_t microsecondsPerQuarter = 0;  // tempo events
};

struct MidiSong {
    int format = 0;                 // 0 or 1
    std::vector<MidiEvent> events;  // in time order; events of one time keep their file order
    int32_t length = 0;             // music ticks to the end of the longest track

    // The tempo in beats per minute that holds at `tick`, and the tick of the next change (0 if none).
    double TempoAt(int32_t tick, int32_t* nextChange = nullptr) const;
};

// The song, or nothing with the reason in `error`.
std::optional<MidiSong> ReadMidiFile(const uint8_t* data, size_t size, std::string* error = nullptr);

}  // namespace dmusic_internal
