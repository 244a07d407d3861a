// The puzzle game's one media object. Its members' constructors do not use the engine, so it may be
// built before the engine object is ready.
#include "samples/puzzle/puzzle_assets.h"

GameAssets assets;
