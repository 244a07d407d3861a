// An empty game at 60 cycles a second in a 320 x 240 window that ends by itself after 600 cycles
// (ten seconds of play): the program whose share of the machine is measured.
#include "engine/runtime/windx.h"

void GameInit() {
    Tesmar.Initialize("Empty Game", VIDEO_16BIT | VIDEO_WINDOWED | RUN_NOCONFIRMQUIT, 320, 240, 60);
}

void GameRun() {
    if (Tesmar.GetTotalCycles() >= 600) {
        Tesmar.RequestExit(false);
    }
}

void GameDraw() {}
