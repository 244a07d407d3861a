// SkyrendQ, the missile-defence game: the engine's three callbacks and the set-up of the screen,
// pictures and colours.
#include "samples/missile/missile_game.h"

#include "engine/runtime/windx.h"
#include "samples/missile/missile_controls.h"
#include "samples/missile/missile_world.h"

ImageQ cityImage;
ImageQ crosshairImage;
ImageQ burstImages[BurstColorCount];
CornerColors groundColor;
CornerColors skyColor;
CornerColors barrelColor;

namespace {

constexpr int GameWidth = 800;
constexpr int GameHeight = 600;
constexpr int CyclesPerSecond = 60;

// A colour running from `top` at the top edge to `bottom` at the bottom edge.
CornerColors VerticalGradient(const CornerColors& top, const CornerColors& bottom) {
    return CornerColors(top, top, bottom, bottom);
}

}  // namespace

void InitScreen() {
    Tesmar.Initialize("SkyrendQ", VIDEO_16BIT | RUN_ALWAYSHIDECURSOR, GameWidth, GameHeight, CyclesPerSecond);
    fieldWidth = Tesmar.GetWidth();
    fieldHeight = Tesmar.GetHeight();
    groundY = GroundLine(fieldHeight);
}

void LoadImages() {
    cityImage.Load("SkyrendImages\\city.tif", true);
    crosshairImage.Load("SkyrendImages\\crosshair.bmp", false);
    burstImages[0].Load("SkyrendImages\\burst.bmp", false);
    // Rotating the channels (red to green to blue) turns the red burst green, and again blue.
    for (int i = 1; i < BurstColorCount; ++i) {
        burstImages[i - 1].CopyTo(&burstImages[i]);
        burstImages[i].ApplyColorPreset(0);
    }
}

void SetupColors() {
    groundColor = VerticalGradient(CornerColors(0, 0, 0), CornerColors(160, 100, 20));
    skyColor = VerticalGradient(CornerColors(0, 0, 128), CornerColors(0, 0, 0));
    barrelColor = VerticalGradient(CornerColors(255, 255, 255, 0), CornerColors(255, 255, 255, 255));
}

void GameInit() {
    InitScreen();
    LoadImages();
    SetupColors();
    InitCities();
}

void GameRun() {
    TogglePause();
    FadeHelp();
    if (paused) {
        return;
    }
    MoveCrosshairByKeys();
    AimTurrets();
    UpdateCities();
    FireAndSpawn();
    UpdateMissiles();
}

void GameDraw() {
    Tesmar.FillScreen(skyColor);
    DrawMissileTrails();
    DrawCities(false);
    DrawExplosions();
    DrawCities(true);
    DrawGround();
    DrawPauseText();
    DrawCrosshair();
    DrawHelpOverlay();
}
