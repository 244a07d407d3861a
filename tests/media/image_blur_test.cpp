// The blur against means computed by hand: equal weights for the centre and its direct neighbours,
// half for the diagonals, a reach per channel, the filter area's edges, radii larger than the
// image, the work budget that shrinks large reaches, and the colour-key and alpha rules.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/drawing_host.h"
#include "media/image_pixels.h"

namespace {

using image_test::ExpectWholeFilterArea;
using image_test::Pixel;
using image_test::Read;
using image_test::Row;
using image_test::SetFilterArea;
using image_test::Write;

class ImageBlur : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.depth = 32;
        ScreenTest::SetUp();
    }
};

class ImageBlur16 : public drawing_test::ScreenTest {};

// Red and blue rise by 30 a pixel; green and alpha stay put.
std::vector<Pixel> Ramp() {
    std::vector<Pixel> ramp;
    for (int x = 0; x < 5; ++x) {
        ramp.push_back({30 + 30 * x, 77, 30 + 30 * x, 255});
    }
    return ramp;
}

TEST_F(ImageBlur, EachChannelTakesTheMeanWithinItsOwnReach) {
    Row row(Ramp());
    // Red radius 0.5: reach 1, the direct neighbours weigh as much as the centre. Blue radius 1:
    // reach 2, the pixels two away weigh a quarter. Green and alpha radius 0: unchanged.
    row.image.Blur(0.5f, 0.0f, 1.0f, 0.0f);
    const int red[5] = {45, 60, 90, 120, 135};  // at the ends the mean is over the part inside
    // blue at 0: (30 + 60 + 90 / 4) / 2.25 = 50; at 1: (60 + 30 + 90 + 120 / 4) / 3.25 = 64.6;
    // at 2: (90 + 60 + 120 + (30 + 150) / 4) / 3.5 = 90
    const int blue[5] = {50, 64, 90, 115, 130};
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(row[x], (Pixel{red[x], 77, blue[x], 255})) << "pixel " << x;
    }
    ExpectWholeFilterArea(row.image);
}

TEST_F(ImageBlur, DiagonalsWeighHalfAndRadiiBeyondTheImageCoverIt) {
    // Radius 0.75: reach 1.5, so the diagonals (squared distance 2) count with half the weight.
    ImageQ image;
    image.Create(3, 3, true);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const bool centre = x == 1 && y == 1, direct = (x == 1) != (y == 1);
            Write(image, x, y, {centre ? 70 : direct ? 140 : 0, 0, 0, 255});
        }
    }
    image.Blur(0.75f);
    EXPECT_EQ(Read(image, 1, 1).r, 90);  // (70 + 4 * 140) / (5 + 4 / 2)
    EXPECT_EQ(Read(image, 0, 0).r, 90);  // (140 + 140 + 70 / 2) / 3.5
    EXPECT_EQ(Read(image, 1, 0).r, 70);  // (140 + 70 + (140 + 140) / 2) / 5
    image.Destroy();
    // Radius 10 on a 2 x 2 image: every pixel is in reach of every other.
    ImageQ small;
    small.Create(2, 2, true);
    Write(small, 0, 0, {0, 0, 0, 255});
    Write(small, 1, 0, {100, 0, 0, 255});
    Write(small, 0, 1, {100, 0, 0, 255});
    Write(small, 1, 1, {200, 0, 0, 255});
    small.Blur(10.0f);
    EXPECT_EQ(Read(small, 0, 0).r, 85);   // (100 + 100 + 200 / 2) / 3.5
    EXPECT_EQ(Read(small, 1, 0).r, 100);  // (100 + 0 + 200 + 100 / 2) / 3.5
    EXPECT_EQ(Read(small, 1, 1).r, 114);  // (200 + 100 + 100 + 0) / 3.5
    small.Destroy();
}

