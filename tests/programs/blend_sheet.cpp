// A sheet of every blend mode and draw function: a tiled backdrop, the ten blend modes over grey
// squares, one cell per 2D draw function and a depth-sorted 3D batch, shown until the window is
// closed (or, with BLEND_SHEET_SECONDS, for that many seconds).
#include <cmath>
#include <cstdlib>

#include "blend_sheet_layout.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "engine/support/camera.h"

using namespace blend_sheet;

namespace {

ImageQ sprite;   // a flat colour: the blend modes' source
ImageQ ball;     // a ball with soft alpha edges
ImageQ checker;  // the backdrop's tile
Camera camera;
// Zero means no limit: the sheet then runs until it is closed.
int cyclesToRun = 0;

void MakeImages() {
    sprite.Create(CellSize, CellSize, false);
    sprite.Fill(SpriteRed, SpriteGreen, SpriteBlue, 255);
    ball.Create(32, 32, true);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int d = (x - 16) * (x - 16) + (y - 16) * (y - 16);
            // d is the squared distance from the centre. Alpha is full below 240, zero from 256
            // on, and falls in between: d = 250 gives (256 - 250) * 16 = 96. The colours stay
            // within a byte, at most 160 + 31 * 3 = 253.
            ball.SetPixel(x, y, 255, 160 + x * 3, 60 + y * 6, d < 240 ? 255 : d < 256 ? (256 - d) * 16 : 0);
        }
    }
    checker.Create(32, 32, false);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Squares of 8 pixels, four to a side. The even number lets the tile repeat without a
            // seam.
            const int on = ((x / 8) + (y / 8)) % 2;
            checker.SetPixel(x, y, on ? 255 : 128, on ? 255 : 128, on ? 255 : 128, 255);
        }
    }
}

void DrawModes() {
    for (int i = 0; i < 10; ++i) {
        const int x = CellX(i);
        // The blend result depends on what lies below, so each mode first gets its own square of
        // known grey.
        Tesmar.DrawRect(CornerColors(Grey, Grey, Grey), x, ModeTop, x + CellSize, ModeTop + CellSize);
        Tesmar.SetDrawFlags(ModeFlags[i]);
        Tesmar.DrawImage(&sprite, x, ModeTop);
    }
}

void DrawFunctions() {
    const int t = FunctionTop, b = FunctionTop + CellSize;
    int x = CellX(0);
    Tesmar.SetDrawScale(16);
    // The scale is the point's size: 16 pixels around x + 16 reach from x + 8 to x + 24.
    Tesmar.DrawPoint(CornerColors(255, 0, 0), x + 16, t + 16);
    x = CellX(1);
    Tesmar.SetDrawScale(6);
    Tesmar.DrawLine(CornerColors(0, 255, 0), x, t + 24, x + CellSize, t + 24);
    x = CellX(2);
    Tesmar.DrawRect(CornerColors(0, 0, 255), x, t, x + CellSize, b);
    x = CellX(3);
    // Colours and corners run top left, top right, bottom left, bottom right, so the two lower
    // corners are not in outline order.
    Tesmar.DrawQuad(CornerColors(255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255), x, t,
                    x + CellSize, t + 8, x + 4, b, x + CellSize, b - 4);
    x = CellX(4);
    Tesmar.DrawImage(&ball, x + 8, t + 8);
    x = CellX(5);
    Tesmar.DrawImageRotated(&ball, x + 8, t + 8, 30, 1.4f);
    x = CellX(6);
    Tesmar.DrawImageLine(&ball, x + 24, b, x + 24, t, false);
    x = CellX(7);
    Tesmar.DrawImageStretched(&sprite, x, t + 12, x + CellSize, b - 12);
    x = CellX(8);
    Tesmar.DrawImageQuad(&ball, x, t, x + CellSize, t, x + 10, b, x + CellSize - 10, b);
    x = CellX(9);
    Tesmar.SetDrawColor(CornerColors(80, 255, 120));
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_CENTERED);
    // With DRAW_CENTERED the position is the image's middle, so 24 is half a cell; the plain draw
    // in cell 4 uses (48 - 32) / 2 = 8 instead.
    Tesmar.DrawImage(&ball, x + 24, t + 24);
}

void DrawScene() {
    camera.SetViewport(0, SceneTop, Width, SceneBottom);
    // The camera circles the scene at 0.01 radians a cycle, so a full turn takes about 628 cycles,
    // or ten and a half seconds at 60 cycles a second.
    const float angle = static_cast<float>(Tesmar.GetTotalCycles()) * 0.01f;
    camera.SetPosition(Vector3F(30 * std::sin(angle), 12, -30 * std::cos(angle)));
    camera.SetTarget(Vector3F(0, 0, 0));
    camera.SetUp(Vector3F(0, 1, 0));  // the sheet's world stands on y; the camera's own default is z
    Tesmar.UseCamera(&camera);
    Tesmar.Begin3D();
    // Seven columns stand 6 units apart, from -18 to 18. Each floor quad is 5 wide, which leaves a
    // gap of 1.
    for (int i = -3; i <= 3; ++i) {
        Tesmar.DrawQuad3D(CornerColors(40 + i * 20, 90, 160, 255), Vector3F(i * 6.0f - 2.5f, -4, -3),
                          Vector3F(i * 6.0f + 2.5f, -4, -3), Vector3F(i * 6.0f - 2.5f, -4, 3),
                          Vector3F(i * 6.0f + 2.5f, -4, 3));
        Tesmar.SetDrawScale(0.2f);
        Tesmar.DrawLine3D(CornerColors(255, 255, 0, 200), Vector3F(i * 6.0f, -4, 0),
                          Vector3F(i * 6.0f, 4, 0));
        Tesmar.SetDrawFlags(DRAW_ADDITIVE);
        Tesmar.SetDrawScale(2);
        Tesmar.DrawImage3D(&ball, Vector3F(i * 6.0f, 5, 0), true);
        Tesmar.SetDrawScale(0.6f);
        Tesmar.DrawPoint3D(CornerColors(255, 80, 255, 160), Vector3F(i * 6.0f, 0, -5));
    }
    Tesmar.End3D();
}

}  // namespace

void GameInit() {
    Tesmar.Initialize("Blend Sheet", VIDEO_WINDOWED | VIDEO_16BIT | AUDIO_NOSOUND | RUN_NOCONFIRMQUIT, Width,
                      Height, 60);
    if (const char* seconds = std::getenv("BLEND_SHEET_SECONDS")) {
        // The limit is counted in cycles at the rate of 60 given to Initialize, so "1" means 60.
        // Text that is not a number gives 0, which is no limit.
        cyclesToRun = std::atoi(seconds) * 60;
    }
    MakeImages();
}

void GameRun() {
    if (cyclesToRun > 0 && Tesmar.GetTotalCycles() >= cyclesToRun) {
        Tesmar.RequestExit(false);
    }
}

void GameDraw() {
    // The checker's darker squares are 128 of 255, so a tint of 80 leaves them at about 40, the
    // backdrop value.
    Tesmar.SetDrawColor(CornerColors(Backdrop * 2, Backdrop * 2, Backdrop * 2));
    // The tiles cover the whole area, so they must be drawn before everything else.
    Tesmar.DrawImageTiled(&checker, 0, 0, WHOLE_AREA, WHOLE_AREA);
    DrawModes();
    DrawFunctions();
    DrawScene();
}
