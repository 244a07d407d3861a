// Turns a host::PixelView of any of the platform's formats into 32-bit 0x00RRGGBB pixels.
//
// Both hosts need one picture format: the headless host for its captures, the sdl host for its
// texture. Channels narrower than 8 bits are widened by shifting them to the top of the byte
// (5 bits 0x1F become 0xF8), as GDI widens them, so a capture shows the values a program wrote.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/host/host.h"

namespace host {

// Converts one row of `width` pixels.
void ConvertRowToXrgb(const PixelView& view, int row, uint32_t* out);

// The whole picture, row by row, top row first; empty when the view has no pixels or an
// unsupported depth (only 15/16, 24 and 32 bits per pixel exist).
std::vector<uint32_t> ConvertToXrgb(const PixelView& view);

}  // namespace host
