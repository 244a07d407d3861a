// The puzzle game's one media object and its loading. The members' constructors do not use the
// engine, so the object may be built before the engine object is ready.
#include "samples/puzzle/puzzle_assets.h"

GameAssets assets;

void GameAssets::LoadAssets() {
    aliens.Load("BrambletImages\\aliens.jpg", "BrambletImages\\aliens_alpha.gif");
    stars.Load("BrambletImages\\stars.jpg", false);
    stars.AdjustSaturation(2.0f);
    zap.Load("BrambletImages\\zap.bmp", false);
    gameover.Load("BrambletSounds\\gameover.wav");
    poof.Load("BrambletSounds\\poof.wav");
    spin.Load("BrambletSounds\\spin.wav");
    stick.Load("BrambletSounds\\stick.wav");
    music.Load("BrambletSounds\\acs.mid");
}
