// The sequencer: dispatches a song's events at music time, repeats and stops it, ramps curves, and
// renders FluidSynth block by block into the mixer.
#include "platform/dmusic/sequencer.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>

#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/dmusic_internal.h"

namespace dmusic_internal {
namespace {

// Plays one song at a time and adds its sound to the mixer's buffer. MixInto cuts each request
// into blocks, and RenderBlock runs a fixed order for each: curves, due events, synthesis, then
// the clocks. Two clocks run side by side: musicTime goes on whether or not a segment plays, while
// songTick is the place within the song and wraps at each repeat. The SoundFont loads aside, and
// until it is adopted, controller changes and silent blocks are queued for replay. One mutex
// guards this state; the public calls take it and the private helpers rely on it being held.
constexpr int Channels = 16;
constexpr int PitchCentre = 8192;
constexpr int PitchMax = 16383;
constexpr int AllNotesOff = 123;
constexpr int SustainPedal = 64;

double ShapeAt(int shape, double t) {
    switch (shape) {
        case DMUS_CURVES_INSTANT:
            return 1.0;
        case DMUS_CURVES_EXP:
            return t * t;
        case DMUS_CURVES_LOG:
            return std::sqrt(t);
        case DMUS_CURVES_SINE:
            return (1.0 - std::cos(t * 3.14159265358979323846)) / 2.0;
        default:
            return t;  // linear, and any shape this layer does not know
    }
}

}  // namespace

std::vector<std::string> Sequencer::DefaultSoundFonts() {
    return {
        "/usr/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/default-GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    };
}

Sequencer::Sequencer(std::vector<std::string> fonts) : soundFonts(std::move(fonts)) {
    // These tables hold the last value set for each controller and bend, and a curve starting from
    // the current value reads them, so they need sensible values before any event arrives. Nothing
    // is sent to the synthesiser here.
    for (auto& channel : controllers) {
        channel[7] = 100;   // channel volume
        channel[10] = 64;   // pan
        channel[11] = 127;  // expression
    }
    std::fill(std::begin(pitchBend), std::end(pitchBend), PitchCentre);
}

Sequencer::~Sequencer() {
    load.reset();
    // FluidSynth needs the settings to outlive the synthesiser made from them, hence this order.
    if (synth != nullptr) {
        delete_fluid_synth(synth);
    }
    if (settings != nullptr) {
        delete_fluid_settings(settings);
    }
}

bool Sequencer::OpenSynthesizer(std::string* error) {
    std::lock_guard lock(mutex);
    // Opening twice is harmless, whether the synthesiser is ready or still loading. After a load
    // that failed both are null, and a new call starts another.
    if (synth != nullptr || load != nullptr) {
        return true;
    }
    std::vector<std::string> loadable;
    // A quick check that lets the call fail at once when no file qualifies. The order of
    // preference is kept.
    std::copy_if(soundFonts.begin(), soundFonts.end(), std::back_inserter(loadable), LooksLikeSoundFont);
    if (loadable.empty()) {
        *error = "no General MIDI SoundFont could be loaded";
        return false;
    }
    load = std::make_unique<SynthesizerLoad>(std::move(loadable));
    return true;
}

// Waits for the load and sends the synthesiser what was kept for it. A load that failed (every
// SoundFont damaged inside) leaves the sequencer without one, as if the port had none.
void Sequencer::AdoptSynthesizer() {
    if (load == nullptr) {
        return;
    }
    load->Take(settings, synth, nullptr);
    load.reset();
    // Replayed in the order queued, so each change falls between the same blocks as it would have
    // live. Without a synthesiser the queue is just dropped.
    if (synth != nullptr) {
        for (const DeferredCall& call : deferred) {
            SendDeferred(call);
        }
    }
    deferred.clear();
    deferred.shrink_to_fit();
    deferredFrames = 0;
}

// The meaning of value depends on the kind: a controller value, a bend, or for Render the number
// of frames.
void Sequencer::SendDeferred(const DeferredCall& call) {
    switch (call.kind) {
        case DeferredCall::Kind::Controller:
            fluid_synth_cc(synth, call.channel, call.controller, call.value);
            break;
        case DeferredCall::Kind::PitchBend:
            fluid_synth_pitch_bend(synth, call.channel, call.value);
            break;
        case DeferredCall::Kind::Render:
            RenderUnheard(call.value);
            break;
    }
}

// A block rendered while no segment played: the synthesiser's reverb and chorus move on as they
// did, and the block (its reverb's own noise, far below the smallest 16-bit step) is not heard.
void Sequencer::RenderUnheard(int frames) {
    if (synthesizerQuiet) {
        return;  // idle, as RenderBlock leaves it while no segment plays
    }
    fluid_synth_write_float(synth, frames, left, 0, 1, right, 0, 1);
    synthesizerQuiet = fluid_synth_get_active_voice_count(synth) == 0 && BelowNoiseFloor(frames);
}

bool Sequencer::HasSynthesizer() {
    std::lock_guard lock(mutex);
    AdoptSynthesizer();
    return synth != nullptr;
}

void Sequencer::Play(std::shared_ptr<const MidiSong> newSong, uint32_t repeats, uint64_t id) {
    std::lock_guard lock(mutex);
    // Releases the old song's notes first, as its own note-offs will no longer be dispatched.
    if (playing) {
        EndSegment();
    }
    song = std::move(newSong);
    playingId = id;
    playing = true;
    // Counts the passes after the first, so 2 means the song is heard three times.
    repeatsLeft = repeats;
    // Only the place in the song restarts; musicTime runs on, and stop times and curve start times
    // are measured against it.
    songTick = 0.0;
    nextEvent = 0;
    tempo = DefaultTempo;
    stopAt.reset();
}

void Sequencer::StopAt(uint64_t id, double at) {
    std::lock_guard lock(mutex);
    // Id 0 matches whatever plays. A number from an earlier play is ignored, so an old handle
    // cannot stop a newer segment.
    if (!playing || (id != 0 && id != playingId)) {
        return;
    }
    // A time already reached ends the segment at once, which is how -1 comes to mean now; a later
    // one is checked after each block in Advance.
    if (at <= musicTime) {
        EndSegment();
    } else {
        stopAt = at;
    }
}

bool Sequencer::IsPlaying(uint64_t id) {
    std::lock_guard lock(mutex);
    return playing && (id == 0 || id == playingId);
}

double Sequencer::MusicTime() {
    std::lock_guard lock(mutex);
    return musicTime;
}

int64_t Sequencer::FramesRendered() {
    std::lock_guard lock(mutex);
    return framesRendered;
}

void Sequencer::SetMasterTempo(float newTempo) {
    std::lock_guard lock(mutex);
    masterTempo = std::clamp(newTempo, DMUS_MASTERTEMPO_MIN, DMUS_MASTERTEMPO_MAX);
}

void Sequencer::SetMasterVolume(long hundredthsOfDb) {
    std::lock_guard lock(mutex);
    masterGain = dsound_internal::DecibelsToGain(hundredthsOfDb);
}

double Sequencer::FramesPerMusicTick() {
    std::lock_guard lock(mutex);
    return 1.0 / TicksPerFrame();
}

void Sequencer::AddCurve(const CurveRequest& request) {
    std::lock_guard lock(mutex);
    for (int channel = 0; channel < Channels; ++channel) {
        if ((request.channels & (1u << channel)) == 0) {
            continue;
        }
        // A newer curve of the same channel and controller takes over from the one running.
        std::erase_if(curves, [&](const Curve& c) {
            return c.channel == channel && c.target == request.target &&
                   (request.target == CurveRequest::Target::PitchBend || c.controller == request.controller);
        });
        // A curve that starts from the current value is stored as unresolved, and ApplyCurves
        // fills in its start value when it begins.
        curves.push_back({channel, request.target, request.controller, !request.startFromCurrent,
                          request.startValue, request.endValue, request.shape, request.startFrame,
                          request.durationFrames});
    }
}

// At 120 beats per minute and master tempo 1 this is 2 beats * 768 = 1536 ticks a second, divided
// by the output rate. With no segment playing the default tempo drives the clock.
double Sequencer::TicksPerFrame() const {
    const double bpm = playing ? tempo : DefaultTempo;
    return bpm / 60.0 * MusicTicksPerQuarter * masterTempo / dsound_internal::OutputRate;
}

void Sequencer::SetController(int channel, int controller, int value) {
    value = std::clamp(value, 0, 127);
    controllers[channel][controller] = value;
    SendController(channel, controller, value);
}

// Sends directly, queues while a load is pending, or drops the change when there is no synthesiser
// at all. It leaves the controllers table alone, which SetController updates.
void Sequencer::SendController(int channel, int controller, int value) {
    if (synth != nullptr) {
        fluid_synth_cc(synth, channel, controller, value);
    } else if (load != nullptr) {
        deferred.push_back({DeferredCall::Kind::Controller, static_cast<uint8_t>(channel),
                            static_cast<uint8_t>(controller), value});
    }
}

void Sequencer::SetPitchBend(int channel, int value) {
    value = std::clamp(value, 0, PitchMax);
    pitchBend[channel] = value;
    if (synth != nullptr) {
        fluid_synth_pitch_bend(synth, channel, value);
    } else if (load != nullptr) {
        deferred.push_back({DeferredCall::Kind::PitchBend, static_cast<uint8_t>(channel), 0, value});
    }
}

void Sequencer::ApplyCurves() {
    for (Curve& curve : curves) {
        if (framesRendered < curve.startFrame) {
            continue;
        }
        // Read when the curve starts rather than when it was added, so changes made in between
        // count.
        if (!curve.startResolved) {
            curve.startValue = curve.target == CurveRequest::Target::PitchBend
                                   ? pitchBend[curve.channel]
                                   : controllers[curve.channel][curve.controller];
            curve.startResolved = true;
        }
        // A length of 0 gives t = 1 at once, which also avoids dividing by zero.
        const double t = curve.durationFrames <= 0
                             ? 1.0
                             : std::min(1.0, static_cast<double>(framesRendered - curve.startFrame) /
                                                 static_cast<double>(curve.durationFrames));
        // Rounded to the nearest step: a linear fade from 127 to 0 is at 63.5 halfway and sends
        // 64.
        const int value = static_cast<int>(
            std::lround(curve.startValue + (curve.endValue - curve.startValue) * ShapeAt(curve.shape, t)));
        if (curve.target == CurveRequest::Target::PitchBend) {
            SetPitchBend(curve.channel, value);
        } else {
            SetController(curve.channel, curve.controller, value);
        }
        // Marked here and erased after the loop, since erasing would upset the iteration. A
        // zero-length curve still waiting for its start frame is not negative, so it stays.
        if (t >= 1.0) {
            curve.durationFrames = -1;  // done: removed below
        }
    }
    std::erase_if(curves, [](const Curve& c) { return c.durationFrames < 0; });
}

void Sequencer::Dispatch(const MidiEvent& event) {
    if (event.kind == MidiEvent::Kind::Tempo) {
        // 500000 microseconds per quarter give 120 beats per minute; the master tempo is applied
        // separately in TicksPerFrame.
        tempo = 60000000.0 / event.microsecondsPerQuarter;
        return;
    }
    const int channel = event.status & 0x0F;
    // Controllers and bends come before the synthesiser check so that their tables stay current
    // for curves even when nothing can sound.
    switch (event.status & 0xF0) {
        case 0xB0:
            SetController(channel, event.data1, event.data2);
            return;
        case 0xE0:
            // The bend has 14 bits, low seven first: data bytes 0 and 64 make 8192, the centre.
            SetPitchBend(channel, event.data1 | (event.data2 << 7));
            return;
        default:
            break;
    }
    if (synth == nullptr) {
        return;
    }
    switch (event.status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, channel, event.data1);
            break;
        case 0x90:
            // MIDI defines a note-on with velocity 0 as a note-off.
            if (event.data2 == 0) {
                fluid_synth_noteoff(synth, channel, event.data1);
            } else {
                fluid_synth_noteon(synth, channel, event.data1, event.data2);
            }
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, channel, event.data1, event.data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth, channel, event.data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, channel, event.data1);
            break;
        default:
            break;
    }
}

