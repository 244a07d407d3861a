// The puzzle game's pictures and sounds: the font sheet, eight glossy alien pieces with their mask,
// a seamless coloured starfield, four frames of electric arc, and four short effects.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "font_sheet.h"
#include "games.h"
#include "noise.h"
#include "picture_files.h"
#include "sound_files.h"
#include "synthesis.h"

namespace media {
namespace {

constexpr double kPi = std::numbers::pi;
const char* const kImages = "BrambletImages";
const char* const kSounds = "BrambletSounds";

// ---- pieces -------------------------------------------------------------------------------------

struct PieceStyle {
    Rgb color;
    // Selects the case in PieceOutline. In kPieces it equals the piece's own index.
    int shape;
};

// Eight hues far apart, each with its own outline.
const PieceStyle kPieces[8] = {
    {{0.90, 0.10, 0.16}, 0},  // red ball
    {{1.00, 0.48, 0.04}, 1},  // orange block
    {{1.00, 0.93, 0.18}, 2},  // yellow star
    {{0.20, 0.80, 0.22}, 3},  // green triangle
    {{0.10, 0.85, 0.90}, 4},  // cyan diamond
    {{0.20, 0.36, 0.98}, 5},  // blue hexagon
    {{0.62, 0.22, 0.92}, 6},  // purple clover
    {{1.00, 0.40, 0.72}, 7},  // pink heart
};

// Appends a closed polygon to the current path and leaves painting to the caller. Angles run
// clockwise on screen from straight up, as y grows downward: four corners with turn 0 give top,
// right, bottom, left. A positive inner radius doubles the points and puts the odd ones on that
// radius, which makes a star.
void Polygon(cairo_t* cr, double cx, double cy, double radius, int corners, double turn, double inner = 0) {
    const int points = inner > 0 ? corners * 2 : corners;
    for (int i = 0; i < points; ++i) {
        const double r = (inner > 0 && i % 2 == 1) ? inner : radius;
        const double a = turn + 2 * kPi * i / points;
        const double x = cx + r * std::sin(a), y = cy - r * std::cos(a);
        i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

// The outline of a piece centred on (cx, cy) in a 64-pixel cell.
void PieceOutline(cairo_t* cr, int shape, double cx, double cy) {
    // Drops whatever path was left in the context, so that a following fill, stroke or clip acts
    // on this outline alone.
    cairo_new_path(cr);
    switch (shape) {
        case 0:
            cairo_arc(cr, cx, cy, 26, 0, 2 * kPi);
            break;
        case 1: {
            // Half the side and the corner radius. The arc centres lie r - k = 15 from the middle
            // on both axes, and cairo_arc joins the current point to the start of its arc, which
            // draws the straight sides.
            const double r = 24, k = 9;
            cairo_move_to(cr, cx - r + k, cy - r);
            cairo_arc(cr, cx + r - k, cy - r + k, k, -kPi / 2, 0);
            cairo_arc(cr, cx + r - k, cy + r - k, k, 0, kPi / 2);
            cairo_arc(cr, cx - r + k, cy + r - k, k, kPi / 2, kPi);
            cairo_arc(cr, cx - r + k, cy - r + k, k, kPi, 3 * kPi / 2);
            cairo_close_path(cr);
            break;
        }
        case 2:
            // Moved down by 2 because a five-pointed star reaches less far below its centre than
            // above: 29 up but about 23.5 down, which becomes 27 and 25.5.
            Polygon(cr, cx, cy + 2, 29, 5, 0, 14);
            break;
        case 3:
            // The same correction for the triangle: from its centre it reaches 31 up but 15.5
            // down, so the shift of 5 gives 26 and 20.5.
            Polygon(cr, cx, cy + 5, 31, 3, 0);
            break;
        case 4:
            Polygon(cr, cx, cy, 29, 4, 0);
            break;
        case 5:
            // A turn of one twelfth of a circle lays an edge flat at the top and puts corners at
            // the far left and right.
            Polygon(cr, cx, cy, 27, 6, kPi / 6);
            break;
        case 6:
            for (int i = 0; i < 4; ++i) {
                const double a = kPi / 4 + i * kPi / 2;
                // Without a new sub-path, cairo_arc would draw a line from the end of one lobe to
                // the start of the next. The lobes reach 12 + 14 = 26 from the centre, the same as
                // the ball.
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx + 12 * std::cos(a), cy + 12 * std::sin(a), 14, 0, 2 * kPi);
            }
            cairo_new_sub_path(cr);
            // The middle circle overlaps all four lobes. All circles run in the same direction, so
            // cairo's default winding rule fills the overlaps solid.
            cairo_arc(cr, cx, cy, 16, 0, 2 * kPi);
            break;
        case 7:
            // Two mirrored curves: from the bottom tip up the left side to the notch at cy - 14,
            // then down the right side back to the tip.
            cairo_move_to(cr, cx, cy + 27);
            cairo_curve_to(cr, cx - 36, cy + 2, cx - 24, cy - 30, cx, cy - 14);
            cairo_curve_to(cr, cx + 24, cy - 30, cx + 36, cy + 2, cx, cy + 27);
            cairo_close_path(cr);
            break;
    }
}

void Eyes(cairo_t* cr, double cx, double cy, int kind) {
    // The star and the diamond get eyes set closer together.
    const double spread = kind == 2 || kind == 4 ? 7 : 9;
    // Sideways shift of the pupils, -1.5, 0 or 1.5 by kind: kind 0 looks left, kind 1 straight
    // ahead, kind 5 right.
    const double look = (kind % 3 - 1) * 1.5;
    for (int side = -1; side <= 1; side += 2) {
        const double ex = cx + side * spread, ey = cy - 1;
        cairo_new_path(cr);
        cairo_save(cr);
        cairo_translate(cr, ex, ey);
        cairo_scale(cr, 1.0, 1.25);
        cairo_arc(cr, 0, 0, 5.2, 0, 2 * kPi);
        // The scale is undone before stroking: the path keeps its stretched form, 5.2 by 6.5,
        // while the pen stays equally wide all round.
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0.97, 0.97, 1.0);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0.05, 0.05, 0.1, 0.6);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
        cairo_arc(cr, ex + look, ey + 1, 2.6, 0, 2 * kPi);
        cairo_set_source_rgb(cr, 0.10, 0.08, 0.14);
        cairo_fill(cr);
        cairo_arc(cr, ex + look - 1, ey - 0.3, 0.9, 0, 2 * kPi);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
    }
    // A small smile.
    cairo_new_path(cr);
    // With y growing downward, the angles from 0.2 to 0.8 pi pass through the lowest point of the
    // circle, so the arc curves like a smile.
    cairo_arc(cr, cx, cy + 6, 5, 0.2 * kPi, 0.8 * kPi);
    cairo_set_source_rgba(cr, 0.08, 0.04, 0.06, 0.8);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
}

void DrawPiece(cairo_t* cr, int kind, double cx, double cy) {
    const PieceStyle& style = kPieces[kind];
    const Rgb light = Mix(style.color, {1, 1, 1}, 0.55);
    const Rgb dark = Scale(style.color, 0.45);
    // The body: lit from the upper left, darker toward the rim.
    // The rim first, stroked wide, so the body's fill leaves only its outer half: a shape made of
    // several overlapping parts keeps one outline.
    PieceOutline(cr, style.shape, cx, cy);
    SetColor(cr, Scale(style.color, 0.3));
    cairo_set_line_width(cr, 4.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Preserves the path for the body's fill, which covers the inner 2 pixels of the 4-pixel rim.
    cairo_stroke_preserve(cr);
    // The highlight starts as a small circle up and left of the middle, and the colours spread to
    // a circle of radius 34 around the piece's own centre.
    cairo_pattern_t* body = cairo_pattern_create_radial(cx - 9, cy - 11, 2, cx, cy, 34);
    cairo_pattern_add_color_stop_rgb(body, 0, light.r, light.g, light.b);
    cairo_pattern_add_color_stop_rgb(body, 0.45, style.color.r, style.color.g, style.color.b);
    cairo_pattern_add_color_stop_rgb(body, 1, dark.r, dark.g, dark.b);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // Gloss: a soft white band over the upper half, clipped to the body.
    cairo_save(cr);
    // The fill above consumed the path, so the outline is built again for the clip.
    PieceOutline(cr, style.shape, cx, cy);
    cairo_clip(cr);
    cairo_new_path(cr);
    // This inner save covers just the scaling of the ellipse; its restore brings back the plain
    // coordinates but keeps the clip, which the outer restore lifts.
    cairo_save(cr);
    cairo_translate(cr, cx - 4, cy - 14);
    cairo_scale(cr, 1.0, 0.55);
    cairo_arc(cr, 0, 0, 17, 0, 2 * kPi);
    cairo_restore(cr);
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, cy - 24, 0, cy - 5);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.85);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0.0);
    cairo_set_source(cr, gloss);
    cairo_fill(cr);
    cairo_pattern_destroy(gloss);
    cairo_restore(cr);
    // Drawn after the gloss and outside its clip, so the white band does not wash over the eyes.
    Eyes(cr, cx, cy + 2, kind);
}

