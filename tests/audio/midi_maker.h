// Builds Standard MIDI files in memory for the tests, event by event.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace audio_test {

class MidiTrack {
  public:
    MidiTrack& Quantity(uint32_t value);
    // A channel message (or, with `runningStatus`, just its data bytes) after `delta` ticks.
    MidiTrack& Message(uint32_t delta, std::initializer_list<uint8_t> bytes);
    MidiTrack& Tempo(uint32_t delta, double beatsPerMinute);
    MidiTrack& Meta(uint32_t delta, uint8_t type, const std::string& text);
    MidiTrack& End(uint32_t delta);
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> MidiFile(int format, int division, const std::vector<MidiTrack>& tracks);

// One sustained note per channel listed, from tick 0 for `beats` quarter notes at `bpm`, on program
// `program`: a type 1 file with a tempo track.
std::vector<uint8_t> SustainedChord(double bpm, int beats, int program, std::initializer_list<int> keys);

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace audio_test
