// Whole runs of NavrelQ on the headless host: the two ships' colours and their markers pointing at
// each other, the bounce at the right edge, torpedoes every fourth cycle while fire is held and the
// torpedo sound restarted as one stream, and the bump when both players thrust at each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "samples/game_run.h"

namespace {

using captured_frame::Blue;
using captured_frame::Bmp;
using captured_frame::Green;
using captured_frame::Red;

constexpr int Width = 800;
constexpr int Height = 400;
// The loading screen presents the first frames; frame FirstGameFrame + c - 1 shows the game after
// c cycles, one cycle a frame.
constexpr int FirstGameFrame = 12;
// Where Init puts the ships.
constexpr float Start0 = Width / 3.0f;
constexpr float Start1 = Width * 2 / 3.0f;
constexpr float StartY = Height / 2.0f;

bool MediaBuilt() {
    for (const char* file : {"Images/ships.gif", "Images/ships_alpha.gif", "Images/target.tif",
                             "Images/photon.bmp", "Images/ice.jpg", "Sounds/torpedo.wav"}) {
        if (!std::filesystem::exists(game_run::MediaTree() / file)) {
            return false;
        }
    }
    return true;
}

// The frame that shows the game after `cycles` cycles.
int FrameAfter(int cycles) {
    return FirstGameFrame + cycles - 1;
}

// A run in a window on a desktop larger than the game, so captures are the game's own pixels.
// `events` are script lines; the window is closed after `lastFrame`.
game_run::GameRun RunNavrel(const std::string& name, const std::string& captures, const std::string& events,
                            int lastFrame, bool withSound = false) {
    const std::string capture = captures.empty() ? "" : "capture " + captures + "\n";
    const std::string script = "desktop 1280 1024 16\nanswer No\n" + capture + events + "\nframe " +
                               std::to_string(lastFrame + 1) + " close\nanswer Yes\n";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return game_run::RunGame(NAVREL_PROGRAM, script,
                             {.mediaFolders = {"Images", "Sounds"},
                              .withSound = withSound,
                              .runName = test->name() + ("_" + name),
                              .files = {}});
}

// Keys held from the frame that starts cycle `fromCycle` (0 the first) for `cycles` cycles.
std::string Hold(const std::string& key, int fromCycle, int cycles) {
    return "frame " + std::to_string(FirstGameFrame - 1 + fromCycle) + " key-down " + key + "\nframe " +
           std::to_string(FirstGameFrame - 1 + fromCycle + cycles) + " key-up " + key + "\n";
}

std::string Frames(int fromCycle, int toCycle) {
    std::string list;
    for (int c = fromCycle; c <= toCycle; ++c) {
        list += std::to_string(FrameAfter(c)) + " ";
    }
    return list;
}

// The two players' colourings: preset 0 turns the ship and its marker green, preset 1 violet.
enum class Paint { Green, Violet };

// Hue in degrees and saturation of a strongly coloured pixel; false for greys, the pale ice and
// dark shadows.
bool Hue(uint32_t pixel, float& hue) {
    const int r = Red(pixel), g = Green(pixel), b = Blue(pixel);
    const int most = std::max({r, g, b}), least = std::min({r, g, b});
    if (most < 80 || (most - least) < 0.45f * static_cast<float>(most)) {
        return false;
    }
    const float span = static_cast<float>(most - least);
    if (most == r) {
        hue = 60 * std::fmod((g - b) / span + 6, 6.0f);
    } else if (most == g) {
        hue = 60 * ((b - r) / span + 2);
    } else {
        hue = 60 * ((r - g) / span + 4);
    }
    return true;
}

bool Painted(uint32_t pixel, Paint paint) {
    float hue = 0;
    if (!Hue(pixel, hue)) {
        return false;
    }
    return paint == Paint::Green ? hue >= 90 && hue <= 175 : hue >= 230 && hue <= 295;
}

struct Blob {
    int pixels = 0;
    float x = 0;  // centroid
    float y = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive bounds

