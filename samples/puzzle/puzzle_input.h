// The player's keys in the puzzle game: Space drops the triple fast, Up and Down cycle its pieces,
// Left and Right move it; a held key repeats every 14 cycles.
#pragma once

// The cycles between the repeats of a held key.
inline constexpr int KeyRepeatCycles = 14;

// Once per cycle, after SpawnTriple: the fall speed, then (while the player has control) the
// cycling and moving of the falling triple, then the key-repeat countdown.
void HandleInput();
