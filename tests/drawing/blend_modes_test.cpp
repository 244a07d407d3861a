// Every blend mode and draw option drawn through the engine onto known backgrounds, on 565 and
// 32-bit screens, read back through pixel access and compared with the mode's formula; and the
// work-arounds, reached by making the device draw a blend mode wrongly.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <functional>

#include "drawing_host.h"
#include "engine/support/debug_log.h"

namespace {

using drawing_test::Rgb;
using drawing_test::ScreenPixel;

using Formula = std::function<double(double s, double d)>;

double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// One row of the table below: a blend flag paired with the arithmetic it should produce. The
// formula sees one channel at a time, scaled to 0..1, and may return more than 1, as s + d does;
// Expected clamps the result.
struct ModeCase {
    const char* name;
    int flag;
    Formula
        formula;  // s: the drawn colour (texel times tint, modulation doubled where the mode says), d: target
    bool doubled;  // the mode's colour modulation is doubled
};

// A row's doubled flag and its formula belong together: s in a doubled row already stands for
// twice the source colour, so changing one without the other shifts the expected value.
const ModeCase kModes[] = {
    {"normal", DRAW_NORMAL, [](double s, double) { return s; }, false},
    {"additive", DRAW_ADDITIVE, [](double s, double d) { return s + d; }, false},
    {"subtractive", DRAW_SUBTRACTIVE, [](double s, double d) { return d * (1 - s); }, true},
    {"ghost", DRAW_GHOST, [](double s, double d) { return s * s + d * (1 - s); }, false},
    {"invert", DRAW_INVERT, [](double s, double d) { return s * (1 - d) + d * (1 - s); }, false},
    {"burn", DRAW_BURN, [](double s, double d) { return s * (1 - s) + d * (1 - s); }, false},
    {"intensify", DRAW_INTENSIFY, [](double s, double d) { return s * d + d; }, true},
    {"softadditive", DRAW_SOFTADDITIVE, [](double s, double d) { return s * (1 - d) + d; }, false},
    {"sharpadditive", DRAW_SHARPADDITIVE, [](double s, double d) { return s * s + d; }, true},
    {"multiply", DRAW_MULTIPLY, [](double s, double d) { return d * s; }, false},
};

// Predicts a pixel channel by channel. The modulated source is clamped before the formula runs,
// and the result again after it. Subtractive with modulation 2, source 64 on 128: s = 0.502, d =
// 0.502, d * (1 - s) = 0.25, so 64. Source 192 doubles to 1.51, is cut to 1 and gives 0; without
// the first clamp, 1 - s would go negative.
Rgb Expected(const Formula& f, Rgb source, Rgb background, double modulation = 1) {
    auto channel = [&](int s, int d) {
        const double sv = Clamp01(s / 255.0 * modulation);
        return static_cast<int>(std::lround(Clamp01(f(sv, d / 255.0)) * 255));
    };
    return {channel(source.r, background.r), channel(source.g, background.g),
            channel(source.b, background.b)};
}

// Draws one small opaque image over a filled screen and reads back a single pixel. The test
// parameter is the screen depth in bits.
class BlendModes : public drawing_test::ScreenTest, public ::testing::WithParamInterface<int> {
  protected:
    // The depth has to be in options before the base SetUp, which builds the screen from them; the
    // image is created afterwards, on the finished screen.
    void SetUp() override {
        options.depth = GetParam();
        ScreenTest::SetUp();
        image.Create(16, 16, false);
        image.Fill(source.r, source.g, source.b, 255);
    }
    // Runs in the reverse order of SetUp, so the image is destroyed while its DirectDraw objects
    // still exist.
    void TearDown() override {
        image.Destroy();
        ScreenTest::TearDown();
    }
    // Five-bit channels move in steps of 8, so 9 allows one step plus rounding. With 8 bits per
    // channel, 3 levels are enough.
    int Tolerance() const { return GetParam() == 16 ? 9 : 3; }
    // Refills the background on each call, so a result never blends with the one before it. Flags
    // and tint are set again each time because a draw resets the state. Pixel (8, 8) lies inside
    // the 16 x 16 image when that is drawn at (0, 0) without centring.
    Rgb Draw(int flags, Rgb background, const CornerColors& tint = CornerColors()) {
        Tesmar.FillScreen(CornerColors(background.r, background.g, background.b));
        Tesmar.SetDrawFlags(flags);
        Tesmar.SetDrawColor(tint);
        Tesmar.DrawImage(&image, 0, 0);
        return ScreenPixel(8, 8);
    }
    void ExpectNear(Rgb got, Rgb want, const std::string& what) {
        EXPECT_NEAR(got.r, want.r, Tolerance()) << what;
        EXPECT_NEAR(got.g, want.g, Tolerance()) << what;
        EXPECT_NEAR(got.b, want.b, Tolerance()) << what;
    }
    // Three different channels make a swap visible. Doubled, 192 and 128 pass 255 and saturate
    // while 64 becomes 128, so both sides of the clamp are exercised.
    const Rgb source{192, 128, 64};
    ImageQ image;
};

TEST_P(BlendModes, EachModeGivesItsFormula) {
    // Grey gives equal target channels, the second colour gives three different ones, and black
    // removes the d terms: subtractive, intensify and multiply must then leave black.
    for (const Rgb background : {Rgb{128, 128, 128}, Rgb{64, 160, 224}, Rgb{0, 0, 0}}) {
        for (const ModeCase& mode : kModes) {
            const Rgb want = Expected(mode.formula, source, background, mode.doubled ? 2 : 1);
            ExpectNear(Draw(mode.flag, background), want,
                       std::string(mode.name) + " on " + std::to_string(background.r) + "," +
                           std::to_string(background.g) + "," + std::to_string(background.b));
        }
    }
}

// The expected colours follow from the source 192, 128, 64. A tint of 128 turns red into 192 * 128
// / 255 = 96. With alpha 128 over grey, red becomes 192 * 0.502 + 128 * 0.498 = 160.
TEST_P(BlendModes, OptionsChangeTheDrawnColour) {
    const Rgb grey{128, 128, 128};
    const Formula copy = [](double s, double) { return s; };
    ExpectNear(Draw(DRAW_NORMAL | DRAW_BRIGHTEN, grey), Expected(copy, source, grey, 2), "brighten");
    ExpectNear(Draw(DRAW_NORMAL | DRAW_NEGATIVE, grey), Rgb{255 - 192, 255 - 128, 255 - 64}, "negative");
    // A tint multiplies the texel.
    ExpectNear(Draw(DRAW_NORMAL, grey, CornerColors(128, 255, 255)), Rgb{96, 128, 64}, "tint");
    // Translucent colour: alpha-blended over the background.
    ExpectNear(Draw(DRAW_NORMAL, grey, CornerColors(255, 255, 255, 128)), Rgb{160, 128, 96}, "translucent");
    // No alpha: the same colour drawn opaque.
    ExpectNear(Draw(DRAW_NORMAL | DRAW_NOALPHA, grey, CornerColors(255, 255, 255, 128)), source, "noalpha");
    // Additive with alpha on the screen: the colour is premultiplied first.
    ExpectNear(Draw(DRAW_ADDITIVE, Rgb{0, 0, 0}, CornerColors(255, 255, 255, 128)), Rgb{96, 64, 32},
               "additive premultiplied");
    // A flags word without a blend bit is drawn as normal.
    ExpectNear(Draw(DRAW_CENTERED, grey), grey, "centred at (0, 0): the image's centre moved to the corner");
    // No request to keep the state was made, so the flags are back at their default after the
    // draw, not left at DRAW_CENTERED.
    EXPECT_EQ(Tesmar.drawState->flags, DRAW_NORMAL);
}

// The image is red on the left and blue on the right. The level 248 is a multiple of 8, which a
// five-bit field holds exactly, so the comparisons can be exact at both depths.
TEST_P(BlendModes, FlipsMirrorTheSource) {
    ImageQ halves;
    halves.Create(8, 8, false);
    halves.Fill(0, 0, 248, 255);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) {
            halves.SetPixel(x, y, 248, 0, 0, 255);
        }
    }
    auto leftPixel = [&](int flags) {
        Tesmar.FillScreen(CornerColors(0, 0, 0));
        Tesmar.SetDrawFlags(flags | DRAW_NOFILTER);
        Tesmar.DrawImage(&halves, 0, 0);
        return ScreenPixel(1, 1);
    };
    EXPECT_EQ(leftPixel(DRAW_NORMAL).r, 248);
    // Mirrored, screen column 1 shows source column 6, which is blue.
    EXPECT_EQ(leftPixel(DRAW_NORMAL | DRAW_FLIPHORIZONTAL).b, 248);
    // A vertical flip swaps rows only, and all rows are alike, so the left side stays red.
    EXPECT_EQ(leftPixel(DRAW_NORMAL | DRAW_FLIPVERTICAL).r, 248);
    halves.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Depths, BlendModes, ::testing::Values(16, 32),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

