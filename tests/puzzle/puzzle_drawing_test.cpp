// The puzzle game's picture on a screen of the game's size: the turning star tiling leaves no pixel
// uncovered (nothing else clears the screen), and the pieces' effects.
#include "samples/puzzle/puzzle_drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_host.h"
#include "samples/puzzle/puzzle_assets.h"
#include "samples/puzzle/puzzle_rules.h"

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

TEST_F(PuzzleDrawing, AVanishingPieceGrowsAndFadesAndTheFallingTripleIsBrightened) {
    // Kind 0's cell white, the screen black: an additive draw shows the alpha as the grey it adds.
    assets.aliens.Create(256, 256, false);
    assets.aliens.Fill(255, 255, 255, 255);
    struct Case {
        const char* name;
        Piece piece;
        bool inTriple;
        float side;  // the drawn square's side
        int grey;    // at its centre, on 16 bits
    };
    const Case cases[] = {
        {"first vanishing frame: alpha 251, scale 1.375", {0, 0, 0, true, 1}, false, 88.0f, 248},
        {"63rd frame: alpha 3, scale about 3.98", {0, 0, 0, true, 63}, false, 64 * 3.9764f, 0},
        {"landed in play: as drawn", {0, 0, 0, true, 0}, false, 64.0f, 248},
        {"the falling triple: pulsing, brightened", {5, 2, 0, false, 0}, true, 64.0f, 248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pieceCount = 1;
        pieces[0] = c.piece;
        activeTriple[0] = c.inTriple ? 0 : -1;
        Tesmar.FillScreen(CornerColors(0, 0, 0));
        DrawPiece(0);
        const float* x = Tesmar.drawState->screenX;
        const float* y = Tesmar.drawState->screenY;
        EXPECT_NEAR(x[1] - x[0], c.side, 0.5f);
        EXPECT_NEAR(y[2] - y[0], c.side, 0.5f);
        const int centreX = c.piece.col * 64 + 158, centreY = 804 - c.piece.row * 64;
        EXPECT_NEAR((x[0] + x[1]) / 2, centreX, 1.0f);
        EXPECT_NEAR((y[0] + y[2]) / 2, centreY, 1.0f);
        EXPECT_NEAR(drawing_test::ScreenPixel(centreX, centreY).g, c.grey, 8);
    }
    pieceCount = 0;
    activeTriple[0] = -1;
    assets.aliens.Destroy();
}

TEST(PuzzleDrawingAngle, TheTilingTurnsAHundredthOfADegreeEachCycle) {
    EXPECT_FLOAT_EQ(BackgroundAngle(0), 0.0f);
    EXPECT_FLOAT_EQ(BackgroundAngle(1), -0.01f);
    EXPECT_FLOAT_EQ(BackgroundAngle(4500), -45.0f);
    EXPECT_FLOAT_EQ(BackgroundAngle(36000), -360.0f);
}

}  // namespace
