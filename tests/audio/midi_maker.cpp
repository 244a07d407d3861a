// The tests' MIDI file builder.
#include "midi_maker.h"

#include <cmath>
#include <fstream>

namespace audio_test {

// Builds a track by appending events to its byte vector, then wraps finished tracks in a header
// and chunks. Every event begins with its distance from the event before, written here in groups
// of seven bits, highest first, with the high bit set on all but the last: 480 becomes 0x83 0x60.
// Zero still takes one byte, and bits above the 28th are dropped. The methods return the track so
// that calls can be chained, and their order is the order in the file.
MidiTrack& MidiTrack::Quantity(uint32_t value) {
    uint8_t groups[4];
    int count = 0;
    do {
        groups[count++] = value & 0x7F;
        value >>= 7;
    } while (value != 0 && count < 4);
    for (int i = count - 1; i >= 0; --i) {
        bytes.push_back(static_cast<uint8_t>(groups[i] | (i > 0 ? 0x80 : 0)));
    }
    return *this;
}

// The bytes go in unchecked, which lets tests leave out the status, write damaged events, or pass
// an empty list to write the delta alone.
MidiTrack& MidiTrack::Message(uint32_t delta, std::initializer_list<uint8_t> message) {
    Quantity(delta);
    bytes.insert(bytes.end(), message);
    return *this;
}

MidiTrack& MidiTrack::Tempo(uint32_t delta, double beatsPerMinute) {
    // The file stores microseconds per quarter note in three bytes: 120 bpm is 500000, written 07
    // A1 20. Tempos below about 3.6 would not fit in them.
    const auto micro = static_cast<uint32_t>(std::lround(60000000.0 / beatsPerMinute));
    return Message(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(micro >> 16),
                           static_cast<uint8_t>(micro >> 8), static_cast<uint8_t>(micro)});
}

MidiTrack& MidiTrack::Meta(uint32_t delta, uint8_t type, const std::string& text) {
    Quantity(delta);
    bytes.push_back(0xFF);
    bytes.push_back(type);
    Quantity(static_cast<uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
}

MidiTrack& MidiTrack::End(uint32_t delta) {
    return Message(delta, {0xFF, 0x2F, 0x00});
}

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

}  // namespace

std::vector<uint8_t> MidiFile(int format, int division, const std::vector<MidiTrack>& tracks) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    // Six bytes follow: three 16-bit fields, high byte first.
    Put32(out, 6);
    Put16(out, static_cast<uint32_t>(format));
    Put16(out, static_cast<uint32_t>(tracks.size()));
    Put16(out, static_cast<uint32_t>(division));
    for (const MidiTrack& track : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The length is exactly what the track holds. No end of track is added, so a caller who
        // wants one calls End.
        Put32(out, static_cast<uint32_t>(track.bytes.size()));
        out.insert(out.end(), track.bytes.begin(), track.bytes.end());
    }
    return out;
}

std::vector<uint8_t> SustainedChord(double bpm, int beats, int program, std::initializer_list<int> keys) {
    constexpr int division = 480;
    MidiTrack tempo;
    // The tempo track ends at the same tick as the notes: two beats are 960.
    tempo.Tempo(0, bpm).End(static_cast<uint32_t>(beats * division));
    MidiTrack notes;
    notes.Message(0, {0xC0, static_cast<uint8_t>(program)});
    for (int key : keys) {
        // All keys sound together on the first channel.
        notes.Message(0, {0x90, static_cast<uint8_t>(key), 100});
    }
    // Only the first release carries the whole length. The others follow with delta 0, so that all
    // keys go up at the same tick.
    uint32_t delta = static_cast<uint32_t>(beats * division);
    for (int key : keys) {
        notes.Message(delta, {0x80, static_cast<uint8_t>(key), 0});
        delta = 0;
    }
    notes.End(0);
    return MidiFile(1, division, {tempo, notes});
}

// Replaces a file that exists; the folder must be there already, since the stream creates none.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace audio_test
