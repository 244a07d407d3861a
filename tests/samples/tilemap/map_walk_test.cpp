// Tilwen's walking and editing: the character's steps, its frames and the map's edges, the keys
// that edit the cell underfoot, the view switch and where each view's camera stands.
#include "map_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "engine/runtime/windx.h"
#include "map_files.h"

namespace {

// An open map of the given size with the character at (x, y), no key down, the overhead view.
class MapWalk : public ::testing::Test {
  protected:
    void SetUp() override { Start(16, 16, 8, 8); }

    // Sets the globals directly, without loading a file. The tile arrays are not touched, so a
    // test must fill the cells it reads. Called again within a test, it starts the next case
    // afresh.
    static void Start(int width, int height, float x, float y) {
        mapWidth = width;
        mapHeight = height;
        playerX = x;
        playerY = y;
        mapLoaded = 1;
        animFrame = 0;
        overheadView = true;
        Tesmar.totalCycles = 0;
        ReleaseKeys();
    }
    static void ReleaseKeys() {
        std::fill(std::begin(Tesmar.rawKeys), std::end(Tesmar.rawKeys), 0);
        std::fill(std::begin(Tesmar.keyState), std::end(Tesmar.keyState), 0);
    }
    // Sets rawKeys alone, so the keys are down but not newly pressed. Keys held before are
    // released first.
    static void Hold(std::vector<int> keys) {
        ReleaseKeys();
        for (int key : keys) {
            Tesmar.rawKeys[key] = 0x80;
        }
    }
    // Pressed in this cycle: down now and newly so.
    static void Press(int key) {
        ReleaseKeys();
        Tesmar.rawKeys[key] = 0x80;
        Tesmar.keyState[key] = 0x80;
    }
    // The cycle counter advances after each move because the walking frame is chosen from it.
    static void Cycles(int count) {
        for (int i = 0; i < count; ++i) {
            MoveCharacter();
            ++Tesmar.totalCycles;
        }
    }
};

TEST_F(MapWalk, HeldArrowsMoveATenthOfACellACycleWithTheFramesOfTheirDirection) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        float dx, dy;
        int firstFrame;
    };
    const Case cases[] = {
        {"right", {DIK_RIGHT}, 1, 0, 3},
        {"left", {DIK_LEFT}, -1, 0, 0},
        {"down", {DIK_DOWN}, 0, 1, 6},
        {"up", {DIK_UP}, 0, -1, 9},
        {"left and up: a diagonal counts as horizontal", {DIK_LEFT, DIK_UP}, -1, -1, 0},
        {"right and down", {DIK_RIGHT, DIK_DOWN}, 1, 1, 3},
        {"up and down cancel, right stays", {DIK_UP, DIK_DOWN, DIK_RIGHT}, 1, 0, 3},
    };
    for (const Case& c : cases) {
        Start(16, 16, 8, 8);
        Hold(c.keys);
        // Ten cycles of 0.1 make one whole cell. A diagonal moves the full step on both axes, so
        // left and up ends at (7, 7).
        Cycles(10);
        // Ten float additions of 0.1 do not sum exactly to 1, hence the tolerance.
        EXPECT_NEAR(playerX, 8 + c.dx, 1e-4) << c.name;
        EXPECT_NEAR(playerY, 8 + c.dy, 1e-4) << c.name;
        // Each direction has three frames in a row: left 0..2, right 3..5, down 6..8 and up 9..11.
        EXPECT_GE(animFrame, c.firstFrame) << c.name;
        EXPECT_LE(animFrame, c.firstFrame + 2) << c.name;
    }
}

TEST_F(MapWalk, TheWalkStepsThroughItsFramesEveryEightCycles) {
    Hold({DIK_DOWN});
    std::vector<int> frames;
    // Samples cycles 0, 8 and so on up to 48. The last is back on frame 6, where the walk began.
    for (int cycle = 0; cycle < 56; cycle += 8) {
        Tesmar.totalCycles = cycle;
        MoveCharacter();
        frames.push_back(animFrame);
    }
    EXPECT_EQ(frames, (std::vector<int>{6, 7, 7, 6, 8, 8, 6}));
}

TEST_F(MapWalk, OppositeArrowsStandStillOnTheFirstFrameOfTheDirection) {
    // Frame 5 is the last of the right-hand group 3..5. Standing still goes back to the first of
    // that group, 3, although left is held as well.
    animFrame = 5;
    Hold({DIK_LEFT, DIK_RIGHT});
    Cycles(3);
    EXPECT_FLOAT_EQ(playerX, 8);
    EXPECT_FLOAT_EQ(playerY, 8);
    EXPECT_EQ(animFrame, 3);
}

