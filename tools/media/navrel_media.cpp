// The ship sample's files: a sheet of 18 banking frames of a ship seen from above with its mask, a
// target marker with alpha, a seamless ice tile and the torpedo shot.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "games.h"
#include "noise.h"
#include "picture_files.h"
#include "sound_files.h"
#include "synthesis.h"

namespace media {
namespace {

constexpr double kPi = std::numbers::pi;

// ---- the ship -----------------------------------------------------------------------------------

struct Point3 {
    double x, y, z;  // x to the right wing, y toward the tail (down the picture), z toward the viewer
};

struct Face {
    std::vector<Point3> points;
    Rgb color;
    double gloss;
    double lift = 0;  // added to the depth it is sorted by: the canopy sits on the hull
};

Point3 Roll(const Point3& p, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.z * s, p.y, p.x * s + p.z * c};
}

Point3 Mirror(const Point3& p) {
    return {-p.x, p.y, p.z};
}

// The ship as flat faces: two swept wings with raised tips, their stripes, two tail fins, the hull
// in strips, and the canopy.
std::vector<Face> ShipFaces() {
    const Rgb wing{0.86, 0.26, 0.18}, stripe{0.98, 0.82, 0.30}, hull{0.80, 0.82, 0.88}, fin{0.70, 0.72, 0.80};
    std::vector<Face> faces;
    const std::vector<Point3> leftWing = {{-4, -6, 0}, {-30, 14, 5}, {-29, 20, 5}, {-4, 16, 0}};
    const std::vector<Point3> leftStripe = {
        {-22, 8.5, 3.5}, {-27, 12.5, 4.5}, {-26.5, 17.5, 4.5}, {-21, 15.5, 3.5}};
    const std::vector<Point3> leftFin = {{-4, 14, 1}, {-9, 26, 7}, {-7, 27, 7}, {-3, 24, 1}};
    for (const auto& [shape, color, gloss] :
         {std::tuple{leftWing, wing, 0.5}, std::tuple{leftStripe, stripe, 0.3},
          std::tuple{leftFin, fin, 0.4}}) {
        faces.push_back({shape, color, gloss});
        std::vector<Point3> right;
        for (const Point3& p : shape) {
            right.push_back(Mirror(p));
        }
        std::reverse(right.begin(), right.end());
        faces.push_back({right, color, gloss});
    }
    // The hull: a spindle of radius r(y) split into strips around its upper half.
    const double ys[] = {-30, -24, -14, -2, 10, 20, 27};
    const double rs[] = {0.5, 3.5, 6, 7, 6.5, 5, 3.5};
    constexpr int kStrips = 6;
    for (int k = 0; k < kStrips; ++k) {
        const double a0 = kPi * k / kStrips, a1 = kPi * (k + 1) / kStrips;
        for (size_t i = 0; i + 1 < std::size(ys); ++i) {
            const auto ring = [&](size_t j, double a) {
                return Point3{-rs[j] * std::cos(a), ys[j], rs[j] * std::sin(a)};
            };
            faces.push_back({{ring(i, a0), ring(i, a1), ring(i + 1, a1), ring(i + 1, a0)}, hull, 0.8});
        }
    }
    // The canopy, raised on the hull.
    std::vector<Point3> canopy;
    for (int i = 0; i < 16; ++i) {
        const double a = 2 * kPi * i / 16;
        canopy.push_back({3.2 * std::cos(a), -12 + 6.5 * std::sin(a), 6.8 + 0.4 * std::cos(a)});
    }
    faces.push_back({canopy, {0.25, 0.80, 0.95}, 1.0, 10.0});
    return faces;
}

Point3 Normal(const std::vector<Point3>& p) {
    // Newell's method, robust for the slightly non-planar strips.
    Point3 n{0, 0, 0};
    for (size_t i = 0; i < p.size(); ++i) {
        const Point3& a = p[i];
        const Point3& b = p[(i + 1) % p.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length > 0 ? Point3{n.x / length, n.y / length, n.z / length} : Point3{0, 0, 1};
}

Rgb Shade(const Face& face, const Point3& normal) {
    Point3 n = normal;
    if (n.z < 0) {
        n = {-n.x, -n.y, -n.z};  // seen from the other side
    }
    const Point3 light{-0.45, -0.35, 0.82};
    const double diffuse = std::max(0.0, n.x * light.x + n.y * light.y + n.z * light.z);
    // The reflection of the light toward the viewer, for the highlight.
    const double h = std::max(0.0, n.x * (light.x) * 0.5 + n.y * light.y * 0.5 + n.z * (light.z + 1) * 0.5);
    const double specular = face.gloss * std::pow(h / 1.35, 24.0);
    return Add(Scale(face.color, 0.30 + 0.75 * diffuse), Scale({1, 1, 1}, specular));
}

void DrawShip(cairo_t* cr, double cx, double cy, double roll) {
    std::vector<Face> faces = ShipFaces();
    struct Drawn {
        std::vector<Point3> points;
        Rgb color;
        double depth;
    };
    std::vector<Drawn> drawn;
    for (const Face& face : faces) {
        Drawn d{{}, {}, face.lift};
        for (const Point3& p : face.points) {
            d.points.push_back(Roll(p, roll));
            d.depth += d.points.back().z / face.points.size();
        }
        d.color = Shade(face, Normal(d.points));
        drawn.push_back(d);
    }
    std::stable_sort(drawn.begin(), drawn.end(),
                     [](const Drawn& a, const Drawn& b) { return a.depth < b.depth; });
    // The engines' glow under everything.
    for (int side = -1; side <= 1; side += 2) {
        const Point3 nozzle = Roll({side * 3.0, 28, 0}, roll);
        cairo_pattern_t* glow =
            cairo_pattern_create_radial(cx + nozzle.x, cy + nozzle.y, 0, cx + nozzle.x, cy + nozzle.y, 7);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1.0, 0.95, 0.7, 1.0);
        cairo_pattern_add_color_stop_rgba(glow, 0.4, 1.0, 0.55, 0.15, 0.8);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1.0, 0.3, 0.0, 0.0);
        cairo_set_source(cr, glow);
        cairo_arc(cr, cx + nozzle.x, cy + nozzle.y, 7, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_pattern_destroy(glow);
    }
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Drawn& d : drawn) {
        cairo_new_path(cr);
        for (const Point3& p : d.points) {
            cairo_line_to(cr, cx + p.x, cy + p.y);
        }
        cairo_close_path(cr);
        SetColor(cr, d.color);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 0.6);  // closes the hairline gaps between strips
        cairo_stroke(cr);
    }
}

