// Whole runs of BrambletQ on the headless host with media made to be read back: where the pieces
// stand in the captured frames, when the sounds start and at what pitch, how the music swells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "puzzle_media.h"
#include "samples/game_run.h"

namespace puzzle_run {
namespace {

using captured_frame::Blue;
using captured_frame::Bmp;
using captured_frame::Green;
using captured_frame::Red;

// The script's frame at which the game draws after its first cycle, found once per test program.
int firstGameFrame = 0;

const char* const Desktop =
    "desktop 1280 1024 16 60\n"
    "answer No\n";  // "Do you want to play this game in fullscreen mode?"

// The frame that shows the game after `cycle` cycles.
int FrameOfCycle(int cycle) {
    return firstGameFrame + cycle - 1;
}

std::string Frames(std::initializer_list<int> cycles) {
    std::string line = "capture";
    for (const int cycle : cycles) {
        line += " " + std::to_string(FrameOfCycle(cycle));
    }
    return line + "\n";
}

// A key pressed in `cycle` (down after the frame before it, up two frames later).
std::string Press(const char* key, int cycle) {
    return "frame " + std::to_string(FrameOfCycle(cycle - 1)) + " key-down " + key + "\nframe " +
           std::to_string(FrameOfCycle(cycle + 1)) + " key-up " + key + "\n";
}

std::string Hold(const char* key, int fromCycle, int toCycle) {
    return "frame " + std::to_string(FrameOfCycle(fromCycle - 1)) + " key-down " + key + "\nframe " +
           std::to_string(FrameOfCycle(toCycle)) + " key-up " + key + "\n";
}

std::string EndAfter(int cycle) {
    return "frame " + std::to_string(FrameOfCycle(cycle)) + " close\nanswer Yes\n";
}

// The run folders of the current test: its frames take megabytes each, so a test that passes
// leaves none behind.
std::vector<std::filesystem::path> runFolders;

game_run::GameRun RunBramblet(const std::string& script, const std::vector<uint8_t>& music, bool withSound) {
    game_run::RunOptions options;
    options.files = PuzzleMedia(music);
    options.withSound = withSound;
    game_run::GameRun run = game_run::RunGame(BRAMBLETQ_PROGRAM, std::string(Desktop) + script, options);
    runFolders.push_back(run.folder);
    return run;
}

// The board in a frame as a picture like the rules' tests use: '#' where a piece shows (a channel
// of its colour far above what the background and the well show), '.' elsewhere; rows 12 (the top
// of a new triple) to 0, the top row first. Row 13 lies above the screen and never holds a piece.
std::string Board(const Bmp& frame) {
    if (frame.width != 1070 || frame.height != 856) {
        return "no frame of 1070 x 856";
    }
    std::string picture;
    for (int row = 12; row >= 0; --row) {
        for (int col = 0; col < 6; ++col) {
            const uint32_t pixel = frame.At(col * 64 + 158, 804 - row * 64);
            picture += std::max(Red(pixel), Green(pixel)) >= 160 ? '#' : '.';
        }
        picture += row > 0 ? "\n" : "";
    }
    return picture;
}

std::string Picture(std::initializer_list<const char*> rows) {
    std::string picture;
    for (const char* row : rows) {
        picture += (picture.empty() ? "" : "\n") + std::string(row);
    }
    return picture;
}

// The pixels of a rectangle, for comparing a part of two frames.
std::vector<uint32_t> Area(const Bmp& frame, int left, int top, int right, int bottom) {
    std::vector<uint32_t> pixels;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            pixels.push_back(frame.At(x, y));
        }
    }
    return pixels;
}

// One sound heard in the mix: where it starts and ends (stereo frames), when it starts (seconds)
// and its pitch from its zero crossings (a mixture of two sounds gives neither's pitch).
struct Heard {
    size_t begin, end;
    double start;
    double hz;
};

