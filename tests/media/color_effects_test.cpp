// The per-pixel colour effects and the colour presets against pixels computed by hand: saturation
// and grey scale, inversion, one channel set, noise, the five channel permutations and the fifteen
// swaps of a* and b*, on 32-bit and 16-bit images, with the filter area, the thinning of a shrunk
// surface and the colour-key rules.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "drawing/drawing_host.h"
#include "media/image_pixels.h"
#include "platform/crt/crt.h"

namespace {

using image_test::ExpectWholeFilterArea;
using image_test::Pixel;
using image_test::Read;
using image_test::Row;
using image_test::SetFilterArea;

// A 32-bit screen: every channel is stored exactly.
class ColorEffects : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.depth = 32;
        ScreenTest::SetUp();
    }
};

// On the default 565 screen the colour steps are 8, 4, 8.
class ColorEffects16 : public drawing_test::ScreenTest {};

TEST_F(ColorEffects, AdjustSaturationMovesEachChannelAgainstTheLuminance) {
    // (200, 100, 50): luminance 0.3086 * 200/255 + 0.6094 * 100/255 + 0.082 * 50/255 = 0.49710.
    const struct {
        float sR, sG, sB;
        Pixel after;
    } cases[] = {
        {2.0f, 2.0f, 2.0f, {255, 73, 0, 77}},        // 2 * 0.78431 - 0.49710 clamps; 0.28722 * 255
        {0.0f, 0.0f, 0.0f, {126, 126, 126, 77}},     // grey: 0.49710 * 255 = 126.8
        {0.5f, 0.5f, 0.5f, {163, 113, 88, 77}},      // halfway: (0.64071, 0.44463, 0.34659) * 255
        {1.0f, 0.0f, 3.0f, {200, 126, 0, 77}},       // red kept, green grey, blue pushed below 0
        {-1.0f, 1.0f, 1.0f, {53, 100, 50, 77}},      // mirrored about the luminance: 2 * 0.49710 - 0.78431
        {1e30f, 1.0f, -1e30f, {255, 100, 255, 77}},  // huge factors still clamp
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sR << ", " << c.sG << ", " << c.sB);
        Row row({{200, 100, 50, 77}});
        row.image.AdjustSaturation(c.sR, c.sG, c.sB);
        EXPECT_EQ(row[0], c.after);
        ExpectWholeFilterArea(row.image);
    }
    Row same({{200, 100, 50, 77}});
    same.image.AdjustSaturation(2.0f);
    EXPECT_EQ(same[0], (Pixel{255, 73, 0, 77}));
}

TEST_F(ColorEffects, MakeGrayscaleGivesTheLuminance) {
    Row row({{255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 9}, {255, 255, 255, 255}, {0, 0, 0, 255}});
    row.image.MakeGrayscale();
    EXPECT_EQ(row[0], (Pixel{78, 78, 78, 255}));     // 0.3086 * 255 = 78.7
    EXPECT_EQ(row[1], (Pixel{20, 20, 20, 255}));     // 0.082 * 255 = 20.9
    EXPECT_EQ(row[2], (Pixel{155, 155, 155, 9}));    // 0.6094 * 255 = 155.4, alpha kept
    EXPECT_EQ(row[3], (Pixel{255, 255, 255, 255}));  // in single precision the weights add up to 1
    EXPECT_EQ(row[4], (Pixel{0, 0, 0, 255}));
}

TEST_F(ColorEffects16, SaturationOnAKeyedImageNeverTurnsAPixelIntoTheKey) {
    Row keyed({{0, 0, 40, 255}, {0, 0, 0, 255}}, IMGOPT_COLORKEY);
    Row plain({{0, 0, 40, 255}}, 0);
    keyed.image.MakeGrayscale();
    plain.image.MakeGrayscale();
    EXPECT_EQ(keyed[0], (Pixel{8, 4, 8, 255}));  // (3, 3, 3) would be the key: lifted to the steps
    EXPECT_EQ(keyed[1], (Pixel{0, 0, 0, 255}));  // the key stays
    EXPECT_EQ(plain[0], (Pixel{0, 0, 0, 255}));  // (3, 3, 3) stored in 5-6-5 reads as black
    // 16-bit values are read as stored: (248, 100, 48) is read as (248, 100, 48) and doubled.
    Row grey({{248, 100, 48, 255}}, 0);
    grey.image.AdjustSaturation(2.0f);
    // luminance 0.3086 * 0.97255 + 0.6094 * 0.39216 + 0.082 * 0.18824 = 0.55455
    EXPECT_EQ(grey[0], (Pixel{248, 56, 0, 255}));  // 255 clamps to 248; 58.6 stored as 56
}

