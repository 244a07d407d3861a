// The tile map's files: four seamless 64 x 64 ground textures (grass, stone, sand, water), a walking
// character in twelve 32 x 32 frames on pure black, and the two starting maps.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "games.h"
#include "noise.h"
#include "picture_files.h"

namespace media {
namespace {

// Paints pixels by formula, draws a figure from simple shapes and writes number grids as text.
// Each texture is a function from pixel position to colour, which MakeTiles runs over a 64 x 64
// field. Figure lists the shapes of one pose, DrawFigure paints them through Trace, and
// MakeCharacter arranges the poses on a sheet. The maps refer to textures by number, so the
// constants in MakeMaps must follow the order of the table in MakeTiles.
constexpr double kPi = std::numbers::pi;

// ---- ground textures ----------------------------------------------------------------------------

using Texel = Rgb (*)(int x, int y);

// Tufts of blades: vertical streaks, lit at their tips and shaded at their roots, over patches of
// lighter and darker turf, with a few flowers.
Rgb Grass(int x, int y) {
    const double patches = TiledFbm(x / 16.0, y / 16.0, 4, 3, 51);
    const double blades =
        TiledNoise(x / 1.0, y / 5.0, 64, 13, 53) * 0.6 + TiledNoise(x / 2.0, y / 3.0, 32, 21, 55) * 0.4;
    const CellDistances tufts = TiledCells(x / 8.0, y / 8.0, 8, 59);
    const double tuft = std::clamp(1 - tufts.nearest, 0.0, 1.0);
    // Blades count slightly more than patches in the blend from dark to light green.
    Rgb c = Mix({0.12, 0.34, 0.08}, {0.45, 0.76, 0.22}, std::clamp(patches * 0.45 + blades * 0.55, 0.0, 1.0));
    // Brightness runs from 0.7 between tufts to 1.15 at a tuft's centre.
    c = Scale(c, 0.7 + 0.45 * tuft);
    // Integer division gives all 16 pixels of a 4 x 4 block the same hash, and the two remainders
    // pick one of them, so a chosen block gets a single flower pixel.
    if (Hash(x / 4, y / 4, 57) > 0.97 && x % 4 == 1 && y % 4 == 2) {
        c = Hash(x, y, 58) > 0.5 ? Rgb{0.98, 0.92, 0.35} : Rgb{0.95, 0.95, 0.98};  // buttercups and daisies
    }
    return c;
}

Rgb Stone(int x, int y) {
    // The 4 is 64 / 16, the number of cells across the tile; change the scale and the count
    // together. The other textures pair their noise scales the same way, such as 64 / 32 = 2 for
    // the water's depth.
    const CellDistances cells = TiledCells(x / 16.0, y / 16.0, 4, 61);
    // On the border between two stones the nearest and second distances are equal, so the gap is 0
    // and the pixel is pure mortar. From a gap of 0.12 on it is pure stone.
    const double mortar = std::clamp((cells.second - cells.nearest) / 0.12, 0.0, 1.0);
    const double bump = std::clamp(1 - cells.nearest * 0.9, 0.0, 1.0);
    const double grain = TiledFbm(x / 4.0, y / 4.0, 16, 3, 63);
    // Taken from the cell's id, so a whole stone shares one shade.
    const double tone = (cells.id % 64) / 64.0;
    const Rgb rock = Mix({0.46, 0.45, 0.44}, {0.62, 0.60, 0.56}, tone);
    const Rgb lit = Scale(rock, 0.65 + 0.45 * bump + 0.25 * (grain - 0.5));
    // The square root narrows the joints: a quarter of the way across, the stone already has half
    // the weight.
    return Mix({0.16, 0.15, 0.14}, lit, std::pow(mortar, 0.5));
}

Rgb Sand(int x, int y) {
    const double warp = TiledFbm(x / 16.0, y / 16.0, 4, 3, 71);
    // Over 64 pixels the phase makes five whole turns down and one across, so the ripples meet at
    // opposite edges. Use whole numbers if these change; the noise term only bends the lines.
    const double ripple = 0.5 + 0.5 * std::sin(2 * kPi * (y / 64.0 * 5 + x / 64.0 + warp * 0.8));
    const double grain = Hash(x, y, 73);
    return Scale(Mix({0.80, 0.66, 0.42}, {0.94, 0.84, 0.60}, ripple * 0.7 + warp * 0.3), 0.92 + 0.12 * grain);
}

// Crossing swells, bent by noise, with light on their crests and a glint here and there.
Rgb Water(int x, int y) {
    const double u = x / 64.0, v = y / 64.0;
    const double bend = TiledFbm(x / 16.0, y / 16.0, 4, 3, 81);
    // Whole turns along both axes let the waves join at the edges. The directions (2, 3) and (-3,
    // 2) are at right angles, and the weights 1 and 0.7 keep the sum within -1.7 to 1.7, the range
    // the next steps scale to 0 to 1.
    const double swell =
        std::sin(2 * kPi * (2 * u + 3 * v + 0.7 * bend)) +
        0.7 * std::sin(2 * kPi * (-3 * u + 2 * v + 0.6 * TiledFbm(x / 16.0, y / 16.0, 4, 3, 83)));
    // The fourth power confines the light to the tops: a middling height of 0.5 gives only 0.06.
    const double crest = std::pow(std::clamp((swell + 1.7) / 3.4, 0.0, 1.0), 4);
    const double depth = TiledFbm(x / 32.0, y / 32.0, 2, 3, 85);
    Rgb c = Mix({0.05, 0.20, 0.45}, {0.12, 0.40, 0.68}, depth * 0.6 + 0.4 * (swell + 1.7) / 3.4);
    c = Add(c, Scale({0.55, 0.80, 0.95}, crest * 0.6));
    if (Hash(x, y, 87) > 0.994) {
        c = Mix(c, {0.95, 0.98, 1.0}, 0.7);  // glints
    }
    return c;
}

void MakeTiles(const MediaTree& tree) {
    // The position in this table becomes the number in the file name, so tile0.bmp is grass and
    // tile3.bmp water.
    const Texel texels[4] = {Grass, Stone, Sand, Water};
    for (int i = 0; i < 4; ++i) {
        Field field(64, 64);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                field.At(x, y) = texels[i](x, y);
            }
        }
        const Picture tile = field.ToPicture();
        const std::string name = "tile" + std::to_string(i) + ".bmp";
        WriteBmp24(tile, tree.File("Images", name));
        tree.Preview(tile, "Images", name);
    }
}

