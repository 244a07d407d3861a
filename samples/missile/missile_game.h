// Skyrend's program side: its pictures and colours, the steps of GameInit, and the drawing steps of
// GameDraw. The world lives in missile_world.h, the controls in missile_controls.h.
#pragma once

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"

inline constexpr int BurstColorCount = 3;

extern ImageQ cityImage;
extern ImageQ crosshairImage;
// The burst picture as drawn (red), and with its channels rotated once (green) and twice (blue);
// a missile's colorIndex picks one.
extern ImageQ burstImages[BurstColorCount];
extern CornerColors groundColor;
extern CornerColors skyColor;
extern CornerColors barrelColor;

// The steps of GameInit.
void InitScreen();
void LoadImages();
void SetupColors();

// The steps of GameDraw, back to front.
void DrawMissileTrails();
// intactPass: only the intact cities (drawn over the explosions); else only the hit ones.
void DrawCities(bool intactPass);
void DrawExplosions();
void DrawGround();
void DrawPauseText();
void DrawCrosshair();
void DrawHelpOverlay();