// The work-arounds: a quirk makes the device draw one blend configuration as a plain copy; the
// capability tests find it and the renderer then draws the mode another way.
struct WorkaroundCase {
    const char* quirk;
    // A pointer to member, so a single test body can read a different engine setting for each
    // case.
    int32_t WinDX::*setting;
    // Compared exactly, not as a boolean: the subtractive case expects 2.
    int expectedSetting;
    const char* logLine;
};

// Test names and failure messages show the case by its quirk.
void PrintTo(const WorkaroundCase& c, std::ostream* out) {
    *out << c.quirk;
}

class Workarounds : public ::testing::TestWithParam<WorkaroundCase> {
  protected:
    // The quirk goes into the options first because SetUpScreen hands them to the host it creates.
    void SetUp() override {
        drawing_test::ScreenOptions options;
        options.quirks = {GetParam().quirk};
        drawing_test::SetUpScreen(options);
    }
    void TearDown() override { drawing_test::ReleaseScreen(); }
};

// The screen set-up does not run the capability tests, so the call is made here. The state check
// confirms that probing a misdrawing device leaves the engine running.
TEST_P(Workarounds, CapabilityTestsSwitchOnTheWorkaroundThatRestoresTheMode) {
    const WorkaroundCase& c = GetParam();
    Tesmar.TestCapabilities();
    EXPECT_EQ(Tesmar.*c.setting, c.expectedSetting) << c.quirk;
    EXPECT_EQ(Tesmar.state, STATE_RUNNING);
}

