// Colour effects, copies and alpha transfer against hand-computed pixels: brightness and contrast,
// levels per channel, the filter area, colour-keyed images, the scaled copy, and one image's
// luminance as another's alpha.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/drawing_host.h"
#include "media/image_pixels.h"

namespace {

using image_test::ExpectWholeFilterArea;
using image_test::Pixel;
using image_test::Read;
using image_test::Write;

// A 32-bit screen: images with alpha keep every channel exactly.
class ImageEffects : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.depth = 32;
        ScreenTest::SetUp();
    }
};

TEST_F(ImageEffects, AdjustBrightnessAddsAndScalesAboutMidGreyLeavingAlpha) {
    const struct {
        int add;
        float contrast;
        Pixel before, after;
    } cases[] = {
        {40, 1.0f, {10, 20, 250, 77}, {50, 60, 255, 77}},     // only the offset, clamped
        {0, 2.0f, {64, 200, 100, 90}, {1, 255, 73, 90}},      // 2v - 127
        {10, 0.5f, {100, 0, 255, 200}, {123, 73, 200, 200}},  // v / 2 + 63 + 10
        {30, 0.0f, {200, 17, 90, 5}, {30, 30, 30, 5}},        // contrast 0: every colour is add
        {-255, 0.0f, {200, 100, 50, 128}, {0, 0, 0, 128}},    // the blackening of a mask-only load
        {-20, 1.0f, {10, 30, 255, 255}, {0, 10, 235, 255}},   // clamped below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "add " << c.add << ", contrast " << c.contrast);
        ImageQ image;
        image.Create(2, 1, true);
        Write(image, 0, 0, c.before);
        image.AdjustBrightness(c.add, c.contrast);
        EXPECT_EQ(Read(image, 0, 0), c.after);
        image.Destroy();
    }
}

TEST_F(ImageEffects, AdjustLevelsWorksPerChannelIncludingAlpha) {
    ImageQ image;
    image.Create(1, 1, true);
    Write(image, 0, 0, {100, 100, 100, 200});
    // Red +10; green at contrast 2 (offset -127); blue at contrast 0 (becomes its add); alpha -50.
    image.AdjustLevels(10, 0, 5, -50, 1.0f, 2.0f, 0.0f, 1.0f);
    EXPECT_EQ(Read(image, 0, 0), (Pixel{110, 73, 5, 150}));
    image.Destroy();
}

TEST_F(ImageEffects, EffectsStayInsideTheFilterAreaAndResetItAfterwards) {
    ImageQ image;
    image.Create(4, 3, true);
    image.Fill(100, 100, 100, 255);
    image.filterArea[0] = 1, image.filterArea[1] = 1, image.filterArea[2] = 3, image.filterArea[3] = 2;
    image.AdjustBrightness(50, 1.0f);
    ExpectWholeFilterArea(image);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(Read(image, x, y).r, inside ? 150 : 100) << x << ", " << y;
        }
    }
    // The surface part of a fill keeps to the area too.
    image.filterArea[0] = 3, image.filterArea[1] = 2;
    image.Fill(0, 0, 255, 9);
    ExpectWholeFilterArea(image);
    EXPECT_EQ(Read(image, 3, 2), (Pixel{0, 0, 255, 9}));
    EXPECT_EQ(Read(image, 2, 2), (Pixel{100, 100, 100, 255}));
    image.Destroy();
}

// On a 565 screen the colour steps are 8, 4, 8: colours below all three are the key.
class KeyedEffects : public drawing_test::ScreenTest {};

