// Turns a host::PixelView of any of the platform's formats into 32-bit 0x00RRGGBB pixels.
//
// Both hosts need one picture format: the headless host for its captures, the sdl host for its
// texture. Channels narrower than 8 bits are widened to the full 0..255 range by repeating their
// bits (5 bits 0x1F become 0xFF, 0x10 becomes 0x84), so a picture shows what a display shows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/host.h"

namespace host {

// Widens a channel value of 1 to 8 bits to 0..255 by repeating its bits below themselves, so
// that the channel's full scale is 255 and its zero 0 (5 bits 0x1F become 0xFF, 0x10 becomes 0x84).
constexpr uint32_t WidenChannel(uint32_t value, int bits) {
    if (bits >= 8) {
        return value & 0xFF;
    }
    uint32_t wide = 0;
    int filled = 0;
    for (; filled < 8; filled += bits) {
        wide = wide << bits | value;
    }
    return wide >> (filled - 8) & 0xFF;
}

// Converts one row of `width` pixels.
void ConvertRowToXrgb(const PixelView& view, int row, uint32_t* out);

// The whole picture, row by row, top row first; empty when the view has no pixels or an
// unsupported depth (only 15/16, 24 and 32 bits per pixel exist).
std::vector<uint32_t> ConvertToXrgb(const PixelView& view);

}  // namespace host
