// The torpedo table: adding (a random victim when full), the cycle's ageing, motion and bounce, and
// the drawing of the shrinking, additive torpedoes.
#include "samples/ships/torpedo_system.h"

#include "engine/drawing/draw_state.h"
#include "engine/runtime/windx.h"
#include "samples/ships/screen_pixel.h"

namespace {

constexpr float YoungScale = 1.25f;
constexpr float ShrinkOverLifetime = 0.5f;

}  // namespace

void TorpedoSystem::LoadImage() {
    images[0].Load("Images\\photon.bmp", false);
}

int TorpedoSystem::Add(float x, float y, float vx, float vy) {
    int slot = 0;
    if (count < MaxTorpedoes) {
        slot = count;
        count += 1;
    } else {
        slot = Tesmar.GetRandomInt(0, MaxTorpedoes - 1);
    }
    torpedoes[slot] = Torpedo{.x = x, .y = y, .vx = vx, .vy = vy, .age = 0, .spare = 0};
    return slot;
}

void TorpedoSystem::Update() {
    const float width = static_cast<float>(Tesmar.GetWidth());
    const float height = static_cast<float>(Tesmar.GetHeight());
    for (int i = 0; i < count; ++i) {
        Torpedo& t = torpedoes[i];
        t.age += 1;
        if (t.age > TorpedoLifetime) {
            // The last live torpedo takes the slot and waits for the next cycle's pass.
            t = torpedoes[count - 1];
            count -= 1;
            continue;
        }
        t.x += t.vx;
        t.y += t.vy;
        // Only a torpedo heading further out turns: one outside that already moves back in goes on.
        if ((t.x < 0 && t.vx < 0) || (t.x > width && t.vx > 0)) {
            t.vx = -t.vx;
        }
        if ((t.y < 0 && t.vy < 0) || (t.y > height && t.vy > 0)) {
            t.vy = -t.vy;
        }
    }
}

void TorpedoSystem::Draw() {
    for (int i = 0; i < count; ++i) {
        const Torpedo& t = torpedoes[i];
        Tesmar.SetDrawFlags(DRAW_CENTERED | DRAW_ADDITIVE);
        Tesmar.SetDrawScale(YoungScale - static_cast<float>(t.age) * ShrinkOverLifetime / TorpedoLifetime);
        Tesmar.DrawImage(&images[0], ScreenPixel(t.x), ScreenPixel(t.y));
    }
}
