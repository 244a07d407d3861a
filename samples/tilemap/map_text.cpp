// The map text's reader, a matcher of the format's scanf patterns over any character source, and
// its writer.
#include "map_text.h"

#include <algorithm>
#include <climits>

namespace {

// Turns map text into a MapCells and back. Memory and streams are wrapped as sources with the same
// Peek and Advance, so one ReadMap template parses both, looking a single character ahead and
// stopping at the first mismatch. A failed read can leave the map partly filled, so callers should
// read into a scratch map. The writer hands out the same layout piece by piece to a callback,
// which can stop it by returning false.
bool IsSpace(int c) {
    // The C locale's white space, as scanf's directives skip it.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Characters from memory.
class TextSource {
  public:
    explicit TextSource(std::string_view text) : text(text) {}
    // The cast keeps bytes above 127 positive, as fgetc returns them, so that none can be taken
    // for EOF.
    int Peek() const { return at < text.size() ? static_cast<unsigned char>(text[at]) : EOF; }
    void Advance() { ++at; }

  private:
    std::string_view text;
    size_t at = 0;
};

// Characters from an open stream, read as they are needed.
class StreamSource {
  public:
    // The first character is fetched at once because Peek only returns what is already held; the
    // stream therefore stands one character past the parser.
    explicit StreamSource(FILE* stream) : stream(stream) { next = std::fgetc(stream); }
    int Peek() const { return next; }
    void Advance() { next = std::fgetc(stream); }

  private:
    FILE* stream;
    int next;
};

template <typename Source>
void SkipSpace(Source& in) {
    while (IsSpace(in.Peek())) {
        in.Advance();
    }
}

// A scanf pattern of plain characters: each space skips any white space, every other character
// must come next.
template <typename Source>
bool Match(Source& in, std::string_view pattern) {
    for (char wanted : pattern) {
        if (wanted == ' ') {
            SkipSpace(in);
        } else if (in.Peek() == static_cast<unsigned char>(wanted)) {
            in.Advance();
        } else {
            return false;
        }
    }
    return true;
}

// " %d": white space, an optional sign, at least one digit. A value beyond int is refused.
template <typename Source>
bool ReadInt(Source& in, int32_t& value) {
    SkipSpace(in);
    bool negative = false;
    if (in.Peek() == '-' || in.Peek() == '+') {
        negative = in.Peek() == '-';
        in.Advance();
    }
    if (in.Peek() < '0' || in.Peek() > '9') {
        return false;
    }
    // A negative number may reach 2147483648, one more than a positive one. Checking after every
    // digit keeps the 64-bit magnitude from overflowing however long the number is. Digits are
    // read as decimal even after a leading zero, so the writer's "03" gives 3.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    while (in.Peek() >= '0' && in.Peek() <= '9') {
        magnitude = magnitude * 10 + (in.Peek() - '0');
        if (magnitude > limit) {
            return false;
        }
        in.Advance();
    }
    value = static_cast<int32_t>(negative ? -magnitude : magnitude);
    return true;
}

template <typename Source, typename Store>
bool ReadGrid(Source& in, MapCells& map, Store store) {
    // The sides must have passed IsSide, since they bound the indices given to store. Line breaks
    // count as plain white space, so only the number of values matters, not how they are split
    // into lines.
    for (int row = 0; row < map.height; ++row) {
        for (int column = 0; column < map.width; ++column) {
            int32_t value = 0;
            if (!ReadInt(in, value)) {
                return false;
            }
            store(row, column, value);
        }
    }
    return true;
}

bool IsSide(int32_t side) {
    return side >= 1 && side <= MaxMapSide;
}

template <typename Source>
bool ReadMap(Source& in, MapCells& map) {
    // The sides are checked before either grid is read, because they decide where the values are
    // stored.
    if (!Match(in, " width:") || !ReadInt(in, map.width) || !Match(in, " height:") ||
        !ReadInt(in, map.height) || !IsSide(map.width) || !IsSide(map.height)) {
        return false;
    }
    const auto storeTexture = [&map](int row, int column, int32_t value) {
        map.texture[row][column] = value;
    };
    const auto storeBrightness = [&map](int row, int column, int32_t value) {
        // The text holds brightness as 0 to 15. Clamping comes before the multiplication so that a
        // huge value cannot overflow: 7 becomes 112, 20 becomes 240 and -3 becomes 0.
        map.brightness[row][column] = std::clamp(value, 0, MaxTileBrightness / 16) * 16;
    };
    return Match(in, " texture data:") && ReadGrid(in, map, storeTexture) && Match(in, " brightness data:") &&
           ReadGrid(in, map, storeBrightness);
}

template <typename Value>
bool WriteGrid(const MapCells& map, const Value& valueAt, const char* format,
               const std::function<bool(const char*)>& write) {
    char piece[32];
    for (int row = 0; row < map.height; ++row) {
        for (int column = 0; column < map.width; ++column) {
            // The space ending each format separates the numbers; without it the reader would join
            // neighbours into one.
            std::snprintf(piece, sizeof piece, format, valueAt(row, column));
            if (!write(piece)) {
                return false;
            }
        }
        if (!write("\n")) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadMapText(std::string_view text, MapCells& map) {
    TextSource in(text);
    return ReadMap(in, map);
}

bool ReadMapStream(FILE* stream, MapCells& map) {
    StreamSource in(stream);
    return ReadMap(in, map);
}

bool WriteMapText(const MapCells& map, const std::function<bool(const char* piece)>& write) {
    if (!IsSide(map.width) || !IsSide(map.height)) {
        return false;  // no such map can be read back, and its rows lie outside the grids
    }
    char header[64];
    std::snprintf(header, sizeof header, "width: %d \nheight: %d \n", map.width, map.height);
    const auto texture = [&map](int row, int column) { return map.texture[row][column]; };
    // This undoes the reader's scaling, 112 back to 7; a brightness that is not a multiple of 16
    // would lose its remainder.
    const auto brightness = [&map](int row, int column) { return map.brightness[row][column] / 16; };
    return write(header) && write("\ntexture data: \n") && WriteGrid(map, texture, "%02d ", write) &&
           write("\nbrightness data: \n") && WriteGrid(map, brightness, "%d ", write);
}

std::string MapText(const MapCells& map) {
    std::string text;
    // This callback cannot fail, so the result is ignored; a map with a side out of range gives an
    // empty string.
    WriteMapText(map, [&text](const char* piece) {
        text += piece;
        return true;
    });
    return text;
}
