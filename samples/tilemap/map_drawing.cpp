// Drawing the menu, the map's tiles and the character.
#include "map_drawing.h"

#include <cstdio>

#include "engine/runtime/windx.h"
#include "map_files.h"
#include "map_walk.h"

// Draws the start menu from a table of text lines, and the walked map as a background, a grid of
// textured squares and a character sprite. SetupView has to come before the other two map steps,
// because it fills the whole screen and aims the camera they are seen through. The map, the
// player's position and the animation frame are globals that are only read here.
ImageQ tileImages[4];
ImageQ characterImage;

namespace {

constexpr int FrameSide = 32;
constexpr int FramesPerRow = 4;
// The character's sprite is centred this far above the plane (towards the cameras, at negative z).
constexpr float CharacterHeight = -0.75f;

struct MenuLine {
    int x, y;
    const char* text;
    int r, g, b;
};

constexpr MenuLine MenuLines[] = {
    {20, 20, "Controls:", 255, 255, 255},
    {40, 40, "The arrow keys move your character.", 128, 255, 255},
    {40, 60, "The T key changes the texture.", 128, 255, 255},
    {40, 80, "The B key changes the brightness.", 128, 255, 255},
    {40, 100, "The S key saves the map to file.", 128, 255, 255},
    {40, 120, "The L key loads a map from file.", 128, 255, 255},
    {40, 140, "Space, 2, or 3 switch the viewing mode.", 128, 255, 255},
    {20, 180, "Press the <- or -> arrow keys now to select which map file to load,", 255, 255, 255},
    {20, 200, "Then press Enter or the Space Bar to continue...", 255, 255, 255},
};

// Truncation turns the position into a cell: x 2.7 and y 1.2 read row 1, column 2. The position
// must lie within the grid, as the index is not checked here.
int BrightnessUnderCharacter() {
    return tileBrightness[static_cast<int>(playerY)][static_cast<int>(playerX)];
}

}  // namespace

void DrawMenu() {
    Tesmar.ClearScreen();
    for (const MenuLine& line : MenuLines) {
        Tesmar.DrawPlainText(line.x, line.y, line.text, line.r, line.g, line.b);
    }
    char selected[64];
    std::snprintf(selected, sizeof selected, "Selected map:  Maps\\map%d.txt", currentMap);
    Tesmar.DrawPlainText(40, 240, selected, 255, 255, 0);
}

void SetupView() {
    const CornerColors sky(128, 128, 192, 255);
    const CornerColors meadow(128, 255, 192, 255);
    Tesmar.FillScreen(CornerColors(sky, sky, meadow, meadow));
    AimCamera();
}

void DrawTiles() {
    for (int row = 0; row < mapHeight; ++row) {
        for (int column = 0; column < mapWidth; ++column) {
            const int texture = tileTexture[row][column];
            // The map reader stores texture numbers unchecked, so this test also keeps the index
            // inside tileImages.
            if (texture < 0 || texture > 3) {
                continue;  // an empty cell: the background shows through
            }
            const int b = tileBrightness[row][column];
            Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_BRIGHTEN);
            Tesmar.SetDrawColor(CornerColors(b, b, b));
            // Each cell is a unit square in the plane z = 0, with row 2, column 3 covering x 3 to
            // 4 and y 2 to 3. The player's position uses the same units.
            const auto x = static_cast<float>(column);
            const auto y = static_cast<float>(row);
            Tesmar.DrawImageQuad3D(&tileImages[texture], Vector3F(x, y, 0), Vector3F(x + 1, y, 0),
                                   Vector3F(x, y + 1, 0), Vector3F(x + 1, y + 1, 0));
        }
    }
}

void DrawCharacter() {
    // Frame 6 is column 2 of row 1, so its cell starts at (64, 32).
    const int left = (animFrame % FramesPerRow) * FrameSide;
    const int top = (animFrame / FramesPerRow) * FrameSide;
    Tesmar.SetSourceRect(left, top, left + FrameSide, top + FrameSide);
    // The sprite takes the grey of the tile it stands on, so it brightens and darkens with the
    // map.
    const int b = BrightnessUnderCharacter();
    Tesmar.SetDrawColor(CornerColors(b, b, b));
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_BRIGHTEN | DRAW_CENTERED);
    Tesmar.DrawImage3D(&characterImage, Vector3F(playerX, playerY, CharacterHeight), true);
}