// ---- the character ------------------------------------------------------------------------------

enum class Facing { Left, Right, Toward, Away };

// The darker tunic and leg colours are for limbs that should recede, such as the far arm and leg
// in the side view.
const Rgb kOutline{0.13, 0.10, 0.11}, kSkin{0.97, 0.78, 0.62}, kHair{0.50, 0.27, 0.12},
    kTunic{0.20, 0.48, 0.88}, kTunicDark{0.14, 0.33, 0.65}, kBelt{0.45, 0.28, 0.12}, kLegs{0.34, 0.30, 0.40},
    kLegsBack{0.25, 0.22, 0.30}, kShoes{0.40, 0.22, 0.10}, kEye{0.10, 0.08, 0.12};

// Filled by position, so a disc puts its radius in x2 and passes 0 for y2 and width, and a box
// passes 0 for width.
struct Part {
    enum Kind { Limb, Disc, Box } kind;
    double x1, y1, x2, y2;  // a limb's ends, a disc's centre and radius, a box's corners
    double width;           // a limb's thickness
    Rgb color;
};

// The figure facing left, toward or away from the viewer; `step` 0 stands, 1 and 2 are the strides.
std::vector<Part> Figure(Facing facing, int step) {
    // The list order is the painting order: later parts cover earlier ones. There is no case for
    // Right, which would fall through to the back view, so the caller must not ask for it.
    std::vector<Part> parts;
    // Mirrors the stride: in the side view step 1 puts the far foot at x = 12 and the near one at
    // 20, and step 2 swaps them.
    const double swing = step == 0 ? 0 : (step == 1 ? 1 : -1);
    if (facing == Facing::Left) {
        // The far leg and arm first, darker, then the body, then the near limbs.
        parts.push_back({Part::Limb, 16, 23, 16 - 4 * swing, 29, 3.2, kLegsBack});
        // Shoes sit one pixel left of the leg's end, so the toes point the way the figure walks.
        parts.push_back({Part::Disc, 15 - 4 * swing, 29.5, 1.8, 0, 0, kShoes});
        parts.push_back({Part::Limb, 16, 16, 16 - 3 * swing, 22, 2.6, kTunicDark});
        parts.push_back({Part::Box, 12.5, 14, 19.5, 24, 0, kTunic});
        parts.push_back({Part::Box, 12.5, 21.5, 19.5, 23, 0, kBelt});
        parts.push_back({Part::Limb, 16, 23, 16 + 4 * swing, 29, 3.2, kLegs});
        parts.push_back({Part::Disc, 15 + 4 * swing, 29.5, 1.8, 0, 0, kShoes});
        parts.push_back({Part::Disc, 15.5, 9, 5.5, 0, 0, kSkin});
        parts.push_back({Part::Disc, 10.6, 10, 1.3, 0, 0, kSkin});  // nose
        parts.push_back({Part::Limb, 17.5, 6, 19.5, 10, 4.5, kHair});
        parts.push_back({Part::Limb, 13, 4.8, 19, 5.2, 3.6, kHair});
        parts.push_back({Part::Disc, 13, 9, 0.9, 0, 0, kEye});
        parts.push_back({Part::Limb, 16, 16, 16 + 3 * swing, 22, 2.6, kTunic});
        parts.push_back({Part::Disc, 16 + 3 * swing, 22.5, 1.4, 0, 0, kSkin});
        return parts;
    }
    // Toward or away: the legs lift in turn and the arms swing against them.
    const double liftLeft = step == 1 ? 1.5 : 0, liftRight = step == 2 ? 1.5 : 0;
    // In step 1 the leg at x = 14 ends 1.5 pixels higher, at 27, while the other stays at 28.5.
    parts.push_back({Part::Limb, 14, 23, 14, 28.5 - liftLeft, 3.2, kLegs});
    parts.push_back({Part::Limb, 18, 23, 18, 28.5 - liftRight, 3.2, kLegs});
    parts.push_back({Part::Disc, 14, 29.3 - liftLeft, 1.9, 0, 0, kShoes});
    parts.push_back({Part::Disc, 18, 29.3 - liftRight, 1.9, 0, 0, kShoes});
    // Takes the lift of the opposite leg, so an arm rises together with the leg across the body.
    parts.push_back({Part::Limb, 11.5, 15.5, 10.5, 21.5 - liftRight, 2.6, kTunicDark});
    parts.push_back({Part::Limb, 20.5, 15.5, 21.5, 21.5 - liftLeft, 2.6, kTunicDark});
    parts.push_back({Part::Disc, 10.5, 22.3 - liftRight, 1.4, 0, 0, kSkin});
    parts.push_back({Part::Disc, 21.5, 22.3 - liftLeft, 1.4, 0, 0, kSkin});
    parts.push_back({Part::Box, 11.5, 14, 20.5, 24, 0, kTunic});
    parts.push_back({Part::Box, 11.5, 21.5, 20.5, 23, 0, kBelt});
    // The whole head is painted as hair first. Seen from the front, a smaller, lower face disc
    // then covers most of it and leaves about two pixels of hair on top.
    parts.push_back({Part::Disc, 16, 9, 5.6, 0, 0, kHair});
    if (facing == Facing::Toward) {
        parts.push_back({Part::Disc, 16, 10.2, 4.5, 0, 0, kSkin});
        parts.push_back({Part::Disc, 14, 9.5, 0.9, 0, 0, kEye});
        parts.push_back({Part::Disc, 18, 9.5, 0.9, 0, 0, kEye});
    } else {
        parts.push_back({Part::Limb, 12, 12.5, 20, 12.5, 2.0, kHair});
    }
    return parts;
}