    int Span() const { return std::max(right - left, bottom - top) + 1; }
};

// The pixels of one paint grouped into blobs: 8 x 8 cells holding any such pixel, joined with their
// eight neighbours. A ship's wings make one blob, its marker (a hundred pixels off) another.
// Largest first.
std::vector<Blob> Blobs(const Bmp& bmp, Paint paint) {
    constexpr int Cell = 8;
    const int columns = (bmp.width + Cell - 1) / Cell, rows = (bmp.height + Cell - 1) / Cell;
    std::vector<Blob> cells(static_cast<size_t>(columns) * rows);
    for (int y = 0; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            if (Painted(bmp.At(x, y), paint)) {
                Blob& cell = cells[static_cast<size_t>(y / Cell) * columns + x / Cell];
                cell.pixels += 1;
                cell.x += static_cast<float>(x);
                cell.y += static_cast<float>(y);
                cell.left = std::min(cell.left, x);
                cell.top = std::min(cell.top, y);
                cell.right = std::max(cell.right, x);
                cell.bottom = std::max(cell.bottom, y);
            }
        }
    }
    std::vector<int> blobOf(cells.size(), -1);
    std::vector<Blob> blobs;
    for (size_t start = 0; start < cells.size(); ++start) {
        if (cells[start].pixels == 0 || blobOf[start] >= 0) {
            continue;
        }
        Blob blob;
        std::vector<size_t> open = {start};
        blobOf[start] = static_cast<int>(blobs.size());
        while (!open.empty()) {
            const size_t at = open.back();
            open.pop_back();
            blob.pixels += cells[at].pixels;
            blob.x += cells[at].x;
            blob.y += cells[at].y;
            blob.left = std::min(blob.left, cells[at].left);
            blob.top = std::min(blob.top, cells[at].top);
            blob.right = std::max(blob.right, cells[at].right);
            blob.bottom = std::max(blob.bottom, cells[at].bottom);
            const int cx = static_cast<int>(at % columns), cy = static_cast<int>(at / columns);
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) {
                        continue;
                    }
                    const size_t next = static_cast<size_t>(ny) * columns + nx;
                    if (cells[next].pixels > 0 && blobOf[next] < 0) {
                        blobOf[next] = blobOf[start];
                        open.push_back(next);
                    }
                }
            }
        }
        blob.x /= static_cast<float>(blob.pixels);
        blob.y /= static_cast<float>(blob.pixels);
        blobs.push_back(blob);
    }
    std::sort(blobs.begin(), blobs.end(), [](const Blob& a, const Blob& b) { return a.pixels > b.pixels; });
    return blobs;
}

// A capture of the game's size, or a failure that says which frame is missing.
Bmp Frame(const game_run::GameRun& run, int frame) {
    Bmp bmp = run.Capture(frame);
    EXPECT_EQ(bmp.width, Width) << "frame " << frame << " in " << run.folder;
    EXPECT_EQ(bmp.height, Height) << "frame " << frame << " in " << run.folder;
    return bmp;
}

class NavrelRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!MediaBuilt()) {
            GTEST_SKIP() << "the media program's Images and Sounds are not in " << game_run::MediaTree();
        }
    }
};

// The marker of a paint: the largest blob no wider or taller than the 32-pixel marker picture
// (a ship's wings span three times that, even half off the screen).
Blob Marker(const Bmp& bmp, Paint paint) {
    for (const Blob& blob : Blobs(bmp, paint)) {
        const bool cutByTheEdge =
            blob.left == 0 || blob.top == 0 || blob.right == bmp.width - 1 || blob.bottom == bmp.height - 1;
        if (blob.Span() <= 32 && blob.pixels > 100 && !cutByTheEdge) {
            return blob;
        }
    }
    ADD_FAILURE() << "no marker";
    return Blob{};
}

Blob Ship(const Bmp& bmp, Paint paint) {
    const std::vector<Blob> blobs = Blobs(bmp, paint);
    EXPECT_GE(blobs.size(), 1u) << "a ship";
    return blobs.empty() ? Blob{} : blobs[0];
}

