// FyrnolQ: the particle fountain's three callbacks.
#include "engine/runtime/windx.h"
#include "samples/particles/fountain.h"

namespace {

// At 1024 by 768 the glow image is 585 by 438 pixels, so each pass through the feedback enlarges
// the picture's centre about 1.75 times.
constexpr float GlowShrink = 1.75f;
const char* const HelpText =
    "Use the keys 1 through 5 to enable/disable effect layers. Use the mouse to change the camera angle.";

}  // namespace

void GameInit() {
    Tesmar.Initialize("FyrnolQ", VIDEO_16BIT | VIDEO_REFRESHSYNC | RUN_ALWAYSHIDECURSOR, 1024, 768, 60);
    const int width = Tesmar.GetWidth();
    const int height = Tesmar.GetHeight();
    camera.SetViewport(0, 0, width, height);
    camera.SetTarget(Vector3F(0, 0, 0));
    Tesmar.UseCamera(&camera);
    photonImage.Load("Images\\photon.bmp", false);
    alienImage.Load("Images\\alien.bmp", false);
    glowImage.Create(static_cast<int>(width / GlowShrink), static_cast<int>(height / GlowShrink), false);
    BuildFloor();
    for (int i = 0; i < LayerCount; ++i) {
        // DrawGlow goes by glowLevel, not by this flag; UpdateGlow turns the flag into a gradual
        // rise or fall.
        layers[i] = i != LayerGlow;
    }
}

void GameRun() {
    SpawnParticle();
    MoveParticles();
    ToggleLayers();
    UpdateCamera();
    UpdateGlow();
}

void GameDraw() {
    DrawSky();
    DrawFloor();
    DrawParticles();
    DrawGlow();
    // Comes after DrawGlow has captured the screen, so the help text stays out of the feedback
    // image.
    if (Tesmar.GetTotalCycles() < HelpTextCycles) {
        Tesmar.DrawOutlinedText(10, 10, HelpText, 255, 255, 255, 0, 0, 0);
    }
}
