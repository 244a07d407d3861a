// The world of Skyrend, the missile-defence game: seven cities on the ground fire ballistic shots that
// burst at the crosshair, enemy missiles fall from the top, now and then split and hit cities, and
// every burst grows, fades and sets off any missile that flies into it.
//
// The game keeps its state in plain globals that the callbacks, the input and the drawing read and
// write directly. Everything here runs inside GameRun, once per game cycle, and draws nothing. The
// arithmetic is single precision where the game's feel depends on it (gravity, charging, sinking,
// the growth of a blast), so a seeded run repeats to the pixel.
#pragma once

#include <cstdint>

#include "engine/drawing/draw_state.h"

inline constexpr int CityCount = 7;
inline constexpr int MaxMissiles = 512;
// The owner of an enemy missile; shots and city blasts carry the index of their city.
inline constexpr int EnemyOwner = -1;

// Pixels per cycle squared; shots and city blasts fall, enemy missiles keep their speed.
inline constexpr float gravity = 0.03f;

// The screen values, set once by GameInit: the game size and the height of the ground line.
extern int32_t fieldWidth;
extern int32_t fieldHeight;
extern int32_t groundY;

// The strength of the help overlay, 1 at full and 0 when gone; a new battle brings it back.
extern float helpFade;

// A direction in the plane.
class Vector2F {
  public:
    float x;
    float y;

    Vector2F(float x, float y) : x(x), y(y) {}
    Vector2F(const Vector2F& v) = default;
    Vector2F& operator=(const Vector2F& v) = default;

    Vector2F& Scale(float s);
    // Divides by the length; the zero vector stays unchanged.
    Vector2F& Normalize();
    Vector2F Scaled(float s) const { return Vector2F(x * s, y * s); }
};

struct City {
    int32_t x;  // the base point on the ground
    int32_t y;
    int32_t size;  // pixels
    // 1 while intact; below 1 the city is hit and sinks. Alive while above 0, gone at -0.25 or less.
    float health;
    float charge;      // 0 to 1, and below 0 right after a shot; fires only at 1
    int32_t barrelDx;  // the barrel tip relative to (x, y), written by AimTurrets
    int32_t barrelDy;
    CornerColors color;  // the city's tint, the same in all four corners
    int32_t dominant;    // its strongest channel: 0 red, 1 green, 2 blue
};

struct Missile {
    float x;  // position and velocity in pixels and pixels per cycle; y grows downward
    float y;
    float vx;
    float vy;
    int32_t owner;       // the firing city, or EnemyOwner
    float blast;         // 0 while flying, else the radius of its explosion
    float spin;          // degrees: the starting turn of the explosion picture
    float maxBlast;      // the radius at which the explosion ends
    int32_t colorIndex;  // which of the three burst pictures the explosion uses
};

extern City cities[CityCount];
// Live entries are 0 to missileCount - 1. Removing a missile moves the last live entry into its slot.
extern Missile missiles[MaxMissiles];
extern int32_t missileCount;

// The height of the ground line on a screen `height` pixels high: 539 for 600.
int GroundLine(int height);

// The start velocity of a shot whose highest point is (dx, dy) pixels from its start (dy negative
// above): it rises to that height exactly when it has moved dx sideways. A target level with the
// start (dy 0) gives no velocity at all.
Vector2F LaunchVelocity(int dx, int dy);

// Places the seven cities with new colours, intact and uncharged.
void InitCities();
// Recharges the cities, sinks the hit ones, and starts a new battle once the last is gone.
void UpdateCities();
// The living city whose base is nearest to x horizontally (only fully charged ones with chargedOnly);
// the lower index on a tie; -1 for none.
int NearestCity(int x, bool chargedOnly);
// The player's shots and the enemies' arrival.
void FireAndSpawn();
// Motion, impacts, splits, chain reactions and explosions of every missile.
void UpdateMissiles();

// The steps of FireAndSpawn, for the controls and the tests.
// Whether the player asks for a shot this cycle (mouse buttons, Space, X, C, Alt).
bool FireRequested();
// Fires from the fully charged living city nearest to (aimX, aimY) horizontally, aimed to burst there;
// whether a shot left.
bool FireShot(int aimX, int aimY);
// Appends an enemy missile at the top of the screen, drifting toward the middle.
void SpawnEnemy();