void MakeShips(const MediaTree& tree) {
    Canvas canvas(405, 324);
    for (int frame = 0; frame < 18; ++frame) {
        // Frame 9 flies level; higher frames roll into a left turn (the left wing dips), lower into a right.
        const double roll = (frame - 9) * 9.0 * kPi / 180;
        DrawShip(canvas.cr(), (frame % 5) * 81 + 40, (frame / 5) * 81 + 40, roll);
    }
    const Picture drawn = canvas.Take();
    const Picture sheet = canvas.TakeOnBlack();
    Picture mask(drawn.width, drawn.height);
    for (size_t i = 0; i < drawn.rgba.size(); i += 4) {
        mask.rgba[i] = mask.rgba[i + 1] = mask.rgba[i + 2] = drawn.rgba[i + 3];
        mask.rgba[i + 3] = 255;
    }
    WriteGif(sheet, tree.File("Images", "ships.gif"));
    WriteGif(mask, tree.File("Images", "ships_alpha.gif"));
    tree.Preview(sheet, "Images", "ships");
    tree.Preview(mask, "Images", "ships_alpha");
}

// ---- marker, ice, torpedo -----------------------------------------------------------------------

void MakeTarget(const MediaTree& tree) {
    Canvas canvas(32, 32);
    cairo_t* cr = canvas.cr();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int pass = 0; pass < 2; ++pass) {
        // A dark rim under four gold chevrons pointing at the centre, then the chevrons.
        for (int i = 0; i < 4; ++i) {
            const double a = i * kPi / 2;
            const double c = std::cos(a), s = std::sin(a);
            const auto at = [&](double along, double across) {
                cairo_line_to(cr, 16 + along * c - across * s, 16 + along * s + across * c);
            };
            cairo_new_path(cr);
            at(6, 0);
            at(13, -6);
            at(13, -2.5);
            at(10, 0);
            at(13, 2.5);
            at(13, 6);
            cairo_close_path(cr);
            if (pass == 0) {
                cairo_set_source_rgb(cr, 0.35, 0.12, 0.02);
                cairo_set_line_width(cr, 2.2);
                cairo_stroke(cr);
            } else {
                cairo_pattern_t* gold =
                    cairo_pattern_create_linear(16 + 6 * c, 16 + 6 * s, 16 + 13 * c, 16 + 13 * s);
                cairo_pattern_add_color_stop_rgb(gold, 0, 1.0, 0.95, 0.55);
                cairo_pattern_add_color_stop_rgb(gold, 1, 1.0, 0.55, 0.10);
                cairo_set_source(cr, gold);
                cairo_fill(cr);
                cairo_pattern_destroy(gold);
            }
        }
    }
    cairo_arc(cr, 16, 16, 2.2, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1.0, 0.25, 0.15);
    cairo_fill(cr);
    const Picture target = canvas.Take();
    WriteTiffRgba(target, tree.File("Images", "target.tif"));
    tree.Preview(target, "Images", "target");
}

