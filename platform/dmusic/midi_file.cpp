// The Standard MIDI file reader: header, tracks, running status, meta and system-exclusive events,
// and the conversion of the file's time base to music ticks.
#include "platform/dmusic/midi_file.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace dmusic_internal {
namespace {

constexpr int64_t LastMusicTick = std::numeric_limits<int32_t>::max();

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}

    bool AtEnd() const { return offset >= size; }
    size_t Remaining() const { return size - offset; }
    size_t Offset() const { return offset; }

    bool Byte(uint8_t& out) {
        if (offset >= size) {
            return false;
        }
        out = data[offset++];
        return true;
    }
    bool PeekByte(uint8_t& out) const {
        if (offset >= size) {
            return false;
        }
        out = data[offset];
        return true;
    }
    bool BigEndian(int bytes, uint32_t& out) {
        if (Remaining() < static_cast<size_t>(bytes)) {
            return false;
        }
        out = 0;
        for (int i = 0; i < bytes; ++i) {
            out = (out << 8) | data[offset++];
        }
        return true;
    }
    bool LittleEndian32(uint32_t& out) {
        if (Remaining() < 4) {
            return false;
        }
        out = static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
              static_cast<uint32_t>(data[offset + 2]) << 16 | static_cast<uint32_t>(data[offset + 3]) << 24;
        offset += 4;
        return true;
    }
    bool Tag(const char* expected) {
        if (Remaining() < 4 || std::memcmp(data + offset, expected, 4) != 0) {
            return false;
        }
        offset += 4;
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool Quantity(uint32_t& out) {
        out = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t byte;
            if (!Byte(byte)) {
                return false;
            }
            out = (out << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool Skip(size_t bytes) {
        if (Remaining() < bytes) {
            return false;
        }
        offset += bytes;
        return true;
    }
    Reader Sub(size_t bytes) {
        const size_t taken = std::min(bytes, Remaining());  // a length past the end means "what is there"
        Reader sub(data + offset, taken);
        offset += taken;
        return sub;
    }

  private:
    const uint8_t* data;
    size_t size;
    size_t offset = 0;
};

// How the file's ticks become music ticks.
struct TimeBase {
    bool smpte = false;
    int64_t ticksPerQuarter = 0;  // metrical files
    int64_t ticksPerSecond = 0;   // SMPTE files: frames per second times ticks per frame

    int64_t ToMusicTicks(int64_t fileTicks) const {
        if (smpte) {
            // Absolute time, laid out at the default tempo, so the file's seconds are kept.
            const int64_t musicTicksPerSecond =
                static_cast<int64_t>(MusicTicksPerQuarter * DefaultTempo / 60.0);
            return fileTicks * musicTicksPerSecond / ticksPerSecond;
        }
        return fileTicks * MusicTicksPerQuarter / ticksPerQuarter;
    }
};

struct TimedEvent {
    int64_t tick;
    size_t order;
    MidiEvent event;
};

int DataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Data bytes after a system common status (0xF1 to 0xF6); real-time statuses carry none.
uint32_t SystemDataBytesOf(uint8_t status) {
    switch (status) {
        case 0xF1:  // time code quarter frame
        case 0xF3:  // song select
            return 1;
        case 0xF2:  // song position
            return 2;
        default:
            return 0;
    }
}

// Reads one track's events into `out`; returns the music tick at which the track ends.
int64_t ReadTrack(Reader track, const TimeBase& base, std::vector<TimedEvent>& out) {
    int64_t fileTicks = 0;
    int64_t endTick = 0;
    uint8_t runningStatus = 0;
    while (!track.AtEnd()) {
        uint32_t delta;
        if (!track.Quantity(delta)) {
            break;
        }
        fileTicks += delta;
        const int64_t tick = base.ToMusicTicks(fileTicks);
        if (tick > LastMusicTick) {
            break;
        }
        endTick = tick;
        uint8_t status;
        if (!track.PeekByte(status)) {
            break;
        }
        if (status >= 0x80) {
            track.Byte(status);
        } else if (runningStatus != 0) {
            status = runningStatus;  // running status: the data byte is read below
        } else {
            break;  // data without any status before it
        }
        if (status < 0xF0) {
            runningStatus = status;
            MidiEvent event;
            event.tick = static_cast<int32_t>(tick);
            event.status = status;
            if (!track.Byte(event.data1) || (DataBytesOf(status) == 2 && !track.Byte(event.data2))) {
                break;
            }
            event.data1 &= 0x7F;
            event.data2 &= 0x7F;
            out.push_back({tick, out.size(), event});
            continue;
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!track.Byte(type) || !track.Quantity(length) || track.Remaining() < length) {
                break;
            }
            if (type == 0x2F) {
                break;  // end of track
            }
            Reader meta = track.Sub(length);
            uint32_t tempo;
            if (type == 0x51 && length == 3 && meta.BigEndian(3, tempo) && tempo > 0 && !base.smpte) {
                MidiEvent event;
                event.tick = static_cast<int32_t>(tick);
                event.kind = MidiEvent::Kind::Tempo;
                event.microsecondsPerQuarter = tempo;
                out.push_back({tick, out.size(), event});
            }
            continue;  // running status survives meta events, as players in the wild expect
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!track.Quantity(length) || !track.Skip(length)) {
                break;
            }
            runningStatus = 0;
            continue;
        }
        // A system common or real-time byte has no place in a file; players skip it with the data
        // bytes its kind carries and play on, and so does this reader.
        if (!track.Skip(SystemDataBytesOf(status))) {
            break;
        }
    }
    return endTick;
}