TEST_F(NavrelRun, EachShipHasItsOwnColoursAndItsMarkerAHundredPixelsTowardTheOther) {
    const game_run::GameRun run = RunNavrel("start", std::to_string(FrameAfter(1)), "", FrameAfter(1));
    ASSERT_EQ(run.exitCode, 0);
    const Bmp bmp = Frame(run, FrameAfter(1));
    const std::vector<Blob> green = Blobs(bmp, Paint::Green);
    const std::vector<Blob> violet = Blobs(bmp, Paint::Violet);
    ASSERT_EQ(green.size(), 2u) << "player 0's ship and marker, nothing else green";
    ASSERT_EQ(violet.size(), 2u) << "player 1's ship and marker, nothing else violet";
    // The ships: wings of hundreds of pixels about the start, each in its own colour only.
    EXPECT_GT(green[0].pixels, 500);
    EXPECT_GT(violet[0].pixels, 500);
    EXPECT_NEAR(green[0].x, Start0, 30);
    EXPECT_NEAR(violet[0].x, Start1, 30);
    EXPECT_NEAR(green[0].y, StartY, 3);
    EXPECT_NEAR(violet[0].y, StartY, 3);
    // The markers: centred (32 pixels from x - 16) a hundred pixels toward the other ship.
    EXPECT_NEAR(green[1].x, std::trunc(Start0 + 100) - 0.5f, 1);
    EXPECT_NEAR(violet[1].x, std::trunc(Start1 - 100) - 0.5f, 1);
    EXPECT_NEAR(green[1].y, StartY - 0.5f, 1);
    EXPECT_NEAR(violet[1].y, StartY - 0.5f, 1);
}

TEST_F(NavrelRun, MarkersStayOnTheLineBetweenTheShipsWhereverTheyGo) {
    // Player 0 turns left a little, then flies up and to the right; player 1 turns right and backs off.
    const std::string events = Hold("LEFT", 0, 5) + Hold("UP", 10, 22) + Hold("D", 0, 3) + Hold("S", 5, 12);
    const std::vector<int> cycles = {20, 35, 50, 70};
    std::string frames;
    for (int c : cycles) {
        frames += std::to_string(FrameAfter(c)) + " ";
    }
    const game_run::GameRun run = RunNavrel("turned", frames, events, FrameAfter(cycles.back()));
    ASSERT_EQ(run.exitCode, 0);
    for (int c : cycles) {
        const Bmp bmp = Frame(run, FrameAfter(c));
        const Blob s0 = Ship(bmp, Paint::Green), s1 = Ship(bmp, Paint::Violet);
        const Blob m0 = Marker(bmp, Paint::Green), m1 = Marker(bmp, Paint::Violet);
        const float dx = s1.x - s0.x, dy = s1.y - s0.y;
        const float d = std::hypot(dx, dy);
        ASSERT_GT(d, 250) << "cycle " << c << ": the ships stay apart in this run";
        // Each marker a hundred pixels from its ship (the wings' centre lies up to 16 pixels behind
        // the ship's), on the line toward the other ship.
        EXPECT_NEAR(std::hypot(m0.x - s0.x, m0.y - s0.y), 100, 18) << "cycle " << c;
        EXPECT_NEAR(std::hypot(m1.x - s1.x, m1.y - s1.y), 100, 18) << "cycle " << c;
        const float toward0 = ((m0.x - s0.x) * dx + (m0.y - s0.y) * dy) / d;
        const float toward1 = ((m1.x - s1.x) * -dx + (m1.y - s1.y) * -dy) / d;
        EXPECT_GT(toward0, 80) << "cycle " << c;
        EXPECT_GT(toward1, 80) << "cycle " << c;
        // The markers' own line runs along the ships' line: the offsets cancel between them.
        const float mx = m1.x - m0.x, my = m1.y - m0.y;
        EXPECT_NEAR(std::hypot(mx, my), d - 200, 25) << "cycle " << c;
        EXPECT_LT(std::abs(mx * dy - my * dx) / (std::hypot(mx, my) * d), 0.1f) << "cycle " << c;
        if (c == cycles.back()) {
            EXPECT_GT(std::abs(dy), 40) << "the ships are no longer level: the markers tilted with them";
        }
    }
}

TEST_F(NavrelRun, AShipBacksIntoTheRightEdgeAndBouncesOffAtItsFullSpeed) {
    // Player 1 faces left; reverse carries it right, 0.4 pixels a cycle faster each cycle, so that
    // it reaches x 799.7 after 36 cycles and 814 after 37: set back to 799 and turned at 14.8.
    const game_run::GameRun run = RunNavrel("edge", Frames(30, 42), Hold("S", 0, 60), FrameAfter(42));
    ASSERT_EQ(run.exitCode, 0);
    std::vector<float> markerX;  // its marker, a hundred pixels to its left
    for (int c = 30; c <= 42; ++c) {
        markerX.push_back(Marker(Frame(run, FrameAfter(c)), Paint::Violet).x);
    }
    const float farthest = *std::max_element(markerX.begin(), markerX.end());
    EXPECT_NEAR(farthest, 699 - 0.5f, 1) << "never past x 799";
    EXPECT_NEAR(markerX[36 - 30], 698.5f, 1);
    EXPECT_NEAR(markerX[37 - 30], 698.5f, 1) << "set back to 799";
    EXPECT_NEAR(markerX[38 - 30] - markerX[37 - 30], -14.4f, 1.5f) << "the speed reversed";
    EXPECT_NEAR(markerX[39 - 30] - markerX[38 - 30], -14.0f, 1.5f)
        << "and still slowed by the reverse thrust";
    EXPECT_LT(markerX[35 - 30], markerX[36 - 30]);
}

