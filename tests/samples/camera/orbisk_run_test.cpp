// Whole runs of OrbiskQ on the headless host. Its picture depends only on the engine's cycle count,
// so each captured frame is checked against the scene worked out here, independently of the
// engine: the orbit, view and projection formulas of the camera give every sprite's disc and every
// axis band on the screen, and drawing them as the 3D batch does (the opaque bands at once into the
// z-buffer, the sprites queued and drawn farthest first) gives the colour a pixel must have. A frame shows
// the cycle that was run last before it; which cycle that is depends on the main loop's scheduling, so the
// test finds the cycle near the frame's number that the picture fits, then requires every sampled pixel to
// fit it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "samples/game_run.h"

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Width = 800, Height = 600;
constexpr double NearPlane = 1, FarPlane = 10000;
// The loading screen presents these frames before the game's first.
constexpr int LoadingFrames = 11;

struct Vec {
    double x = 0, y = 0, z = 0;
    Vec operator+(const Vec& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vec operator-(const Vec& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Vec& v) const { return x * v.x + y * v.y + z * v.z; }
    Vec Cross(const Vec& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    Vec Unit() const { return *this * (1 / std::sqrt(Dot(*this))); }
};

double Radians(double degrees) {
    return degrees * Pi / 180;
}

struct Projected {
    double x, y, depth;
};

// The camera of cycle `cycle`: azimuth a degree a cycle, elevation 30 +- 30 degrees over 360
// cycles, distance 75 +- 25 over 720, looking at the origin with z up.
struct OrbitView {
    explicit OrbitView(int cycle) {
        const double azimuth = Radians(cycle);
        const double elevation = Radians(30 + 30 * std::sin(Radians(cycle)));
        const double distance = 75 + 25 * std::sin(Radians(cycle * 0.5));
        eye = {-std::sin(azimuth) * std::cos(elevation) * distance,
               -std::cos(azimuth) * std::cos(elevation) * distance, std::sin(elevation) * distance};
        forward = (Vec{} - eye).Unit();
        const Vec upright{0, 0, 1};
        up = (upright - forward * upright.Dot(forward)).Unit();
        right = forward.Cross(up);
    }
    // Both axes scale by the viewport's width; the depth is the distance along the view, stretched
    // by the projection's far / (far - near).
    Projected Project(const Vec& p) const {
        const Vec q = p - eye;
        const double x = q.Dot(right), y = q.Dot(up), z = q.Dot(forward);
        return {Width / 2 + Width * x / z, Height / 2 - Width * y / z, z * FarPlane / (FarPlane - NearPlane)};
    }
    Vec eye, forward, up, right;
};

using Colour = std::array<double, 3>;

// One draw of the batch as it lands on the screen.
struct Item {
    double sortKey;  // a sprite's: the sum of its four depths; the queue draws the largest first
    bool sprite;
    // A sprite: its disc's centre and half size on the screen.
    double cx = 0, cy = 0, half = 0;
    // A band: its corners in drawing order around the quad, and its colour.
    std::array<Projected, 4> corners{};
    Projected start{}, end{};  // the axis' ends
    Colour colour{};
};

enum class Cover { No, Yes, Unsure };

// Depths closer than this leave the z-buffer's verdict to its rounding and the screen-space
// interpolation of the band's depth.
constexpr double DepthTie = 2;

// Where a pixel centre falls on a sprite: its colour and alpha there, or none off the disc.
struct Texel {
    Cover cover = Cover::No;
    Colour colour{};
    double alpha = 0;
};

Texel SpriteAt(const Item& sprite, double px, double py) {
    const double u = (px - (sprite.cx - sprite.half)) / (2 * sprite.half) * 128;
    const double v = (py - (sprite.cy - sprite.half)) / (2 * sprite.half) * 128;
    const double fromCentre = std::hypot(u - 64, v - 64);
    // Within a few texels of the rim, filtering and the rasteriser's rounding decide.
    const double margin = std::max(4.0, 2.0 * 128 / (2 * sprite.half));
    Texel texel;
    if (fromCentre > 64 + margin) {
        return texel;
    }
    if (fromCentre > 64 - margin) {
        texel.cover = Cover::Unsure;
        return texel;
    }
    texel.cover = Cover::Yes;
    texel.colour = {u, v, u + v};
    texel.alpha = std::min(v - u + 192, 255.0) / 255;
    return texel;
}

// The band's depth at a pixel as the rasteriser has it: its ends' depths interpolated along the
// screen, not in the world.
double BandDepthAt(const Item& band, double px, double py) {
    const double ex = band.end.x - band.start.x, ey = band.end.y - band.start.y;
    const double along =
        std::clamp(((px - band.start.x) * ex + (py - band.start.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    return band.start.depth + along * (band.end.depth - band.start.depth);
}

// Inside the band's quad (convex), unsure within 1.5 pixels of an edge.
Cover BandAt(const Item& band, double px, double py) {
    double nearest = 1e9;
    bool inside = true;
    const std::array<int, 4> order = {0, 1, 3, 2};
    double sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Projected& a = band.corners[order[i]];
        const Projected& b = band.corners[order[(i + 1) % 4]];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double length = std::hypot(ex, ey);
        if (length == 0) {
            continue;
        }
        const double side = (ex * (py - a.y) - ey * (px - a.x)) / length;
        if (sign == 0) {
            sign = side > 0 ? 1 : -1;
        }
        if (side * sign < 0) {
            inside = false;
        }
        nearest = std::min(nearest, std::abs(side));
    }
    if (nearest < 1.5) {
        return Cover::Unsure;
    }
    return inside ? Cover::Yes : Cover::No;
}

class OrbiskScene {
  public:
    explicit OrbiskScene(int cycle) : view(cycle) {
        for (int x = -12; x <= 12; x += 4) {
            for (int y = -12; y <= 12; y += 4) {
                for (int z = -12; z <= 12; z += 4) {
                    AddSprite({double(x), double(y), double(z)});
                }
            }
        }
        AddBand({24, 0, 0}, {255, 0, 0});
        AddBand({0, 24, 0}, {0, 255, 0});
        AddBand({0, 0, 24}, {0, 0, 255});
        // The queue's order: farthest first, equal keys in the order of submission.
        for (const Item& item : items) {
            (item.sprite ? sprites : bands).push_back(item);
        }
        std::stable_sort(sprites.begin(), sprites.end(),
                         [](const Item& a, const Item& b) { return a.sortKey > b.sortKey; });
    }

    // The pixel's colour, or none where an edge or a near tie of depths makes it unsure. The bands
    // are opaque, so with the z-buffer they are drawn at once, writing depth; the sprites wait in the
    // queue and are drawn farthest first (or, to show what the order decides, nearest first) where
    // they are not behind a band.
    std::optional<Colour> PixelColour(int px, int py, bool farthestFirst = true) const {
        const double x = px + 0.5, y = py + 0.5;
        Colour colour{0, 0, 0};
        double depthBuffer = 1e9;
        for (const Item& band : bands) {
            const Cover cover = BandAt(band, x, y);
            if (cover == Cover::Unsure) {
                return std::nullopt;
            }
            const double depth = BandDepthAt(band, x, y);
            if (cover == Cover::Yes && depth < depthBuffer) {
                if (depthBuffer - depth < DepthTie) {
                    return std::nullopt;
                }
                colour = band.colour;
                depthBuffer = depth;
            }
        }
        auto paint = [&](const Item& sprite) {
            const Texel texel = SpriteAt(sprite, x, y);
            if (texel.cover == Cover::No) {
                return true;
            }
            const double depth = sprite.sortKey / 4;
            if (texel.cover == Cover::Unsure || std::abs(depth - depthBuffer) < DepthTie) {
                return false;
            }
            if (depth < depthBuffer) {
                for (int c = 0; c < 3; ++c) {
                    colour[c] = texel.alpha * texel.colour[c] + (1 - texel.alpha) * colour[c];
                }
            }
            return true;
        };
        if (farthestFirst) {
            for (const Item& sprite : sprites) {
                if (!paint(sprite)) {
                    return std::nullopt;
                }
            }
        } else {
            for (auto it = sprites.rbegin(); it != sprites.rend(); ++it) {
                if (!paint(*it)) {
                    return std::nullopt;
                }
            }
        }
        return colour;
    }

    // Pixels worth sampling: each disc's centre and four points half way to its rim, and points
    // along each axis.
    std::vector<std::array<int, 2>> SamplePixels() const {
        std::vector<std::array<int, 2>> pixels;
        auto add = [&](double x, double y) {
            if (x >= 0 && y >= 0 && x < Width && y < Height) {
                pixels.push_back({int(x), int(y)});
            }
        };
        for (const Item& item : items) {
            if (item.sprite) {
                add(item.cx, item.cy);
                for (const auto& [dx, dy] : {std::pair{-0.5, -0.5},
                                             {0.5, -0.5},
                                             {-0.5, 0.5},
                                             {0.5, 0.5},
                                             {-0.75, 0.0},
                                             {0.75, 0.0},
                                             {0.0, -0.75},
                                             {0.0, 0.75}}) {
                    add(item.cx + dx * item.half, item.cy + dy * item.half);
                }
            }
        }
        for (const Vec axis : {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}}) {
            for (double t = 1; t < 24; t += 1) {
                const Projected p = view.Project(axis * t);
                add(p.x, p.y);
            }
        }
        add(2, 2);
        add(Width - 3, Height - 3);
        return pixels;
    }

    Projected Project(const Vec& p) const { return view.Project(p); }
    const OrbitView& View() const { return view; }

  private:
    // Drawn at scale 2 in world size: a half size of 2 x viewport width / (2 x depth) pixels.
    void AddSprite(const Vec& point) {
        const Projected p = view.Project(point);
        Item item{4 * p.depth, true};
        item.cx = p.x;
        item.cy = p.y;
        item.half = 2 * Width / (2 * std::max(p.depth, 0.02));
        items.push_back(item);
    }

    // A band 2 x 0.33 world units wide from the origin to `end`, turned to face the camera.
    void AddBand(const Vec& end, const Colour& colour) {
        const Vec side = end.Cross(view.forward).Unit() * 0.33;
        const Vec corners[4] = {end + side, end - side, side, Vec{} - side};
        Item item{0, false};
        for (int i = 0; i < 4; ++i) {
            item.corners[i] = view.Project(corners[i]);
        }
        item.start = view.Project(Vec{});
        item.end = view.Project(end);
        item.colour = colour;
        items.push_back(item);
    }

    OrbitView view;
    std::vector<Item> items;
    std::vector<Item> sprites;  // in drawing order
    std::vector<Item> bands;
};

Colour Observed(const captured_frame::Bmp& frame, int x, int y) {
    const uint32_t rgb = frame.At(x, y);
    return {double(rgb >> 16 & 0xFF), double(rgb >> 8 & 0xFF), double(rgb & 0xFF)};
}

double Difference(const Colour& a, const Colour& b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The 16-bit screen, the sprite's texture format and filtering leave this much room.
constexpr double Tolerance = 28;

struct Fit {
    int cycle = -1;
    int checked = 0;     // samples the scene is sure of
    int matching = 0;    // of those, the ones within the tolerance
    int orderShown = 0;  // matching samples whose colour would differ had the batch been drawn nearest first
    std::vector<std::string> misses;
};

Fit FitCycle(const captured_frame::Bmp& frame, int cycle) {
    const OrbiskScene scene(cycle);
    Fit fit;
    fit.cycle = cycle;
    for (const auto& [x, y] : scene.SamplePixels()) {
        const std::optional<Colour> expected = scene.PixelColour(x, y);
        if (!expected) {
            continue;
        }
        ++fit.checked;
        const Colour seen = Observed(frame, x, y);
        if (Difference(seen, *expected) <= Tolerance) {
            ++fit.matching;
            const std::optional<Colour> reversed = scene.PixelColour(x, y, false);
            if (reversed && Difference(*reversed, *expected) > 2 * Tolerance) {
                ++fit.orderShown;
            }
        } else if (fit.misses.size() < 8) {
            fit.misses.push_back(
                "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(int(seen[0])) +
                "," + std::to_string(int(seen[1])) + "," + std::to_string(int(seen[2])) + ", not " +
                std::to_string(int((*expected)[0])) + "," + std::to_string(int((*expected)[1])) + "," +
                std::to_string(int((*expected)[2])));
        }
    }
    return fit;
}

// The cycle near the frame's number whose scene the frame fits best.
Fit BestFit(const captured_frame::Bmp& frame, int frameNumber) {
    Fit best;
    const int nominal = frameNumber - LoadingFrames - 1;
    for (int cycle = std::max(0, nominal - 4); cycle <= nominal + 4; ++cycle) {
        Fit fit = FitCycle(frame, cycle);
        if (best.cycle < 0 || fit.matching - fit.checked > best.matching - best.checked) {
            best = std::move(fit);
        }
    }
    return best;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += "\n  " + line;
    }
    return text;
}

class OrbiskRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        game_run::RunOptions options;
        options.runName = "OrbiskRun";
        run = game_run::RunGame(ORBISK_PROGRAM,
                                "answer No    # \"Do you want to play this game in fullscreen mode?\"\n"
                                "capture 12 14 100 193 373 600 1000\n"
                                "at 20000 close\n"
                                "answer Yes   # \"Are you sure you want to exit?\"\n",
                                options);
    }
    static game_run::GameRun run;
};
game_run::GameRun OrbiskRun::run;

TEST_F(OrbiskRun, AsksForFullScreenAndExitsNormallyInAWindowOfItsOwnSize) {
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> boxes = run.BoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(
        boxes[0],
        "caption=\"OrbiskQ\" text=\"Do you want to play this game in fullscreen mode?\" buttons=YesNoCancel "
        "icon=Question default=2 answer=No");
    EXPECT_NE(boxes[1].find("text=\"Are you sure you want to exit?\""), std::string::npos);
    const std::vector<std::string> log = run.DebugLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "WinDX: Exiting normally..."), log.end());
    const captured_frame::Bmp frame = run.Capture(100);
    EXPECT_EQ(frame.width, 800);
    EXPECT_EQ(frame.height, 600);
}

