// Whole runs of SkyrendQ on the headless host, seen from outside: the first enemy and the first shot,
// the firing city and the burst at the crosshair's height, a shot bursting an enemy, a hit city
// sinking, the pause, the crosshair held inside the aiming area, and the three burst colours.
//
// Frames and cycles: once the game runs, the headless host presents one frame a cycle, a few frames
// behind the cycle count (the loading screen's frames come first). The tests place their input and
// captures with a margin of several frames around what they look for.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "samples/game_run.h"

namespace {

using captured_frame::Bmp;
using Pixel = uint32_t;

using captured_frame::Blue;
using captured_frame::Green;
using captured_frame::Red;

// An enemy missile's dash: pure red, drawn over the sky once the help overlay has gone.
bool IsEnemyDash(Pixel p) {
    return Red(p) >= 200 && Green(p) <= 10 && Blue(p) <= 10;
}
// Anything in a city's colour (a trail, a burst, a city): every city colour has all three channels
// at 81 or more, and the sky has neither red nor green.
bool IsCityColoured(Pixel p) {
    return Red(p) > 60 && Green(p) > 60;
}

// The crosshair: a green ring with ticks, drawn additively.
bool IsCrosshair(Pixel p) {
    return Green(p) > 80 && Green(p) > Red(p);
}
// "Paused": yellow, outlined in black.
bool IsYellow(Pixel p) {
    return Red(p) > 30 && Green(p) > 30 && Blue(p) < Red(p) / 2 && std::abs(Red(p) - Green(p)) < 40;
}

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
};

struct Blob {
    int count = 0;
    double x = 0;
    double y = 0;
};

// The pixels of `box` that `is` accepts: how many, and their centre.
Blob Find(const Bmp& frame, const Box& box, const std::function<bool(Pixel)>& is) {
    Blob blob;
    for (int y = std::max(0, box.top); y < std::min(frame.height, box.bottom); ++y) {
        for (int x = std::max(0, box.left); x < std::min(frame.width, box.right); ++x) {
            if (is(frame.At(x, y))) {
                ++blob.count;
                blob.x += x;
                blob.y += y;
            }
        }
    }
    if (blob.count > 0) {
        blob.x /= blob.count;
        blob.y /= blob.count;
    }
    return blob;
}

std::string Frames(int from, int to) {
    std::ostringstream list;
    for (int frame = from; frame <= to; ++frame) {
        list << " " << frame;
    }
    return list.str();
}

// A key pressed at `frame` and let go at the next.
std::string Press(int frame, const char* key) {
    std::ostringstream lines;
    lines << "frame " << frame << " key-down " << key << "\nframe " << frame + 1 << " key-up " << key << "\n";
    return lines.str();
}

std::string MoveMouse(int frame, int x, int y) {
    std::ostringstream line;
    line << "frame " << frame << " mouse-move " << x << " " << y << "\n";
    return line.str();
}

class SkyrendRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(game_run::MediaTree() / "SkyrendImages")) {
            GTEST_SKIP() << "the media tree has no SkyrendImages: build the samples_media target";
        }
    }

    // Runs the game in a window until `lastFrame` with `script`; `name` tells runs of one test apart.
    static game_run::GameRun Run(const std::string& script, int lastFrame, const std::string& name = "") {
        std::ostringstream full;
        full << "answer No\n" << script << "frame " << lastFrame << " close\nanswer Yes\n";
        game_run::RunOptions options;
        options.mediaFolders = {"SkyrendImages"};
        if (!name.empty()) {
            const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
            options.runName = std::string(test->test_suite_name()) + "_" + test->name() + "_" + name;
        }
        game_run::GameRun run = game_run::RunGame(SKYREND_PROGRAM, full.str(), options);
        EXPECT_EQ(run.exitCode, 0);
        return run;
    }

    // The first of the frames from..to (all captured) that shows an enemy dash near the top.
    static std::optional<int> FirstEnemyFrame(const game_run::GameRun& run, int from, int to) {
        for (int frame = from; frame <= to; ++frame) {
            if (Find(run.Capture(frame), Box{0, 0, 800, 45}, IsEnemyDash).count > 0) {
                return frame;
            }
        }
        return std::nullopt;
    }
};

