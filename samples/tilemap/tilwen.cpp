// Tilwen, the tile-map sample: pick a numbered map file on the start menu, then walk a character
// over its tiles in 3D, seen from above or from behind, change the cell underfoot and save the map.
#include <cstdio>

#include "engine/runtime/windx.h"
#include "map_drawing.h"
#include "map_files.h"
#include "map_walk.h"

void GameInit() {
    Tesmar.Initialize("Tilwen", VIDEO_16BIT | RUN_SHOWSTATS, 800, 600, 60);
    char name[32];
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, "Images\\tile%d.bmp", i);
        tileImages[i].Load(name, false);
    }
    characterImage.Load("Images\\character.bmp", true);
    mapCamera.SetViewport(0, 0, Tesmar.GetWidth(), Tesmar.GetHeight());
    mapCamera.SetUp(Vector3F(0, -1, 0));
    Tesmar.UseCamera(&mapCamera);
}

void GameRun() {
    if (mapLoaded == 0) {
        SelectMapInput();
        return;
    }
    MoveCharacter();
    EditInput();
}

void GameDraw() {
    if (mapLoaded == 0) {
        DrawMenu();
        return;
    }
    SetupView();
    DrawTiles();
    DrawCharacter();
}
