// NavrelQ's ships: one a player, steered from the shared keyboard. A ship turns ever faster while a
// turn key is held and banks in its picture, thrusts forward or back, glides to a stop, bounces off
// the screen's edges and fires torpedoes every fourth cycle while fire is held. Two ships that come
// within 50 pixels are pushed apart, and each carries a marker 100 pixels toward the other.
#pragma once

#include <cstdint>

#include "engine/media/image.h"
#include "engine/media/sound.h"

inline constexpr int LevelBankFrame = 9;
inline constexpr int LastBankFrame = 17;

class Ship {
  public:
    // Places the ship for its player, loads its sound and recolours its pictures by its player.
    void Init(int player);
    // One cycle: the player's keys, turning, thrust, fire, motion and the bounce at the edges.
    void Update();
    // Points both ships' markers at each other and pushes them apart when they are close.
    void Collide(Ship& other);
    // The shadow, the ship in its bank frame and its marker.
    void Draw();
    float GetX() const { return x; }
    float GetY() const { return y; }

    int32_t player = 0;  // 0 or 1: the keys, the start and the colouring
    float angle = 0;     // heading in degrees: 0 right, 90 up; never wrapped
    float turnRate = 0;  // degrees a cycle
    float x = 0;
    float y = 0;
    float vx = 0;  // pixels a cycle
    float vy = 0;
    int32_t reload = 0;     // cycles since the last torpedo
    int32_t bankFrame = 0;  // 0..17; 9 level, higher banks into a left turn
    float aimX = 0;         // the marker's offset from the ship
    float aimY = 0;
    ImageQ sheet;  // 18 frames of 80 x 80 on an 81-pixel grid, five a row
    ImageQ target;
    SoundQ torpedoSound;
};
