// OrbiskQ's disc sprite and point grid.
#include "samples/camera/orbisk_scene.h"

#include <cmath>

namespace orbisk {

void MakeDiscSprite(ImageQ& sprite) {
    sprite.Create(SpriteSize, SpriteSize, true);
    const int centre = SpriteSize / 2;
    for (int x = 0; x < SpriteSize; ++x) {
        for (int y = 0; y < SpriteSize; ++y) {
            const int squared = (x - centre) * (x - centre) + (y - centre) * (y - centre);
            // The distance in single precision: a pixel exactly on the rim (64 away) is outside.
            if (std::sqrt(static_cast<float>(squared)) < static_cast<float>(centre)) {
                // SetPixel clamps the alpha, which passes 255 toward the lower left.
                sprite.SetPixel(x, y, x, y, x + y, y - x + 192);
            }
        }
    }
}

int32_t FillGrid(Vector3F* points, int32_t capacity) {
    int32_t count = 0;
    for (int x = -12; x <= 12; x += 4) {
        for (int y = -12; y <= 12; y += 4) {
            for (int z = -12; z <= 12; z += 4) {
                if (count < capacity) {
                    points[count] =
                        Vector3F(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                    ++count;
                }
            }
        }
    }
    return count;
}

}  // namespace orbisk