void Trace(cairo_t* cr, const Part& part, double grow) {
    cairo_new_path(cr);
    switch (part.kind) {
        case Part::Limb:
            cairo_set_line_width(cr, part.width + 2 * grow);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_move_to(cr, part.x1, part.y1);
            cairo_line_to(cr, part.x2, part.y2);
            cairo_stroke(cr);
            break;
        case Part::Disc:
            cairo_arc(cr, part.x1, part.y1, part.x2 + grow, 0, 2 * kPi);
            cairo_fill(cr);
            break;
        case Part::Box:
            cairo_rectangle(cr, part.x1 - grow, part.y1 - grow, part.x2 - part.x1 + 2 * grow,
                            part.y2 - part.y1 + 2 * grow);
            cairo_fill(cr);
            break;
    }
}

void DrawFigure(cairo_t* cr, const std::vector<Part>& parts) {
    // One dark outline around the whole figure, then each part in its colour with a soft top light.
    SetColor(cr, kOutline);
    // All the widened shapes go down before any colour, so the outline remains only around the
    // joined silhouette; outlining part by part would draw dark lines across neighbouring parts.
    for (const Part& part : parts) {
        Trace(cr, part, 0.9);
    }
    for (const Part& part : parts) {
        SetColor(cr, part.color);
        Trace(cr, part, 0);
    }
}