// The painted pixels of a ship's picture: all of its paint but its marker's.
int ShipPixels(const Bmp& bmp, Paint paint) {
    int pixels = 0;
    for (const Blob& blob : Blobs(bmp, paint)) {
        pixels += blob.pixels;
    }
    return pixels - Marker(bmp, paint).pixels;
}

TEST_F(NavrelRun, AfterATurnTheShipBanksBackToLevelOverEightCycles) {
    // Left for 10 cycles banks player 0's ship fully by cycle 8 (frame 17, the wings seen nearly edge
    // on); on release it steps back one frame a cycle and is level (frame 9) 8 cycles later. The
    // last frames before level show almost the whole wing, so the steps are seen up to frame 12.
    const game_run::GameRun turned = RunNavrel("turned", Frames(1, 22), Hold("LEFT", 0, 10), FrameAfter(22));
    const game_run::GameRun level = RunNavrel("level", Frames(1, 1), "", FrameAfter(1));
    ASSERT_EQ(turned.exitCode, 0);
    const float levelWings = static_cast<float>(ShipPixels(Frame(level, FrameAfter(1)), Paint::Green));
    ASSERT_GT(levelWings, 800);
    std::vector<float> wings(23, 0);
    for (int c = 1; c <= 22; ++c) {
        wings[static_cast<size_t>(c)] =
            static_cast<float>(ShipPixels(Frame(turned, FrameAfter(c)), Paint::Green));
    }
    for (int c = 8; c <= 10; ++c) {
        EXPECT_LT(wings[static_cast<size_t>(c)], levelWings * 0.35f) << "cycle " << c << ": fully banked";
    }
    for (int c = 11; c <= 15; ++c) {
        EXPECT_GT(wings[static_cast<size_t>(c)], wings[static_cast<size_t>(c - 1)] + 60)
            << "cycle " << c << ": one frame back toward level";
    }
    for (int c = 18; c <= 22; ++c) {
        EXPECT_NEAR(wings[static_cast<size_t>(c)], levelWings, levelWings * 0.08f)
            << "cycle " << c << ": level";
    }
}

// Pixels that the torpedoes changed: the same run without fire is the reference, as firing moves
// nothing else.
std::vector<Blob> Changed(const Bmp& with, const Bmp& without) {
    Bmp changed = with;
    for (size_t i = 0; i < with.pixels.size() && i < without.pixels.size(); ++i) {
        const int delta = Red(with.pixels[i]) + Green(with.pixels[i]) + Blue(with.pixels[i]) -
                          Red(without.pixels[i]) - Green(without.pixels[i]) - Blue(without.pixels[i]);
        // Marked as a pure green pixel for Blobs.
        changed.pixels[i] = delta > 30 ? 0x0000FF00u : 0;
    }
    return Blobs(changed, Paint::Green);
}

TEST_F(NavrelRun, FireHeldShootsEveryFourthCycleFromTheShipAheadAtTwentyPixelsACycle) {
    // The first shot waits for the reload: cycles 4, 8 and 12 of the run.
    constexpr int Shown = 13;
    const game_run::GameRun fired =
        RunNavrel("fired", std::to_string(FrameAfter(Shown)), Hold("SPACE", 0, 20), FrameAfter(Shown));
    const game_run::GameRun calm =
        RunNavrel("calm", std::to_string(FrameAfter(Shown)), "", FrameAfter(Shown));
    ASSERT_EQ(fired.exitCode, 0);
    const std::vector<Blob> torpedoes =
        Changed(Frame(fired, FrameAfter(Shown)), Frame(calm, FrameAfter(Shown)));
    ASSERT_EQ(torpedoes.size(), 3u);
    std::vector<float> xs;
    for (const Blob& t : torpedoes) {
        EXPECT_NEAR(t.y, StartY, 3);
        xs.push_back(t.x);
    }
    std::sort(xs.begin(), xs.end());
    // Moved once, five and nine times: 20, 100 and 180 pixels ahead of the ship.
    EXPECT_NEAR(xs[0], Start0 + 20, 3);
    EXPECT_NEAR(xs[1], Start0 + 100, 3);
    EXPECT_NEAR(xs[2], Start0 + 180, 3);
}

