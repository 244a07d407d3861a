// The byte-order conversions, their two sets of slots, and the bit and PackBits routines.
#include "engine/support/byte_order.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Exchanges the two bytes, so 0x1234 becomes 0x3412; applying it twice gives the value back.
uint16_t Swap16(uint16_t v) {
    return static_cast<uint16_t>(((v & 0xFF00u) >> 8) | ((v & 0x00FFu) << 8));
}

// Reverses all four bytes: 0x12345678 becomes 0x78563412.
uint32_t Swap32(uint32_t v) {
    return ((v & 0xFF000000u) >> 24) | ((v & 0x00FF0000u) >> 8) | ((v & 0x0000FF00u) << 8) |
           ((v & 0x000000FFu) << 24);
}

// A float or double truncated toward zero to a 64-bit integer. Values outside that range (and NaN,
// taken as 0) would make the conversion undefined, so they saturate at its ends.
int64_t TruncateToInt64(double value) {
    // NaN fails both range comparisons below, so without this test it would reach the cast.
    if (std::isnan(value)) {
        return 0;
    }
    // The literal rounds to 2^63 as a double, one past the largest int64_t, so equality has to
    // saturate too.
    if (value >= 9223372036854775807.0) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

// Caps literals and runs alike, which keeps literal headers within 0 to 126 and run headers within
// 130 to 254.
constexpr int LongestPacket = 127;

// Reads three bytes, so the caller must know that at least three remain.
bool TripleAt(const uint8_t* source) {
    return source[0] == source[1] && source[1] == source[2];
}

}  // namespace

// The _IBF integer conversions return their argument unchanged; they exist so that SetMode has a
// function for each slot.
int8_t ReadC_IBF(int8_t value) {
    return value;
}
uint8_t ReadUC_IBF(uint8_t value) {
    return value;
}
int16_t ReadS_IBF(int16_t value) {
    return value;
}
uint16_t ReadUS_IBF(uint16_t value) {
    return value;
}
int32_t ReadL_IBF(int32_t value) {
    return value;
}
uint32_t ReadUL_IBF(uint32_t value) {
    return value;
}
// Converts by numeric value, not by bit pattern: 3 becomes 3.0f.
float ReadF_IBF(uint32_t value) {
    return static_cast<float>(value);
}
double ReadD_IBF(int64_t value) {
    return static_cast<double>(value);
}
int8_t WriteC_IBF(int8_t value) {
    return value;
}
uint8_t WriteUC_IBF(uint8_t value) {
    return value;
}
int16_t WriteS_IBF(int16_t value) {
    return value;
}
uint16_t WriteUS_IBF(uint16_t value) {
    return value;
}
int32_t WriteL_IBF(int32_t value) {
    return value;
}
uint32_t WriteUL_IBF(uint32_t value) {
    return value;
}
// Drops the fraction, so 2.7f is written as 2. Going through 64 bits keeps the upper half of the
// uint32_t range reachable.
uint32_t WriteF_IBF(float value) {
    return static_cast<uint32_t>(TruncateToInt64(value));
}
int64_t WriteD_IBF(double value) {
    return TruncateToInt64(value);
}

int8_t ReadC_MBF(int8_t value) {
    return value;
}
uint8_t ReadUC_MBF(uint8_t value) {
    return value;
}
// The swap works on the unsigned pattern and the sign is reapplied afterwards: -2 (0xFFFE) becomes
// 0xFEFF, which is -257.
int16_t ReadS_MBF(int16_t value) {
    return static_cast<int16_t>(Swap16(static_cast<uint16_t>(value)));
}
uint16_t ReadUS_MBF(uint16_t value) {
    return Swap16(value);
}
int32_t ReadL_MBF(int32_t value) {
    return static_cast<int32_t>(Swap32(static_cast<uint32_t>(value)));
}
uint32_t ReadUL_MBF(uint32_t value) {
    return Swap32(value);
}
// The swap must come before the conversion: 0x01000000 becomes 1, then 1.0f.
float ReadF_MBF(uint32_t value) {
    return static_cast<float>(Swap32(value));
}
double ReadD_MBF(int64_t value) {
    std::printf("ReadD_MBF: Reversal of 8-bytes and conversion to double is not implemented.\n");
    return static_cast<double>(value);
}
int8_t WriteC_MBF(int8_t value) {
    return value;
}
uint8_t WriteUC_MBF(uint8_t value) {
    return value;
}
// Swapping is its own inverse, so writing can reuse the read conversion.
int16_t WriteS_MBF(int16_t value) {
    return ReadS_MBF(value);
}
uint16_t WriteUS_MBF(uint16_t value) {
    return Swap16(value);
}
int32_t WriteL_MBF(int32_t value) {
    return ReadL_MBF(value);
}
uint32_t WriteUL_MBF(uint32_t value) {
    return Swap32(value);
}
uint32_t WriteF_MBF(float value) {
    return Swap32(WriteF_IBF(value));
}
int64_t WriteD_MBF(double value) {
    return static_cast<int64_t>(Swap32(static_cast<uint32_t>(TruncateToInt64(value))));
}

ByteOrder::ByteOrder() {
    SetMode(0);
}