void MakeCharacter(const MediaTree& tree) {
    // Four columns by three rows of 32-pixel cells.
    Canvas canvas(128, 96);
    cairo_t* cr = canvas.cr();
    const Facing groups[4] = {Facing::Left, Facing::Right, Facing::Toward, Facing::Away};
    for (int frame = 0; frame < 12; ++frame) {
        // Poses come in threes but cells in rows of four, so a direction can wrap to the next row.
        // Frame 8 is the second stride toward the viewer and lies in column 0 of row 2.
        const Facing facing = groups[frame / 3];
        const int step = frame % 3;
        if (facing == Facing::Right) {
            continue;  // mirrored from the left-facing frames below
        }
        // Without the save and restore each frame's shift would add to the one before.
        cairo_save(cr);
        cairo_translate(cr, (frame % 4) * 32, (frame / 4) * 32);
        DrawFigure(cr, Figure(facing, step));
        cairo_restore(cr);
    }
    Picture sheet = FigureOnBlack(canvas.Take());
    // Walking right is walking left mirrored, pixel for pixel.
    for (int step = 0; step < 3; ++step) {
        // Frames 0 to 2 supply frames 3 to 5. The two sets of cells never overlap, so copying
        // within the same sheet is sound.
        const int from = step, to = 3 + step;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const uint8_t* source = sheet.At((from % 4) * 32 + x, (from / 4) * 32 + y);
                // Copies a whole four-byte pixel, with column 0 landing in column 31 of the target
                // cell.
                std::copy(source, source + 4, sheet.At((to % 4) * 32 + 31 - x, (to / 4) * 32 + y));
            }
        }
    }
    WriteBmp24(sheet, tree.File("Images", "character.bmp"));
    tree.Preview(sheet, "Images", "character");
}

// ---- maps ---------------------------------------------------------------------------------------

