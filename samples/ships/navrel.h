// NavrelQ: two ships on a scrolling ice field, one for each player on the shared keyboard. The
// game's global state, shared by its three callbacks (navrel_game.cpp).
#pragma once

#include "engine/media/image.h"
#include "samples/ships/ship.h"
#include "samples/ships/torpedo_system.h"

extern Ship ship0;
extern Ship ship1;
extern TorpedoSystem torpedoSystem;
extern ImageQ ice;