// The piece cells: kinds 0 to 3 down the column at x 0, kinds 4 to 7 down the column at x 128.
void CellOrigin(int kind, double* x, double* y) {
    *x = kind < 4 ? 0 : 128;
    *y = (kind % 4) * 64;
}

void MakePieces(const MediaTree& tree) {
    // Both sheets share one layout, with columns 64 pixels wide at x 0 and 128; the rest stays
    // black. Kind 5 has its cell at (128, 64) and its centre at (160, 96).
    Canvas colour(256, 256), mask(256, 256);
    cairo_set_source_rgb(mask.cr(), 0, 0, 0);
    cairo_paint(mask.cr());
    for (int kind = 0; kind < 8; ++kind) {
        double x = 0, y = 0;
        CellOrigin(kind, &x, &y);
        DrawPiece(colour.cr(), kind, x + 32, y + 32);
        PieceOutline(mask.cr(), kPieces[kind].shape, x + 32, y + 32);
        cairo_set_source_rgb(mask.cr(), 1, 1, 1);
        // Fill plus a 4-pixel stroke covers the same area as body plus rim in DrawPiece. If the
        // rim width changes there, it must change here too, or the mask cuts the rim or shows
        // black around it.
        cairo_fill_preserve(mask.cr());
        cairo_set_line_width(mask.cr(), 4.0);  // as wide as the piece's rim
        cairo_set_line_join(mask.cr(), CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(mask.cr());
    }
    const Picture sheet = colour.TakeOnBlack();
    const Picture alpha = mask.TakeOnBlack();
    WriteJpeg(sheet, tree.File(kImages, "aliens.jpg"), 95);
    WriteGif(alpha, tree.File(kImages, "aliens_alpha.gif"));
    tree.Preview(sheet, kImages, "aliens");
    tree.Preview(alpha, kImages, "aliens_alpha");
}

// ---- starfield ----------------------------------------------------------------------------------

double WrappedDistance(double a, double b, double size) {
    // Shortest distance on an axis whose ends meet, for a and b within 0 to size: 1 and 255 on a
    // size of 256 are 2 apart, not 254.
    double d = std::abs(a - b);
    return std::min(d, size - d);
}

Rgb StarColor(Random& random) {
    const Rgb hues[] = {{1.0, 0.55, 0.45}, {1.0, 0.85, 0.5},  {0.6, 0.75, 1.0},
                        {0.75, 0.6, 1.0},  {0.55, 1.0, 0.85}, {1.0, 1.0, 1.0}};
    // The bounds are the first and last index of hues, so they must follow any change to the
    // table.
    return hues[random.Int(0, 5)];
}

void MakeStars(const MediaTree& tree) {
    constexpr int kSize = 256;
    Field field(kSize, kSize);
    // A faint nebula of two tiling noise layers, blue and violet.
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // 256 pixels span four noise units, matching the period of 4 passed to TiledFbm, so
            // the opposite edges meet.
            const double u = x / 64.0, v = y / 64.0;
            const double cloud = std::pow(TiledFbm(u, v, 4, 4, 11), 2.2);
            // The offset and the different last argument keep this layer from repeating the first,
            // and the higher power leaves it in sparser patches: 0.5 falls to 0.125 here but to
            // about 0.22 above.
            const double veil = std::pow(TiledFbm(u + 9, v + 3, 4, 4, 23), 3.0);
            field.At(x, y) =
                Add(Scale({0.10, 0.16, 0.42}, cloud * 0.55), Scale({0.40, 0.12, 0.38}, veil * 0.5));
        }
    }
    // A fixed seed gives the same sky on each run. Stars take their values in sequence from this
    // one generator, so adding or reordering a draw changes those that follow.
    Random random(5);
    struct Star {
        double x, y, radius, brightness;
        Rgb color;
        bool flare;
    };
    std::vector<Star> stars;
    for (int i = 0; i < 220; ++i) {
        stars.push_back({random.Range(0, kSize), random.Range(0, kSize), random.Range(0.35, 0.8),
                         random.Range(0.35, 0.9), StarColor(random), false});
    }
    for (int i = 0; i < 9; ++i) {
        stars.push_back({random.Range(0, kSize), random.Range(0, kSize), random.Range(1.0, 1.6), 1.0,
                         StarColor(random), true});
    }
    for (const Star& s : stars) {
        // How far light is computed around a star. For a plain star it has faded to almost nothing
        // by 4 pixels; the streaks of a flared one fade slowly, with about 0.015 left at 14.
        const int reach = s.flare ? 14 : 4;
        for (int dy = -reach; dy <= reach; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                // The remainder of a negative number is negative in C++, so the size is added and
                // the remainder taken again: x 2 with dx -5 gives -3, then 253. Stars near an edge
                // thus continue on the opposite side.
                const int px = ((static_cast<int>(s.x) + dx) % kSize + kSize) % kSize;
                const int py = ((static_cast<int>(s.y) + dy) % kSize + kSize) % kSize;
                const double ddx = WrappedDistance(px + 0.5, s.x, kSize);
                const double ddy = WrappedDistance(py + 0.5, s.y, kSize);
                const double d2 = ddx * ddx + ddy * ddy;
                double light = s.brightness * std::exp(-d2 / (2 * s.radius * s.radius));
                if (s.flare) {
                    // A flare adds a round halo and two thin streaks, the first along x and the
                    // second along y.
                    light += 0.35 * std::exp(-std::sqrt(d2) / 2.5);
                    light += 0.5 * std::exp(-ddy * ddy / 0.5) * std::exp(-ddx / 4.0);
                    light += 0.5 * std::exp(-ddx * ddx / 0.5) * std::exp(-ddy / 4.0);
                }
                Rgb& p = field.At(px, py);
                // The core turns white, the halo keeps the star's colour.
                p = Add(p, Scale(Mix(s.color, {1, 1, 1}, std::min(1.0, light * light * 0.5)), light));
            }
        }
    }
    const Picture stars_ = field.ToPicture();
    WriteJpeg(stars_, tree.File(kImages, "stars.jpg"), 92);
    tree.Preview(stars_, kImages, "stars");
}