// In the map writer's layout: header lines, then the textures and the brightness levels by row.
void WriteMap(const std::vector<std::vector<int>>& texture, const std::vector<std::vector<int>>& brightness,
              const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    // Needs at least one row, and the first row's length is taken as the width of them all.
    const size_t height = texture.size(), width = texture[0].size();
    out << "width: " << width << " \nheight: " << height << " \n";
    out << "\ntexture data: \n";
    for (const auto& row : texture) {
        for (int t : row) {
            char cell[8];
            // Two places keep the columns aligned: water is "03 " and a hole "-1 ".
            std::snprintf(cell, sizeof cell, "%02d ", t);
            out << cell;
        }
        out << "\n";
    }
    out << "\nbrightness data: \n";
    for (const auto& row : brightness) {
        for (int b : row) {
            out << b << ' ';
        }
        out << "\n";
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

// Grass around a pond edged with sand, crossed by a stone path, with a few holes.
void MakeMaps(const MediaTree& tree) {
    constexpr int kGrass = 0, kStone = 1, kSand = 2, kWater = 3, kHole = -1;
    std::vector<std::vector<int>> texture(16, std::vector<int>(16, kGrass)),
        light(16, std::vector<int>(16, 8));
    for (int row = 0; row < 16; ++row) {
        for (int col = 0; col < 16; ++col) {
            // Distance from the pond's centre at column 10.5, row 5. The factor 1.2 flattens the
            // pond: in row 5, column 8 lies at 2.5 and is water, column 7 at 3.5 is sand and
            // column 5 at 5.5 stays grass.
            const double pond = std::hypot(col - 10.5, (row - 5.0) * 1.2);
            int& t = texture[static_cast<size_t>(row)][static_cast<size_t>(col)];
            if (pond < 3.2) {
                t = kWater;
            } else if (pond < 4.6) {
                t = kSand;
            }
            // Tested after the pond, so the path would win where they meet. At present they don't:
            // column 4 is 6.5 from the centre and row 11 is 7.2.
            if (col == 4 || row == 11) {
                t = kStone;
            }
            // Noise of 0.5 leaves the level at 8, and 0.75 raises it by 2 to 10; the clamp keeps
            // each cell between 5 and 11.
            const int shade =
                static_cast<int>(std::lround((TiledFbm(col / 4.0, row / 4.0, 4, 2, 91) - 0.5) * 8));
            light[static_cast<size_t>(row)][static_cast<size_t>(col)] = std::clamp(8 + shade, 5, 11);
        }
    }
    // Pairs are row, then column. Holes are set after the main loop, which would otherwise
    // overwrite them; each replaces grass and keeps its brightness.
    for (const auto& [row, col] : {std::pair{1, 1}, {2, 14}, {14, 13}, {13, 1}, {8, 7}}) {
        texture[static_cast<size_t>(row)][static_cast<size_t>(col)] = kHole;
    }
    WriteMap(texture, light, tree.File("Maps", "map0.txt"));

    // Uses the same texture numbers as above: a stone border around grass, sand and a 2 x 2 pond,
    // with one hole at row 4, column 4.
    const std::vector<std::vector<int>> small = {{1, 1, 1, 1, 1, 1}, {1, 0, 0, 2, 2, 1},  {1, 0, 3, 3, 2, 1},
                                                 {1, 0, 3, 3, 2, 1}, {1, 0, 0, 2, -1, 1}, {1, 1, 1, 1, 1, 1}};
    // Must have the same shape as the texture grid; the light rises from 6 in the corners to 10
    // over the pond.
    const std::vector<std::vector<int>> smallLight = {{6, 7, 8, 8, 7, 6},   {7, 8, 9, 9, 8, 7},
                                                      {8, 9, 10, 10, 9, 8}, {8, 9, 10, 10, 9, 8},
                                                      {7, 8, 9, 9, 8, 7},   {6, 7, 8, 8, 7, 6}};
    WriteMap(small, smallLight, tree.File("Maps", "map1.txt"));
}

}  // namespace

// The three steps hand nothing to one another; only the texture numbers tie the maps to the tiles.
void MakeTilwenMedia(const MediaTree& tree) {
    MakeTiles(tree);
    MakeCharacter(tree);
    MakeMaps(tree);
}

}  // namespace media