TEST_F(SkyrendRun, StartsInAWindowWithTheHelpOverTheBattlefield) {
    const game_run::GameRun run = Run("capture 160\n", 170);
    const std::vector<std::string> boxes = run.BoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("fullscreen"), std::string::npos);
    EXPECT_NE(boxes[1].find("Are you sure you want to exit?"), std::string::npos);
    const Bmp frame = run.Capture(160);
    ASSERT_EQ(frame.width, 800);
    ASSERT_EQ(frame.height, 600);
    // The help text in red in the middle; the ground's brown at the bottom.
    EXPECT_GT(
        Find(frame, Box{288, 295, 520, 320}, [](Pixel p) { return Red(p) > 100 && Green(p) < 40; }).count,
        50);
    const Pixel ground = frame.At(400, 595);
    EXPECT_GT(Red(ground), Green(ground));
    EXPECT_GT(Green(ground), Blue(ground));
}

// The first enemy comes at cycle 159 and the help is gone 40 cycles later; the cities are charged
// one cycle after that. Space fires from the charged city nearest the crosshair in x, and the shot
// bursts at the crosshair.
TEST_F(SkyrendRun, FirstEnemyFirstShotAndItsBurstAtTheCrosshair) {
    std::string script = "capture" + Frames(160, 185) + Frames(200, 225) + " 250 400\n";
    script += MoveMouse(150, 620, 120);
    script += Press(200, "SPACE");     // before the cities are charged: nothing
    script += Press(232, "SPACE");     // after: city 5 (x 600) is nearest to x 620
    script += MoveMouse(240, 40, 40);  // the crosshair out of the way of the burst
    const game_run::GameRun run = Run(script, 410);

    const std::optional<int> enemy = FirstEnemyFrame(run, 160, 185);
    ASSERT_TRUE(enemy.has_value()) << "no enemy near the top in frames 160 to 185";
    EXPECT_TRUE(FirstEnemyFrame(run, 160, *enemy - 1) == std::nullopt);

    // The help overlay has gone once the sky at the top is as bright as it stays.
    const Pixel clearSky = run.Capture(225).At(400, 2);
    int helpGone = -1;
    for (int frame = 200; frame <= 225 && helpGone == -1; ++frame) {
        helpGone = run.Capture(frame).At(400, 2) == clearSky ? frame : -1;
    }
    // Its last faint steps (an alpha of 1 or 2) leave no trace in the 16-bit picture.
    EXPECT_NEAR(helpGone - *enemy, 39, 2);

    // Fired before the charge was full, nothing rose; fired after, a trail rises from city 5 only.
    // (The sky is looked at above the cities' spires, which reach up to y 425.)
    const Box aboveCity5{570, 200, 650, 420};
    const Box skyBelowCrosshair{0, 150, 800, 420};
    EXPECT_EQ(Find(run.Capture(225), skyBelowCrosshair, IsCityColoured).count, 0)
        << "a shot rose before the cities were charged";
    const Blob trail = Find(run.Capture(250), aboveCity5, IsCityColoured);
    EXPECT_GT(trail.count, 10);
    EXPECT_EQ(Find(run.Capture(250), Box{0, 150, 560, 420}, IsCityColoured).count, 0);
    EXPECT_EQ(Find(run.Capture(250), Box{660, 150, 800, 420}, IsCityColoured).count, 0);

    const Blob burst = Find(run.Capture(400), Box{540, 40, 700, 200}, IsCityColoured);
    EXPECT_GT(burst.count, 300);
    EXPECT_NEAR(burst.x, 620, 8);
    EXPECT_NEAR(burst.y, 120, 10);
}