TEST_F(KeyedEffects, KeyPixelsAreLeftAloneAndNoVisiblePixelBecomesOne) {
    ImageQ keyed, plain;
    keyed.Create(2, 1, IMGOPT_COLORKEY);
    plain.Create(2, 1, false);
    for (ImageQ* image : {&keyed, &plain}) {
        Write(*image, 0, 0, {0, 0, 0, 255});
        Write(*image, 1, 0, {16, 12, 16, 255});
    }
    keyed.AdjustBrightness(100, 1.0f);
    plain.AdjustBrightness(100, 1.0f);
    EXPECT_EQ(Read(keyed, 0, 0), (Pixel{0, 0, 0, 255}));  // still transparent
    EXPECT_EQ(Read(plain, 0, 0), (Pixel{96, 100, 96, 255}));
    // (16, 12, 16) - 10 = (6, 2, 6) would be the key: its blue is lifted to the step instead.
    keyed.AdjustBrightness(-110, 1.0f);
    EXPECT_EQ(Read(keyed, 1, 0), (Pixel{0, 0, 8, 255}));
    plain.AdjustBrightness(-110, 1.0f);
    EXPECT_EQ(Read(plain, 1, 0), (Pixel{0, 0, 0, 255}));
    keyed.Destroy();
    plain.Destroy();
}

TEST_F(ImageEffects, CopyToScalesByNearestPixelAndCreatesAnEmptyTarget) {
    ImageQ source;
    source.Create(4, 4, true);
    auto colourOf = [](int x, int y) { return Pixel{x * 60, y * 60, 7, 100 + x + 10 * y}; };
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            Write(source, x, y, colourOf(x, y));
        }
    }
    // An empty target becomes an exact copy with the source's size and options.
    ImageQ empty;
    source.CopyTo(&empty);
    EXPECT_EQ(empty.width, 4);
    EXPECT_EQ(empty.options, source.options);
    EXPECT_EQ(Read(empty, 3, 2), colourOf(3, 2));
    // Smaller: the top-left source pixel of each cell.
    ImageQ small;
    small.Create(2, 2, true);
    source.CopyTo(&small);
    EXPECT_EQ(Read(small, 0, 0), colourOf(0, 0));
    EXPECT_EQ(Read(small, 1, 0), colourOf(2, 0));
    EXPECT_EQ(Read(small, 0, 1), colourOf(0, 2));
    EXPECT_EQ(Read(small, 1, 1), colourOf(2, 2));
    // Larger: every source pixel becomes a 2 x 2 block.
    ImageQ large;
    large.Create(8, 8, true);
    source.CopyTo(&large);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(Read(large, x, y), colourOf(x / 2, y / 2)) << x << ", " << y;
        }
    }
    // A source that is not ready copies nothing.
    ImageQ unready;
    unready.CopyTo(&small);
    EXPECT_EQ(Read(small, 1, 1), colourOf(2, 2));
    source.Destroy();
    empty.Destroy();
    small.Destroy();
    large.Destroy();
}

TEST_F(ImageEffects, ApplyAsAlphaTurnsLuminanceTimesAlphaIntoTheTargetsAlpha) {
    const struct {
        Pixel source;
        int alpha;
    } cases[] = {
        {{255, 255, 255, 255}, 254},                               // the weights add up to just below 1
        {{0, 0, 0, 255}, 0},         {{255, 255, 255, 128}, 127},  // 254 * 128 / 255
        {{100, 150, 200, 255}, 138},                               // 30.86 + 91.41 + 16.4
        {{255, 0, 0, 255}, 78},      {{0, 0, 255, 64}, 5},         // 20 * 64 / 255
    };
    const int n = static_cast<int>(std::size(cases));
    ImageQ source, target;
    source.Create(n, 1, true);
    target.Create(n, 1, true);
    for (int i = 0; i < n; ++i) {
        Write(source, i, 0, cases[i].source);
        Write(target, i, 0, {10, 20, 30, 255});
    }
    source.ApplyAsAlpha(&target);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(Read(target, i, 0), (Pixel{10, 20, 30, cases[i].alpha})) << "case " << i;
    }
    // Nothing happens for the screen, a null target or a source that is not ready.
    source.ApplyAsAlpha(VIEWPORT);
    source.ApplyAsAlpha(nullptr);
    ImageQ unready;
    unready.ApplyAsAlpha(&target);
    EXPECT_EQ(Read(target, 0, 0), (Pixel{10, 20, 30, 254}));
    source.Destroy();
    target.Destroy();
}

