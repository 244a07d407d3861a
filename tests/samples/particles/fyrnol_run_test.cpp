// Whole runs of FyrnolQ on the headless host: each draw layer removes its part of the picture, the
// help text's time, the feedback glow's outward smear and its empty start, and the mouse's spin and
// zoom seen in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "samples/game_run.h"

namespace {

using captured_frame::Bmp;

constexpr int Width = 1024;
constexpr int Height = 768;
// The loading screen presents the first frames; the game's own pictures start here, one cycle a
// frame: frame FirstGameFrame + c - 1 is drawn when c cycles have run.
constexpr int FirstGameFrame = 12;
// Rows the help text may touch.
constexpr int TextBottom = 40;
// One step of a 5-bit channel of the 16-bit screen as the 24-bit capture widens it (3 to 24, 4 to
// 33): what dithering may move a pixel by.
constexpr int DitherStep = 9;

bool MediaBuilt() {
    return std::filesystem::exists(game_run::MediaTree() / "Images" / "photon.bmp") &&
           std::filesystem::exists(game_run::MediaTree() / "Images" / "alien.bmp");
}

// A run in a window on a desktop larger than the game, so captures are the game's own pixels.
// `events` are script lines; the run is closed after `lastFrame`. `name` tells apart the run
// folders of one test.
game_run::GameRun RunFyrnol(const std::string& name, const std::string& captures, const std::string& events,
                            int lastFrame) {
    const std::string script = "desktop 1280 1024 16\nanswer No\ncapture " + captures + "\n" + events +
                               "\nframe " + std::to_string(lastFrame + 1) + " close\nanswer Yes\n";
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return game_run::RunGame(FYRNOL_PROGRAM, script,
                             {.mediaFolders = {"Images"},
                              .withSound = false,
                              .runName = test->name() + ("_" + name),
                              .files = {}});
}

// A key (by its DirectInput code, 2 to 6 for the keys 1 to 5) tapped for one frame from `frame` on.
// The script reads a bare digit as the key of that name, so the code is written in hexadecimal.
std::string Tap(int key, int frame) {
    const std::string code = "0x" + std::to_string(key);
    return "frame " + std::to_string(frame) + " key-down " + code + "\nframe " + std::to_string(frame + 1) +
           " key-up " + code + "\n";
}

int Channel(uint32_t pixel, int channel) {
    return static_cast<int>(pixel >> (16 - 8 * channel) & 0xFF);
}

int Brightness(uint32_t pixel) {
    return Channel(pixel, 0) + Channel(pixel, 1) + Channel(pixel, 2);
}

// A capture of the game's size, or a failure that says which frame is missing.
Bmp Frame(const game_run::GameRun& run, int frame) {
    Bmp bmp = run.Capture(frame);
    EXPECT_EQ(bmp.width, Width) << "frame " << frame << " in " << run.folder;
    EXPECT_EQ(bmp.height, Height) << "frame " << frame << " in " << run.folder;
    return bmp;
}

struct Difference {
    int brighter = 0;   // pixels where `with` is brighter than `without` by more than a 565 step
    int darker = 0;     // and where it is darker by as much
    int blueDelta = 0;  // summed over the brighter pixels
    int redGreenDelta = 0;
};

// How `with` differs from `without`, beyond dithering.
Difference Compare(const Bmp& with, const Bmp& without) {
    Difference d;
    for (size_t i = 0; i < with.pixels.size() && i < without.pixels.size(); ++i) {
        int most = 0;
        int least = 0;
        for (int c = 0; c < 3; ++c) {
            const int delta = Channel(with.pixels[i], c) - Channel(without.pixels[i], c);
            most = std::max(most, delta);
            least = std::min(least, delta);
        }
        if (most > DitherStep) {
            ++d.brighter;
            d.blueDelta += Channel(with.pixels[i], 2) - Channel(without.pixels[i], 2);
            d.redGreenDelta += Channel(with.pixels[i], 0) - Channel(without.pixels[i], 0) +
                               Channel(with.pixels[i], 1) - Channel(without.pixels[i], 1);
        }
        if (least < -DitherStep) {
            ++d.darker;
        }
    }
    return d;
}

// The first row, from the top, that is black across the right edge's column: the sky's horizon.
int HorizonAt(const Bmp& bmp, int x) {
    for (int y = TextBottom; y < bmp.height; ++y) {
        if (Brightness(bmp.At(x, y)) == 0) {
            return y;
        }
    }
    return bmp.height;
}

// True when every row below the text is one colour (up to dithering) and the rows fall from the
// sky's green to black: nothing but the sky gradient.
bool OnlySky(const Bmp& bmp, int fromRow) {
    for (int y = fromRow; y < bmp.height; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(Channel(bmp.At(x, y), c) - Channel(bmp.At(0, y), c)) > DitherStep) {
                    return false;
                }
            }
            if (Channel(bmp.At(x, y), 0) != 0) {
                return false;
            }
        }
    }
    return true;
}