// Sends what is due at the start of the block, so events take effect on block boundaries.
void Sequencer::DispatchDue() {
    while (nextEvent < song->events.size() && song->events[nextEvent].tick <= songTick) {
        Dispatch(song->events[nextEvent++]);
    }
}

void Sequencer::EndSegment() {
    playing = false;
    stopAt.reset();
    for (int channel = 0; channel < Channels; ++channel) {
        // The pedal goes up first, because notes held by it would sound on after all-notes-off.
        SendController(channel, SustainPedal, 0);
        SendController(channel, AllNotesOff, 0);
    }
}

void Sequencer::Advance(int frames) {
    const double ticks = TicksPerFrame() * frames;
    musicTime += ticks;
    if (!playing) {
        return;
    }
    songTick += ticks;
    // A loop rather than a test, since a song shorter than one block can end more than once within
    // it.
    while (playing && songTick >= song->length) {
        // Events at the very end may not have been reached by DispatchDue, and would otherwise be
        // lost when the song ends or wraps.
        while (nextEvent < song->events.size()) {
            Dispatch(song->events[nextEvent++]);
        }
        // A song without length ends even when set to repeat forever, as subtracting 0 below would
        // never leave the loop.
        if (song->length <= 0 || repeatsLeft == 0) {
            EndSegment();
            break;
        }
        if (repeatsLeft != RepeatForever) {
            --repeatsLeft;
        }
        // Keeps the overshoot so that repeats do not drift: at tick 3080 of a 3072-tick song the
        // next pass starts at 8.
        songTick -= song->length;
        nextEvent = 0;
        tempo = DefaultTempo;
    }
    if (playing && stopAt && musicTime >= *stopAt) {
        EndSegment();
    }
}

