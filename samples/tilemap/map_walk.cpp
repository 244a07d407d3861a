// Walking over the map, editing the cell underfoot and aiming the camera of each view.
#include "map_walk.h"

#include <algorithm>

#include "engine/runtime/windx.h"
#include "map_files.h"

Camera mapCamera;
int32_t animFrame;
bool overheadView = true;

namespace {

constexpr float Step = 0.1f;
// Keeps a position inside the map and its cell index valid: just short of the far edge.
constexpr float EdgeMargin = 0.001f;
// The walk repeats these frames of its direction, one every CyclesPerFrame cycles.
constexpr int WalkSteps[6] = {0, 1, 1, 0, 2, 2};
constexpr int CyclesPerFrame = 8;
// The tilted camera stops following within this many cells of the map's edges.
constexpr float TiltedEdgeDistance = 4;

const Vector3F OverheadUp(0, -1, 0);
const Vector3F TiltedUp(0, 0, -1);

int DirectionBase(float dx, float dy) {
    const float ax = dx < 0 ? -dx : dx;
    const float ay = dy < 0 ? -dy : dy;
    if (ay > ax) {
        return dy < 0 ? 9 : 6;
    }
    return dx < 0 ? 0 : 3;  // equal amounts, a diagonal, count as horizontal
}

int32_t& CellUnderCharacter(int32_t (&grid)[MaxMapSide][MaxMapSide]) {
    return grid[static_cast<int>(playerY)][static_cast<int>(playerX)];
}

}  // namespace

void MoveCharacter() {
    float dx = 0;
    float dy = 0;
    if (Tesmar.IsKeyDown(DIK_LEFT)) {
        dx -= Step;
    }
    if (Tesmar.IsKeyDown(DIK_RIGHT)) {
        dx += Step;
    }
    if (Tesmar.IsKeyDown(DIK_UP)) {
        dy -= Step;
    }
    if (Tesmar.IsKeyDown(DIK_DOWN)) {
        dy += Step;
    }
    if (dx == 0 && dy == 0) {
        animFrame -= animFrame % 3;
        return;
    }
    playerX = std::clamp(playerX + dx, 0.0f, static_cast<float>(mapWidth) - EdgeMargin);
    playerY = std::clamp(playerY + dy, 0.0f, static_cast<float>(mapHeight) - EdgeMargin);
    animFrame = DirectionBase(dx, dy) + WalkSteps[(Tesmar.GetTotalCycles() / CyclesPerFrame) % 6];
}

void EditInput() {
    if (Tesmar.IsKeyPressedNow(DIK_T)) {
        // -1, 0, 1, 2, 3, -1: any value of 3 or more goes back to an empty cell.
        int32_t& texture = CellUnderCharacter(tileTexture);
        texture = texture >= 3 ? -1 : texture + 1;
    }
    if (Tesmar.IsKeyPressedNow(DIK_B)) {
        int32_t& brightness = CellUnderCharacter(tileBrightness);
        brightness = (brightness + 16) % 256;
    }
    if (Tesmar.IsKeyPressedNow(DIK_S)) {
        SaveMap();
    }
    if (Tesmar.IsKeyPressedNow(DIK_L) || Tesmar.IsKeyPressedNow(DIK_Q)) {
        mapLoaded = 0;
    }
    // One view is tested a pass, so one press of Space toggles once.
    const bool spacePressed = Tesmar.IsKeyPressedNow(DIK_SPACE);
    if (overheadView) {
        if (Tesmar.IsKeyDown(DIK_3) || spacePressed) {
            overheadView = false;
            mapCamera.SetUp(TiltedUp);
        }
    } else if (Tesmar.IsKeyDown(DIK_2) || spacePressed) {
        overheadView = true;
        mapCamera.SetUp(OverheadUp);
    }
}

void AimCamera() {
    const Vector3F character(playerX, playerY, 0);
    if (overheadView) {
        mapCamera.SetPosition(Vector3F(playerX, playerY, -10));
        mapCamera.SetTarget(character);
        return;
    }
    // min then max, so that on maps narrower than twice the distance the near edge's limit wins.
    const float eyeX = std::max(std::min(playerX, mapWidth - TiltedEdgeDistance), TiltedEdgeDistance);
    const float eyeY = std::max(std::min(playerY, mapHeight - TiltedEdgeDistance), TiltedEdgeDistance);
    mapCamera.SetPosition(Vector3F(eyeX, eyeY + 8, -8));
    mapCamera.SetTarget(character);
}
