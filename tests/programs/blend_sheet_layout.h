// Where the blend sheet program puts each cell, shared with the test that checks its capture.
#pragma once

namespace blend_sheet {

inline constexpr int Width = 640;
inline constexpr int Height = 480;

// Row of the ten blend modes: each cell a grey square with the sprite drawn over it in one mode.
inline constexpr int ModeTop = 20;
inline constexpr int CellSize = 48;
inline constexpr int CellStep = 62;
inline constexpr int CellLeft = 12;
inline constexpr int Grey = 128;
inline constexpr int SpriteRed = 192, SpriteGreen = 128, SpriteBlue = 64;
inline constexpr int ModeFlags[10] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200};

// Row of the draw functions, one per cell, each drawn in the cell's colour on the backdrop.
inline constexpr int FunctionTop = 110;
inline constexpr int FunctionCount = 10;

// The 3D row: a batch with quads, lines, points and images through the camera.
inline constexpr int SceneTop = 200;
inline constexpr int SceneBottom = 460;

// The tiled backdrop's tint.
inline constexpr int Backdrop = 40;

inline int CellX(int i) {
    return CellLeft + i * CellStep;
}

}  // namespace blend_sheet
