// The particle fountain's pictures (shared in Images with the ship sample, which draws the glow as its
// torpedo): a white-blue radial glow on black and a light, seamless alien floor texture.
#include <algorithm>
#include <cmath>

#include "games.h"
#include "noise.h"
#include "picture_files.h"

namespace media {
namespace {

void MakePhoton(const MediaTree& tree) {
    Field field(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const double r = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
            const double core = std::exp(-r * r / 10.0);
            const double halo = std::exp(-r / 5.5) * std::clamp((16 - r) / 5, 0.0, 1.0);
            field.At(x, y) = Add(Scale({1, 1, 1}, core), Scale({0.35, 0.55, 1.0}, halo * 0.9));
        }
    }
    const Picture photon = field.ToPicture();
    WriteBmp24(photon, tree.File("Images", "photon.bmp"));
    tree.Preview(photon, "Images", "photon");
}

void MakeFloor(const MediaTree& tree) {
    Field field(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const double u = x / 16.0, v = y / 16.0;
            const CellDistances cells = TiledCells(u, v, 8, 41);
            const double seam = std::clamp((cells.second - cells.nearest) / 0.18, 0.0, 1.0);
            const double dome = std::clamp(1 - cells.nearest * 1.1, 0.0, 1.0);
            const double grain = TiledFbm(x / 8.0, y / 8.0, 16, 3, 43);
            const double hue = (cells.id % 100) / 100.0;
            const Rgb base = Mix({0.55, 0.72, 0.62}, {0.62, 0.58, 0.78}, hue);
            Rgb c = Scale(base, 0.55 + 0.45 * dome + 0.15 * (grain - 0.5));
            c = Add(c, Scale({1, 1, 1}, 0.25 * std::pow(dome, 6)));  // a sheen on each plate
            c = Mix(Scale(base, 0.22), c, std::pow(seam, 0.6));      // dark grooves between them
            const double spot = std::exp(-cells.nearest * cells.nearest / 0.004);
            c = Add(c, Scale({0.5, 0.9, 0.8}, spot * 0.8));  // a glowing pore at the centre
            field.At(x, y) = c;
        }
    }
    const Picture floor = field.ToPicture();
    WriteBmp24(floor, tree.File("Images", "alien.bmp"));
    tree.Preview(floor, "Images", "alien");
}

}  // namespace

void MakeFyrnolMedia(const MediaTree& tree) {
    MakePhoton(tree);
    MakeFloor(tree);
}

}  // namespace media
