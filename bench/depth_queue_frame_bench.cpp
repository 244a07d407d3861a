// The engine's depth-sorted 3D queue at 800 x 600: every frame, 2,000 rotated, tinted, alpha-
// blended sprites (32 x 32 with alpha) queued between Begin3D and End3D, sorted by depth and
// drawn back to front, then presented. Built once for a 16-bit and once for a 32-bit screen
// (DEPTH_QUEUE_BITS); the device draws on the machine's threads, or on TESMAR_D3D_THREADS.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "engine/support/camera.h"
#include "game_frame.h"

namespace {

constexpr int kSprites = 2000;
constexpr int kSpriteSize = 32;

Camera camera;
ImageQ sprite;
struct Placement {
    Vector3F point;
    float angle;
    int tint;
};
std::vector<Placement> placements;

// A soft disc: colour across it, alpha falling to the rim.
void MakeSprite() {
    sprite.Create(kSpriteSize, kSpriteSize, true);
    const float centre = (kSpriteSize - 1) / 2.f;
    for (int x = 0; x < kSpriteSize; ++x) {
        for (int y = 0; y < kSpriteSize; ++y) {
            const float distance = std::hypot(x - centre, y - centre) / centre;
            const int alpha = distance < 1 ? static_cast<int>(255 * std::fmin(1.f, 3 * (1 - distance))) : 0;
            sprite.SetPixel(x, y, x * 8, y * 8, 128, alpha);
        }
    }
}

// Points in a box before the camera, each with its own turn and tint, the same every run.
void Place() {
    uint32_t seed = 2026;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.f;
    };
    for (int i = 0; i < kSprites; ++i) {
        const Vector3F point(80 * next() - 40, 60 * next() - 30, 60 * next() - 30);
        placements.push_back({point, 360 * next(), static_cast<int>(next() * 3)});
    }
}

}  // namespace

void GameInit() {
    Tesmar.Initialize("Depth Queue", DEPTH_QUEUE_BITS == 16 ? VIDEO_16BIT : VIDEO_32BIT, 800, 600, 60);
    camera.SetViewport(0, 0, Tesmar.GetWidth(), Tesmar.GetHeight());
    camera.SetTarget(Vector3F(0, 0, 0));
    camera.SetOrbit(Vector3F(0, 0, 120));
    Tesmar.UseCamera(&camera);
    MakeSprite();
    Place();
}

void GameRun() {}

void GameDraw() {
    Tesmar.ClearScreen();
    Tesmar.Begin3D();
    const float turn = static_cast<float>(Tesmar.GetTotalCycles());
    const CornerColors tints[3] = {CornerColors(255, 230, 200, 210), CornerColors(200, 255, 230, 180),
                                   CornerColors(230, 200, 255, 240)};
    for (const Placement& placement : placements) {
        Tesmar.SetDrawScale(4);  // about 32 pixels across at the box's middle
        Tesmar.SetDrawAngle(placement.angle + turn);
        Tesmar.SetDrawColor(tints[placement.tint]);
        Tesmar.DrawImage3D(&sprite, placement.point, true);
    }
    Tesmar.End3D();
}

namespace {

void BM_DepthQueueFrame(benchmark::State& state) {
    game_frame::FrameOptions options;
    options.script = "desktop 1024 768 " + std::to_string(DEPTH_QUEUE_BITS) + "\n";
    game_frame::MeasureFrames(state, options);
    state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_DepthQueueFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