// ---- electric arcs ------------------------------------------------------------------------------

// A jagged path from the top to the bottom of a frame by midpoint displacement, held away from the
// frame's sides.
std::vector<double> ArcPath(Random& random, double roughness) {
    // One x for each row boundary from 0 to 128. A length of 2^7 + 1 lets the steps halve evenly
    // down to 1. Both end points stay at 16, the middle of a 32-pixel frame, because the loops do
    // not touch them.
    std::vector<double> x(129, 16.0);
    // Step 64 sets point 64 from the two ends, step 32 sets points 32 and 96, and so on to the odd
    // points. The neighbours at i - step and i + step are therefore set before they are averaged.
    // The displacement shrinks with the step, to about a tenth at step 1.
    for (int step = 64; step >= 1; step /= 2) {
        for (int i = step; i < 128; i += 2 * step) {
            const double mid = (x[static_cast<size_t>(i - step)] + x[static_cast<size_t>(i + step)]) / 2;
            x[static_cast<size_t>(i)] =
                std::clamp(mid + random.Range(-1, 1) * roughness * std::pow(step / 64.0, 0.55), 7.0, 25.0);
        }
    }
    return x;
}

void MakeZap(const MediaTree& tree) {
    Field field(128, 128);
    // One generator runs through all four frames, so each gets different strands from the same
    // fixed seed.
    Random random(17);
    for (int frame = 0; frame < 4; ++frame) {
        const std::vector<double> main = ArcPath(random, 9.0);
        const std::vector<double> branch = ArcPath(random, 11.0);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 32; ++x) {
                const double px = x + 0.5;
                double d1 = 99, d2 = 99;
                // Looks for the nearest path point within three rows, not along the whole strand.
                // Index 128 is valid, since a path has 129 points.
                for (int k = std::max(0, y - 3); k <= std::min(128, y + 3); ++k) {
                    const double dy = k - (y + 0.5);
                    d1 = std::min(d1, std::hypot(px - main[static_cast<size_t>(k)], dy));
                    d2 = std::min(d2, std::hypot(px - branch[static_cast<size_t>(k)], dy));
                }
                const double core = std::exp(-d1 * d1 / 0.9) + 0.6 * std::exp(-d2 * d2 / 0.6);
                const double glow = std::exp(-d1 / 4.0) * 0.5 + std::exp(-d2 / 3.0) * 0.25;
                // Fade to black at the frame's left and right edges.
                const double across = std::pow(std::sin(kPi * px / 32.0), 1.5);
                Rgb c = Add(Scale({0.46, 0.50, 0.58}, core), Scale({0.20, 0.27, 0.50}, glow));
                // Held below white where the strands cross: burning darkens with brightness.
                const double brightest = std::max({c.r, c.g, c.b});
                // Scaling all three channels by one factor keeps the hue: a brightest channel of
                // 1.6 halves the colour. The edge fade comes afterwards and can just darken it, so
                // the limit of 0.8 still holds.
                c = Scale(c, brightest > 0.8 ? 0.8 / brightest : 1.0);
                // Frames lie side by side, 32 pixels apart. The fade is about 0.01 in a frame's
                // outermost columns, so its glow does not end in a hard edge beside the next
                // frame.
                field.At(frame * 32 + x, y) = Scale(c, across);
            }
        }
    }
    const Picture zap = field.ToPicture();
    WriteBmp24(zap, tree.File(kImages, "zap.bmp"));
    tree.Preview(zap, kImages, "zap");
}

