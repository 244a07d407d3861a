// OrbiskQ's scene, apart from the engine's callbacks so that tests build it on their own screen:
// the disc sprite drawn in code and the cube-shaped grid of points it is drawn at.
#pragma once

#include <cstdint>

#include "engine/media/image.h"
#include "engine/support/vector.h"

namespace orbisk {

inline constexpr int SpriteSize = 128;
inline constexpr int MaxPoints = 1000;

// A SpriteSize square image with alpha holding a disc that shades from dark at the top left to
// light at the bottom right, its alpha falling toward the upper right; outside it the image stays
// as Create left it.
void MakeDiscSprite(ImageQ& sprite);

// The grid from -12 to 12 in steps of 4 on each axis, x slowest and z fastest, into at most
// `capacity` slots; returns how many were filled (343 when there is room).
int32_t FillGrid(Vector3F* points, int32_t capacity);

}  // namespace orbisk
