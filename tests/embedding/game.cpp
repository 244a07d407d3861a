// The smallest game on the engine: a window that ends when it is closed.
#include "engine/runtime/windx.h"

void GameInit() {
    Tesmar.Initialize("Embedding Game", VIDEO_16BIT | VIDEO_WINDOWED, 320, 240, 60);
}

void GameRun() {}

void GameDraw() {}
