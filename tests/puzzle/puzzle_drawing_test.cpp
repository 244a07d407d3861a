// The puzzle game's picture on a screen of the game's size: the turning star tiling leaves no pixel
// uncovered (nothing else clears the screen), and the pieces' effects.
#include "samples/puzzle/puzzle_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_host.h"
#include "samples/puzzle/puzzle_assets.h"

namespace {

class PuzzleDrawing : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.width = GameWidth;
        options.height = GameHeight;
        options.depth = 16;
        ScreenTest::SetUp();
    }
    void TearDown() override {
        assets.stars.Destroy();
        ScreenTest::TearDown();
    }
    // The screen's pixels that still show the fill colour (magenta) after a draw.
    int CountUncovered() {
        drawing_test::FinishScene();
        int uncovered = 0;
        Tesmar.AccessPixels(VIEWPORT);
        for (int y = 0; y < GameHeight; ++y) {
            for (int x = 0; x < GameWidth; ++x) {
                int r, g, b;
                Tesmar.ReadPixelRGB(x, y, &r, &g, &b);
                uncovered += r > 200 && g < 50 && b > 200 ? 1 : 0;
            }
        }
        Tesmar.EndPixelAccess();
        Tesmar.UnlockBackBuffer();
        return uncovered;
    }
};

TEST_F(PuzzleDrawing, TheTurningStarTilingCoversEveryPixelAtEveryAngle) {
    struct Tile {
        int width, height;
    };
    for (const Tile tile : {Tile{256, 256}, Tile{200, 120}}) {
        assets.stars.Destroy();
        assets.stars.Create(tile.width, tile.height, false);
        assets.stars.Fill(40, 80, 120, 255);
        // From the start through 45 and 90 degrees to a whole turn and on.
        for (const int cycles : {0, 1, 777, 2500, 4500, 9000, 13337, 27001, 36000, 50123}) {
            SCOPED_TRACE(std::to_string(tile.width) + " x " + std::to_string(tile.height) + " tile after " +
                         std::to_string(cycles) + " cycles");
            Tesmar.totalCycles = cycles;
            Tesmar.FillScreen(CornerColors(255, 0, 255));
            DrawBackground();
            EXPECT_EQ(CountUncovered(), 0);
        }
    }
}

TEST(PuzzleDrawingAngle, TheTilingTurnsAHundredthOfADegreeEachCycle) {
    EXPECT_FLOAT_EQ(BackgroundAngle(0), 0.0f);
    EXPECT_FLOAT_EQ(BackgroundAngle(1), -0.01f);
    EXPECT_FLOAT_EQ(BackgroundAngle(4500), -45.0f);
    EXPECT_FLOAT_EQ(BackgroundAngle(36000), -360.0f);
}

}  // namespace