TEST_F(ColorEffects, EffectsKeepToAFilterAreaCutToTheImage) {
    ImageQ image;
    image.Create(4, 2, true);
    image.Fill(200, 100, 50, 255);
    // An area reaching past the image is cut to it, not followed outside it.
    SetFilterArea(image, 2, -5, 9, 1);
    image.MakeGrayscale();
    ExpectWholeFilterArea(image);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Read(image, x, y).r, (y == 0 && x >= 2) ? 126 : 200) << x << ", " << y;
        }
    }
    // An area turned inside out changes nothing.
    image.Fill(200, 100, 50, 255);
    SetFilterArea(image, 3, 2, 1, 0);
    image.ApplyColorPreset(0);
    EXPECT_EQ(Read(image, 1, 1), (Pixel{200, 100, 50, 255}));
    ExpectWholeFilterArea(image);
    image.Destroy();
}

TEST_F(ColorEffects, FillClampsEachChannel) {
    Row row({{1, 2, 3, 4}});
    row.image.Fill(300, -20, 128, 999);
    EXPECT_EQ(row[0], (Pixel{255, 0, 128, 255}));  // red no longer spills into alpha
}

TEST_F(ColorEffects, InvertMirrorsTheColourOrOnlyItsLightness) {
    Row row({{255, 255, 255, 50}, {0, 0, 0, 60}, {10, 100, 200, 70}});
    row.image.Invert(false);
    EXPECT_EQ(row[0], (Pixel{0, 0, 0, 50}));
    EXPECT_EQ(row[1], (Pixel{255, 255, 255, 60}));
    EXPECT_EQ(row[2], (Pixel{245, 155, 55, 70}));
    Row hue({{255, 255, 255, 50}, {0, 0, 0, 60}});
    hue.image.Invert(true);
    EXPECT_EQ(hue[0], (Pixel{47, 47, 47, 50}));     // L 100 becomes 50
    EXPECT_EQ(hue[1], (Pixel{255, 255, 255, 60}));  // L 0 becomes 150, clamped to white
}

TEST_F(ColorEffects16, InvertOnAKeyedImageKeepsKeyAndWhiteVisible) {
    Row keyed({{255, 255, 255, 255}, {0, 0, 0, 255}, {100, 100, 100, 255}}, IMGOPT_COLORKEY);
    keyed.image.Invert(false);
    EXPECT_EQ(keyed[0], (Pixel{8, 4, 8, 255}));        // white, read as (248, 252, 248), stays visible
    EXPECT_EQ(keyed[1], (Pixel{0, 0, 0, 255}));        // the key is left alone
    EXPECT_EQ(keyed[2], (Pixel{152, 152, 152, 255}));  // 255 - (96, 100, 96), stored in 5-6-5
    Row plain({{255, 255, 255, 255}}, 0);
    plain.image.Invert(false);
    EXPECT_EQ(plain[0], (Pixel{0, 0, 0, 255}));
}