TEST_F(ImageBlur, ZeroNegativeAndUnusableRadii) {
    Row still(Ramp()), negative(Ramp()), positive(Ramp()), odd(Ramp());
    still.image.Blur(0.0f);
    negative.image.Blur(-1.0f);
    positive.image.Blur(1.0f);
    odd.image.Blur(NAN, INFINITY, -INFINITY, 0.0f);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(still[x], Ramp()[x]);
        EXPECT_EQ(negative[x], positive[x]);  // the sign cancels in the mean
        EXPECT_EQ(odd[x], Ramp()[x]);         // not a number and infinity blur nothing
    }
}

TEST_F(ImageBlur, OnlyTheFilterAreaCountsAndChanges) {
    Row row(Ramp());
    SetFilterArea(row.image, 1, 0, 4, 1);
    row.image.Blur(0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(row[0].r, 30);
    EXPECT_EQ(row[1].r, 75);  // (60 + 90) / 2: the pixel outside does not count
    EXPECT_EQ(row[2].r, 90);
    EXPECT_EQ(row[3].r, 105);
    EXPECT_EQ(row[4].r, 150);
    ExpectWholeFilterArea(row.image);
}

TEST_F(ImageBlur, TransparentNeighboursLendTheCentreItsColourButNotItsAlpha) {
    Row row({{0, 0, 0, 0}, {200, 100, 50, 255}, {0, 0, 0, 0}});
    row.image.Blur(0.5f);
    EXPECT_EQ(row[1], (Pixel{200, 100, 50, 85}));  // alpha 255 / 3
    // A transparent centre lends only itself its black: it takes half its opaque neighbour's colour.
    EXPECT_EQ(row[0], (Pixel{100, 50, 25, 127}));
}

TEST_F(ImageBlur16, KeyNeighboursLendTheCentreItsColourOnAKeyedImage) {
    Row keyed({{248, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}, IMGOPT_COLORKEY);
    Row plain({{248, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}}, 0);
    keyed.image.Blur(0.5f);
    plain.image.Blur(0.5f);
    EXPECT_EQ(keyed[0], (Pixel{248, 0, 0, 255}));  // keeps its red at the border
    EXPECT_EQ(keyed[1], (Pixel{80, 0, 0, 255}));   // a key centre takes 248 / 3: no longer the key
    EXPECT_EQ(keyed[2], (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(plain[0], (Pixel{120, 0, 0, 255}));  // 248 / 2, stored in 5-6-5
}

// 256 x 256 with radius 8: reach 16, n 16, work 16 * 16 * 262144 over the budget, so the squared
// reach shrinks to 122.07 (as radius 5.524 gives) and n to 12. A filter area of 96 x 96 stays
// within the budget: there radius 8 keeps its reach. A bright square in the middle, far from the
// window's edges, shows the difference.
TEST_F(ImageBlur, LargeReachesOnLargeImagesShrinkToTheWorkBudget) {
    auto blurred = [](float radius, bool window) {
        auto image = std::make_unique<ImageQ>();
        image->Create(256, 256, true);
        image->Fill(0, 0, 0, 255);
        SetFilterArea(*image, 118, 118, 139, 139);
        image->Fill(255, 0, 0, 255);
        if (window) {
            SetFilterArea(*image, 80, 80, 176, 176);
        }
        image->Blur(radius, 0.0f, 0.0f, 0.0f);
        return image;
    };
    auto whole = blurred(8.0f, false);
    auto shrunk = blurred(std::sqrt(122.0703f) / 2.0f, true);
    auto full = blurred(8.0f, true);
    for (int y = 80; y < 176; y += 3) {
        for (int x = 80; x < 176; ++x) {
            ASSERT_EQ(Read(*whole, x, y), Read(*shrunk, x, y)) << x << ", " << y;
        }
    }
    EXPECT_EQ(Read(*whole, 138 + 12, 128).r, 0);  // beyond the shrunk reach
    EXPECT_GT(Read(*full, 138 + 12, 128).r, 0);   // within the full reach of 16
    EXPECT_GT(Read(*whole, 138 + 10, 128).r, 0);
    for (auto* image : {whole.get(), shrunk.get(), full.get()}) {
        image->Destroy();
    }
}

}  // namespace
