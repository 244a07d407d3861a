// MusicQ: a loaded piece of music. A MIDI file becomes a DirectMusic segment downloaded to the engine's
// performance; an MP3 or WMA file becomes a DirectShow filter graph with the interfaces the engine uses
// to run it, rewind it, set its volume and hear of its end (window message 0x8001).
//
// Playing, stopping, fading and pausing are the engine object's (WinDX::PlayMusic and its siblings).
#pragma once

#include <cstdint>

#include "platform/dmusic/dmusic.h"
#include "platform/dshow/dshow.h"

class MusicQ {
  public:
    static constexpr int KindNone = -1;
    static constexpr int KindMidi = 0;
    static constexpr int KindMedia = 1;  // MP3 or WMA through DirectShow
    // The window message the filter graph posts to the game window for its events.
    static constexpr UINT EventMessage = 0x8001;

    MusicQ();
    ~MusicQ();
    MusicQ(const MusicQ&) = delete;
    MusicQ& operator=(const MusicQ&) = delete;

    bool Load(const char* path);
    bool LoadMidi(const char* path);
    bool FailMidiLoad();
    bool LoadMedia(const char* path);
    bool CreateGraph();
    MusicQ& Unload();
    void SendVolumeCurve(int duration, int endValue, int curveType, int curveShape, int startValue);

    IDirectMusicSegment2* GetSegment() const { return segment; }
    float GetVolume() const { return volume; }
    MusicQ& SetVolume(float value) {
        volume = value;
        return *this;
    }
    int GetPlayState() const { return playState; }
    MusicQ& SetPlayState(int value) {
        playState = value;
        return *this;
    }

    int32_t kind;
    int32_t repeatsLeft;
    IGraphBuilder* graphBuilder;
    IMediaControl* mediaControl;
    IMediaPosition* mediaPosition;
    IBasicAudio* basicAudio;
    IMediaEventEx* mediaEvent;
    IDirectMusicSegment2* segment;
    DMUS_TEMPO_PARAM tempo;
    bool registered;
    float volume;
    int32_t playState;

  private:
    // Releases the DirectShow interfaces only.
    void ReleaseGraph();
};
