// The bodies of the unscaled pixel routines, inline: pixel access installs them by pointer, and
// loops over many pixels that know which pair is installed call the same bodies directly.
#pragma once

#include <cstdint>

#include "engine/runtime/windx.h"

namespace pixel_routines {

// Fields are added, not or-ed: out-of-range channels spill into their neighbours, as stored.
inline uint16_t Pack16(int r, int g, int b) {
    return static_cast<uint16_t>(((r >> 3) << Tesmar.redShift) + ((g >> (8 - Tesmar.greenBits)) << 5) +
                                 (b >> 3));
}

inline void Unpack16(uint16_t word, int* r, int* g, int* b, int* a) {
    *b = (word & 0x1F) << 3;
    *g = ((word & Tesmar.greenMask) >> 5) << (8 - Tesmar.greenBits);
    *r = ((word & Tesmar.redMask) >> Tesmar.redShift) << 3;
    *a = 255;
}

inline uint32_t Pack32(int r, int g, int b, int a) {
    return (static_cast<uint32_t>(a) << 24) + (static_cast<uint32_t>(r) << 16) +
           (static_cast<uint32_t>(g) << 8) + static_cast<uint32_t>(b);
}

inline void Unpack32(uint32_t word, int* r, int* g, int* b, int* a) {
    *b = word & 0xFF;
    *g = (word >> 8) & 0xFF;
    *r = (word >> 16) & 0xFF;
    *a = (word >> 24) & 0xFF;
}

inline uint16_t* At16(int x, int y) {
    return reinterpret_cast<uint16_t*>(Tesmar.pixelMemory) + Tesmar.pixelRowOffsets[y] + x;
}
inline uint32_t* At32(int x, int y) {
    return reinterpret_cast<uint32_t*>(Tesmar.pixelMemory) + Tesmar.pixelRowOffsets[y] + x;
}

inline void Draw16(int x, int y, int r, int g, int b) {
    *At16(x, y) = Pack16(r, g, b);
}
inline void Read16(int x, int y, int* r, int* g, int* b, int* a) {
    Unpack16(*At16(x, y), r, g, b, a);
}
inline void Draw32(int x, int y, int r, int g, int b, int a) {
    *At32(x, y) = Pack32(r, g, b, a);
}
inline void Read32(int x, int y, int* r, int* g, int* b, int* a) {
    Unpack32(*At32(x, y), r, g, b, a);
}

}  // namespace pixel_routines
