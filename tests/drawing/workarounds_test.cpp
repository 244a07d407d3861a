// The renderer's work-arounds on a device that draws one blend mode wrongly: after the capability
// tests found the fault, each mode is drawn the other way and gives that way's result; derived
// copies are made once per image.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cmath>
#include <functional>

#include "drawing_host.h"

namespace {

using drawing_test::Rgb;

// (s, d) -> result per channel, in 0..255 integers.
using Result = std::function<double(double s, double d, double luminance)>;

struct Case {
    const char* quirk;
    int flag;
    Result result;
    int slot;  // the derived copy the work-around draws, or -1
};

// Test names and failure messages show the case by its quirk.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.quirk;
}

int Luminance(Rgb c) {
    return static_cast<int>(static_cast<double>(0.3086f) * c.r + static_cast<double>(0.6094f) * c.g +
                            static_cast<double>(0.082f) * c.b);
}

class DrawnWorkarounds : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        drawing_test::ScreenOptions options;
        options.quirks = {GetParam().quirk};
        drawing_test::SetUpScreen(options);
        Tesmar.TestCapabilities();
        image.Create(16, 16, false);
        image.Fill(source.r, source.g, source.b, 255);
    }
    void TearDown() override {
        image.Destroy();
        drawing_test::ReleaseScreen();
    }
    Rgb Draw(int flags) {
        Tesmar.FillScreen(CornerColors(background.r, background.g, background.b));
        Tesmar.SetDrawFlags(flags);
        Tesmar.DrawImage(&image, 0, 0);
        return drawing_test::ScreenPixel(8, 8);
    }
    const Rgb source{192, 128, 64};
    const Rgb background{128, 128, 128};
    ImageQ image;
};

TEST_P(DrawnWorkarounds, TheModeIsDrawnTheOtherWay) {
    const Case& c = GetParam();
    const double l = Luminance(source) / 255.0;
    auto expect = [&](int s, int d) {
        return static_cast<int>(std::lround(std::clamp(c.result(s / 255.0, d / 255.0, l), 0.0, 1.0) * 255));
    };
    const Rgb got = Draw(c.flag);
    EXPECT_NEAR(got.r, expect(source.r, background.r), 9);
    EXPECT_NEAR(got.g, expect(source.g, background.g), 9);
    EXPECT_NEAR(got.b, expect(source.b, background.b), 9);
    if (c.slot >= 0) {
        ImageQ* copy = image.derivedCopies[c.slot];
        ASSERT_NE(copy, nullptr);
        Draw(c.flag);
        EXPECT_EQ(image.derivedCopies[c.slot], copy);  // made once, then reused
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quirks, DrawnWorkarounds,
    ::testing::Values(
        // Intensify becomes additive with the colour halved.
        Case{"blend:intensify", DRAW_INTENSIFY, [](double s, double d, double) { return s / 2 + d; }, -1},
        Case{"blend:softadditive", DRAW_SOFTADDITIVE, [](double s, double d, double) { return s + d; }, -1},
        Case{"blend:sharpadditive", DRAW_SHARPADDITIVE, [](double s, double d, double) { return s + d; }, -1},
        // Burn: invert, then a second pass that subtracts the source.
        Case{"blend:burn", DRAW_BURN,
             [](double s, double d, double) { return (s * (1 - d) + d * (1 - s)) * (1 - s); }, -1},
        // Subtractive: a black copy whose opacity is the image's luminance.
        Case{"blend:subtractive", DRAW_SUBTRACTIVE, [](double, double d, double l) { return d * (1 - l); },
             1},
        // Ghost: the image blended by its own luminance.
        Case{"blend:ghost", DRAW_GHOST, [](double s, double d, double l) { return s * l + d * (1 - l); }, 2}),
    [](const auto& info) { return std::string(info.param.quirk + 6); });

TEST(Workarounds, SubtractiveRectangleWithoutImageBecomesABlackQuadOfLuminanceOpacity) {
    drawing_test::SetUpScreen({});
    Tesmar.subtractiveWorkaround = 2;
    Tesmar.FillScreen(CornerColors(200, 200, 200));
    Tesmar.SetDrawFlags(DRAW_SUBTRACTIVE);
    Tesmar.DrawRect(CornerColors(255, 255, 255), 0, 0, 16, 16);
    const Rgb got = drawing_test::ScreenPixel(8, 8);
    // White has luminance 254: the quad is nearly opaque black.
    EXPECT_LE(got.r, 8);
    EXPECT_LE(got.g, 8);
    drawing_test::ReleaseScreen();
}

TEST(Workarounds, IntensifyLeavesAKeptColourOneBelowOdd) {
    drawing_test::SetUpScreen({});
    Tesmar.intensifyWorkaround = 1;
    Tesmar.SetDrawFlags(DRAW_INTENSIFY | DRAW_KEEPSTATE);
    Tesmar.DrawRect(CornerColors(255, 255, 255), 0, 0, 4, 4);
    EXPECT_EQ(Tesmar.drawState->colors.R(0), 254);
    EXPECT_EQ(Tesmar.drawState->flags & DRAW_BLENDMASK, DRAW_ADDITIVE);
    drawing_test::ReleaseScreen();
}

}  // namespace
