// Fuzz harness: the Standard MIDI file reader, and the sequencer stepping through whatever it read.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/dmusic/midi_file.h"
#include "platform/dmusic/sequencer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto song = dmusic_internal::ReadMidiFile(data, size);
    if (!song) {
        return 0;
    }
    int32_t previous = 0;
    for (const auto& event : song->events) {
        if (event.tick < previous || event.tick > song->length) {
            __builtin_trap();  // events must come in time order within the song
        }
        previous = event.tick;
    }
    song->TempoAt(song->length / 2);
    // Without a synthesiser the sequencer still dispatches, repeats and ends the song.
    dmusic_internal::Sequencer sequencer;
    sequencer.SetMasterTempo(100.0f);
    sequencer.Play(std::make_shared<const dmusic_internal::MidiSong>(std::move(*song)), 3, 1);
    std::vector<float> mix(2 * 4096);
    for (int i = 0; i < 8; ++i) {
        sequencer.MixInto(mix.data(), 4096);
    }
    return 0;
}
