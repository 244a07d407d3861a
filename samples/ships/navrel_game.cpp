// NavrelQ's three callbacks and its global state: each cycle moves both ships (player 0 first), the
// torpedoes, then the bump between the ships; each frame draws the ice scrolled by the ships, the
// ships and the torpedoes.
#include "engine/runtime/windx.h"
#include "samples/ships/navrel.h"

namespace {

// Leaves the tiled background's rotation centre at its default.
constexpr float DefaultCentre = -99999;

}  // namespace

Ship ship0;
Ship ship1;
TorpedoSystem torpedoSystem;
ImageQ ice;

void GameInit() {
    Tesmar.Initialize("NavrelQ", VIDEO_16BIT | VIDEO_REFRESHSYNC, 800, 400, 60);
    torpedoSystem.LoadImage();
    ship1.Init(1);
    ship0.Init(0);
    ice.Load("Images\\ice.jpg", false);
}

void GameRun() {
    ship0.Update();
    ship1.Update();
    torpedoSystem.Update();
    ship1.Collide(ship0);
}

void GameDraw() {
    Tesmar.DrawImageTiled(&ice, ship1.GetX() + ship0.GetX(), ship1.GetY() + ship0.GetY(), DefaultCentre,
                          DefaultCentre);
    ship0.Draw();
    ship1.Draw();
    torpedoSystem.Draw();
}
