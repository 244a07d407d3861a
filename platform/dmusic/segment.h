// A segment made from a Standard MIDI file: the song, its repeat count and its parameters.
#pragma once

#include <memory>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/midi_file.h"

namespace dmusic_internal {

class MidiSegment final : public IDirectMusicSegment2 {
  public:
    explicit MidiSegment(std::shared_ptr<const MidiSong> song) : song(std::move(song)) {}

    std::shared_ptr<const MidiSong> Song() const { return song; }
    DWORD Repeats() const { return repeats; }

    HRESULT QueryInterface(REFIID riid, void** object) override;
    HRESULT GetLength(MUSIC_TIME* length) override;
    HRESULT SetRepeats(DWORD newRepeats) override;
    HRESULT GetRepeats(DWORD* out) override;
    HRESULT GetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, MUSIC_TIME* next,
                     void* param) override;
    HRESULT SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* param) override;

  private:
    std::shared_ptr<const MidiSong> song;
    DWORD repeats = 0;
};

// Whether `performance` (as passed to GUID_Download) is a performance with a synthesiser port.
bool PerformanceHasPort(IUnknown* performance);

}  // namespace dmusic_internal