void MakeIce(const MediaTree& tree) {
    Field field(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const double depth = TiledFbm(x / 64.0, y / 64.0, 4, 4, 101);
            const double warp = TiledFbm(x / 32.0, y / 32.0, 8, 2, 103) - 0.5;
            const CellDistances cracks = TiledCells(x / 64.0 + warp * 0.3, y / 64.0 - warp * 0.3, 4, 105);
            const double crack = std::exp(-std::pow((cracks.second - cracks.nearest) / 0.02, 2));
            const double fine = TiledCells(x / 16.0, y / 16.0, 16, 107).second -
                                TiledCells(x / 16.0, y / 16.0, 16, 107).nearest;
            const double frost = TiledFbm(x / 4.0, y / 4.0, 64, 2, 109);
            Rgb c = Mix({0.52, 0.70, 0.84}, {0.86, 0.94, 0.98}, depth * 0.8 + frost * 0.2);
            c = Mix(c, {0.97, 0.99, 1.0}, crack * 0.75);
            c = Mix(c, {0.92, 0.97, 1.0}, std::exp(-fine / 0.03) * 0.3);
            field.At(x, y) = c;
        }
    }
    const Picture ice = field.ToPicture();
    WriteJpeg(ice, tree.File("Images", "ice.jpg"), 92);
    tree.Preview(ice, "Images", "ice");
}

// A bright zap falling in pitch over a puff of air and a low push, its body inside 70 ms so that a
// restart every 67 ms sounds like a stream of shots.
Samples Torpedo() {
    Samples out;
    Random random(13);
    AddTone(out, {.length = 0.22,
                  .fromHz = 1500,
                  .toHz = 220,
                  .amplitude = 0.35,
                  .wave = Wave::Square,
                  .envelope = {.attack = 0.002, .decay = 0.045, .hold = 0.01}});
    AddTone(out, {.length = 0.18,
                  .fromHz = 160,
                  .toHz = 55,
                  .amplitude = 0.6,
                  .envelope = {.attack = 0.002, .decay = 0.05}});
    AddNoise(out,
             {.length = 0.15,
              .amplitude = 0.5,
              .fromCutoffHz = 6000,
              .toCutoffHz = 900,
              .highPassHz = 500,
              .envelope = {.attack = 0.001, .decay = 0.03}},
             random);
    Finish(out);
    return out;
}

}  // namespace

void MakeNavrelMedia(const MediaTree& tree) {
    MakeShips(tree);
    MakeTarget(tree);
    MakeIce(tree);
    WriteWav(Torpedo(), tree.File("Sounds", "torpedo.wav"));
}

}  // namespace media