// Zero selects the _IBF set and any other value the _MBF set. All slots change together, so reads
// and writes stay matched; the returned reference allows chaining.
ByteOrder& ByteOrder::SetMode(int32_t newMode) {
    mode = newMode;
    const bool intel = newMode == 0;
    readC = intel ? ReadC_IBF : ReadC_MBF;
    writeC = intel ? WriteC_IBF : WriteC_MBF;
    readUC = intel ? ReadUC_IBF : ReadUC_MBF;
    writeUC = intel ? WriteUC_IBF : WriteUC_MBF;
    readS = intel ? ReadS_IBF : ReadS_MBF;
    writeS = intel ? WriteS_IBF : WriteS_MBF;
    readUS = intel ? ReadUS_IBF : ReadUS_MBF;
    writeUS = intel ? WriteUS_IBF : WriteUS_MBF;
    readL = intel ? ReadL_IBF : ReadL_MBF;
    writeL = intel ? WriteL_IBF : WriteL_MBF;
    readUL = intel ? ReadUL_IBF : ReadUL_MBF;
    writeUL = intel ? WriteUL_IBF : WriteUL_MBF;
    readF = intel ? ReadF_IBF : ReadF_MBF;
    writeF = intel ? WriteF_IBF : WriteF_MBF;
    readD = intel ? ReadD_IBF : ReadD_MBF;
    writeD = intel ? WriteD_IBF : WriteD_MBF;
    return *this;
}

// Expands each byte into eight bytes of 0 or 1, highest bit first: 0xA0 gives 1,0,1,0,0,0,0,0. The
// destination needs count * 8 bytes.
int ByteOrder::UnpackBits(const uint8_t* source, uint8_t* destination, int count) {
    static constexpr uint8_t masks[8] = {128, 64, 32, 16, 8, 4, 2, 1};
    if (count <= 0) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < 8; ++j) {
            *destination++ = static_cast<uint8_t>((source[i] & masks[j]) >> (7 - j));
        }
    }
    return count * 8;
}

// Products keep only their low eight bits instead of saturating: 100 times 3 is 300, stored as 44.
void ByteOrder::ScaleBytes(uint8_t* buffer, unsigned length, int factor) {
    for (unsigned i = 0; i < length; ++i) {
        buffer[i] = static_cast<uint8_t>(static_cast<unsigned>(buffer[i]) * static_cast<unsigned>(factor));
    }
}

void ByteOrder::InvertBytes(uint8_t* buffer, unsigned length) {
    for (unsigned i = 0; i < length; ++i) {
        buffer[i] = static_cast<uint8_t>(255 - buffer[i]);
    }
}

// The destination size is not checked. The worst case is count bytes plus one header for each
// started group of 127; a count of zero or less writes nothing and returns 0.
int ByteOrder::PackBitsEncode(const uint8_t* source, uint8_t* destination, int count) {
    const uint8_t* const start = destination;
    int remaining = count;
    // Both helpers advance the shared pointers and remaining, so the loop below only chooses
    // packet lengths.
    auto literal = [&](int n) {
        *destination++ = static_cast<uint8_t>(n - 1);
        std::memcpy(destination, source, static_cast<size_t>(n));
        destination += n;
        source += n;
        remaining -= n;
    };
    auto run = [&](int n) {
        *destination++ = static_cast<uint8_t>(1 - n);
        *destination++ = source[0];
        source += n;
        remaining -= n;
    };
    while (remaining > 0) {
        // One or two bytes cannot form a run, and TripleAt would read past the source.
        if (remaining < 3) {
            literal(remaining);
        } else if (remaining == 3) {
            TripleAt(source) ? run(3) : literal(3);
        } else if (TripleAt(source)) {
            int n = 3;
            while (n < remaining && n < LongestPacket && source[n] == source[0]) {
                ++n;
            }
            run(n);
        } else {
            // A literal grows until a triple begins; pairs stay inside it, since a two-byte run
            // saves nothing. For 1,2,2,3,3,3 it stops at n = 3, giving 2,1,2,2 and then the run
            // 254,3. The length test comes first to keep TripleAt within the source.
            int n = 0;
            while (n < remaining && n < LongestPacket && !(remaining - n >= 3 && TripleAt(source + n))) {
                ++n;
            }
            literal(n);
        }
    }
    return static_cast<int>(destination - start);
}

int ByteOrder::PackBitsDecode(const uint8_t* source, uint8_t* destination, int count) {
    // With this limit only the source ends decoding, so the destination must hold the whole
    // expanded result.
    return PackBitsDecode(source, destination, count, std::numeric_limits<int>::max());
}

// Here count is the number of packed source bytes and capacity the room in the destination.
// Decoding stops when either is used up, and the result is the number of bytes written.
int ByteOrder::PackBitsDecode(const uint8_t* source, uint8_t* destination, int count, int capacity) {
    int remaining = count;
    int written = 0;
    while (remaining > 0 && written < capacity) {
        const int header = *source++;
        --remaining;
        if (header >= 0x80) {
            // A run header with no byte after it ends the source.
            if (remaining < 1) {
                break;
            }
            // Inverts the encoder's 1 - n header: 254 gives a run of 3. The run is cut to the room
            // left.
            const int length = std::min(257 - header, capacity - written);
            std::memset(destination + written, *source++, static_cast<size_t>(length));
            --remaining;
            written += length;
        } else {
            // A literal that claims more bytes than the source holds copies what there is.
            const int available = std::min(header + 1, remaining);
            // The source advances by available even when less is copied; that happens only when
            // the destination is full, which ends the loop.
            const int length = std::min(available, capacity - written);
            std::memcpy(destination + written, source, static_cast<size_t>(length));
            source += available;
            remaining -= available;
            written += length;
        }
    }
    return written;
}