bool HasWhiteText(const Bmp& bmp) {
    for (int y = 0; y < TextBottom; ++y) {
        for (int x = 0; x < bmp.width; ++x) {
            const uint32_t pixel = bmp.At(x, y);
            if (Channel(pixel, 0) >= 240 && Channel(pixel, 1) >= 240 && Channel(pixel, 2) >= 240) {
                return true;
            }
        }
    }
    return false;
}

class FyrnolRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!MediaBuilt()) {
            GTEST_SKIP() << "the media program's Images\\photon.bmp and Images\\alien.bmp are not in "
                         << game_run::MediaTree();
        }
    }
};

TEST_F(FyrnolRun, EachLayerSwitchedOffTakesItsPartOutOfThePicture) {
    constexpr int Shown = 200;
    const game_run::GameRun all = RunFyrnol("all", std::to_string(Shown), "", Shown);
    ASSERT_EQ(all.exitCode, 0);
    const Bmp full = Frame(all, Shown);
    struct Layer {
        const char* name;
        int key;  // DirectInput codes 2..5 are the keys 1..4
    };
    for (const Layer& layer :
         {Layer{"floor", 2}, Layer{"sprites", 3}, Layer{"trails", 4}, Layer{"shadows", 5}}) {
        const game_run::GameRun run =
            RunFyrnol(layer.name, std::to_string(Shown), Tap(layer.key, 100), Shown);
        const Difference removed = Compare(full, Frame(run, Shown));
        EXPECT_GT(removed.brighter, 500) << layer.name << ": the layer drew this much";
        EXPECT_GT(removed.blueDelta, removed.redGreenDelta / 2) << layer.name << ": blue tinted";
        if (layer.key != 2) {
            // Additive layers only ever brighten what is under them.
            EXPECT_EQ(removed.darker, 0) << layer.name;
        }
    }
}

TEST_F(FyrnolRun, WithEveryLayerOffOnlyTheSkyAndTheHelpTextRemainUntilCycle500) {
    const std::string allOff = Tap(2, 30) + Tap(3, 30) + Tap(4, 30) + Tap(5, 30);
    // The last picture with the text is drawn when 499 cycles have run.
    const int lastWithText = FirstGameFrame + 498;
    const game_run::GameRun run =
        RunFyrnol("off", "29 200 " + std::to_string(lastWithText) + " " + std::to_string(lastWithText + 1),
                  allOff, lastWithText + 1);
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_FALSE(OnlySky(Frame(run, 29), 0)) << "all layers on before the keys";
    const Bmp early = Frame(run, 200);
    EXPECT_TRUE(OnlySky(early, TextBottom));
    EXPECT_TRUE(HasWhiteText(early));
    EXPECT_GT(Channel(early.At(500, TextBottom), 1), 32) << "the sky's green at the top";
    EXPECT_TRUE(HasWhiteText(Frame(run, lastWithText)));
    const Bmp late = Frame(run, lastWithText + 1);
    EXPECT_FALSE(HasWhiteText(late));
    EXPECT_TRUE(OnlySky(late, 0));
}

