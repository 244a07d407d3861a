// Tilwen's walking and editing: the character moved by the arrow keys with its walk frames, the
// cell under it edited by T and B, saving with S, back to the menu with L or Q, the two views and
// where the camera stands in each.
#pragma once

#include <cstdint>

#include "engine/support/camera.h"

extern Camera mapCamera;   // the camera of all 3D drawing
extern int32_t animFrame;  // the character frame 0 to 11: 0-2 towards smaller x, 3-5 larger x,
                           // 6-8 larger y, 9-11 smaller y
extern bool overheadView;  // true: straight above the character; false: tilted, from behind

// One cycle of walking: held arrows move the character 0.1 cells an axis, inside the map.
void MoveCharacter();
// One cycle of the editing keys on the cell under the character, and the view switch.
void EditInput();
// Puts the camera above the character, or behind it in the tilted view, looking at it.
void AimCamera();
