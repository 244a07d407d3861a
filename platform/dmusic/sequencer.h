// The performance's sequencer and synthesiser: a MIDI song played on the music-time grid of 768
// ticks per quarter note through FluidSynth, rendered as one stream of the mixer.
//
// Music time advances with the audio the mixer pulls, at the song's tempo times the master tempo,
// so a run is exact to the sample under the headless host. Curves (controller and pitch-bend ramps)
// run in reference time, blocks of BlockFrames apart.
//
// The synthesiser loads on a thread of its own (SynthesizerLoad) and is waited for where it is first
// needed: a segment playing, the port asked about, or ten seconds of audio pulled. Until then what would
// have been sent to it (controller changes, blocks rendered while no segment played) is kept and sent
// once it is there, so that it stands exactly where it would have stood, and every sample after
// matches a synthesiser loaded at once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dmusic/midi_file.h"
#include "platform/dmusic/synthesizer_load.h"
#include "platform/dsound/mixer.h"

namespace dmusic_internal {

inline constexpr int BlockFrames = 64;
inline constexpr uint32_t RepeatForever = 0xFFFFFFFF;
// The audio pulled while the synthesiser loads after which it is waited for: well past a game's
// loading screen (whose waits pull a second and a half), so a game that plays no music at its start
// does not wait for the SoundFont before its first frame. What is kept meanwhile stays small: ten
// seconds are some 7,000 blocks of 8 bytes.
inline constexpr int64_t LongestSynthesizerDeferral = 10 * dsound_internal::OutputRate;

struct CurveRequest {
    enum class Target { Controller, PitchBend };
    uint16_t channels = 0xFFFF;  // bit n: MIDI channel n
    Target target = Target::Controller;
    int controller = 7;
    bool startFromCurrent = false;
    int startValue = 0;
    int endValue = 0;
    int shape = 0;           // DMUS_CURVES_*
    int64_t startFrame = 0;  // output frame at which it begins
    int64_t durationFrames = 0;
};

class Sequencer final : public dsound_internal::Stream {
  public:
    // `soundFonts`: the General MIDI SoundFonts its synthesiser tries in turn.
    explicit Sequencer(std::vector<std::string> soundFonts = DefaultSoundFonts());
    ~Sequencer() override;

    static std::vector<std::string> DefaultSoundFonts();

    // Starts loading the first SoundFont that loads into a new synthesiser; false (and why) when no
    // file of the list is a SoundFont.
    bool OpenSynthesizer(std::string* error);
    // Whether the synthesiser is there, waiting for its load to end.
    bool HasSynthesizer();

    // Starts `song` as the one primary segment, replacing what played; `id` names this playing.
    void Play(std::shared_ptr<const MidiSong> song, uint32_t repeats, uint64_t id);
    // Stops the playing `id` (0: whatever plays) at music time `at`, or now when it has passed.
    void StopAt(uint64_t id, double at);
    bool IsPlaying(uint64_t id);

    double MusicTime();
    int64_t FramesRendered();
    void SetMasterTempo(float tempo);
    void SetMasterVolume(long hundredthsOfDb);
    void AddCurve(const CurveRequest& request);

    // Frames per music tick at the tempo now in force, for converting music-time durations.
    double FramesPerMusicTick();

    void MixInto(float* stereo, int frames) override;

  private:
    struct Curve {
        int channel;
        CurveRequest::Target target;
        int controller;
        bool startResolved;
        int startValue;
        int endValue;
        int shape;
        int64_t startFrame;
        int64_t durationFrames;
    };

    // A call the synthesiser is sent once it is there.
    struct DeferredCall {
        enum class Kind : uint8_t { Controller, PitchBend, Render };
        Kind kind;
        uint8_t channel;
        uint8_t controller;
        int value;  // the controller's or pitch bend's value, or the frames rendered
    };

    void AdoptSynthesizer();
    void SendDeferred(const DeferredCall& call);
    void RenderUnheard(int frames);
    void RenderBlock(float* stereo, int frames);
    bool SynthesizerIsIdle() const;
    bool BelowNoiseFloor(int frames) const;
    void ApplyCurves();
    void DispatchDue();
    void Dispatch(const MidiEvent& event);
    void Advance(int frames);
    void EndSegment();
    void SetController(int channel, int controller, int value);
    void SendController(int channel, int controller, int value);  // to the synthesiser only
    void SetPitchBend(int channel, int value);
    double TicksPerFrame() const;

    std::mutex mutex;
    std::vector<std::string> soundFonts;
    std::unique_ptr<SynthesizerLoad> load;  // while the synthesiser loads
    std::vector<DeferredCall> deferred;     // sent to it once it is there
    int64_t deferredFrames = 0;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    std::shared_ptr<const MidiSong> song;
    uint64_t playingId = 0;
    bool playing = false;
    uint32_t repeatsLeft = 0;
    double songTick = 0.0;
    size_t nextEvent = 0;
    double tempo = DefaultTempo;
    std::optional<double> stopAt;

    double musicTime = 0.0;
    int64_t framesRendered = 0;
    float masterTempo = 1.0f;
    float masterGain = 1.0f;

    int controllers[16][128] = {};
    int pitchBend[16] = {};
    std::vector<Curve> curves;
    bool synthesizerQuiet = false;  // the last block rendered was below the noise floor, no voice on
    float left[BlockFrames] = {};
    float right[BlockFrames] = {};
};

}  // namespace dmusic_internal