TEST_F(NavrelRun, FireHeldRestartsOneTorpedoSoundAsAStreamThatNeverPilesUp) {
    constexpr int HeldCycles = 120;
    const game_run::GameRun single = RunNavrel("single", "", Hold("SPACE", 10, 1), FrameAfter(60), true);
    const game_run::GameRun held =
        RunNavrel("held", "", Hold("SPACE", 10, HeldCycles), FrameAfter(10 + HeldCycles + 60), true);
    ASSERT_EQ(held.exitCode, 0);
    const game_run::Audio one = single.Sound();
    const game_run::Audio stream = held.Sound();
    ASSERT_GT(one.sampleRate, 0);
    ASSERT_EQ(stream.sampleRate, one.sampleRate);
    const double total = static_cast<double>(stream.samples.size()) / 2 / stream.sampleRate;
    const int shotPeak = one.Peak(0, 10);
    ASSERT_GT(shotPeak, 2000) << "a shot is heard";
    // Where the first shot starts: the first sound in the run.
    double first = -1;
    for (double t = 0; t < total; t += 0.005) {
        if (stream.Peak(t, t + 0.005) > shotPeak / 10) {
            first = t;
            break;
        }
    }
    ASSERT_GE(first, 0);
    // A shot every 4 cycles for two seconds: sound in every tenth of a second, never louder than
    // one shot (each restart cuts the last one off instead of adding to it).
    const double heldSeconds = (HeldCycles - 8) / 60.0;
    for (double t = first; t < first + heldSeconds; t += 0.1) {
        EXPECT_GT(stream.Peak(t, t + 0.1), shotPeak / 4) << "at " << t << " s";
    }
    EXPECT_LE(stream.Peak(0, total), shotPeak * 11 / 10);
    // Released: the last shot fades out and the game is quiet.
    EXPECT_LT(stream.Peak(first + heldSeconds + 0.5, total), shotPeak / 50);
}

TEST_F(NavrelRun, BothPlayersThrustingMeetAndThePushSlowsThemApartFromPassingThrough) {
    // Up and W: the ships fly at each other along y 200, 0.4 pixels a cycle faster each cycle, one
    // the other's mirror image about x 400.
    constexpr int Last = 60;
    const game_run::GameRun run = RunNavrel(
        "meet", Frames(10, Last), Hold("UP", 0, Last + 5) + Hold("W", 0, Last + 5), FrameAfter(Last));
    ASSERT_EQ(run.exitCode, 0);
    // Player 1's ship, drawn last, is never covered: its x from its wings, their offset from the ship
    // read off the marker while the ships are far apart. Their distance follows from the mirror.
    const Bmp early = Frame(run, FrameAfter(10));
    const float wingOffset = Ship(early, Paint::Violet).x - (Marker(early, Paint::Violet).x + 100.5f);
    std::vector<float> d;
    for (int c = 10; c <= Last; ++c) {
        const Blob ship = Ship(Frame(run, FrameAfter(c)), Paint::Violet);
        EXPECT_NEAR(ship.y, StartY, 3) << "cycle " << c;
        d.push_back(std::abs(2 * (ship.x - wingOffset) - Width));
    }
    auto at = [&](int c) { return d[static_cast<size_t>(c - 10)]; };
    int entered = -1;
    for (int c = 11; c < Last - 12; ++c) {
        if (at(c) < 50 && at(c - 1) >= 50) {
            entered = c;
            break;
        }
    }
    ASSERT_GT(entered, 0) << "the ships come within 50 pixels";
    const float before = at(entered - 1) - at(entered);
    const float after = at(entered) - at(entered + 1);
    EXPECT_GT(before, 14) << "they close in fast";
    EXPECT_LT(after, before * 0.65f) << "the push takes half of their speed";
    // Pushed every cycle while close, they creep (half a pixel a cycle each, the thrust's own
    // gain): no pass at speed, which would have taken them 140 pixels apart again.
    EXPECT_LT(at(entered + 2) - at(entered + 12), 25);
    EXPECT_LT(at(entered + 12), 40);
    // Once past each other the push drives them apart, and they part for good.
    EXPECT_GT(at(Last), 150);
}

}  // namespace