// P stops the world and shows "Paused" while the help overlay keeps fading with its text hidden;
// P again lets the world go on where it stood.
TEST_F(SkyrendRun, PauseStopsTheWorldWhileTheHelpFades) {
    std::string script = "capture 100 150 250 410 440 470\n";
    script += Press(40, "P");
    script += Press(200, "P");
    script += Press(400, "P");
    script += Press(450, "P");
    const game_run::GameRun run = Run(script, 475);

    const Box pausedText{352, 296, 420, 318};
    const Box helpTextStart{288, 296, 350, 318};
    const auto isHelpRed = [](Pixel p) { return Red(p) > 30 && Green(p) < 15; };
    for (const int frame : {100, 150}) {
        const Bmp picture = run.Capture(frame);
        EXPECT_GT(Find(picture, pausedText, IsYellow).count, 20) << "frame " << frame;
        EXPECT_EQ(Find(picture, helpTextStart, isHelpRed).count, 0) << "frame " << frame;
    }
    EXPECT_GT(Blue(run.Capture(150).At(400, 2)), Blue(run.Capture(100).At(400, 2)) + 20)
        << "the help overlay did not fade while paused";

    // The world stood still for 160 cycles: no enemy yet where one would have come at cycle 159.
    EXPECT_EQ(Find(run.Capture(250), Box{0, 0, 800, 539}, IsEnemyDash).count, 0);

    // Paused again: the enemies stand where they were; after P they fly on.
    const Bmp first = run.Capture(410);
    const Bmp second = run.Capture(440);
    const Box sky{0, 0, 800, 539};
    const Blob before = Find(first, sky, IsEnemyDash);
    ASSERT_GT(before.count, 0);
    const Blob during = Find(second, sky, IsEnemyDash);
    EXPECT_EQ(during.count, before.count);
    EXPECT_EQ(during.x, before.x);
    EXPECT_EQ(during.y, before.y);
    EXPECT_GT(Find(second, pausedText, [](Pixel p) { return Red(p) > 200 && Green(p) > 200 && Blue(p) < 60; })
                  .count,
              20);
    const Blob after = Find(run.Capture(470), sky, IsEnemyDash);
    EXPECT_GT(after.y, during.y + 3);
}

// The crosshair is the mouse pointer held inside x 32..768 and y 32..359; the arrow keys move it 6
// pixels sideways and 4 up or down a cycle, and opposite keys cancel.
TEST_F(SkyrendRun, TheCrosshairStaysInsideTheAimingArea) {
    std::string script = "capture 225 245 249 265 275\n";
    script += MoveMouse(220, 795, 595);
    script += "frame 230 key-down LEFT\nframe 230 key-down UP\nframe 240 key-up LEFT\nframe 240 key-up UP\n";
    script +=
        "frame 250 key-down LEFT\nframe 250 key-down RIGHT\nframe 260 key-up LEFT\nframe 260 key-up RIGHT\n";
    script += MoveMouse(270, 3, 2);
    const game_run::GameRun run = Run(script, 280);

    const auto crosshairNear = [&](int frame, int x, int y) {
        return Find(run.Capture(frame), Box{x - 40, y - 40, x + 41, y + 41}, IsCrosshair);
    };
    const Blob corner = crosshairNear(225, 768, 359);
    ASSERT_GT(corner.count, 20);
    EXPECT_NEAR(corner.x, 768, 1.5);
    EXPECT_NEAR(corner.y, 359, 1.5);

    // Left and up for about ten cycles: 6 and 4 pixels a cycle.
    const Blob moved = crosshairNear(245, 708, 319);
    ASSERT_GT(moved.count, 20);
    const double cycles = (768 - moved.x) / 6;
    EXPECT_NEAR(cycles, 10, 1.2);
    EXPECT_NEAR(359 - moved.y, 4 * cycles, 1.5);

    const Blob before = crosshairNear(249, static_cast<int>(moved.x), static_cast<int>(moved.y));
    const Blob after = crosshairNear(265, static_cast<int>(moved.x), static_cast<int>(moved.y));
    EXPECT_NEAR(after.x, before.x, 1.0) << "left and right together moved the crosshair";
    EXPECT_NEAR(after.y, before.y, 1.0);

    const Blob topLeft = crosshairNear(275, 32, 32);
    ASSERT_GT(topLeft.count, 20);
    EXPECT_NEAR(topLeft.x, 32, 1.5);
    EXPECT_NEAR(topLeft.y, 32, 1.5);

    // The charged city nearest the crosshair in x, the one that would fire, is drawn brightened:
    // city 6 while the crosshair is on the right, city 0 once it is on the left.
    const auto brightness = [&](int frame, int city) {
        long sum = 0;
        const Bmp picture = run.Capture(frame);
        for (int y = 460; y < 539; ++y) {
            for (int x = 100 * (city + 1) - 15; x < 100 * (city + 1) + 15; ++x) {
                const Pixel p = picture.At(x, y);
                sum += Red(p) + Green(p) + Blue(p);
            }
        }
        return sum;
    };
    EXPECT_GT(brightness(225, 6), brightness(275, 6) * 5 / 4);
    EXPECT_GT(brightness(275, 0), brightness(225, 0) * 5 / 4);
}

