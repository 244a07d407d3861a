// The puzzle game's media: one global GameAssets holding its pictures, its sounds and its music,
// which the game loads at start-up and the rules, the input and the drawing use.
#pragma once

#include "engine/media/image.h"
#include "engine/media/music.h"
#include "engine/media/sound.h"

// Members are constructed in this order and destroyed in the reverse.
struct GameAssets {
    ImageQ aliens;    // the pieces: 64 x 64 cells, kinds 0 to 3 at x 0, kinds 4 to 7 at x 128
    ImageQ stars;     // the background tile
    ImageQ zap;       // the edges' four animation frames of 32 x 128 side by side
    SoundQ gameover;  // the last triple did not fit
    SoundQ poof;      // a landing that matched
    SoundQ spin;      // the triple cycled
    SoundQ stick;     // a landing without a match
    MusicQ music;

    // Loads every medium from the game's folders. The loaders report their own failures; the game
    // plays on with whatever did not load.
    void LoadAssets();
};

extern GameAssets assets;