void Sequencer::RenderBlock(float* stereo, int frames) {
    // Curves go before events, so a controller event due in the same block has the last word for
    // that block.
    ApplyCurves();
    if (playing) {
        AdoptSynthesizer();  // a segment's notes need the SoundFont
        DispatchDue();
    }
    if (load != nullptr) {
        deferred.push_back({DeferredCall::Kind::Render, 0, 0, frames});
        deferredFrames += frames;
        // Limits how long the queue may grow. The block just queued is rendered during the replay,
        // so it is not rendered again here.
        if (deferredFrames >= LongestSynthesizerDeferral) {
            AdoptSynthesizer();
        }
    } else if (synth != nullptr && !SynthesizerIsIdle()) {
        fluid_synth_write_float(synth, frames, left, 0, 1, right, 0, 1);
        // FluidSynth gives samples around -1 to 1, while the mix buffer is scaled to 16-bit sample
        // units.
        const float gain = masterGain * 32768.0f;
        // At zero gain the synthesiser has still run, so notes and reverb keep their place for
        // when the volume returns.
        if (gain != 0.0f) {
            for (int i = 0; i < frames; ++i) {
                stereo[2 * i] += left[i] * gain;
                stereo[2 * i + 1] += right[i] * gain;
            }
        }
        synthesizerQuiet = fluid_synth_get_active_voice_count(synth) == 0 && BelowNoiseFloor(frames);
    }
    // Comes last because the events and curves above use the clocks as they stood at the start of
    // the block.
    Advance(frames);
    framesRendered += frames;
}

// With no segment and no voice, and its reverb's tail died away, the synthesiser gives only the
// reverb's own noise, a thousandth of the smallest step of 16-bit output: it need not run until a
// segment plays again.
bool Sequencer::SynthesizerIsIdle() const {
    return !playing && synthesizerQuiet;
}

// Looks at the block last written to left and right, so it has to follow a render of the same
// number of frames.
bool Sequencer::BelowNoiseFloor(int frames) const {
    constexpr float NoiseFloor = 1.0f / 64.0f / 32768.0f;  // a 64th of a 16-bit step
    for (int i = 0; i < frames; ++i) {
        if (std::fabs(left[i]) >= NoiseFloor || std::fabs(right[i]) >= NoiseFloor) {
            return false;
        }
    }
    return true;
}

void Sequencer::MixInto(float* stereo, int frames) {
    std::lock_guard lock(mutex);
    // No block exceeds BlockFrames: a request of two and a half blocks gives two full ones and a
    // half.
    for (int done = 0; done < frames; done += BlockFrames) {
        RenderBlock(stereo + 2 * done, std::min(BlockFrames, frames - done));
    }
}

}  // namespace dmusic_internal
