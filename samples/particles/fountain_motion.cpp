// The fountain's game cycle: the floor's shape, births, motion with gravity and bounces, the layer
// keys, the orbit camera and the glow's fade.
#include <cmath>

#include "engine/runtime/windx.h"
#include "samples/particles/fountain.h"

namespace {

constexpr float DegreesToRadians = 0.017453292f;
constexpr float Gravity = 0.05f;
constexpr float BounceDamping = -0.6f;
constexpr int32_t Lifetime = 100;
constexpr float SpinDecay = 0.95f;
constexpr float ZoomDecay = 0.99f;
constexpr float NearestZoom = -75;
constexpr float FarthestZoom = 2000;
constexpr float SteadyTurn = 0.5f;

constexpr float FloorRingWidth = 20;
constexpr float FloorSectorAngle = 30;

// The tint of a floor edge at a radius: full at the centre, none at radius 100.
int RingShade(float radius) {
    return static_cast<int>((100.0 - radius) / 100.0 * 255.0);
}

CornerColors FloorEdgeColor(int shade) {
    return CornerColors(shade, shade / 2, 255, shade);
}

}  // namespace

// The fourth powers are taken per axis, so the dish is not round: at radius 100 the floor is 50
// high on the axes but 0 on the diagonals. Along an axis it is lowest, -6.25, at 50.
float FloorHeight(const Vector3F& point) {
    const float x2 = point.x * point.x;
    const float y2 = point.y * point.y;
    return -0.005f * (x2 + y2) + 0.000001f * (x2 * x2 + y2 * y2);
}

Vector3F FloorPoint(float radius, float angle) {
    const float a = angle * DegreesToRadians;
    Vector3F point(std::cos(a) * radius, std::sin(a) * radius, 0);
    point.z = FloorHeight(point);
    return point;
}

void BuildFloor() {
    for (int ring = 0; ring < 5; ++ring) {
        // Tiles are appended and tileCount is not reset here; five rings of twelve fill the table
        // exactly, so a second call adds nothing.
        for (int sector = 0; sector < 12 && tileCount < MaxFloorTiles; ++sector) {
            const float r = ring * FloorRingWidth;
            const float a = sector * FloorSectorAngle;
            const CornerColors inner = FloorEdgeColor(RingShade(r));
            const CornerColors outer = FloorEdgeColor(RingShade(r + FloorRingWidth));
            FloorTile& tile = floorTiles[tileCount];
            tile.corners[0] = FloorPoint(r, a);
            tile.corners[1] = FloorPoint(r, a + FloorSectorAngle);
            tile.corners[2] = FloorPoint(r + FloorRingWidth, a);
            tile.corners[3] = FloorPoint(r + FloorRingWidth, a + FloorSectorAngle);
            tile.colors = CornerColors(inner, inner, outer, outer);
            ++tileCount;
        }
    }
}

void SpawnParticle() {
    if (Tesmar.GetTotalCycles() % 2 != 0 || particleCount == MaxParticles) {
        return;
    }
    Particle& p = particles[particleCount];
    // The slot may still hold a removed particle's trail, and DrawTrail reads ring entries this
    // particle has not yet written.
    for (Vector3F& point : p.trail) {
        point = Vector3F(0, 0, 0);
    }
    // The draws' order (z, y, x) is part of what a seeded run repeats.
    const float z = Tesmar.GetRandomFloat(0.25f, 2);
    const float y = Tesmar.GetRandomFloat(-1, 1);
    const float x = Tesmar.GetRandomFloat(-1, 1);
    p.velocity = Vector3F(x, y, z);
    p.age = 0;
    p.head = 0;
    ++particleCount;
}

void MoveParticles() {
    for (int i = 0; i < particleCount; ++i) {
        Particle& p = particles[i];
        p.velocity.z -= Gravity;
        const int n = (p.head + 1) % TrailLength;
        p.trail[n] = p.trail[p.head] + p.velocity;
        p.head = n;
        Vector3F& newest = p.trail[n];
        const float h = FloorHeight(newest);
        if (newest.z <= h) {
            // Mirrors the overshoot about the floor: with h -2, a z of -2.5 becomes -1.5. Only the
            // vertical speed turns, -1 becoming 0.6; the floor's slope is ignored.
            newest.z = 2 * h - newest.z;
            p.velocity.z *= BounceDamping;
        }
        ++p.age;
        // Removal at age 101 keeps the drawn vigour, (100 - age) / 100, from going negative.
        if (p.age > Lifetime) {
            // The last live particle takes this slot; it moves again only next cycle.
            --particleCount;
            particles[i] = particles[particleCount];
        }
    }
}

void ToggleLayers() {
    for (int i = 0; i < LayerCount; ++i) {
        // Relies on DirectInput numbering the keys 1 to 5 consecutively.
        if (Tesmar.IsKeyPressedNow(DIK_1 + i)) {
            layers[i] = !layers[i];
        }
    }
}

void UpdateCamera() {
    // Decay gives the mouse momentum: a single movement of 50 adds 1 to spin and, as that fades,
    // about 20 to azimuth in total.
    spin = spin * SpinDecay;
    spin += Tesmar.GetMouseDX() / 50.0f;
    zoom = zoom * ZoomDecay;
    zoom += Tesmar.GetMouseDY() / 5.0f - Tesmar.GetMouseDZ();
    if (zoom < NearestZoom) {
        zoom = NearestZoom;
    }
    if (zoom > FarthestZoom) {
        zoom = FarthestZoom;
    }
    azimuth += spin + SteadyTurn;
    elevation = Tesmar.Oscillate(15, 45, 1, 0);
    // The glow term is integer arithmetic: nothing below level 10, 163 at level 128. It uses the
    // previous cycle's level, as UpdateGlow runs afterwards.
    distance = Tesmar.Oscillate(100, 200, 0.5f, 0) + zoom + glowLevel * glowLevel / 100;
    camera.SetOrbit(Vector3F(azimuth, elevation, distance));
}

// Moves one step per cycle, so a full fade takes 128 cycles and a glow switched off keeps drawing
// until it reaches 0.
void UpdateGlow() {
    if (layers[LayerGlow]) {
        if (glowLevel < MaxGlowLevel) {
            ++glowLevel;
        }
    } else if (glowLevel > 0) {
        --glowLevel;
    }
}