// Every city fires once, each shot aimed 439 pixels above its own city; the bursts take the
// picture of their city's strongest channel: red, green and blue ones all show.
TEST_F(SkyrendRun, BurstsComeInTheThreeColoursOfTheirCities) {
    std::string script = "capture 445\n";
    for (int city = 0; city < 7; ++city) {
        script += MoveMouse(230 + 3 * city, 100 + 100 * city, 100);
        script += Press(231 + 3 * city, "SPACE");
    }
    script += MoveMouse(260, 40, 500);
    const game_run::GameRun run = Run(script, 450);

    const Bmp picture = run.Capture(445);
    bool seen[3] = {false, false, false};
    for (int city = 0; city < 7; ++city) {
        const int x = 100 + 100 * city;
        long sum[3] = {0, 0, 0};
        for (int y = 85; y < 125; ++y) {
            for (int dx = -15; dx < 15; ++dx) {
                const Pixel p = picture.At(x + dx, y);
                sum[0] += Red(p);
                sum[1] += Green(p);
                sum[2] += Blue(p);
            }
        }
        ASSERT_GT(sum[0] + sum[1], 30L * 40 * 60) << "no burst over city " << city;
        const int strongest = sum[0] >= sum[1] && sum[0] >= sum[2] ? 0 : sum[1] >= sum[2] ? 1 : 2;
        seen[strongest] = true;
    }
    EXPECT_TRUE(seen[0]) << "no red burst";
    EXPECT_TRUE(seen[1]) << "no green burst";
    EXPECT_TRUE(seen[2]) << "no blue burst";
}

// The first enemy flies unopposed in one run; in a second, the shot is aimed where that enemy will be
// when the shot bursts, and the enemy is gone from there.
TEST_F(SkyrendRun, AShotBurstingAtAnEnemyDestroysIt) {
    // Once the help has gone (its text is red too) and before the second enemy comes.
    const game_run::GameRun unopposed = Run("capture 230 290 480\n", 485, "unopposed");
    const Blob at230 = Find(unopposed.Capture(230), Box{0, 0, 800, 539}, IsEnemyDash);
    const Blob at290 = Find(unopposed.Capture(290), Box{0, 0, 800, 539}, IsEnemyDash);
    ASSERT_GT(at230.count, 0);
    ASSERT_GT(at290.count, 0);
    const double vx = (at290.x - at230.x) / 60;
    const double vy = (at290.y - at230.y) / 60;
    const auto enemyAt = [&](double frame) {
        return std::pair<double, double>{at230.x + vx * (frame - 230), at230.y + vy * (frame - 230)};
    };

    // A shot fired at frame 235 rises from about 75 pixels above the ground and peaks after
    // sqrt(2 h / gravity) cycles; aim at where the enemy is 10 frames after that.
    constexpr int fireFrame = 235;
    double aimX = 400;
    double aimY = 200;
    double burstFrame = fireFrame;
    for (int step = 0; step < 20; ++step) {
        burstFrame = fireFrame + std::sqrt(2 * (464 - aimY) / 0.03);
        std::tie(aimX, aimY) = enemyAt(burstFrame + 10);
    }
    ASSERT_GE(aimY, 40);
    ASSERT_LE(aimY, 355);
    ASSERT_GE(aimX, 40);
    ASSERT_LE(aimX, 760);
    const int checkFrame = static_cast<int>(burstFrame) + 60;
    ASSERT_LT(checkFrame, 480);

    std::string script = "capture " + std::to_string(checkFrame) + "\n";
    script += MoveMouse(fireFrame - 5, static_cast<int>(aimX), static_cast<int>(aimY));
    script += Press(fireFrame, "SPACE");
    script += MoveMouse(fireFrame + 5, 40, 40);
    const game_run::GameRun defended = Run(script, checkFrame + 5, "defended");

    const auto [enemyX, enemyY] = enemyAt(checkFrame);
    const Box aroundEnemy{static_cast<int>(enemyX) - 60, static_cast<int>(enemyY) - 60,
                          static_cast<int>(enemyX) + 60, static_cast<int>(enemyY) + 60};
    EXPECT_GT(Find(unopposed.Capture(480), Box{0, 0, 800, 539}, IsEnemyDash).count, 0);
    EXPECT_EQ(Find(defended.Capture(checkFrame), aroundEnemy, IsEnemyDash).count, 0)
        << "the enemy near (" << enemyX << ", " << enemyY << ") flew on";
    // Where it was, a burst glows.
    EXPECT_GT(Find(defended.Capture(checkFrame), aroundEnemy, [](Pixel p) { return Red(p) > 120; }).count,
              200);
}

