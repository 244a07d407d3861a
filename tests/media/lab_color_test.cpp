// Lab colour conversion: the white point and curve constants at known colours, round trips over
// a table of colours, and Lab values far outside the RGB gamut.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "engine/media/image.h"

namespace {

struct Lab {
    int L, A, B;
    bool operator==(const Lab&) const = default;
};
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
void PrintTo(const Lab& c, std::ostream* os) {
    *os << "Lab(" << c.L << ", " << c.A << ", " << c.B << ")";
}
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Lab ToLab(const Rgb& c) {
    Lab lab{};
    ImageQ::RgbToLab(c.r, c.g, c.b, lab.L, lab.A, lab.B);
    return lab;
}

Rgb ToRgb(const Lab& lab) {
    Rgb c{};
    ImageQ::LabToRgb(lab.L, lab.A, lab.B, c.r, c.g, c.b);
    return c;
}

TEST(LabColor, KnownColoursConvertToTheirLabValues) {
    const struct {
        Rgb rgb;
        Lab lab;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{255, 255, 255}, {100, 0, 0}},
        {{128, 128, 128}, {76, 0, 0}},  // linear RGB: no gamma step
        {{255, 0, 0}, {53, 80, 67}},
        {{0, 255, 0}, {88, -85, 83}},  // -85.7 moves toward zero
        {{0, 0, 255}, {32, 79, -107}},
        {{1, 1, 1}, {4, 0, 0}},  // Y below 0.008856: the straight part, 903.3 Y rounded
        {{3, 3, 3}, {10, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToLab(c.rgb), c.lab) << ::testing::PrintToString(c.rgb);
    }
}

TEST(LabColor, KnownLabValuesConvertBackClamped) {
    const struct {
        Lab lab;
        Rgb rgb;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},         {{100, 0, 0}, {255, 255, 255}},
        {{76, 0, 0}, {127, 127, 127}},  {{50, 0, 0}, {47, 47, 47}},  // inverting white with the hue kept
        {{150, 0, 0}, {255, 255, 255}},                              // inverting black with the hue kept
        {{50, 100, 0}, {255, 0, 51}},                                // red beyond 255, green below 0
        {{-16, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToRgb(c.lab), c.rgb) << ::testing::PrintToString(c.lab);
    }
}

// Lab is kept in whole numbers on linear RGB: one step of a* or b* moves a saturated colour by up
// to about six units of red, green or blue, and one step of L near white by about two. Greys up to
// 200, dark and muted colours come back within 1; saturated ones within the step they sit in.
TEST(LabColor, ColoursComeBackWithinTheStepOfTheirWholeLabValues) {
    const struct {
        Rgb colour;
        int tolerance;
    } cases[] = {
        {{0, 0, 0}, 1},     {{255, 255, 255}, 1}, {{200, 200, 200}, 1}, {{128, 128, 128}, 1},
        {{64, 64, 64}, 1},  {{16, 16, 16}, 1},    {{40, 10, 5}, 1},     {{30, 60, 10}, 1},
        {{128, 64, 32}, 1}, {{8, 4, 8}, 1},       {{250, 250, 250}, 2}, {{255, 0, 0}, 6},
        {{0, 255, 0}, 6},   {{0, 0, 255}, 6},     {{255, 255, 0}, 6},   {{0, 255, 255}, 6},
        {{255, 0, 255}, 6}, {{200, 30, 60}, 6},   {{20, 90, 200}, 6},
    };
    for (const auto& c : cases) {
        const Rgb back = ToRgb(ToLab(c.colour));
        SCOPED_TRACE(::testing::PrintToString(c.colour) + " came back as " + ::testing::PrintToString(back));
        EXPECT_LE(std::abs(back.r - c.colour.r), c.tolerance);
        EXPECT_LE(std::abs(back.g - c.colour.g), c.tolerance);
        EXPECT_LE(std::abs(back.b - c.colour.b), c.tolerance);
    }
}

TEST(LabColor, ValuesFarOutsideTheGamutStayInsideZeroTo255) {
    const Lab far[] = {{100, 500, -500},
                       {0, 100000, 100000},
                       {INT_MAX, INT_MAX, INT_MIN},
                       {INT_MIN, INT_MIN, INT_MAX},
                       {50, -2000000000, 2000000000},
                       {1000, 0, 0}};
    for (const Lab& lab : far) {
        const Rgb c = ToRgb(lab);
        for (int v : {c.r, c.g, c.b}) {
            EXPECT_GE(v, 0) << ::testing::PrintToString(lab);
            EXPECT_LE(v, 255) << ::testing::PrintToString(lab);
        }
    }
    // Channels outside 0 to 255 going in are not clamped: brighter than white is lighter than 100.
    EXPECT_GT(ToLab({INT_MAX, INT_MAX, INT_MAX}).L, 100);
    EXPECT_EQ(ToLab({-50, -50, -50}).L, -176);  // the straight part: 903.3 Y + 0.5 = -176.6
}

}  // namespace
