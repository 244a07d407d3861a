// WAV and Standard MIDI writers.
#include "sound_files.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace media {
namespace {

// Builds each sound file as a byte vector in memory and writes it out in a single step. WriteWav
// lays a fixed header before 16-bit samples. A MidiTrack gathers encoded events in any tick order;
// End closes it, Bytes sorts them and turns absolute ticks into gaps, and WriteMidi joins the
// tracks behind a header. WAV numbers go through PutLittle and MIDI ones through PutBig or
// PutQuantity, because the two formats use opposite byte orders.
void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutBig(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// MIDI's variable-length number: seven bits a byte, highest group first, with the top bit set on
// every byte but the last. 480 splits into groups 0x60 and 3 and comes out as 83 60. Zero still
// needs one byte, hence the do-while; 32 bits fill at most five groups.
void PutQuantity(std::vector<uint8_t>& out, uint32_t value) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1) {
        out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    }
    out.push_back(groups[0]);
}

void WriteBytes(const std::vector<uint8_t>& bytes, const std::filesystem::path& path) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since the stream stays failed and the write does nothing.
    if (!file) {
        throw std::runtime_error("cannot write: " + path.string());
    }
}

// In MIDI a set top bit marks a status byte, so a larger value would be read as a new message.
uint8_t DataByte(int value) {
    if (value < 0 || value > 127) {
        throw std::invalid_argument("MIDI data byte out of range");
    }
    return static_cast<uint8_t>(value);
}

uint8_t Status(int kind, int channel) {
    if (channel < 0 || channel > 15) {
        throw std::invalid_argument("MIDI channel out of range");
    }
    return static_cast<uint8_t>(kind | channel);
}

}  // namespace

void WriteWav(const std::vector<double>& samples, const std::filesystem::path& path) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * 2;
    std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. One second of sound gives 44100 data bytes and a size of 44136.
    PutLittle(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);  // PCM
    PutLittle(out, 1, 2);  // mono
    PutLittle(out, kSampleRate, 4);
    PutLittle(out, kSampleRate * 2, 4);
    PutLittle(out, 2, 2);
    PutLittle(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLittle(out, dataBytes, 4);
    for (double s : samples) {
        // Scaling by 32767 rather than 32768 keeps +1.0 inside int16_t; -1.0 becomes -32767.
        const long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        PutLittle(out, static_cast<uint32_t>(static_cast<int16_t>(v)) & 0xFFFF, 2);
    }
    WriteBytes(out, path);
}

void MidiTrack::Add(uint32_t tick, int order, std::vector<uint8_t> data) {
    // After End even an event with an earlier tick is refused.
    if (ended) {
        throw std::logic_error("MIDI event after the end of its track");
    }
    events.push_back({tick, order, std::move(data)});
}

void MidiTrack::Tempo(uint32_t tick, double beatsPerMinute) {
    // The format stores microseconds per quarter note in three bytes: 120 beats give 500000,
    // written 07 A1 20.
    const auto micros = static_cast<uint32_t>(std::lround(60000000.0 / beatsPerMinute));
    Add(tick, 0,
        {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
         static_cast<uint8_t>(micros)});
}

void MidiTrack::TimeSignature(uint32_t tick, int numerator, int denominatorPower) {
    // The denominator is a power of two, so 6/8 is passed as 6 and 3.
    Add(tick, 0, {0xFF, 0x58, 0x04, DataByte(numerator), DataByte(denominatorPower), 24, 8});
}

void MidiTrack::TrackName(uint32_t tick, const char* name) {
    std::vector<uint8_t> data{0xFF, 0x03};
    const std::string text(name);
    PutQuantity(data, static_cast<uint32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    Add(tick, 0, std::move(data));
}

void MidiTrack::Program(uint32_t tick, int channel, int program) {
    // Order 1 places this after the tempo and name events of its tick but before the notes, which
    // then sound with the new program.
    Add(tick, 1, {Status(0xC0, channel), DataByte(program)});
}

void MidiTrack::Controller(uint32_t tick, int channel, int controller, int value) {
    Add(tick, 1, {Status(0xB0, channel), DataByte(controller), DataByte(value)});
}

void MidiTrack::Note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
    Add(tick, 3, {Status(0x90, channel), DataByte(key), DataByte(velocity)});
    Add(tick + length, 2, {Status(0x80, channel), DataByte(key), 0});
}

void MidiTrack::End(uint32_t tick) {
    for (const Event& e : events) {
        if (e.tick > tick) {
            throw std::logic_error("MIDI event after the end of its track");
        }
    }
    endTick = tick;
    ended = true;
}

std::vector<uint8_t> MidiTrack::Bytes() const {
    std::vector<Event> sorted = events;
    // Sorting a copy leaves the track unchanged. The gaps below are unsigned, so ticks must never
    // fall from one event to the next.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<uint8_t> body;
    uint32_t now = 0;
    for (const Event& e : sorted) {
        PutQuantity(body, e.tick - now);
        now = e.tick;
        body.insert(body.end(), e.data.begin(), e.data.end());
    }
    // The end event waits until endTick: with a last event at 480 and End(960) the gap is 480.
    // Without End it follows at once.
    PutQuantity(body, (ended ? endTick : now) - now);
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<uint8_t> out{'M', 'T', 'r', 'k'};
    PutBig(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void WriteMidi(const std::vector<MidiTrack>& tracks, int ticksPerQuarter, const std::filesystem::path& path) {
    std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
    PutBig(out, 6, 4);
    PutBig(out, 1, 2);
    PutBig(out, static_cast<uint32_t>(tracks.size()), 2);
    // Must stay below 32768, as a set top bit would mean SMPTE timing instead of ticks per
    // quarter.
    PutBig(out, static_cast<uint32_t>(ticksPerQuarter), 2);
    for (const MidiTrack& track : tracks) {
        const std::vector<uint8_t> bytes = track.Bytes();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    WriteBytes(out, path);
}

}  // namespace media
