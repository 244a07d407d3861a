// The map text: reading it the way the C scanf patterns of the map format match it, and writing it
// piece by piece in the writer's layout.
//
// Layout written: "width: W \n", "height: H \n", "\ntexture data: \n", H rows of "%02d " values and
// "\n", "\nbrightness data: \n", H rows of "%d " values (brightness / 16) and "\n". The reader takes
// the same words and numbers in the same order with any white space between them, as the patterns
// " width: %d height: %d", " texture data:", " %d"..., " brightness data:", " %d"... do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// The largest map: this many columns and rows.
inline constexpr int MaxMapSide = 128;
// Brightness is kept as the file's value times 16, from 0 to this.
inline constexpr int MaxTileBrightness = 240;

// One whole map: what a read fills in before it is taken as the current map.
struct MapCells {
    int32_t width = 0;
    int32_t height = 0;
    int32_t texture[MaxMapSide][MaxMapSide]{};     // [row][column]
    int32_t brightness[MaxMapSide][MaxMapSide]{};  // [row][column], 0 to 240
};

// Reads a whole map into `map`. False, with `map` in an unspecified state, when the words are not
// found in order, a number is missing or malformed or does not fit an int, or the width or height
// lies outside 1 to MaxMapSide. Texture values are kept as read (those outside -1..3 draw as
// empty cells); brightness values are kept within 0 to MaxTileBrightness. Text after the last
// number is ignored.
bool ReadMapText(std::string_view text, MapCells& map);
bool ReadMapStream(FILE* stream, MapCells& map);

// Hands the text of `map` to `write` piece by piece, in order, and stops at the first piece it
// refuses. True when every piece was taken. No piece is empty. A map whose width or height lies
// outside 1 to MaxMapSide is not written (false, nothing handed over).
bool WriteMapText(const MapCells& map, const std::function<bool(const char* piece)>& write);
// The whole text at once.
std::string MapText(const MapCells& map);
