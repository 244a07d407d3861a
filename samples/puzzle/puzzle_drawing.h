// The puzzle game's picture: the turning star tiling, the well and the score box with their
// animated edges, the pieces with their effects, the score and the game-over text. Everything here
// only reads the game's state; GameDraw calls it, at any time between cycles.
#pragma once

// The game's size in pixels.
inline constexpr int GameWidth = 1070;
inline constexpr int GameHeight = 856;

// The whole picture, in the order GameDraw draws it.
void DrawGame();

void DrawBackground();
void DrawBoard();
void DrawPieces();
void DrawPiece(int index);
// The current frame of the edge animation, stretched along the line at a fixed width; each edge
// steps to its next frame every `period` cycles.
void DrawZapLine(int x1, int y1, int x2, int y2, float width, int flags, int period);

// The star tiling's angle in degrees after `cycles` game cycles: a hundredth of a degree a cycle,
// turning clockwise on the screen.
float BackgroundAngle(int cycles);