// The sounds in the left channel: stretches louder than a quiet floor, split where the mix falls
// silent for more than 3 ms.
std::vector<Heard> HeardSounds(const game_run::Audio& audio) {
    std::vector<Heard> heard;
    const size_t frames = audio.samples.size() / 2;
    const auto rate = static_cast<double>(audio.sampleRate);
    const auto allowedGap = static_cast<size_t>(0.003 * rate);
    const auto left = [&](size_t i) { return audio.samples[2 * i]; };
    size_t i = 0;
    while (i < frames) {
        if (std::abs(left(i)) < 1000) {
            ++i;
            continue;
        }
        const size_t begin = i;
        size_t last = i;
        int crossings = 0;
        for (; i < frames && i - last <= allowedGap; ++i) {
            last = std::abs(left(i)) >= 1000 ? i : last;
            crossings += i > begin && (left(i) >= 0) != (left(i - 1) >= 0) ? 1 : 0;
        }
        const double seconds = static_cast<double>(last + 1 - begin) / rate;
        heard.push_back({begin, last + 1, static_cast<double>(begin) / rate, crossings / (2 * seconds)});
    }
    return heard;
}

std::vector<Heard> AtPitch(const std::vector<Heard>& heard, double hz) {
    std::vector<Heard> matching;
    for (const Heard& h : heard) {
        if (std::abs(h.hz - hz) < hz * 0.03) {
            matching.push_back(h);
        }
    }
    return matching;
}

// The amplitude of the `hz` component of a stretch of the left channel (Goertzel's filter): a sine
// of amplitude A at that pitch throughout gives about A, whatever else sounds with it.
double Component(const game_run::Audio& audio, const Heard& h, double hz) {
    const double w = 2 * 3.14159265358979323846 * hz / audio.sampleRate;
    double s1 = 0, s2 = 0;
    for (size_t i = h.begin; i < h.end; ++i) {
        const double s0 = audio.samples[2 * i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
    return 2 * std::sqrt(std::max(0.0, power)) / static_cast<double>(h.end - h.begin);
}

class PuzzleRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (firstGameFrame != 0) {
            return;
        }
        // The loading screen's frames are black below the well; the game's first frame shows its
        // light-blue bottom there.
        const game_run::GameRun run =
            RunBramblet("capture all\nframe 40 close\nanswer Yes\n", SilentMusic(2), false);
        for (int frame = 1; frame <= 40; ++frame) {
            const Bmp bmp = run.Capture(frame);
            if (bmp.width == 1070 && Blue(bmp.At(320, 820)) > 60) {
                firstGameFrame = frame;
                break;
            }
        }
        RemoveRunFolders();
    }
    static void TearDownTestSuite() { RemoveRunFolders(); }
    static void RemoveRunFolders() {
        for (const std::filesystem::path& folder : runFolders) {
            std::filesystem::remove_all(folder);
        }
        runFolders.clear();
    }
    void SetUp() override { ASSERT_NE(firstGameFrame, 0) << "no frame of the game in its first 40 frames"; }
    void TearDown() override {
        if (HasFailure()) {
            runFolders.clear();  // kept for a look at what the game showed
        } else {
            RemoveRunFolders();
        }
    }
};

TEST_F(PuzzleRun, WithoutKeysTheFirstTripleLandsAfter418CyclesWithTheStickSound) {
    // A seed whose first triple holds two kinds, so that its landing does not match.
    const game_run::GameRun run = RunBramblet(
        "wall-clock 1000000002\n" + Frames({1, 37, 38, 416, 417, 418}) + EndAfter(760), SilentMusic(2), true);
    ASSERT_EQ(run.exitCode, 0);
    // One row down every 38 cycles: the first fall step in cycle 38.
    EXPECT_EQ(Board(run.Capture(FrameOfCycle(1))), Board(run.Capture(FrameOfCycle(37))));
    EXPECT_EQ(Board(run.Capture(FrameOfCycle(38))),
              Picture({"......", "...#..", "...#..", "...#..", "......", "......", "......", "......",
                       "......", "......", "......", "......", "......"}));
    // On the floor since cycle 380; it lands in the next step, cycle 418, and the next triple
    // starts in that cycle.
    EXPECT_EQ(Board(run.Capture(FrameOfCycle(417))),
              Picture({"......", "......", "......", "......", "......", "......", "......", "......",
                       "......", "......", "...#..", "...#..", "...#.."}));
    EXPECT_EQ(Board(run.Capture(FrameOfCycle(418))),
              Picture({"...#..", "...#..", "...#..", "......", "......", "......", "......", "......",
                       "......", "......", "...#..", "...#..", "...#.."}));
    // The score changes with the landing, not before.
    const auto score = [&](int cycle) { return Area(run.Capture(FrameOfCycle(cycle)), 700, 170, 960, 205); };
    EXPECT_EQ(score(416), score(417));
    EXPECT_NE(score(417), score(418));

    // The landing sticks at 0.75 of the recorded rate (every piece rests), and so does the next
    // triple's 304 cycles later: eight steps of 38 cycles down to the first triple.
    const std::vector<Heard> heard = HeardSounds(run.Sound());
    ASSERT_EQ(heard.size(), 2u);
    for (const Heard& h : heard) {
        EXPECT_NEAR(h.hz, 0.75 * StickHz, 20);
    }
    EXPECT_NEAR(heard[1].start - heard[0].start, 304 / 60.0, 0.03);
}

