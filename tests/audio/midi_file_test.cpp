// The Standard MIDI file reader: time bases, running status, merged tracks, damaged files, and the
// real files of the shared test data.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "midi_maker.h"
#include "platform/dmusic/midi_file.h"

namespace {

using audio_test::MidiFile;
using audio_test::MidiTrack;
using dmusic_internal::MidiEvent;
using dmusic_internal::ReadMidiFile;

// Builds MIDI files in memory, passes them through this wrapper to the reader, and checks the
// events, ticks, length and tempos of the song that comes back. Positions are expected on a grid
// of 768 ticks to the quarter note, whatever time base the file uses. Damage inside a track is
// expected to end that track and keep the events before it, while a bad header gives no song and
// an error text. The last test reads real files from a folder and is skipped when the folder is
// absent.
std::optional<dmusic_internal::MidiSong> Read(const std::vector<uint8_t>& bytes,
                                              std::string* error = nullptr) {
    return ReadMidiFile(bytes.data(), bytes.size(), error);
}

TEST(MidiFileReader, MergesTracksOntoTheMusicTickGridWithTheirTempo) {
    MidiTrack conductor;
    // The second tempo comes 960 file ticks in, two quarter notes at 480 each, which is 2 x 768 =
    // 1536 on the music grid.
    conductor.Tempo(0, 100.0).Tempo(960, 150.0).End(0);
    MidiTrack notes;
    notes
        .Message(240, {0x91, 60, 90})    // an eighth note in: 384 music ticks
        .Message(0, {62, 91})            // running status
        .Meta(0, 0x01, "text between")   // running status survives a meta event
        .Message(240, {64, 0})           // note-on of velocity 0
        .Message(0, {0xE1, 0x00, 0x40})  // pitch bend centre
        .Message(0, {0xC1, 5})           // one data byte
        .End(480);
    const auto song = Read(MidiFile(1, 480, {conductor, notes}));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->format, 1);
    // Five channel messages and two tempos; the text and the ends of track make no events.
    ASSERT_EQ(song->events.size(), 7u);
    EXPECT_EQ(song->events[0].kind, MidiEvent::Kind::Tempo);
    EXPECT_EQ(song->events[1].tick, 384);
    EXPECT_EQ(song->events[1].status, 0x91);
    EXPECT_EQ(song->events[2].status, 0x91);
    EXPECT_EQ(song->events[2].data1, 62);
    // 480 file ticks are one quarter note, so 768. The three messages at this tick keep the order
    // they have in the track.
    EXPECT_EQ(song->events[3].tick, 768);
    // A note-on with velocity 0 is passed on as it stands and is not turned into a note-off.
    EXPECT_EQ(song->events[3].data2, 0);
    EXPECT_EQ(song->events[5].status, 0xC1);
    EXPECT_EQ(song->events[6].kind, MidiEvent::Kind::Tempo);  // the second tempo, at two beats
    EXPECT_EQ(song->events[6].tick, 1536);
    // The notes track ends at 240 + 240 + 480 = 960 file ticks, and this trailing silence belongs
    // to the length.
    EXPECT_EQ(song->length, 768 * 2);
    EXPECT_DOUBLE_EQ(song->TempoAt(0), 100.0);
    int32_t next = 0;
    // Besides the tempo in force, TempoAt hands back the tick of the next change, here the one at
    // 1536.
    EXPECT_DOUBLE_EQ(song->TempoAt(1000, &next), 100.0);
    EXPECT_EQ(next, 1536);
    EXPECT_NEAR(song->TempoAt(2000), 150.0, 0.01);
}

