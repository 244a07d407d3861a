// An empty game at 60 cycles a second in a 320 x 240 window: the engine's whole start-up, loop and
// exit through the platform's main(), driven by a headless script.
#include "engine/runtime/windx.h"

void GameInit() {
    Tesmar.Initialize("Empty Game", VIDEO_16BIT | VIDEO_WINDOWED, 320, 240, 60);
}

void GameRun() {}

void GameDraw() {}
