// BrambletQ: the engine's three callbacks for the puzzle game. GameInit starts the engine, loads the
// font and the media and starts the music; GameRun drives the rules and the keys once a cycle;
// GameDraw draws the picture.
#include "engine/runtime/windx.h"
#include "samples/puzzle/bitmap_font.h"
#include "samples/puzzle/puzzle_assets.h"
#include "samples/puzzle/puzzle_drawing.h"
#include "samples/puzzle/puzzle_input.h"
#include "samples/puzzle/puzzle_rules.h"

void GameInit() {
    // Neither full screen nor a window is asked for, so the player chooses.
    Tesmar.Initialize("Bramblet", VIDEO_16BIT, GameWidth, GameHeight, 60);
    font.Load("BrambletImages\\text.gif");
    assets.LoadAssets();
    // Repeats without end, fading in over its first second.
    Tesmar.PlayMusic(&assets.music, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    ResetGame();
}

void GameRun() {
    if (gameOver) {
        // The rules stand still until a key starts the next game, in this same cycle.
        if (!Tesmar.AnyKeyPressed()) {
            return;
        }
        ResetGame();
    }
    UpdateVanishing();
    DropStep();
    SpawnTriple();
    HandleInput();
}

void GameDraw() {
    DrawGame();
}