void MakeFont(const MediaTree& tree, const std::string& fontPath) {
    const Picture sheet = RenderFontSheet(fontPath);
    WriteGif(sheet, tree.File(kImages, "text.gif"));
    tree.Preview(sheet, kImages, "text");
}

// ---- sounds -------------------------------------------------------------------------------------

double NoteHz(int midiKey) {
    // Key 69 is A at 440 Hz and twelve keys double the frequency; key 60 gives about 261.6 Hz.
    return 440.0 * std::pow(2.0, (midiKey - 69) / 12.0);
}

// A falling three-note end: G, E flat, C, each a triangle with a quiet square an octave below, the
// last held, sagging a little and ringing out.
Samples GameOver() {
    Samples out;
    const int keys[] = {67, 63, 60};
    // Notes start at 0, 0.28 and 0.56 s and the first two last 0.45 s, so neighbours overlap. The
    // last ends at 1.86 s, before the reverb is added.
    for (int i = 0; i < 3; ++i) {
        const bool last = i == 2;
        for (int octave = 0; octave < 2; ++octave) {
            const double hz = NoteHz(keys[i] - 12 * octave);
            AddTone(out, {.start = i * 0.28,
                          .length = last ? 1.3 : 0.45,
                          .fromHz = hz,
                          .toHz = last ? hz * 0.97 : hz,
                          .amplitude = octave == 0 ? 0.5 : 0.12,
                          .wave = octave == 0 ? Wave::Triangle : Wave::Square,
                          .envelope = {.attack = 0.01, .decay = last ? 0.45 : 0.16, .hold = 0.05},
                          .vibratoHz = 5.5,
                          .vibratoDepth = last ? 0.006 : 0.0});
        }
    }
    // The reverb follows the notes so that it covers all of them, and Finish comes last so that it
    // works on the complete sound, tail included.
    AddReverb(out, 0.35, 1.2);
    Finish(out);
    return out;
}

