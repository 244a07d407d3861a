// The puzzle game's tune: 32 bars of 4/4 in A minor at 128 beats a minute (one minute), in the form
// A A B A, on four General MIDI channels: bass, electric-piano chords, a vibraphone melody and light
// drums on channel 10. A tempo event at tick 0; no volume or pitch-bend events (the engine sends
// those itself); every track ends on the last bar line, so the loop is seamless.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "games.h"
#include "noise.h"
#include "sound_files.h"

namespace media {
namespace {

constexpr int kQuarter = 480;
constexpr uint32_t kEighth = kQuarter / 2;
constexpr uint32_t kBar = kQuarter * 4;
constexpr int kBars = 32;
constexpr double kTempo = 128;

constexpr int kBassChannel = 0, kChordChannel = 1, kMelodyChannel = 2, kDrumChannel = 9;

struct Chord {
    int root;                 // bass key
    std::array<int, 3> keys;  // the voicing in the middle register
};

const Chord kAm{45, {57, 60, 64}}, kF{41, {57, 60, 65}}, kC{48, {55, 60, 64}}, kG{43, {55, 59, 62}},
    kE{40, {56, 59, 64}}, kEm{40, {55, 59, 64}}, kDm{38, {57, 62, 65}};

const Chord* const kSectionA[8] = {&kAm, &kF, &kC, &kG, &kAm, &kF, &kG, &kE};
const Chord* const kSectionB[8] = {&kF, &kG, &kEm, &kAm, &kDm, &kG, &kC, &kE};

const Chord& ChordOfBar(int bar) {
    const int section = bar / 8;
    return section == 2 ? *kSectionB[bar % 8] : *kSectionA[bar % 8];
}

void Bass(MidiTrack& track) {
    // Root, octave and fifth in a driving eighth-note figure.
    const int offsets[8] = {0, 0, 12, 0, 7, 0, 12, 7};
    const int velocities[8] = {100, 70, 85, 70, 90, 70, 85, 75};
    for (int bar = 0; bar < kBars; ++bar) {
        const int root = ChordOfBar(bar).root;
        for (int i = 0; i < 8; ++i) {
            track.Note(bar * kBar + i * kEighth, kEighth - 30, kBassChannel, root + offsets[i],
                       velocities[i]);
        }
    }
}

void Chords(MidiTrack& track) {
    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& chord = ChordOfBar(bar);
        // Section B answers the melody with off-beat stabs; the others hold two half notes.
        const bool stabs = bar / 8 == 2;
        for (int key : chord.keys) {
            if (stabs) {
                for (int beat = 0; beat < 4; ++beat) {
                    track.Note(bar * kBar + beat * kQuarter + kEighth, kEighth, kChordChannel, key, 64);
                }
            } else {
                track.Note(bar * kBar, 2 * kQuarter - 20, kChordChannel, key, 62);
                track.Note(bar * kBar + 2 * kQuarter, 2 * kQuarter - 20, kChordChannel, key, 54);
            }
        }
    }
}

// The A minor scale from E4 to C6, and the melody's rhythms (eighths per note, summing to a bar).
const int kScale[] = {64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83, 84};
const std::vector<std::vector<int>> kRhythms = {
    {2, 1, 1, 2, 2}, {1, 1, 2, 1, 1, 2}, {3, 1, 2, 2}, {2, 2, 4}, {1, 1, 1, 1, 2, 2}};

int NearestChordTone(const Chord& chord, int from) {
    int best = kScale[0];
    int bestDistance = 1000;
    for (int key : kScale) {
        for (int tone : chord.keys) {
            if ((key - tone) % 12 == 0 && std::abs(key - from) < bestDistance) {
                best = key;
                bestDistance = std::abs(key - from);
            }
        }
    }
    return best;
}

int ScaleIndex(int key) {
    int index = 0;
    for (int i = 0; i < static_cast<int>(std::size(kScale)); ++i) {
        if (std::abs(kScale[i] - key) < std::abs(kScale[index] - key)) {
            index = i;
        }
    }
    return index;
}

// One eight-bar phrase: each bar starts on a chord tone near the last note, then walks the scale.
void Phrase(MidiTrack& track, int firstBar, uint64_t seed, bool endOnTonic) {
    Random random(seed);
    int key = 72;
    for (int i = 0; i < 8; ++i) {
        const int bar = firstBar + i;
        const Chord& chord = ChordOfBar(bar);
        if (endOnTonic && i == 7) {
            track.Note(bar * kBar, kBar, kMelodyChannel, 69, 96);
            return;
        }
        const std::vector<int>& rhythm =
            kRhythms[static_cast<size_t>(random.Int(0, static_cast<int>(kRhythms.size()) - 1))];
        uint32_t at = bar * kBar;
        for (size_t n = 0; n < rhythm.size(); ++n) {
            if (n == 0) {
                key = NearestChordTone(chord, key + random.Int(-3, 3));
            } else {
                const int step = random.Int(-2, 2);
                key = kScale[std::clamp(ScaleIndex(key) + (step == 0 ? 1 : step), 0,
                                        static_cast<int>(std::size(kScale)) - 1)];
            }
            const uint32_t length = static_cast<uint32_t>(rhythm[n]) * kEighth;
            track.Note(at, length - 24, kMelodyChannel, key, n == 0 ? 100 : 84);
            at += length;
        }
    }
}

void Melody(MidiTrack& track) {
    Phrase(track, 0, 41, false);
    Phrase(track, 8, 41, false);  // the A section repeats as it was
    Phrase(track, 16, 77, false);
    Phrase(track, 24, 41, true);  // and returns, closing on the tonic
}

void Drums(MidiTrack& track) {
    constexpr int kKick = 36, kSnare = 38, kClosedHat = 42, kCrash = 49;
    for (int bar = 0; bar < kBars; ++bar) {
        const uint32_t start = bar * kBar;
        if (bar % 8 == 0) {
            track.Note(start, kQuarter, kDrumChannel, kCrash, 70);
        }
        track.Note(start, kEighth, kDrumChannel, kKick, 96);
        track.Note(start + 2 * kQuarter, kEighth, kDrumChannel, kKick, 88);
        if (bar % 2 == 1) {
            track.Note(start + 2 * kQuarter + kEighth, kEighth, kDrumChannel, kKick, 70);
        }
        track.Note(start + kQuarter, kEighth, kDrumChannel, kSnare, 72);
        track.Note(start + 3 * kQuarter, kEighth, kDrumChannel, kSnare, 76);
        for (int i = 0; i < 8; ++i) {
            track.Note(start + i * kEighth, kEighth / 2, kDrumChannel, kClosedHat, i % 2 == 0 ? 56 : 38);
        }
    }
}

}  // namespace