TEST_F(PuzzleRun, LeftReachesColumnZeroAndHeldUpCyclesEveryFourteenCycles) {
    std::string script = Frames({99, 101, 111, 121, 131, 149});
    for (const int cycle : {100, 110, 120, 130}) {
        script += Press("LEFT", cycle);
    }
    // Up held for 60 cycles; a Left press against the wall in between must not delay the repeats.
    script += Hold("UP", 150, 210) + Press("LEFT", 157) + EndAfter(240);
    const game_run::GameRun run = RunBramblet(script, SilentMusic(2), true);
    ASSERT_EQ(run.exitCode, 0);
    const auto column = [&](int cycle) {
        const std::string board = Board(run.Capture(FrameOfCycle(cycle)));
        std::set<int> columns;
        int pieces = 0;
        for (size_t i = 0; i < board.size(); ++i) {
            if (board[i] == '#') {
                columns.insert(static_cast<int>(i % 7));
                ++pieces;
            }
        }
        return pieces == 3 && columns.size() == 1 ? *columns.begin() : -1;
    };
    EXPECT_EQ(column(99), 3);
    EXPECT_EQ(column(101), 2);
    EXPECT_EQ(column(111), 1);
    EXPECT_EQ(column(121), 0);
    EXPECT_EQ(column(131), 0);  // the fourth press is refused
    EXPECT_EQ(column(149), 0);

    const std::vector<Heard> spins = AtPitch(HeardSounds(run.Sound()), SpinHz);
    ASSERT_EQ(spins.size(), 5u) << "at the press and after 14, 28, 42 and 56 cycles";
    for (size_t i = 1; i < spins.size(); ++i) {
        EXPECT_NEAR(spins[i].start - spins[i - 1].start, 14 / 60.0, 0.01) << i;
    }
}

TEST_F(PuzzleRun, SpaceHeldStacksToGameOverAndAKeyStartsTheNextGameInThatCycle) {
    constexpr int keyCycle = 600;  // the game is over by cycle 320
    const std::string script = Frames({keyCycle - 4, keyCycle - 3, keyCycle - 2, keyCycle - 1, keyCycle}) +
                               Hold("SPACE", 1, keyCycle - 10) + Press("RETURN", keyCycle) +
                               EndAfter(keyCycle + 5);
    const game_run::GameRun run = RunBramblet(script, SilentMusic(2), true);
    ASSERT_EQ(run.exitCode, 0);
    const game_run::Audio audio = run.Sound();
    const std::vector<Heard> heard = HeardSounds(audio);
    // The game-over sound once, however long the game stands over (it may start with the last
    // landing's sound).
    const auto gameOvers = std::count_if(
        heard.begin(), heard.end(), [&](const Heard& h) { return Component(audio, h, GameOverHz) > 4000; });
    EXPECT_EQ(gameOvers, 1);
    // Each match poofs at n / 3 of the recorded rate for its n run memberships; there are some.
    int poofs = 0;
    for (const Heard& h : heard) {
        if (h.hz > 2000 && Component(audio, h, GameOverHz) < 1000) {
            ++poofs;
            const double memberships = h.hz / PoofHz * 3;
            EXPECT_NEAR(memberships, std::round(memberships), 0.1) << h.hz;
            EXPECT_GE(std::round(memberships), 3) << h.hz;
        }
    }
    EXPECT_GT(poofs, 0);

    // Over: the picture darkened by half (the grey background shows 12 instead of 24) and "GAME
    // OVER" from (210, 440) in red and a green that changes from frame to frame.
    std::set<int> greens;
    for (int cycle = keyCycle - 4; cycle < keyCycle; ++cycle) {
        const Bmp frame = run.Capture(FrameOfCycle(cycle));
        const uint32_t background = frame.At(60, 600);
        EXPECT_LE(Green(background), 14) << cycle;
        EXPECT_GE(Green(background), 8) << cycle;
        const uint32_t letter = frame.At(214, 470);  // the G's bar
        EXPECT_GE(Red(letter), 200) << cycle;
        EXPECT_LE(Blue(letter), Red(letter) - 100) << cycle;
        greens.insert(Green(letter));
    }
    EXPECT_GE(greens.size(), 2u);
    // The key resets the game and the new triple comes in the same cycle.
    EXPECT_EQ(Board(run.Capture(FrameOfCycle(keyCycle))),
              Picture({"...#..", "...#..", "...#..", "......", "......", "......", "......", "......",
                       "......", "......", "......", "......", "......"}));
}