TEST_F(ColorEffects, SetChannelSetsOneChannelModuloFour) {
    const struct {
        int channel, value;
        Pixel after;
    } cases[] = {
        {0, 7, {7, 20, 30, 40}},     {5, 300, {10, 255, 30, 40}}, {2, -3, {10, 20, 0, 40}},
        {3, 128, {10, 20, 30, 128}}, {-1, 99, {10, 20, 30, 40}},  {-6, 99, {10, 20, 30, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "channel " << c.channel << ", value " << c.value);
        Row row({{10, 20, 30, 40}});
        row.image.SetChannel(c.channel, c.value);
        EXPECT_EQ(row[0], c.after);
    }
}

TEST_F(ColorEffects16, SetChannelOnAKeyedImageLiftsAWouldBeKeyToTheStep) {
    Row keyed({{0, 0, 0, 255}, {0, 0, 40, 255}}, IMGOPT_COLORKEY);
    keyed.image.SetChannel(2, 0);
    EXPECT_EQ(keyed[0], (Pixel{0, 0, 0, 255}));  // left alone
    EXPECT_EQ(keyed[1], (Pixel{0, 0, 8, 255}));  // blue 0 would make it the key: blue's step
}

TEST_F(ColorEffects, AddNoiseDrawsOneNumberPerChannelWithAnAmount) {
    // Amount 0 draws nothing: the generator's sequence is where it was.
    crt::srand(77);
    const int expectedNext = crt::rand();
    crt::srand(77);
    Row row({{100, 100, 100, 100}, {100, 100, 100, 100}});
    row.image.AddNoise(0, 0, 0, 0);
    EXPECT_EQ(crt::rand(), expectedNext);
    EXPECT_EQ(row[0], (Pixel{100, 100, 100, 100}));
    // Green only, from -10 to 10; the numbers are the engine's, in pixel order.
    crt::srand(77);
    const int first = Tesmar.GetRandomInt(-10, 10), second = Tesmar.GetRandomInt(-10, 10);
    crt::srand(77);
    row.image.AddNoise(0, 10, 0, 0);
    EXPECT_EQ(row[0], (Pixel{100, 100 + first, 100, 100}));
    EXPECT_EQ(row[1], (Pixel{100, 100 + second, 100, 100}));
    // A negative amount only darkens: from n to 0.
    crt::srand(5);
    const int darker = Tesmar.GetRandomInt(-40, 0);
    crt::srand(5);
    Row one({{100, 100, 100, 100}});
    one.image.AddNoise(0, 0, 0, -40);
    EXPECT_EQ(one[0], (Pixel{100, 100, 100, 100 + darker}));
    // Amounts too large for the random range still end in 0 to 255.
    one.image.AddNoise(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
    EXPECT_EQ(one[0].a, 0);
    EXPECT_EQ(one[0].r, 0);
}

// On a surface half the image's size, the thinned effects visit one image pixel per stored pixel:
// the noise draws a quarter of the numbers.
TEST_F(ColorEffects, ThinnedEffectsVisitOneImagePixelPerStoredPixel) {
    Tesmar.maxTextureWidth = Tesmar.maxTextureHeight = 4;
    ImageQ image;
    image.Create(8, 8, true);
    ASSERT_EQ(image.scaleX, 0.5f);
    image.Fill(100, 100, 100, 255);
    crt::srand(3);
    for (int i = 0; i < 16; ++i) {
        crt::rand();
    }
    const int afterSixteen = crt::rand();
    crt::srand(3);
    image.AddNoise(0, 0, 5, 0);
    EXPECT_EQ(crt::rand(), afterSixteen);
    image.Destroy();
}

// The five permutations of (r, g, b) and, for the Lab presets, the new (a*, b*) from the old.
const std::function<Pixel(const Pixel&)> kPermutations[5] = {
    [](const Pixel& p) {
        return Pixel{p.b, p.r, p.g, p.a};
    },
    [](const Pixel& p) {
        return Pixel{p.g, p.b, p.r, p.a};
    },
    [](const Pixel& p) {
        return Pixel{p.g, p.r, p.b, p.a};
    },
    [](const Pixel& p) {
        return Pixel{p.b, p.g, p.r, p.a};
    },
    [](const Pixel& p) {
        return Pixel{p.r, p.b, p.g, p.a};
    },
};
struct Axes {
    int a, b;
};
const std::function<Axes(int, int)> kAxisSwaps[15] = {
    [](int A, int B) { return Axes{B, A}; },   [](int A, int B) { return Axes{-B, A}; },
    [](int A, int B) { return Axes{B, -A}; },  [](int A, int B) { return Axes{-B, -A}; },
    [](int A, int B) { return Axes{A, -B}; },  [](int A, int B) { return Axes{-A, B}; },
    [](int A, int B) { return Axes{-A, -B}; }, [](int, int B) { return Axes{B, B}; },
    [](int, int B) { return Axes{-B, B}; },    [](int, int B) { return Axes{B, -B}; },
    [](int, int B) { return Axes{-B, -B}; },   [](int A, int) { return Axes{A, A}; },
    [](int A, int) { return Axes{-A, A}; },    [](int A, int) { return Axes{A, -A}; },
    [](int A, int) { return Axes{-A, -A}; },
};

Pixel PresetByHand(int preset, const Pixel& p) {
    if (p.r == 0 && p.g == 0 && p.b == 0) {
        return p;
    }
    if (preset < 5) {
        return kPermutations[preset](p);
    }
    int L, A, B;
    ImageQ::RgbToLab(p.r, p.g, p.b, L, A, B);
    const Axes axes = kAxisSwaps[preset - 5](A, B);
    Pixel out = p;
    ImageQ::LabToRgb(L, axes.a, axes.b, out.r, out.g, out.b);
    return out;
}

const std::vector<Pixel> kPresetColours = {
    {10, 20, 30, 255},    {255, 0, 0, 200}, {0, 255, 0, 100},    {0, 0, 255, 50},    {128, 128, 128, 255},
    {255, 255, 255, 255}, {0, 0, 0, 17},    {200, 150, 40, 255}, {30, 180, 220, 99},
};

TEST_F(ColorEffects, EachPresetRecoloursATableOfColours) {
    for (int preset = 0; preset < 20; ++preset) {
        SCOPED_TRACE(::testing::Message() << "preset " << preset);
        Row row(kPresetColours);
        row.image.ApplyColorPreset(preset);
        for (size_t i = 0; i < kPresetColours.size(); ++i) {
            EXPECT_EQ(row[static_cast<int>(i)], PresetByHand(preset, kPresetColours[i])) << "colour " << i;
        }
        ExpectWholeFilterArea(row.image);
    }
}

TEST_F(ColorEffects, PresetsByHandAtKnownColours) {
    Row row({{10, 20, 30, 255}, {128, 128, 128, 255}, {255, 0, 0, 255}});
    row.image.ApplyColorPreset(0);
    EXPECT_EQ(row[0], (Pixel{30, 10, 20, 255}));
    row.image.ApplyColorPreset(4);  // (30, 10, 20) becomes (30, 20, 10)
    EXPECT_EQ(row[0], (Pixel{30, 20, 10, 255}));
    Row grey({{128, 128, 128, 255}});
    grey.image.ApplyColorPreset(11);
    EXPECT_EQ(grey[0], (Pixel{127, 127, 127, 255}));  // Lab (76, 0, 0) and back is not exact
    // Red is Lab (53, 80, 67); swapped, (53, 67, 80) works out by hand at
    // X = 0.72880^3 * 242.366 = 93.8, Y = 0.21053 * 255 = 53.7, Z = (0.19480 - 0.13793) / 7.787 * 277.6
    // = 2.0.
    Row red({{255, 0, 0, 255}});
    red.image.ApplyColorPreset(5);
    EXPECT_EQ(red[0], (Pixel{221, 10, 0, 255}));
}

// Colours repeat and crowd the Lab effects' memo of results on a larger image: every pixel must
// still get its own colour's result.
TEST_F(ColorEffects, LabPresetsGiveEachPixelItsOwnColoursResultOnAManyColouredImage) {
    ImageQ image;
    image.Create(96, 96, true);
    auto colourOf = [](int x, int y) { return Pixel{(x * 37) & 255, (y * 11) & 255, (x * y) & 255, 255}; };
    // Paints the image, applies the effect and compares every pixel with its colour's own result.
    auto expectEachPixel = [&](const std::function<void()>& effect,
                               const std::function<Pixel(Pixel)>& byHand) {
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                Write(image, x, y, colourOf(x, y));
            }
        }
        effect();
        for (int y = 0; y < 96; ++y) {
            for (int x = 0; x < 96; ++x) {
                ASSERT_EQ(Read(image, x, y), byHand(colourOf(x, y))) << x << ", " << y;
            }
        }
    };
    for (int preset : {7, 13, 18}) {
        SCOPED_TRACE(::testing::Message() << "preset " << preset);
        expectEachPixel([&] { image.ApplyColorPreset(preset); },
                        [&](Pixel p) { return PresetByHand(preset, p); });
    }
    // Inverting with the hue kept remembers its results the same way.
    expectEachPixel([&] { image.Invert(true); },
                    [](Pixel p) {
                        int L, A, B;
                        ImageQ::RgbToLab(p.r, p.g, p.b, L, A, B);
                        ImageQ::LabToRgb(150 - L, A, B, p.r, p.g, p.b);
                        return p;
                    });
    image.Destroy();
}

