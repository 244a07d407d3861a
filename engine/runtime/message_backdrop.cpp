// The still, darkened picture behind a message box: the whole game blurred twice and blended with a
// random tint (one per corner in a 16-bit window).
#include "engine/runtime/windx.h"

namespace {

struct Tint {
    int r, g, b;
};

Tint RandomTint(WinDX& engine, int redMin, int redMax, int greenMin, int greenMax, int blueMin, int blueMax) {
    Tint tint{};
    tint.r = engine.GetRandomInt(redMin, redMax);
    tint.g = engine.GetRandomInt(greenMin, greenMax);
    tint.b = engine.GetRandomInt(blueMin, blueMax);
    return tint;
}

}  // namespace

void WinDX::DrawMessageBackdrop(float blur1, float blur2, int redMin, int redMax, int greenMin, int greenMax,
                                int blueMin, int blueMax, int alpha) {
    // Allowed from anywhere, GameRun included: the flag is cleared around the drawing.
    const bool wasInGameRun = inGameRun;
    SetInGameRun(false);
    const RECT savedViewport = viewport;
    ResetViewport();
    BlurScreen(blur1);
    BlurScreen(blur2);

    Tint corners[4];
    if (fullScreen || colorDepth != 16) {
        corners[0] = RandomTint(*this, redMin, redMax, greenMin, greenMax, blueMin, blueMax);
        corners[1] = corners[2] = corners[3] = corners[0];
    } else {
        for (Tint& corner : corners) {
            corner = RandomTint(*this, redMin, redMax, greenMin, greenMax, blueMin, blueMax);
        }
    }
    const CornerColors tint(corners[0].r, corners[0].g, corners[0].b, alpha, corners[1].r, corners[1].g,
                            corners[1].b, alpha, corners[2].r, corners[2].g, corners[2].b, alpha,
                            corners[3].r, corners[3].g, corners[3].b, alpha);
    FillScreen(tint);

    viewport = savedViewport;
    if (wasInGameRun) {
        SetInGameRun(true);
    }
}