INSTANTIATE_TEST_SUITE_P(
    Quirks, Workarounds,
    ::testing::Values(WorkaroundCase{"blend:intensify", &WinDX::intensifyWorkaround, 1, nullptr},
                      WorkaroundCase{"blend:softadditive", &WinDX::softAdditiveWorkaround, 1, nullptr},
                      WorkaroundCase{"blend:sharpadditive", &WinDX::sharpAdditiveWorkaround, 1, nullptr},
                      WorkaroundCase{"blend:ghost", &WinDX::ghostWorkaround, 1, nullptr},
                      WorkaroundCase{"blend:burn", &WinDX::burnWorkaround, 1, nullptr},
                      WorkaroundCase{"blend:subtractive", &WinDX::subtractiveWorkaround, 2, nullptr},
                      WorkaroundCase{"blend:alpha", &WinDX::alphaShadingWorkaround, 0, nullptr}),
    [](const auto& info) {
        // Skips the six characters of "blend:", leaving for example "intensify". GoogleTest names
        // may hold only letters, digits and underscores, so the colon cannot stay.
        std::string name = info.param.quirk + 6;
        return name;
    });

// The counterpart of the cases above: with no quirks, all the settings must stay at 0, which shows
// that the probes do not misfire on correct drawing.
TEST(CapabilityTests, ACorrectDeviceNeedsNoWorkaround) {
    drawing_test::SetUpScreen({});
    Tesmar.TestCapabilities();
    for (int32_t WinDX::*setting :
         {&WinDX::subtractiveWorkaround, &WinDX::intensifyWorkaround, &WinDX::softAdditiveWorkaround,
          &WinDX::sharpAdditiveWorkaround, &WinDX::ghostWorkaround, &WinDX::burnWorkaround,
          &WinDX::alphaShadingWorkaround, &WinDX::stretchDisabled}) {
        EXPECT_EQ(Tesmar.*setting, 0);
    }
    EXPECT_TRUE(Tesmar.blurEnabled);
    drawing_test::ReleaseScreen();
}

}  // namespace