TEST_F(ColorEffects, PresetNumbersWrapAtTwentyAndNegativeOnesDoNothing) {
    for (const auto& [preset, same] : {std::pair{20, 0}, std::pair{39, 19}, std::pair{25, 5}}) {
        Row a(kPresetColours), b(kPresetColours);
        a.image.ApplyColorPreset(preset);
        b.image.ApplyColorPreset(same);
        for (int i = 0; i < static_cast<int>(kPresetColours.size()); ++i) {
            EXPECT_EQ(a[i], b[i]) << "preset " << preset << ", colour " << i;
        }
    }
    Row row(kPresetColours);
    SetFilterArea(row.image, 1, 0, 3, 1);
    row.image.ApplyColorPreset(-1);
    EXPECT_EQ(std::vector<int>(row.image.filterArea, row.image.filterArea + 4),
              (std::vector<int>{1, 0, 3, 1}));
    EXPECT_EQ(row[0], kPresetColours[0]);
}

TEST_F(ColorEffects16, PresetsOnA16BitImageWorkOnTheStoredValues) {
    // Stored in 5-6-5, (250, 100, 30) reads as (248, 100, 24); preset 0 gives (24, 248, 100),
    // stored again as (24, 248, 96).
    Row row({{250, 100, 30, 255}, {0, 0, 0, 255}}, 0);
    row.image.ApplyColorPreset(0);
    EXPECT_EQ(row[0], (Pixel{24, 248, 96, 255}));
    EXPECT_EQ(row[1], (Pixel{0, 0, 0, 255}));
    row.image.ApplyColorPreset(1);  // (g, b, r) of (24, 248, 96): (248, 96, 24)
    EXPECT_EQ(row[0], (Pixel{248, 96, 24, 255}));
    Row lab({{248, 100, 24, 255}}, 0);
    lab.image.ApplyColorPreset(8);
    Pixel expected = PresetByHand(8, {248, 100, 24, 255});
    expected.r &= ~7, expected.g &= ~3, expected.b &= ~7;  // as 5-6-5 stores it
    EXPECT_EQ(lab[0], expected);
}

