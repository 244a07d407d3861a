// Fuzz harness: Tilwen's map reader on whatever text comes, from memory and from a stream alike. A
// map it takes must fit the grids with its brightness in range, and must come back unchanged
// through the writer and the reader; both sources must agree on every input.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "map_text.h"

namespace {

bool SameCells(const MapCells& a, const MapCells& b) {
    if (a.width != b.width || a.height != b.height) {
        return false;
    }
    for (int row = 0; row < a.height; ++row) {
        for (int column = 0; column < a.width; ++column) {
            if (a.texture[row][column] != b.texture[row][column] ||
                a.brightness[row][column] != b.brightness[row][column]) {
                return false;
            }
        }
    }
    return true;
}

bool FitsTheGrids(const MapCells& map) {
    if (map.width < 1 || map.width > MaxMapSide || map.height < 1 || map.height > MaxMapSide) {
        return false;
    }
    for (int row = 0; row < map.height; ++row) {
        for (int column = 0; column < map.width; ++column) {
            const int32_t b = map.brightness[row][column];
            if (b < 0 || b > MaxTileBrightness || b % 16 != 0) {
                return false;
            }
        }
    }
    return true;
}

// The stream reader on the same bytes, through a stream held in memory.
bool ReadThroughStream(const uint8_t* data, size_t size, MapCells& map) {
    // fmemopen refuses an empty buffer, so the stream carries the string's terminator past the text:
    // neither white space, a digit nor a letter of the words, it cannot change what the reader takes.
    std::string copy(reinterpret_cast<const char*>(data), size);
    FILE* stream = fmemopen(copy.data(), copy.size() + 1, "r");
    if (stream == nullptr) {
        __builtin_trap();
    }
    const bool whole = ReadMapStream(stream, map);
    std::fclose(stream);
    return whole;
}

// Kept from input to input: a fresh map each time would spend the run clearing 128 KB grids.
MapCells fromText;
MapCells fromStream;
MapCells again;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool read = ReadMapText(text, fromText);
    if (ReadThroughStream(data, size, fromStream) != read || (read && !SameCells(fromText, fromStream))) {
        __builtin_trap();
    }
    if (!read) {
        return 0;
    }
    if (!FitsTheGrids(fromText)) {
        __builtin_trap();
    }
    if (!ReadMapText(MapText(fromText), again) || !SameCells(fromText, again)) {
        __builtin_trap();
    }
    return 0;
}
