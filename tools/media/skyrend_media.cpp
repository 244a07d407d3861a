// The missile game's pictures: a light city skyline with lit windows and alpha (the game tints it),
// a rotating crosshair for additive drawing, and a red fireball (the colour presets make the others).
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "games.h"
#include "noise.h"
#include "picture_files.h"

namespace media {
namespace {

constexpr double kPi = std::numbers::pi;
const char* const kFolder = "SkyrendImages";

struct Building {
    double left, width, top;
    int roof;  // 0 flat, 1 dome, 2 spire, 3 stepped
};

void BuildingShape(cairo_t* cr, const Building& b) {
    const double right = b.left + b.width;
    cairo_new_path(cr);
    cairo_move_to(cr, b.left, 128);
    switch (b.roof) {
        case 1:
            cairo_line_to(cr, b.left, b.top + b.width / 2);
            cairo_arc(cr, b.left + b.width / 2, b.top + b.width / 2, b.width / 2, kPi, 2 * kPi);
            break;
        case 2:
            cairo_line_to(cr, b.left, b.top + 10);
            cairo_line_to(cr, b.left + b.width / 2, b.top - 8);
            cairo_line_to(cr, right, b.top + 10);
            break;
        case 3:
            cairo_line_to(cr, b.left, b.top + 8);
            cairo_line_to(cr, b.left + 3, b.top + 8);
            cairo_line_to(cr, b.left + 3, b.top);
            cairo_line_to(cr, right - 3, b.top);
            cairo_line_to(cr, right - 3, b.top + 8);
            cairo_line_to(cr, right, b.top + 8);
            break;
        default:
            cairo_line_to(cr, b.left, b.top);
            cairo_line_to(cr, right, b.top);
            break;
    }
    cairo_line_to(cr, right, 128);
    cairo_close_path(cr);
}

void DrawBuilding(cairo_t* cr, const Building& b, double shade, Random& random) {
    BuildingShape(cr, b);
    // Lit from the left: a horizontal gradient across the facade.
    cairo_pattern_t* facade = cairo_pattern_create_linear(b.left, 0, b.left + b.width, 0);
    cairo_pattern_add_color_stop_rgb(facade, 0, 0.93 * shade, 0.94 * shade, 0.97 * shade);
    cairo_pattern_add_color_stop_rgb(facade, 1, 0.62 * shade, 0.64 * shade, 0.70 * shade);
    cairo_set_source(cr, facade);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(facade);
    cairo_set_source_rgba(cr, 0.25, 0.26, 0.30, 0.8);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    // Windows in a grid, most of them lit warm.
    const double top = b.top + (b.roof == 1 ? b.width / 2 + 2 : b.roof == 2 ? 12 : 4);
    for (double y = top; y + 3 < 124; y += 5) {
        for (double x = b.left + 2; x + 2 <= b.left + b.width - 1.5; x += 4) {
            const bool lit = random.Uniform() < 0.72;
            if (lit) {
                cairo_set_source_rgb(cr, 1.0, 0.95, 0.70);
            } else {
                cairo_set_source_rgb(cr, 0.38, 0.40, 0.48);
            }
            cairo_rectangle(cr, x, y, 2, 3);
            cairo_fill(cr);
        }
    }
}

void MakeCity(const MediaTree& tree) {
    Canvas canvas(64, 128);
    cairo_t* cr = canvas.cr();
    Random random(23);
    const Building back[] = {{2, 14, 58, 3}, {40, 13, 48, 0}};
    const Building front[] = {
        {0, 12, 86, 0}, {11, 14, 66, 1}, {24, 16, 26, 2}, {39, 12, 72, 3}, {50, 14, 90, 1}};
    for (const Building& b : back) {
        DrawBuilding(cr, b, 0.8, random);
    }
    for (const Building& b : front) {
        DrawBuilding(cr, b, 1.0, random);
    }
    // The tower's mast with a beacon.
    cairo_set_source_rgb(cr, 0.85, 0.86, 0.9);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, 32, 18);
    cairo_line_to(cr, 32, 4);
    cairo_stroke(cr);
    cairo_arc(cr, 32, 3.5, 1.8, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1.0, 0.55, 0.45);
    cairo_fill(cr);
    const Picture city = canvas.Take();
    WriteTiffRgba(city, tree.File(kFolder, "city.tif"));
    tree.Preview(city, kFolder, "city");
}

void MakeCrosshair(const MediaTree& tree) {
    Canvas canvas(32, 32);
    cairo_t* cr = canvas.cr();
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Wide faint strokes under narrow bright ones make the glow.
    const struct { double width, alpha; } passes[] = {{4.0, 0.15}, {2.4, 0.3}, {1.2, 1.0}};
    for (const auto& pass : passes) {
        cairo_set_line_width(cr, pass.width);
        cairo_set_source_rgba(cr, 0.45, 1.0, 0.55, pass.alpha);
        // A ring and four ticks across it: a plus that shows the turn.
        cairo_new_path(cr);
        cairo_arc(cr, 16, 16, 9.5, 0, 2 * kPi);
        cairo_stroke(cr);
        for (int i = 0; i < 4; ++i) {
            const double c = std::cos(i * kPi / 2), s = std::sin(i * kPi / 2);
            cairo_move_to(cr, 16 + 4 * c, 16 + 4 * s);
            cairo_line_to(cr, 16 + 13.5 * c, 16 + 13.5 * s);
            cairo_stroke(cr);
        }
    }
    cairo_arc(cr, 16, 16, 1.6, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 0.85, 1.0, 0.85);
    cairo_fill(cr);
    const Picture crosshair = canvas.TakeOnBlack();
    WriteBmp24(crosshair, tree.File(kFolder, "crosshair.bmp"));
    tree.Preview(crosshair, kFolder, "crosshair");
}

// Heat from 0 (cold, black) to 1 (white-hot), always red-dominant.
Rgb FireColor(double t) {
    const Rgb ramp[] = {{0, 0, 0},         {0.45, 0.04, 0.02}, {0.85, 0.18, 0.04},
                        {1.0, 0.55, 0.12}, {1.0, 0.88, 0.55},  {1.0, 0.97, 0.85}};
    t = std::clamp(t, 0.0, 1.0) * 5;
    const int i = std::min(4, static_cast<int>(t));
    return Mix(ramp[i], ramp[i + 1], t - i);
}

// Billows of heat round a white-hot core, broken up by noise, cooling to dark red and then black
// well inside the picture's edge.
void MakeBurst(const MediaTree& tree) {
    Random random(29);
    struct Billow {
        double x, y, radius, heat;
    };
    std::vector<Billow> billows{{0, 0, 0.45, 1.0}};
    for (int i = 0; i < 14; ++i) {
        const double angle = random.Range(0, 2 * kPi), distance = random.Range(0.2, 0.5);
        billows.push_back({distance * std::cos(angle), distance * std::sin(angle), random.Range(0.16, 0.3),
                           random.Range(0.45, 0.8)});
    }
    Field field(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const double dx = (x + 0.5 - 32) / 32, dy = (y + 0.5 - 32) / 32;
            double heat = 0;
            for (const Billow& b : billows) {
                const double d2 = (dx - b.x) * (dx - b.x) + (dy - b.y) * (dy - b.y);
                heat += b.heat * std::exp(-d2 / (b.radius * b.radius));
            }
            const double turbulence = TiledFbm(x / 8.0, y / 8.0, 8, 4, 37);
            heat *= 0.35 + 1.0 * turbulence;
            heat = 1 - std::exp(-heat * 0.9);  // saturates softly toward white-hot
            const double r = std::hypot(dx, dy);
            const double rim = std::clamp((0.97 - r) / 0.25, 0.0, 1.0);  // black by the picture's edge
            field.At(x, y) = Scale(FireColor(heat * 0.95), rim);
        }
    }
    const Picture burst = field.ToPicture();
    WriteBmp24(burst, tree.File(kFolder, "burst.bmp"));
    tree.Preview(burst, kFolder, "burst");
}

}  // namespace

void MakeSkyrendMedia(const MediaTree& tree) {
    MakeCity(tree);
    MakeCrosshair(tree);
    MakeBurst(tree);
}

}  // namespace media