// A soft burst of breathy noise whose brightness falls away, over a faint thump.
Samples Poof() {
    Samples out;
    // A fixed seed makes the noise, and so the written file, the same on each run.
    Random random(3);
    AddNoise(out,
             {.length = 0.45,
              .fromCutoffHz = 3500,
              .toCutoffHz = 300,
              .highPassHz = 120,
              .resonance = 0.9,
              .envelope = {.attack = 0.012, .decay = 0.09, .hold = 0.01}},
             random);
    // The thump glides from 220 down to 90 Hz and lies under the start of the noise.
    AddTone(out, {.length = 0.2,
                  .fromHz = 220,
                  .toHz = 90,
                  .amplitude = 0.25,
                  .envelope = {.attack = 0.004, .decay = 0.05}});
    AddReverb(out, 0.2, 0.5);
    Finish(out);
    return out;
}

// A quick swish: a resonant noise band sweeping up.
Samples Spin() {
    Samples out;
    Random random(7);
    // The cutoff rises from 700 to 6000 Hz within 0.2 s, the reverse of Poof, and the higher
    // resonance makes the sweep itself audible. No reverb follows, so the swish stays short.
    AddNoise(out,
             {.length = 0.2,
              .fromCutoffHz = 700,
              .toCutoffHz = 6000,
              .highPassHz = 400,
              .resonance = 3.0,
              .envelope = {.attack = 0.05, .decay = 0.05, .hold = 0.04}},
             random);
    Finish(out);
    return out;
}