TEST_F(MapWalk, TheCharacterStaysInsideTheMap) {
    Start(10, 4, 9.5f, 0.2f);
    Hold({DIK_RIGHT, DIK_UP});
    Cycles(20);
    // Twenty steps would lead from 9.5 to 11.5. The limit lies just below the width, at 9.999, so
    // that cutting off the fraction gives column 9 and not 10, which is outside the map. Upwards,
    // 0.2 - 2 is held at 0.
    EXPECT_FLOAT_EQ(playerX, 10 - 0.001f);
    EXPECT_FLOAT_EQ(playerY, 0);
    tileTexture[0][9] = 1;
    Press(DIK_T);
    EditInput();
    EXPECT_EQ(tileTexture[0][9], 2);  // the cell underfoot is column 9
}

TEST_F(MapWalk, TAndBStepTheCellUnderfootThroughTheirCycles) {
    Start(16, 16, 3.7f, 5.2f);
    // The position (3.7, 5.2) is cut to column 3, row 5, and the arrays take the row first.
    tileTexture[5][3] = -1;
    std::vector<int> textures;
    for (int i = 0; i < 5; ++i) {
        Press(DIK_T);
        EditInput();
        textures.push_back(tileTexture[5][3]);
    }
    EXPECT_EQ(textures, (std::vector<int>{0, 1, 2, 3, -1}));

    // Values a file may hold outside -1..3: anything of 3 or more becomes an empty cell.
    for (int value : {7, INT_MAX}) {
        tileTexture[5][3] = value;
        Press(DIK_T);
        EditInput();
        EXPECT_EQ(tileTexture[5][3], -1) << value;
    }

    // Each press adds 16: 224 becomes 240, then 256 wraps to 0, then 16.
    tileBrightness[5][3] = 224;
    std::vector<int> brightness;
    for (int i = 0; i < 3; ++i) {
        Press(DIK_B);
        EditInput();
        brightness.push_back(tileBrightness[5][3]);
    }
    EXPECT_EQ(brightness, (std::vector<int>{240, 0, 16}));
}

TEST_F(MapWalk, LOrQGoesBackToTheMenu) {
    for (int key : {DIK_L, DIK_Q}) {
        // Set again for each key, so that Q has to leave the map by itself.
        mapLoaded = 1;
        Press(key);
        EditInput();
        EXPECT_EQ(mapLoaded, 0);
    }
}

TEST_F(MapWalk, SpaceTogglesTheViewOncePerPressAndTheDigitsHoldTheirView) {
    Press(DIK_SPACE);
    EditInput();
    EXPECT_FALSE(overheadView);
    Hold({DIK_SPACE});  // still down, no new press
    EditInput();
    EXPECT_FALSE(overheadView);
    Press(DIK_SPACE);
    EditInput();
    EXPECT_TRUE(overheadView);

    // Two calls with the digit held tell setting from toggling: a toggle would change the view
    // twice and end where it began.
    Hold({DIK_3});
    EditInput();
    EditInput();
    EXPECT_FALSE(overheadView);
    Hold({DIK_2});
    EditInput();
    EditInput();
    EXPECT_TRUE(overheadView);
}

TEST_F(MapWalk, TheCameraStandsAboveOrBehindTheCharacter) {
    Start(16, 16, 5.5f, 7.25f);
    AimCamera();
    EXPECT_FLOAT_EQ(mapCamera.GetPosition().x, 5.5f);
    EXPECT_FLOAT_EQ(mapCamera.GetPosition().y, 7.25f);
    EXPECT_FLOAT_EQ(mapCamera.GetPosition().z, -10);
    EXPECT_FLOAT_EQ(mapCamera.GetTarget().z, 0);

    struct Case {
        int width, height;
        float x, y;
        float eyeX, eyeY;
    };
    // The tilted eye stands 8 cells further down than the point it follows, and that point is kept
    // 4 cells inside the map. In the second case x = 1 becomes 4, and y = 15.5 becomes 12, so the
    // eye is at 12 + 8 = 20. On the 6 x 6 map the upper limit 6 - 4 = 2 is below 4, giving 4 and 4
    // + 8 = 12.
    const Case tilted[] = {
        {16, 16, 5.5f, 7.25f, 5.5f, 15.25f},  // following
        {16, 16, 1, 15.5f, 4, 20},            // within 4 cells of the edges it stops
        {6, 6, 0.5f, 0.5f, 4, 12},            // a map narrower than 8: 4 wins wherever it walks
        {6, 6, 5.9f, 5.9f, 4, 12},
    };
    for (const Case& c : tilted) {
        Start(c.width, c.height, c.x, c.y);
        // Has to follow Start, which switches back to the overhead view.
        overheadView = false;
        AimCamera();
        EXPECT_FLOAT_EQ(mapCamera.GetPosition().x, c.eyeX);
        EXPECT_FLOAT_EQ(mapCamera.GetPosition().y, c.eyeY);
        EXPECT_FLOAT_EQ(mapCamera.GetPosition().z, -8);
        // The target is the character's own position without the limits, so near an edge the
        // camera turns towards it instead of moving along.
        EXPECT_FLOAT_EQ(mapCamera.GetTarget().x, c.x);
        EXPECT_FLOAT_EQ(mapCamera.GetTarget().y, c.y);
    }
}

}  // namespace