TEST_F(FyrnolRun, GlowStartsEmptyThenStretchesTheLastPicturesCentreOutwards) {
    constexpr int GlowKeyFrame = 100;
    constexpr int Late = 320;  // glow at full strength
    const std::string frames = std::to_string(GlowKeyFrame) + " " + std::to_string(GlowKeyFrame + 1) + " " +
                               std::to_string(GlowKeyFrame + 2) + " " + std::to_string(Late) + " " +
                               std::to_string(Late + 1);
    const game_run::GameRun plain = RunFyrnol("plain", frames, "", Late + 1);
    const game_run::GameRun glowing = RunFyrnol("glowing", frames, Tap(6, GlowKeyFrame), Late + 1);
    ASSERT_EQ(glowing.exitCode, 0);

    // The first glow frames stretch an image that holds nothing yet (or almost nothing, at an
    // alpha of a few 255ths): they add nothing to the picture.
    for (int frame = GlowKeyFrame; frame <= GlowKeyFrame + 2; ++frame) {
        EXPECT_TRUE(Frame(glowing, frame).pixels == Frame(plain, frame).pixels) << "frame " << frame;
    }

    // At full strength (alpha 128) each picture holds at least half of the previous picture's
    // centre (585 x 438 from (219, 165)) stretched over the whole screen, 1.75 times larger.
    const Bmp before = Frame(glowing, Late);
    const Bmp after = Frame(glowing, Late + 1);
    int outerGlow = 0;
    int violations = 0;
    for (int y = TextBottom; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const float u = (x + 0.5f) * 585 / Width - 0.5f;
            const float v = (y + 0.5f) * 438 / Height - 0.5f;
            const int u0 = std::clamp(static_cast<int>(u), 0, 584);
            const int v0 = std::clamp(static_cast<int>(v), 0, 437);
            int darkest = 3 * 255;
            for (int dv = 0; dv <= 1; ++dv) {
                for (int du = 0; du <= 1; ++du) {
                    const int sx = 219 + std::min(u0 + du, 584);
                    const int sy = 165 + std::min(v0 + dv, 437);
                    darkest = std::min(darkest, Brightness(before.At(sx, sy)));
                }
            }
            const int expected = darkest * 128 / 255;
            if (Brightness(after.At(x, y)) + 24 < expected) {
                ++violations;
            }
            const bool outer = std::abs(x - Width / 2) > 400 || std::abs(y - Height / 2) > 300;
            if (outer && expected > 30) {
                ++outerGlow;
            }
        }
    }
    EXPECT_EQ(violations, 0);
    EXPECT_GT(outerGlow, 2000) << "the centre's bright parts reach the screen's outer ring";
    EXPECT_GT(Compare(after, Frame(plain, Late + 1)).brighter, 20000) << "the glow shows";
}

TEST_F(FyrnolRun, MouseSidewaysSpinsTheViewAndUpDownOrTheWheelZooms) {
    constexpr int MoveFrame = 150;
    constexpr int Shown = 160;
    const std::string frames = std::to_string(MoveFrame - 1) + " " + std::to_string(Shown);
    const std::string centre = "frame 140 mouse-move 512 384\n";
    const game_run::GameRun still = RunFyrnol("still", frames, centre, Shown);
    const game_run::GameRun sideways =
        RunFyrnol("sideways", frames, centre + "frame 150 mouse-move 700 384 500 0", Shown);
    const game_run::GameRun down =
        RunFyrnol("down", frames, centre + "frame 150 mouse-move 512 600 0 400", Shown);
    const game_run::GameRun wheel = RunFyrnol("wheel", frames, centre + "frame 150 wheel 2", Shown);
    ASSERT_EQ(sideways.exitCode, 0);

    for (const game_run::GameRun* run : {&sideways, &down, &wheel}) {
        const Difference before = Compare(Frame(*run, MoveFrame - 1), Frame(still, MoveFrame - 1));
        EXPECT_EQ(before.brighter + before.darker, 0) << "nothing moves before the mouse";
    }
    const Bmp reference = Frame(still, Shown);
    const int horizon = HorizonAt(reference, Width - 1);
    ASSERT_GT(horizon, TextBottom);
    ASSERT_LT(horizon, Height / 2);

    // Sideways: the camera turns around the fountain at the same distance and height.
    const Bmp turned = Frame(sideways, Shown);
    const Difference d = Compare(turned, reference);
    EXPECT_GT(d.brighter + d.darker, 500) << "the view turned";
    EXPECT_EQ(HorizonAt(turned, Width - 1), horizon);
    // Down (positive DY) zooms out: the horizon rises. The wheel away from the user zooms in.
    EXPECT_LT(HorizonAt(Frame(down, Shown), Width - 1), horizon);
    EXPECT_GT(HorizonAt(Frame(wheel, Shown), Width - 1), horizon);
}

}  // namespace
