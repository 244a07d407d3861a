// Tilwen's pictures: the start menu's text, the sky gradient, the tile grid in 3D and the walking
// character standing on it.
#pragma once

#include "engine/media/image.h"

extern ImageQ tileImages[4];   // the tile pictures 0 to 3
extern ImageQ characterImage;  // 12 frames of 32 x 32 pixels, 4 a row in 3 rows

void DrawMenu();
// The background gradient and the camera of the current view.
void SetupView();
void DrawTiles();
void DrawCharacter();
