// Skyrend's controls, run at the start of every game cycle: the pause key, the fading help overlay,
// the crosshair (the mouse pointer, also steered by keys and held inside the aiming area) and the
// cities' barrels, which follow the crosshair.
#pragma once

// The aiming area's margin from the screen's top and sides, and its height above the ground line.
inline constexpr int AimMargin = 32;
inline constexpr int AimHeightAboveGround = 180;

extern bool paused;

// P flips the pause.
void TogglePause();
// The help overlay fades out over about 200 cycles, also while the game is paused.
void FadeHelp();
// Moves the crosshair by the arrow keys (or A, D, W, S) and holds it inside the aiming area,
// writing it back to the mouse when it changed.
void MoveCrosshairByKeys();
// Points every city's barrel along the launch direction of a shot at the crosshair, as long as the
// city's charge allows.
void AimTurrets();