TEST_F(PuzzleRun, TheMusicFadesInOverItsFirstSecondAndRepeats) {
    // A two-second chord: each pass strikes it anew, and the passes after the fade-in sound alike.
    const game_run::GameRun run = RunBramblet(EndAfter(420), ChordMusic(2), true);
    ASSERT_EQ(run.exitCode, 0);
    const game_run::Audio audio = run.Sound();
    // The second pass starts with the first loud stroke; the first pass began two seconds before.
    double second = -1;
    for (size_t i = 0; i < audio.samples.size(); i += 2) {
        if (std::abs(audio.samples[i]) > 2000) {
            second = static_cast<double>(i / 2) / audio.sampleRate;
            break;
        }
    }
    ASSERT_GE(second, 2.0) << "the first pass is as loud as the later ones: no fade-in";
    const double first = second - 2.0;
    const auto ratio = [&](double offset) {
        return static_cast<double>(audio.Peak(first + offset, first + offset + 0.1)) /
               audio.Peak(second + offset, second + offset + 0.1);
    };
    EXPECT_LT(ratio(0.0), 0.1);
    EXPECT_LT(ratio(0.4), 0.7);
    EXPECT_GT(ratio(0.4), ratio(0.0));
    EXPECT_NEAR(ratio(1.2), 1.0, 0.1);  // the fade is over after a second
    // It goes on repeating.
    for (const double pass : {second + 2, second + 4}) {
        EXPECT_NEAR(audio.Peak(pass, pass + 0.1), audio.Peak(second, second + 0.1), 100) << pass;
    }
}

// With the media the media program makes: everything loads without a box and the game draws.
TEST(PuzzleRunWithItsMedia, LoadsEverythingAndPlays) {
    if (!std::filesystem::exists(game_run::MediaTree() / "BrambletImages")) {
        GTEST_SKIP() << "the media program's BrambletImages are not in " << game_run::MediaTree();
    }
    game_run::RunOptions options;
    options.mediaFolders = {"BrambletImages", "BrambletSounds"};
    const game_run::GameRun run = game_run::RunGame(
        BRAMBLETQ_PROGRAM, std::string(Desktop) + "capture 120\nframe 120 close\nanswer Yes\n", options);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.BoxLog().size(), 2u) << "only the full-screen question and the exit question";
    const std::vector<std::string> log = run.DebugLog();
    for (const char* file : {"text.gif", "aliens.jpg", "stars.jpg", "zap.bmp", "gameover.wav", "poof.wav",
                             "spin.wav", "stick.wav"}) {
        EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& line) {
            return line.find(file) != std::string::npos;
        })) << file;
    }
    const Bmp frame = run.Capture(120);
    ASSERT_EQ(frame.width, 1070);
    EXPECT_GT(Blue(frame.At(320, 820)), 60);  // the well's light-blue bottom
    if (!HasFailure()) {
        std::filesystem::remove_all(run.folder);
    }
}

}  // namespace
}  // namespace puzzle_run