TEST(MidiFileReader, ReadsLongQuantitiesSmpteTimeAndRmidFiles) {
    MidiTrack track;
    // Four groups of seven bits hold 28 bits, hence 0x0FFFFFFF. A division of 768 matches the
    // music grid, so the tick must come out unchanged.
    track.Message(0x0FFFFFFF, {0x90, 60, 100}).End(0);  // the largest four-byte quantity
    const auto far = Read(MidiFile(0, 768, {track}));
    ASSERT_TRUE(far);
    EXPECT_EQ(far->events.at(0).tick, 0x0FFFFFFF);

    // 25 frames of 40 ticks: 1000 ticks a second, laid out at 120 beats per minute.
    MidiTrack smpte;
    smpte.Message(1000, {0x90, 60, 100}).Tempo(0, 60.0).End(1000);
    // The high byte is the frame rate negated in two's complement, 256 - 25 = 0xE7, and the low
    // byte the ticks per frame, giving 0xE728.
    const auto timed = Read(MidiFile(0, (0x100 - 25) << 8 | 40, {smpte}));
    ASSERT_TRUE(timed);
    ASSERT_EQ(timed->events.size(), 1u);  // tempo changes mean nothing in absolute time
    // 1000 file ticks are one second, which is two beats at 120, so 1536. The 60 bpm tempo must
    // not stretch the second half either: the length is 3072.
    EXPECT_EQ(timed->events[0].tick, 1536);
    EXPECT_EQ(timed->length, 3072);

    MidiTrack plain;
    plain.Message(0, {0x90, 60, 100}).End(96);
    const auto inner = MidiFile(0, 96, {plain});
    // The RIFF size stays zero and a two-byte LIST chunk comes before the data, so the reader has
    // to walk over the chunks by their own sizes to find the MIDI file.
    std::vector<uint8_t> rmid = {'R', 'I', 'F', 'F', 0, 0, 0, 0,   'R', 'M', 'I', 'D', 'L',
                                 'I', 'S', 'T', 2,   0, 0, 0, 'x', 'y', 'd', 'a', 't', 'a'};
    const auto size = static_cast<uint32_t>(inner.size());
    // RIFF sizes have the low byte first, the reverse of the sizes inside the MIDI file.
    for (int shift = 0; shift < 32; shift += 8) {
        rmid.push_back(static_cast<uint8_t>(size >> shift));
    }
    rmid.insert(rmid.end(), inner.begin(), inner.end());
    const auto wrapped = Read(rmid);
    ASSERT_TRUE(wrapped);
    EXPECT_EQ(wrapped->events.size(), 1u);
    EXPECT_EQ(wrapped->length, 768);
}

TEST(MidiFileReader, SkipsStraySystemBytesWithTheirDataAndPlaysOn) {
    struct Case {
        const char* what;
        std::vector<uint8_t> stray;
    };
    const Case cases[] = {
        {"undefined", {0xF4}},
        {"tune request", {0xF6}},
        {"time code", {0xF1, 0x23}},
        {"song position", {0xF2, 0x10, 0x20}},
        {"song select", {0xF3, 0x05}},
        {"clock", {0xF8}},
        {"start", {0xFA}},
        {"active sensing", {0xFE}},
    };
    for (const Case& c : cases) {
        MidiTrack track;
        // The empty message writes only its delta of 96, so the stray bytes added next become the
        // event at that time.
        track.Message(0, {0x90, 60, 100}).Message(96, {});
        track.bytes.insert(track.bytes.end(), c.stray.begin(), c.stray.end());
        // The next delta must be read right after the stray event's own data. If the 0x23 of the
        // time code were left unread, it would be taken for a delta and shift everything after it.
        // The last message has no status byte and relies on the 0x80 before it.
        track.Message(0, {0x80, 60, 0}).Message(0, {61, 1}).End(0);
        const auto song = Read(MidiFile(0, 96, {track}));
        ASSERT_TRUE(song) << c.what;
        ASSERT_EQ(song->events.size(), 3u) << c.what;
        EXPECT_EQ(song->events[1].status, 0x80) << c.what;
        // The stray event makes no event of its own, but its 96 ticks still count, one quarter
        // note at this division.
        EXPECT_EQ(song->events[1].tick, 768) << c.what;
        EXPECT_EQ(song->events[2].data1, 61) << c.what;  // running status outlives the stray byte
    }
}

