// NavrelQ's torpedoes: a table of up to 1024 that fly straight, bounce off the screen's edges,
// shrink as they age and expire after 48 cycles. At the limit a new torpedo replaces a random one.
#pragma once

#include <cstdint>

#include "engine/media/image.h"

inline constexpr int MaxTorpedoes = 1024;
inline constexpr int TorpedoLifetime = 48;  // cycles

struct Torpedo {
    float x = 0;
    float y = 0;
    float vx = 0;  // pixels per cycle
    float vy = 0;
    int32_t age = 0;    // cycles lived
    int32_t spare = 0;  // kept in the record's layout, always 0
};

class TorpedoSystem {
  public:
    // Images\photon.bmp, without alpha, into the first image.
    void LoadImage();
    // A new torpedo; returns the slot it took.
    int Add(float x, float y, float vx, float vy);
    // Ages, expires, moves and bounces every live torpedo.
    void Update();
    // Every live torpedo, centred and additive, from 1.25 times its size shrinking toward 0.75.
    void Draw();

    int32_t count = 0;  // live torpedoes, in slots 0 .. count - 1
    Torpedo torpedoes[MaxTorpedoes];
    ImageQ images[30];  // only the first is loaded and drawn
};