TEST_F(ImageEffects, ApplyAsAlphaGivesATargetAlphaOrCreatesIt) {
    ImageQ source;
    source.Create(3, 2, true);
    source.Fill(255, 255, 255, 255);
    // A target without alpha is switched to alpha and keeps its picture.
    ImageQ opaque;
    opaque.Create(3, 2, false);
    Write(opaque, 1, 0, {200, 100, 50, 255});
    source.ApplyAsAlpha(&opaque);
    EXPECT_TRUE(opaque.options & IMGOPT_ALPHA);
    EXPECT_EQ(Read(opaque, 1, 0), (Pixel{200, 100, 50, 254}));
    EXPECT_EQ(Tesmar.GetState(), STATE_RUNNING);
    // A target that is not ready is created at the source's size, with alpha.
    ImageQ fresh;
    source.ApplyAsAlpha(&fresh);
    EXPECT_EQ(fresh.state, '*');
    EXPECT_EQ(fresh.width, 3);
    EXPECT_EQ(fresh.height, 2);
    EXPECT_TRUE(fresh.options & IMGOPT_ALPHA);
    EXPECT_EQ(Read(fresh, 2, 1), (Pixel{0, 0, 0, 254}));
    source.Destroy();
    opaque.Destroy();
    fresh.Destroy();
}

TEST_F(ImageEffects, ApplyAsAlphaScalesByNearestPixelIntoTheTargetsArea) {
    ImageQ mask;
    mask.Create(2, 2, true);
    Write(mask, 0, 0, {255, 255, 255, 255});
    Write(mask, 1, 0, {0, 0, 0, 255});
    Write(mask, 0, 1, {0, 0, 0, 255});
    Write(mask, 1, 1, {128, 128, 128, 255});
    ImageQ target;
    target.Create(4, 4, true);
    target.Fill(50, 60, 70, 255);
    mask.ApplyAsAlpha(&target);  // each mask pixel becomes a 2 x 2 block
    const int blocks[2][2] = {{254, 0}, {0, 127}};
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(Read(target, x, y), (Pixel{50, 60, 70, blocks[y / 2][x / 2]})) << x << ", " << y;
        }
    }
    // Into a 2 x 2 area inside the target the mask goes pixel for pixel; the rest is untouched and
    // the area is left as it was.
    target.Fill(50, 60, 70, 255);
    target.filterArea[0] = 1, target.filterArea[1] = 2, target.filterArea[2] = 3, target.filterArea[3] = 4;
    mask.ApplyAsAlpha(&target);
    EXPECT_EQ(std::vector<int>(target.filterArea, target.filterArea + 4), (std::vector<int>{1, 2, 3, 4}));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 2;
            const int alpha = inside ? blocks[y - 2][x - 1] : 255;
            EXPECT_EQ(Read(target, x, y).a, alpha) << x << ", " << y;
        }
    }
    mask.Destroy();
    target.Destroy();
}

TEST_F(KeyedEffects, ApplyAsAlphaOnAKeyedTargetAgreesWithTheKey) {
    ImageQ mask;
    mask.Create(2, 1, true);
    Write(mask, 0, 0, {255, 255, 255, 255});  // opaque
    Write(mask, 1, 0, {0, 0, 0, 255});        // transparent
    ImageQ keyed;
    keyed.Create(2, 1, IMGOPT_ALPHA | IMGOPT_COLORKEY);
    Write(keyed, 0, 0, {0, 0, 0, 255});    // a key pixel made opaque
    Write(keyed, 1, 0, {248, 0, 0, 255});  // a visible pixel made transparent
    mask.ApplyAsAlpha(&keyed);
    EXPECT_EQ(Read(keyed, 0, 0), (Pixel{8, 4, 8, 255}));  // lifted to the steps
    EXPECT_EQ(Read(keyed, 1, 0), (Pixel{0, 0, 0, 255}));  // turned key black
    mask.Destroy();
    keyed.Destroy();
}

}  // namespace
