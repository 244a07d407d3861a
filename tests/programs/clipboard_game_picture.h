// The picture the clipboard game shows: a grid of 16 x 16 cells, each its own colour, so that a
// picture shifted, mirrored or scaled by a pixel shows it. Shared by the program and its test.
#pragma once

#include <cstdint>

namespace clipboard_game {

inline constexpr int CellSize = 16;

// 0x00RRGGBB of the cell holding pixel (x, y); every channel a full 8 bits, for a 32-bit screen.
constexpr uint32_t ColourAt(int x, int y) {
    const uint32_t column = static_cast<uint32_t>(x / CellSize);
    const uint32_t row = static_cast<uint32_t>(y / CellSize);
    const uint32_t red = (column * 37 + row * 11) & 0xFF;
    const uint32_t green = (column * 5 + row * 53 + 17) & 0xFF;
    const uint32_t blue = (column * row * 29 + 101) & 0xFF;
    return red << 16 | green << 8 | blue;
}

}  // namespace clipboard_game