// A RIFF RMID file carries a Standard MIDI file in its "data" chunk.
Reader UnwrapRmid(Reader reader) {
    Reader probe = reader;
    uint32_t riffSize;
    if (!probe.Tag("RIFF") || !probe.LittleEndian32(riffSize) || !probe.Tag("RMID")) {
        return reader;
    }
    while (probe.Remaining() >= 8) {
        const bool isData = probe.Tag("data");
        if (!isData) {
            probe.Skip(4);
        }
        uint32_t chunkSize = 0;
        probe.LittleEndian32(chunkSize);
        if (isData) {
            return probe.Sub(chunkSize);
        }
        if (!probe.Skip(static_cast<size_t>(chunkSize) + (chunkSize & 1))) {
            break;
        }
    }
    return Reader(nullptr, 0);
}

std::optional<MidiSong> Refuse(std::string* error, const char* reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return std::nullopt;
}

}  // namespace

double MidiSong::TempoAt(int32_t tick, int32_t* nextChange) const {
    double tempo = DefaultTempo;
    if (nextChange != nullptr) {
        *nextChange = 0;
    }
    for (const MidiEvent& event : events) {
        if (event.kind != MidiEvent::Kind::Tempo) {
            continue;
        }
        if (event.tick > tick) {
            if (nextChange != nullptr) {
                *nextChange = event.tick;
            }
            break;
        }
        tempo = 60000000.0 / event.microsecondsPerQuarter;
    }
    return tempo;
}

std::optional<MidiSong> ReadMidiFile(const uint8_t* data, size_t size, std::string* error) {
    if (data == nullptr) {
        return Refuse(error, "empty file");
    }
    Reader file = UnwrapRmid(Reader(data, size));
    uint32_t headerLength = 0;
    uint32_t format = 0;
    uint32_t trackCount = 0;
    uint32_t division = 0;
    if (!file.Tag("MThd") || !file.BigEndian(4, headerLength) || headerLength < 6) {
        return Refuse(error, "not a Standard MIDI file");
    }
    Reader header = file.Sub(headerLength);
    if (!header.BigEndian(2, format) || !header.BigEndian(2, trackCount) || !header.BigEndian(2, division)) {
        return Refuse(error, "truncated header");
    }
    if (format > 1) {
        return Refuse(error, "only type 0 and type 1 files are played");
    }
    TimeBase base;
    if ((division & 0x8000) != 0) {
        const int framesPerSecond = -static_cast<int8_t>(division >> 8);
        base.smpte = true;
        base.ticksPerSecond = static_cast<int64_t>(framesPerSecond) * (division & 0xFF);
        if (base.ticksPerSecond <= 0) {
            return Refuse(error, "bad SMPTE time division");
        }
    } else {
        base.ticksPerQuarter = division;
        if (base.ticksPerQuarter == 0) {
            return Refuse(error, "zero ticks per quarter note");
        }
    }

    MidiSong song;
    song.format = static_cast<int>(format);
    std::vector<TimedEvent> timed;
    int64_t length = 0;
    uint32_t tracksRead = 0;
    // Chunks of other types are skipped; a file with fewer tracks than it says keeps the ones it has.
    while (tracksRead < trackCount && file.Remaining() >= 8) {
        const bool isTrack = file.Tag("MTrk");
        if (!isTrack) {
            file.Skip(4);
        }
        uint32_t chunkLength = 0;
        file.BigEndian(4, chunkLength);
        Reader chunk = file.Sub(chunkLength);
        if (isTrack) {
            length = std::max(length, ReadTrack(chunk, base, timed));
            ++tracksRead;
        }
    }
    std::stable_sort(timed.begin(), timed.end(), [](const TimedEvent& a, const TimedEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    song.events.reserve(timed.size());
    for (const TimedEvent& t : timed) {
        song.events.push_back(t.event);
    }
    song.length = static_cast<int32_t>(length);
    return song;
}

}  // namespace dmusic_internal
