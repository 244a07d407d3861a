// The fountain's picture: the sky gradient, the tinted floor, each particle's sprite, trail
// ribbons and shadow, and the feedback glow that captures the screen's centre and stretches it
// back over the next picture. Every 3D item is drawn at once, in this order, without a batch.
#include "engine/runtime/windx.h"
#include "samples/particles/fountain.h"

namespace {

constexpr int SpriteSpinPerCycle = -15;
constexpr float SpriteScale = 16;
constexpr float ShadowHalfSide = 10;
constexpr float ShadowFadeHeight = 10;
constexpr float MaxShadowStrength = 2;

const CornerColors SpriteColor(64, 192, 255);
const CornerColors TrailColor(96, 128, 255);
const CornerColors ShadowColor(128, 64, 255);

// How alive a particle still looks: 1 at birth, 0 at age 100.
float Vigour(const Particle& p) {
    return (100 - p.age) / 100.0f;
}

void DrawSprite(const Vector3F& position, float vigour) {
    Tesmar.SetDrawScale(SpriteScale);
    Tesmar.SetDrawAngle(static_cast<float>(SpriteSpinPerCycle * Tesmar.GetTotalCycles()));
    Tesmar.SetDrawFlags(DRAW_CENTERED | DRAW_ADDITIVE);
    Tesmar.SetDrawColor(SpriteColor * vigour);
    Tesmar.DrawImage3D(&photonImage, position, true);
}

// Five overlapping ribbons of 13 ring steps each, brighter toward the newest end.
void DrawTrail(const Particle& p, float vigour) {
    for (int k = 0; k <= 16; k += 4) {
        const int from = (p.head + 1 + k) % TrailLength;
        const int to = (p.head + 14 + k) % TrailLength;
        Tesmar.SetDrawFlags(DRAW_ADDITIVE);
        Tesmar.SetDrawColor(TrailColor * (k / 17.0f * vigour));
        Tesmar.DrawImageLine3D(&photonImage, p.trail[from], p.trail[to], true);
    }
}

// A square on the floor under the particle, larger and brighter the nearer it is to the floor.
void DrawShadow(const Vector3F& position, float vigour) {
    const float h = FloorHeight(position);
    float v = ((ShadowFadeHeight - position.z) + h) * 2 / ShadowFadeHeight;
    if (v > MaxShadowStrength) {
        v = MaxShadowStrength;
    }
    if (v < 0) {
        return;
    }
    const Vector3F base(position.x, position.y, 0);
    const Vector3F sx = Vector3F(ShadowHalfSide, 0, 0) * v;
    const Vector3F sy = Vector3F(0, ShadowHalfSide, 0) * v;
    Vector3F corners[4] = {base - sx - sy, base - sx + sy, base + sx - sy, base + sx + sy};
    for (Vector3F& corner : corners) {
        corner.z = FloorHeight(corner);
    }
    Tesmar.SetDrawFlags(DRAW_TWOSIDED | DRAW_ADDITIVE);
    Tesmar.SetDrawColor(ShadowColor * (v * vigour));
    Tesmar.DrawImageQuad3D(&photonImage, corners[0], corners[1], corners[2], corners[3]);
}

}  // namespace

void DrawSky() {
    const int width = Tesmar.GetWidth();
    const int height = Tesmar.GetHeight();
    const float f = 50 / distance + 0.25f - elevation / 180;
    const int horizon = static_cast<int>(height * f);
    const CornerColors skyTop(0, 128, 64, 255);
    const CornerColors black(0, 0, 0, 255);
    Tesmar.DrawRect(CornerColors(skyTop, skyTop, black, black), 0, 0, width, horizon);
    Tesmar.DrawRect(black, 0, horizon, width, height);
}

void DrawFloor() {
    if (!layers[LayerFloor]) {
        return;
    }
    for (int i = 0; i < tileCount; ++i) {
        const FloorTile& tile = floorTiles[i];
        Tesmar.SetDrawFlags(DRAW_TWOSIDED);
        Tesmar.SetDrawColor(tile.colors);
        Tesmar.DrawImageQuad3D(&alienImage, tile.corners[0], tile.corners[1], tile.corners[2],
                               tile.corners[3]);
    }
}

void DrawParticles() {
    for (int i = 0; i < particleCount; ++i) {
        const Particle& p = particles[i];
        const Vector3F& position = p.trail[p.head];
        const float vigour = Vigour(p);
        if (layers[LayerSprites]) {
            DrawSprite(position, vigour);
        }
        if (layers[LayerTrails]) {
            DrawTrail(p, vigour);
        }
        if (layers[LayerShadows]) {
            DrawShadow(position, vigour);
        }
    }
}

void DrawGlow() {
    if (glowLevel <= 0) {
        return;
    }
    const int width = Tesmar.GetWidth();
    const int height = Tesmar.GetHeight();
    Tesmar.SetDrawColor(CornerColors(255, 255, 255, glowLevel));
    Tesmar.DrawImageStretched(&glowImage, 0, 0, width, height);
    // The centre of the picture as it now looks, 1:1 into the glow image for the next frame.
    const int sx = (width - glowImage.GetWidth()) / 2;
    const int sy = (height - glowImage.GetHeight()) / 2;
    Tesmar.SetSourceRect(sx, sy, width - sx, height - sy);
    Tesmar.SetDrawTarget(&glowImage);
    Tesmar.DrawImage(VIEWPORT, 0, 0);
}