// A low wooden knock: a falling sine thud and its overtone with a short click on top.
Samples Stick() {
    Samples out;
    Random random(9);
    AddTone(out, {.length = 0.25,
                  .fromHz = 180,
                  .toHz = 70,
                  .amplitude = 0.8,
                  .envelope = {.attack = 0.002, .decay = 0.05}});
    // The overtone decays in 0.02 s against 0.05 s for the thud, so it colours just the start of
    // the knock.
    AddTone(out, {.length = 0.25,
                  .fromHz = 420,
                  .toHz = 300,
                  .amplitude = 0.25,
                  .envelope = {.attack = 0.001, .decay = 0.02}});
    // Equal cutoffs at both ends hold the filter still; with a 6 ms decay the noise is heard as a
    // click.
    AddNoise(out,
             {.length = 0.03,
              .amplitude = 0.4,
              .fromCutoffHz = 2500,
              .toCutoffHz = 2500,
              .envelope = {.attack = 0.0005, .decay = 0.006}},
             random);
    AddReverb(out, 0.12, 0.3);
    Finish(out);
    return out;
}

void MakeSounds(const MediaTree& tree) {
    WriteWav(GameOver(), tree.File(kSounds, "gameover.wav"));
    WriteWav(Poof(), tree.File(kSounds, "poof.wav"));
    WriteWav(Spin(), tree.File(kSounds, "spin.wav"));
    WriteWav(Stick(), tree.File(kSounds, "stick.wav"));
}

}  // namespace

// The steps share no state: whichever needs random numbers makes its own seeded generator, so
// reordering them does not alter a picture or a sound.
void MakeBrambletMedia(const MediaTree& tree, const std::string& fontPath) {
    MakeFont(tree, fontPath);
    MakePieces(tree);
    MakeStars(tree);
    MakeZap(tree);
    MakeSounds(tree);
}

}  // namespace media
