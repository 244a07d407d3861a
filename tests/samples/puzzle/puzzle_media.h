// The puzzle game's media made for its whole runs, so that what a run shows and plays can be read
// back exactly: pieces as opaque squares of one bright colour a kind, a dark grey background, a font
// of solid blocks, and each sound a short sine of its own pitch.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace puzzle_run {

// The sounds' pitches as recorded; a sound played at a frequency factor f is heard at f times it.
inline constexpr double GameOverHz = 300;
inline constexpr double PoofHz = 2400;
inline constexpr double SpinHz = 1800;
inline constexpr double StickHz = 1000;

// The background tile's grey.
inline constexpr int StarsGrey = 24;

using MediaFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Every file the game loads, under BrambletImages/ and BrambletSounds/. The music is `music`, a
// MIDI file.
MediaFiles PuzzleMedia(const std::vector<uint8_t>& music);

// A MIDI file of `seconds` without a note, and one of a held chord.
std::vector<uint8_t> SilentMusic(double seconds);
std::vector<uint8_t> ChordMusic(double seconds);

// A GIF of 2 colours (black and white), `white` telling each pixel, top row first.
std::vector<uint8_t> TwoColourGif(int width, int height, const std::vector<bool>& white);

}  // namespace puzzle_run