TEST_F(ColorEffects, LabEffectRulesFireByTheirConditions) {
    const Pixel colours[] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 255}};
    // Every condition outside 0 to 6 holds never: no pixel is written.
    Row none({colours[0], colours[1], colours[2]});
    none.image.LabEffect(0, 0, 1, 1, 1, 1, 7, 7, -1, 99);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(none[i], colours[i]);
    }
    // Source 0 for a* (50), rule B never: a* becomes 50 everywhere, b* kept.
    Row fifty({colours[0], colours[1], colours[2]});
    fifty.image.LabEffect(0, 2, 1, 1, 1, 1, 3, 3, 7, 7);
    for (int i = 0; i < 3; ++i) {
        int L, A, B;
        ImageQ::RgbToLab(colours[i].r, colours[i].g, colours[i].b, L, A, B);
        Pixel expected = colours[i];
        ImageQ::LabToRgb(L, 50, B, expected.r, expected.g, expected.b);
        EXPECT_EQ(fifty[i], expected) << "colour " << i;
    }
    // Rule A only where a* > 0 and b* < 0 (blue: a* 79, b* -107): a* negated there.
    Row some({colours[0], colours[1]});
    some.image.LabEffect(1, 2, -1, 1, 1, 1, 1, 0, 7, 7);
    EXPECT_EQ(some[0], colours[0]);
    Pixel blue = colours[1];
    ImageQ::LabToRgb(32, -79, -107, blue.r, blue.g, blue.b);
    EXPECT_EQ(some[1], blue);
    // A mix of 0 keeps the old value whatever the source and multiplier: only the conversion shows.
    Row kept({colours[0]});
    kept.image.LabEffect(12, 17, 5.5f, -3, 0, 0, 3, 3, 3, 3);
    Pixel red = colours[0];
    ImageQ::LabToRgb(53, 80, 67, red.r, red.g, red.b);
    EXPECT_EQ(kept[0], red);
}

TEST_F(ColorEffects, LabEffectSourcesMultipliersAndMixes) {
    // Grey 128 is Lab (76, 0, 0); L3 = 438976, L3 / 10000 = 43.8976.
    const struct {
        int source;
        float multiplier, mix;
        int newA;
    } cases[] = {
        {11, 1, 1, 43},             // (int)(L3 / 10000)
        {12, 1, 1, -12},            // (int)((43.8976 - 50) * 2)
        {17, 1, 1, 37},             // (int)(sin(43.8976 * 2 pi / 100) * 100) = (int)37.41
        {18, 1, 1, -92},            // cos of the same: -92.74 toward zero
        {15, 1, 1, 100},            // cos(0)
        {0, 0.5f, 1, 25},           // 50 * 0.5
        {0, 1, 0.25f, 12},          // 50 * 0.25 + 0 * 0.75
        {0, 1e30f, 1, 2147483647},  // far beyond an int: held at the largest
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "source " << c.source << ", multiplier " << c.multiplier);
        Row row({{128, 128, 128, 255}});
        row.image.LabEffect(c.source, 2, c.multiplier, 1, c.mix, 1, 3, 3, 7, 7);
        Pixel expected{0, 0, 0, 255};
        ImageQ::LabToRgb(76, c.newA, 0, expected.r, expected.g, expected.b);
        EXPECT_EQ(row[0], expected);
    }
}

}  // namespace
