// Copies between images with filter areas, and drawing one image rotated and scaled into the
// centre of another, which starts cleared to transparent black.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "drawing/drawing_host.h"
#include "engine/support/debug_log.h"
#include "media/image_pixels.h"

namespace {

using image_test::Pixel;
using image_test::Read;
using image_test::Row;
using image_test::SetFilterArea;
using image_test::Write;

class ImageCopying : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.depth = 32;
        ScreenTest::SetUp();
    }
};

TEST_F(ImageCopying, CopyToKeepsToAreasCutToBothImages) {
    Row source({{10, 20, 30, 40}, {50, 60, 70, 80}});
    Row target({{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}});
    SetFilterArea(source.image, -4, -4, 9, 9);  // the whole source, once cut
    SetFilterArea(target.image, 1, 0, 7, 3);    // columns 1 and 2
    source.image.CopyTo(&target.image);
    EXPECT_EQ(target[0], (Pixel{1, 1, 1, 1}));
    EXPECT_EQ(target[1], (Pixel{10, 20, 30, 40}));
    EXPECT_EQ(target[2], (Pixel{50, 60, 70, 80}));
    // The missile game's bursts: a copy of one picture recoloured, the picture itself unchanged.
    ImageQ copy;
    source.image.ResetFilterArea();
    source.image.CopyTo(&copy);
    copy.ApplyColorPreset(0);
    EXPECT_EQ(Read(copy, 1, 0), (Pixel{70, 50, 60, 80}));
    EXPECT_EQ(source[1], (Pixel{50, 60, 70, 80}));
    copy.Destroy();
}

TEST_F(ImageCopying, DrawIntoClearsTheTargetAndDrawsInItsCentre) {
    ImageQ sprite;
    sprite.Create(4, 4, false);
    sprite.Fill(0, 255, 0, 255);
    ImageQ canvas;
    canvas.Create(16, 16, true);
    canvas.Fill(200, 100, 50, 255);  // a picture the drawing must not leave behind
    sprite.DrawInto(&canvas, 0.0f, 1.0f);
    drawing_test::FinishScene();
    EXPECT_EQ(Read(canvas, 8, 8), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(Read(canvas, 6, 6), (Pixel{0, 255, 0, 255}));  // centred: columns and rows 6 to 9
    EXPECT_EQ(Read(canvas, 5, 8), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(Read(canvas, 0, 0), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(Read(canvas, 15, 15), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(Tesmar.drawState->target, VIEWPORT);  // the draw state is reset
    // Doubled, the sprite covers columns 4 to 11.
    sprite.DrawInto(&canvas, 0.0f, 2.0f);
    drawing_test::FinishScene();
    EXPECT_EQ(Read(canvas, 4, 4), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(Read(canvas, 3, 8), (Pixel{0, 0, 0, 0}));
    sprite.Destroy();
    canvas.Destroy();
}

TEST_F(ImageCopying, DrawIntoTheScreenOrNothingDrawsNothingAndSaysSo) {
    ImageQ sprite;
    sprite.Create(4, 4, false);
    // A log of its own: the tests run side by side in one folder.
    DebugOutput.Open("draw_into_log.txt");
    sprite.DrawInto(VIEWPORT, 0.0f, 1.0f);
    sprite.DrawInto(nullptr, 0.0f, 1.0f);
    DebugOutput.Close();
    EXPECT_EQ(Tesmar.GetState(), STATE_RUNNING);
    std::ifstream in("draw_into_log.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    const std::string said = "ImageQ::DrawInto: the target is not an image; nothing is drawn";
    EXPECT_EQ(lines, (std::vector<std::string>{said, said}));
    sprite.Destroy();
}

}  // namespace
