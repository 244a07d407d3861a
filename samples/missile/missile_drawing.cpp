// Skyrend's picture, drawn back to front: missile trails, hit cities, explosions, intact cities, the
// ground, the texts, the crosshair and the fading help overlay. Every draw resets the draw state, so
// each step sets what it needs right before its draw.
#include "engine/runtime/windx.h"
#include "samples/missile/missile_controls.h"
#include "samples/missile/missile_game.h"
#include "samples/missile/missile_world.h"

namespace {

constexpr float TrailWidth = 3.0f;
constexpr float EnemyDashHalfLength = 20.0f;
// A shot's trail shows the path of its last ten cycles.
constexpr float ShotTrailCycles = 10.0f;
constexpr float BarrelWidth = 4.0f;
// How far a hit city's barrel sinks per unit of lost health, as a share of the screen height.
constexpr float BarrelSinkShare = 0.1f;
// The city picture is 64 pixels wide, the burst picture 64 (its radius 32).
constexpr float CityPictureSize = 64.0f;
constexpr float BurstPictureRadius = 32.0f;
constexpr float BurstTurnPerCycle = 0.1f;
constexpr float BurstLeanPerSpeed = 90.0f;

bool IsFlying(const Missile& missile) {
    return missile.blast == 0.0f;
}

void DrawEnemyTrail(const Missile& enemy) {
    const Vector2F half = Vector2F(enemy.vx, enemy.vy).Normalize().Scaled(EnemyDashHalfLength);
    Tesmar.DrawLine(CornerColors(255, 0, 0), static_cast<int>(enemy.x - half.x),
                    static_cast<int>(enemy.y - half.y), static_cast<int>(enemy.x + half.x),
                    static_cast<int>(enemy.y + half.y));
}

void DrawShotTrail(const Missile& shot) {
    Tesmar.DrawLine(cities[shot.owner].color, static_cast<int>(shot.x - ShotTrailCycles * shot.vx),
                    static_cast<int>(shot.y - ShotTrailCycles * shot.vy), static_cast<int>(shot.x),
                    static_cast<int>(shot.y));
}

void DrawBarrel(const City& city) {
    const int sink =
        city.health == 1.0f
            ? 0
            : static_cast<int>((1.0f - city.health) * (static_cast<float>(fieldHeight) * BarrelSinkShare));
    Tesmar.SetDrawScale(BarrelWidth);
    Tesmar.DrawLine(barrelColor, city.x, city.y + sink, city.x + city.barrelDx,
                    city.y + sink + city.barrelDy);
}

}  // namespace

void DrawMissileTrails() {
    for (int i = 0; i < missileCount; ++i) {
        const Missile& missile = missiles[i];
        if (!IsFlying(missile)) {
            continue;
        }
        Tesmar.SetDrawScale(TrailWidth);
        if (missile.owner == EnemyOwner) {
            DrawEnemyTrail(missile);
        } else {
            DrawShotTrail(missile);
        }
    }
}

void DrawCities(bool intactPass) {
    const int selected = NearestCity(Tesmar.GetMouseX(), true);
    for (int i = 0; i < CityCount; ++i) {
        const City& city = cities[i];
        const bool intact = city.health == 1.0f;
        if (intactPass ? !intact : !(city.health < 1.0f)) {
            continue;
        }
        if (city.health > 0.0f) {
            DrawBarrel(city);
        }
        Tesmar.SetDrawFlags(DRAW_CENTERED | DRAW_NORMAL | (i == selected ? DRAW_BRIGHTEN : 0));
        Tesmar.SetDrawColor(city.color);
        Tesmar.DrawImageRotated(&cityImage, city.x,
                                city.y - static_cast<int>(static_cast<float>(city.size) * city.health), 0.0f,
                                static_cast<float>(city.size) / CityPictureSize);
    }
}

void DrawExplosions() {
    for (int i = 0; i < missileCount; ++i) {
        const Missile& missile = missiles[i];
        if (IsFlying(missile)) {
            continue;
        }
        Tesmar.SetDrawScale(missile.blast / BurstPictureRadius);
        Tesmar.SetDrawAngle(missile.vx * BurstLeanPerSpeed + missile.spin +
                            static_cast<float>(Tesmar.GetTotalCycles()) * BurstTurnPerCycle);
        Tesmar.SetDrawFlags(DRAW_CENTERED | DRAW_BRIGHTEN | DRAW_ADDITIVE);
        // Bright at first, fading to nothing added at the end.
        const float fade = (missile.maxBlast - missile.blast) * 2.0f / missile.maxBlast;
        const CornerColors color =
            missile.owner == EnemyOwner ? CornerColors(255, 192, 128) : cities[missile.owner].color;
        Tesmar.SetDrawColor(color * fade);
        Tesmar.DrawImage(&burstImages[missile.colorIndex], static_cast<int>(missile.x),
                         static_cast<int>(missile.y));
    }
}

void DrawGround() {
    Tesmar.DrawRect(groundColor, 0, groundY, fieldWidth, fieldHeight);
}

void DrawPauseText() {
    if (paused) {
        Tesmar.DrawOutlinedText(fieldWidth / 2 - 48, fieldHeight / 2, "Paused", 255, 255, 0, 0, 0, 0);
    }
}

void DrawCrosshair() {
    Tesmar.SetDrawFlags(DRAW_CENTERED | DRAW_ADDITIVE);
    Tesmar.DrawImageRotated(&crosshairImage, Tesmar.GetMouseX(), Tesmar.GetMouseY(),
                            -static_cast<float>(Tesmar.GetTotalCycles()),
                            Tesmar.Oscillate(1.25f, 1.75f, 1.0f, 0.0f));
}

void DrawHelpOverlay() {
    if (!(helpFade > 0.0f)) {
        return;
    }
    Tesmar.BlurScreen(helpFade);
    Tesmar.FillScreen(CornerColors(0, 0, 0, static_cast<int>(helpFade * 255.0f)));
    if (!paused) {
        Tesmar.DrawOutlinedText(fieldWidth / 2 - 112, fieldHeight / 2, "Click to shoot down enemy missiles!",
                                255, 0, 0, 0, 0, 0);
    }
}
