// Skyrend's controls: pause, help fade, the crosshair and the barrels.
#include "samples/missile/missile_controls.h"

#include "engine/runtime/windx.h"
#include "samples/missile/missile_world.h"

bool paused = false;

namespace {

constexpr float HelpFadePerCycle = 0.005f;
constexpr int CrosshairStepX = 6;
constexpr int CrosshairStepY = 4;
// A fully charged barrel is this many times its city's size long.
constexpr float BarrelLength = 1.5f;

bool KeyHeld(int arrow, int letter) {
    return Tesmar.IsKeyDown(arrow) || Tesmar.IsKeyDown(letter);
}

// The upper limit is tested first, so the lower one wins should the two ever cross.
int Clamp(int value, int low, int high) {
    if (value > high) {
        return high;
    }
    if (value < low) {
        return low;
    }
    return value;
}

}  // namespace

void TogglePause() {
    if (Tesmar.IsKeyPressedNow(DIK_P)) {
        paused = !paused;
    }
}

void FadeHelp() {
    if (helpFade > 0.0f) {
        helpFade -= HelpFadePerCycle;
        if (helpFade < 0.0f) {
            helpFade = 0.0f;
        }
    }
}

void MoveCrosshairByKeys() {
    const int mouseX = Tesmar.GetMouseX();
    const int mouseY = Tesmar.GetMouseY();
    int x = mouseX;
    int y = mouseY;
    if (KeyHeld(DIK_LEFT, DIK_A)) {
        x -= CrosshairStepX;
    }
    if (KeyHeld(DIK_RIGHT, DIK_D)) {
        x += CrosshairStepX;
    }
    if (KeyHeld(DIK_UP, DIK_W)) {
        y -= CrosshairStepY;
    }
    if (KeyHeld(DIK_DOWN, DIK_S)) {
        y += CrosshairStepY;
    }
    y = Clamp(y, AimMargin, groundY - AimHeightAboveGround);
    x = Clamp(x, AimMargin, fieldWidth - AimMargin);
    if (x != mouseX || y != mouseY) {
        Tesmar.SetMousePosition(x, y);
    }
}

void AimTurrets() {
    const int mouseX = Tesmar.GetMouseX();
    const int mouseY = Tesmar.GetMouseY();
    for (City& city : cities) {
        Vector2F barrel = LaunchVelocity(mouseX - city.x, mouseY - city.y);
        barrel.Normalize();
        barrel.Scale(static_cast<float>(city.size) * BarrelLength * city.charge);
        city.barrelDx = static_cast<int>(barrel.x);
        city.barrelDy = static_cast<int>(barrel.y);
    }
}