TEST(MidiFileReader, KeepsWhatCameBeforeDamageAndRefusesBrokenHeaders) {
    MidiTrack track;
    track.Message(0, {0x90, 60, 100}).Message(96, {0x80, 60, 0}).Message(0, {0xF4}).Message(0, {0x90, 61, 1});

    auto truncated = MidiFile(0, 96, {track});
    // The track holds 4 + 4 + 2 + 4 = 14 bytes. Taking off nine leaves five: the whole first
    // note-on and the delta of the second message, so one event survives.
    truncated.resize(truncated.size() - 9);  // the track says it is longer than the file
    const auto cut = Read(truncated);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->events.size(), 1u);

    MidiTrack dataFirst;
    // Data bytes with no earlier status have nothing to run on. The track gives no events, but the
    // song itself is still returned.
    dataFirst.Message(0, {60, 100}).End(0);
    const auto noStatus = Read(MidiFile(0, 96, {dataFirst}));
    ASSERT_TRUE(noStatus);
    EXPECT_TRUE(noStatus->events.empty());

    MidiTrack fiveByteQuantity;
    // Four bytes with the high bit set ask for a fifth, which is over the limit for a quantity.
    // The bytes are set directly because Quantity writes four at the most.
    fiveByteQuantity.bytes = {0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100};
    const auto tooLong = Read(MidiFile(0, 96, {fiveByteQuantity}));
    ASSERT_TRUE(tooLong);
    EXPECT_TRUE(tooLong->events.empty());

    struct Refused {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // These fail before any track is read: a missing or cut header, a header shorter than its
    // three fields, an unsupported type, or a time base of zero, which would leave no ticks to
    // scale by.
    const Refused refused[] = {
        {"empty", {}},
        {"not MIDI", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}},
        {"header length 2", {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 0, 0, 1, 0, 96}},
        {"type 2", MidiFile(2, 96, {track})},
        {"zero division", MidiFile(0, 0, {track})},
        {"zero SMPTE ticks", MidiFile(0, 0xE700, {track})},
    };
    for (const Refused& r : refused) {
        std::string error;
        EXPECT_FALSE(Read(r.bytes, &error)) << r.what;
        EXPECT_FALSE(error.empty()) << r.what;
    }
    EXPECT_FALSE(ReadMidiFile(nullptr, 0));
}

TEST(MidiFileReader, ReadsOrRefusesEverySharedTestFile) {
    const std::filesystem::path folder = std::filesystem::path(TESMAR_TESTDATA_DIR) / "midi";
    if (!std::filesystem::is_directory(folder)) {
        GTEST_SKIP() << "no shared MIDI test files at " << folder;
    }
    // The note count is a minimum, not an exact number.
    struct Playable {
        const char* name;
        int notes;
    };
    // A listed file is checked only when the folder has it; a missing name does not fail the test.
    // Files on neither list may be read or refused, as long as the reader returns.
    const Playable mustPlay[] = {
        {"test-c-major-scale.mid", 8},
        {"test-2-tracks-type-0.mid", 5},
        {"test-2-tracks-type-1.mid", 5},
        {"test-multichannel-chords-0.mid", 5},
        {"test-running-status-metaevent.mid", 8},
        {"test-vlq-4-byte.mid", 1},
        {"test-all-gm-percussion.mid", 40},
        {"test-track-length.mid", 1},
    };
    const char* const mustRefuse[] = {"test-empty-file.mid", "test-not-a-midi-file.mid",
                                      "test-2-tracks-type-2.mid"};
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        const auto song = Read(bytes);
        const std::string name = entry.path().filename().string();
        for (const auto& [good, expectedNotes] : mustPlay) {
            if (name == good) {
                ASSERT_TRUE(song) << name;
                int notes = 0;
                for (const MidiEvent& event : song->events) {
                    // Velocity 0 is left out because such a note-on releases a note.
                    notes += (event.status & 0xF0) == 0x90 && event.data2 > 0;
                }
                EXPECT_GE(notes, expectedNotes) << name;
                EXPECT_GT(song->length, 0) << name;
            }
        }
        if (name == "test-track-length.mid" && song) {
            EXPECT_EQ(song->length, 3 * 768);  // its silence at the end counts
        }
        for (const char* bad : mustRefuse) {
            if (name == bad) {
                EXPECT_FALSE(song) << name;
            }
        }
        ++files;
    }
    // Keeps an almost empty folder from passing as a full run.
    EXPECT_GE(files, 10);
}

}  // namespace