void MakeBrambletTune(const MediaTree& tree) {
    constexpr uint32_t kEnd = kBars * kBar;
    std::vector<MidiTrack> tracks(5);
    tracks[0].TrackName(0, "Bramblet");
    tracks[0].Tempo(0, kTempo);
    tracks[0].TimeSignature(0, 4, 2);
    const struct {
        int channel, program, pan, reverb;
    } voices[] = {{kBassChannel, 38, 64, 20},
                  {kChordChannel, 4, 44, 60},
                  {kMelodyChannel, 11, 84, 70},
                  {kDrumChannel, 0, 64, 30}};
    for (int i = 0; i < 4; ++i) {
        MidiTrack& track = tracks[static_cast<size_t>(i) + 1];
        track.Program(0, voices[i].channel, voices[i].program);
        track.Controller(0, voices[i].channel, 10, voices[i].pan);     // pan
        track.Controller(0, voices[i].channel, 91, voices[i].reverb);  // reverb send
    }
    Bass(tracks[1]);
    Chords(tracks[2]);
    Melody(tracks[3]);
    Drums(tracks[4]);
    for (MidiTrack& track : tracks) {
        track.End(kEnd);
    }
    WriteMidi(tracks, kQuarter, tree.File("BrambletSounds", "acs.mid"));
}

}  // namespace media