// Left alone, the cities are hit one by one and sink until they are gone; when the last has gone, a
// new battle starts: the help overlay at full strength, all seven cities standing again, and the
// old missiles gone.
TEST_F(SkyrendRun, CitiesSinkWhenHitAndTheLastOneGoneStartsANewBattle) {
    constexpr int first = 300;
    constexpr int last = 5400;
    constexpr int step = 100;
    std::string script = "capture";
    for (int frame = first; frame <= last; frame += step) {
        script += " " + std::to_string(frame);
    }
    const game_run::GameRun run = Run(script + "\n", last + 5);

    // A city's height: how far above the ground its picture reaches at its centre.
    const auto cityHeights = [](const Bmp& frame) {
        std::vector<int> heights;
        for (int city = 0; city < 7; ++city) {
            const int x = 100 * (city + 1);
            int top = 539;
            for (int y = 300; y < 539 && top == 539; ++y) {
                if (Find(frame, Box{x - 10, y, x + 10, y + 1}, IsCityColoured).count > 3) {
                    top = y;
                }
            }
            heights.push_back(539 - top);
        }
        return heights;
    };
    const auto helpShows = [](const Bmp& frame) { return Blue(frame.At(400, 2)) < 90; };

    const std::vector<int> standing = cityHeights(run.Capture(first));
    for (const int height : standing) {
        EXPECT_GT(height, 60);
    }
    int newBattle = -1;
    std::vector<int> lowest = standing;
    int lowEnemies = 0;
    for (int frame = first + step; frame <= last && newBattle == -1; frame += step) {
        const Bmp picture = run.Capture(frame);
        if (helpShows(picture)) {
            newBattle = frame;
            break;
        }
        lowEnemies += Find(picture, Box{0, 320, 800, 539}, IsEnemyDash).count;
        const std::vector<int> heights = cityHeights(picture);
        for (int city = 0; city < 7; ++city) {
            lowest[city] = std::min(lowest[city], heights[city]);
        }
    }
    ASSERT_NE(newBattle, -1) << "no new battle by frame " << last;
    // The last city to go has sunk only partly by the last capture before the new battle.
    int sunkDeep = 0;
    for (int city = 0; city < 7; ++city) {
        EXPECT_LT(lowest[city], standing[city] - 20) << "city " << city << " was never drawn lowered";
        sunkDeep += lowest[city] < standing[city] - 40 ? 1 : 0;
    }
    EXPECT_GE(sunkDeep, 6);

    // Within a hundred cycles of the new battle, the overlay is still strong.
    EXPECT_LT(Blue(run.Capture(newBattle).At(400, 2)), 70);
    ASSERT_LE(newBattle + 300, last);
    const Bmp afterHelp = run.Capture(newBattle + 300);
    EXPECT_FALSE(helpShows(afterHelp));
    const std::vector<int> again = cityHeights(afterHelp);
    for (int city = 0; city < 7; ++city) {
        EXPECT_NEAR(again[city], standing[city], 3) << "city " << city;
    }
    // New enemies fall at most a pixel a cycle: none can be low yet, and the old ones have gone.
    EXPECT_GT(lowEnemies, 0);
    EXPECT_EQ(Find(run.Capture(newBattle + 200), Box{0, 320, 800, 539}, IsEnemyDash).count, 0);
}

}  // namespace
