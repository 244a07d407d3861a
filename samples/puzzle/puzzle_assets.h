// The puzzle game's media: one global GameAssets holding its sounds and its music, which the rules
// play and the game loads at start-up.
#pragma once

#include "engine/media/music.h"
#include "engine/media/sound.h"

// Members are constructed in this order and destroyed in the reverse. The piece, background and
// edge pictures (aliens, stars, zap) come first once the image class exists.
struct GameAssets {
    SoundQ gameover;  // the last triple did not fit
    SoundQ poof;      // a landing that matched
    SoundQ spin;      // the triple cycled
    SoundQ stick;     // a landing without a match
    MusicQ music;
};

extern GameAssets assets;
