// OrbiskQ: a cube-shaped grid of disc sprites and three coloured axes seen by a camera that circles
// the origin a degree a cycle while its height and distance swing, all drawn in one depth-sorted 3D
// batch. It reads no input beyond the engine's own keys, and its picture depends on nothing but the
// engine's cycle count.
#include "engine/runtime/windx.h"
#include "engine/support/camera.h"
#include "samples/camera/orbisk_scene.h"

Camera camera;
ImageQ spriteImage;
Vector3F points[orbisk::MaxPoints];
int32_t pointCount = 0;

void GameInit() {
    Tesmar.Initialize("OrbiskQ", VIDEO_16BIT, 800, 600, 60);
    camera.SetViewport(0, 0, Tesmar.GetWidth(), Tesmar.GetHeight());
    camera.SetTarget(Vector3F(0, 0, 0));
    Tesmar.UseCamera(&camera);
    orbisk::MakeDiscSprite(spriteImage);
    pointCount = orbisk::FillGrid(points, orbisk::MaxPoints);
}

void GameRun() {
    // A degree of azimuth a cycle; the elevation swings over 0 to 60 degrees every 360 cycles and
    // the distance over 50 to 100 every 720.
    const float azimuth = static_cast<float>(Tesmar.GetTotalCycles());
    camera.SetOrbit(Vector3F(azimuth, Tesmar.Oscillate(0, 60, 1, 0), Tesmar.Oscillate(50, 100, 0.5f, 0)));
}

void GameDraw() {
    Tesmar.ClearScreen();
    Tesmar.Begin3D();
    for (int32_t i = 0; i < pointCount; ++i) {
        // World size: nearer points give larger discs.
        Tesmar.SetDrawScale(2);
        Tesmar.DrawImage3D(&spriteImage, points[i], true);
    }
    // Every draw resets the draw state, so the scale is set before each axis.
    const Vector3F origin(0, 0, 0);
    Tesmar.SetDrawScale(0.33f);
    Tesmar.DrawLine3D(CornerColors(255, 0, 0), origin, Vector3F(24, 0, 0));
    Tesmar.SetDrawScale(0.33f);
    Tesmar.DrawLine3D(CornerColors(0, 255, 0), origin, Vector3F(0, 24, 0));
    Tesmar.SetDrawScale(0.33f);
    Tesmar.DrawLine3D(CornerColors(0, 0, 255), origin, Vector3F(0, 0, 24));
    Tesmar.End3D();
}
