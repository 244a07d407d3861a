// FyrnolQ, the particle fountain: its records, its global state and the steps of its game cycle
// and of its picture.
//
// Particles are born at the origin, fall under gravity and bounce on a dish-shaped floor, each
// keeping a ring of its last 32 positions for its trail. An orbiting camera, spun and zoomed by the
// mouse, looks at the fountain; five draw layers (floor, sprites, trails, shadows, glow) are
// switched with the keys 1 to 5. The glow layer captures the centre of the finished picture into
// an image and stretches it over the next picture, so bright things smear outward.
//
// All state is global, as the three callbacks (fountain_game.cpp) share it.
#pragma once

#include <cstdint>

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/support/camera.h"
#include "engine/support/vector.h"

inline constexpr int TrailLength = 32;
inline constexpr int MaxParticles = 50;
inline constexpr int MaxFloorTiles = 60;
inline constexpr int LayerCount = 5;
inline constexpr int MaxGlowLevel = 128;
inline constexpr int HelpTextCycles = 500;

// The layers' slots in `layers`.
inline constexpr int LayerFloor = 0;
inline constexpr int LayerSprites = 1;
inline constexpr int LayerTrails = 2;
inline constexpr int LayerShadows = 3;
inline constexpr int LayerGlow = 4;

struct Particle {
    Vector3F trail[TrailLength];  // the last 32 positions, a ring; the newest at `head`
    Vector3F velocity;            // units per cycle
    int32_t age = 0;              // cycles lived
    int32_t head = 0;             // 0..31
};

struct FloorTile {
    Vector3F corners[4];  // top-left, top-right, bottom-left, bottom-right of the drawn quad
    CornerColors colors;
};

extern Camera camera;
extern ImageQ photonImage;
extern ImageQ alienImage;
extern ImageQ glowImage;
extern Particle particles[MaxParticles];
extern int32_t particleCount;
extern FloorTile floorTiles[MaxFloorTiles];
extern int32_t tileCount;
extern bool layers[LayerCount];
extern int32_t glowLevel;
extern float spin;
extern float distance;
extern float zoom;
extern float elevation;
extern float azimuth;

// The floor's height under a point's x and y (its z is ignored).
float FloorHeight(const Vector3F& point);
// The floor point at a polar position (angle in degrees).
Vector3F FloorPoint(float radius, float angle);
// Fills floorTiles: five rings of twelve sectors, tint and opacity falling toward the rim.
void BuildFloor();

// The steps of GameRun, in their order.
void SpawnParticle();
void MoveParticles();
void ToggleLayers();
void UpdateCamera();
void UpdateGlow();

// The steps of GameDraw, in their order.
void DrawSky();
void DrawFloor();
void DrawParticles();
void DrawGlow();