// Every frame fits the scene of one cycle near its number: the discs where the camera's formulas put
// them, nearer ones larger, the axes' bands, and overlaps drawn farthest first.
TEST_F(OrbiskRun, EachFrameShowsTheSceneOfItsCycle) {
    for (const int frameNumber : {14, 100, 193, 373, 600, 1000}) {
        const captured_frame::Bmp frame = run.Capture(frameNumber);
        ASSERT_EQ(frame.width, 800) << "frame " << frameNumber;
        const Fit fit = BestFit(frame, frameNumber);
        SCOPED_TRACE("frame " + std::to_string(frameNumber) + " as cycle " + std::to_string(fit.cycle));
        EXPECT_GT(fit.checked, 250);
        EXPECT_EQ(fit.matching, fit.checked) << Join(fit.misses);
        // Enough of the picture hangs on the depth order that drawing it nearest first would fail.
        EXPECT_GT(fit.orderShown, 20);
        // Cycles further off do not fit: the camera really moves on a degree a cycle.
        for (const int other : {fit.cycle - 10, fit.cycle + 10}) {
            const Fit neighbour = FitCycle(frame, other);
            EXPECT_LT(neighbour.matching, neighbour.checked * 9 / 10) << "cycle " << other;
        }
    }
}

// The first frame of the game shows cycle 0: the eye 75 from the origin, 30 degrees up, on the -y
// side, so the x axis runs to the right of the centre and the z axis straight up from it.
TEST_F(OrbiskRun, TheFirstFrameShowsTheEyeOfCycleZero) {
    const OrbitView view(0);
    EXPECT_NEAR(view.eye.x, 0, 1e-9);
    EXPECT_NEAR(view.eye.y, -75 * std::cos(Radians(30)), 1e-9);
    EXPECT_NEAR(view.eye.z, 75 * std::sin(Radians(30)), 1e-9);
    const captured_frame::Bmp frame = run.Capture(LoadingFrames + 1);
    ASSERT_EQ(frame.width, 800);
    const Fit fit = FitCycle(frame, 0);
    EXPECT_EQ(fit.matching, fit.checked) << Join(fit.misses);
    const Projected xEnd = view.Project({24, 0, 0});
    const Projected zEnd = view.Project({0, 0, 24});
    EXPECT_GT(xEnd.x, 600);
    EXPECT_NEAR(xEnd.y, 300, 1e-6);
    EXPECT_NEAR(zEnd.x, 400, 1e-6);
    EXPECT_LT(zEnd.y, 150);
    EXPECT_GT(Observed(frame, int(xEnd.x) - 3, 300)[0], 200);
    EXPECT_GT(Observed(frame, 400, int(zEnd.y) + 3)[2], 200);
}

}  // namespace
