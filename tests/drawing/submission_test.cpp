// The submission's checks (drawing from GameRun, images not ready, invisible colours), the
// DirectDraw fall-back without a device, pixel access with its error codes and packing, the
// depth-sorted 3D queue and the draw functions with logic of their own.
#include <gtest/gtest.h>

#include <algorithm>

#include "drawing_host.h"
#include "engine/support/camera.h"

namespace {

using drawing_test::Rgb;
using drawing_test::ScreenPixel;

int BoxesWith(const std::string& text) {
    const auto& log = drawing_test::Host().BoxLog();
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

class Submission : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        for (int i = 0; i < 4; ++i) {
            drawing_test::Host().AddBoxAnswer(host::BoxAnswer::Yes);  // go on after an error box
        }
    }
};

TEST_F(Submission, ScreenDrawsFromGameRunAreRefusedOnceAndResetEvenKeptStates) {
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    Tesmar.inGameRun = true;
    for (int i = 0; i < 2; ++i) {
        Tesmar.SetDrawFlags(DRAW_ADDITIVE | DRAW_KEEPSTATE);
        Tesmar.DrawRect(CornerColors(255, 255, 255), 0, 0, 8, 8);
        EXPECT_EQ(Tesmar.drawState->flags, DRAW_NORMAL);
    }
    EXPECT_EQ(BoxesWith("INVALID_DRAW_TIME_FAIL"), 1);
    // Into an image it goes ahead.
    ImageQ canvas;
    canvas.Create(8, 8, false);
    Tesmar.SetDrawTarget(&canvas);
    Tesmar.DrawRect(CornerColors(255, 255, 255), 0, 0, 8, 8);
    Tesmar.inGameRun = false;
    drawing_test::FinishScene();
    int r, g, b, a;
    canvas.GetPixel(4, 4, &r, &g, &b, &a);
    EXPECT_EQ(r, 248);
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{0, 0, 0}));
    canvas.Destroy();
}

TEST_F(Submission, AnImageNotReadyIsReportedAndFaintColoursAreSkipped) {
    ImageQ never;
    Tesmar.DrawImage(&never, 0, 0);
    Tesmar.DrawImage(&never, 0, 0);
    EXPECT_EQ(BoxesWith("UNINIT_IMG_DRAW_FAIL"), 1);

    Tesmar.FillScreen(CornerColors(0, 0, 0));
    Tesmar.DrawRect(CornerColors(255, 255, 255, 3), 0, 0, 8, 8);
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{0, 0, 0}));
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_NOALPHA);
    Tesmar.DrawRect(CornerColors(255, 255, 255, 3), 0, 0, 8, 8);
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{248, 252, 248}));
    // Colours are clamped before any test, and in the state.
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_KEEPSTATE);
    Tesmar.DrawRect(CornerColors(300, -5, 0), 0, 0, 8, 8);
    EXPECT_EQ(Tesmar.drawState->colors.R(0), 255);
    EXPECT_EQ(Tesmar.drawState->colors.G(0), 0);
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{248, 0, 0}));
}

TEST_F(Submission, PointsQuadsAndTiles) {
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    Tesmar.SetDrawScale(3);
    Tesmar.DrawPoint(CornerColors(255, 255, 255), 10, 10);
    EXPECT_EQ(ScreenPixel(10, 10).r, 248);
    EXPECT_EQ(ScreenPixel(12, 12).r, 248);
    EXPECT_EQ(ScreenPixel(13, 12).r, 0);
    EXPECT_EQ(ScreenPixel(9, 10).r, 0);
    // Corners in reversed order are still drawn.
    Tesmar.DrawQuad(CornerColors(0, 255, 0), 40, 40, 30, 40, 40, 30, 30, 30);
    EXPECT_EQ(ScreenPixel(35, 35).g, 252);
}

class QueueTest : public drawing_test::ScreenTest {
  protected:
    void DrawAtDepth(const CornerColors& colors, float depth, int left) {
        Tesmar.drawState->depth2D = depth;
        Tesmar.DrawRect(colors, left, 0, left + 16, 16);
    }
};

TEST_F(QueueTest, WithoutZBufferEveryDrawIsQueuedAndDrawnFarthestFirst) {
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    Tesmar.Begin3D();
    DrawAtDepth(CornerColors(255, 0, 0), 5, 0);   // key 20
    DrawAtDepth(CornerColors(0, 255, 0), 10, 0);  // key 40
    DrawAtDepth(CornerColors(0, 0, 255), 5, 0);   // key 20, submitted after the red one
    EXPECT_EQ(Tesmar.queueCount, 3);
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{0, 0, 0}));  // nothing drawn yet
    Tesmar.End3D();
    // Drawn 40, first 20, second 20: the blue one, submitted last at equal depth, ends on top.
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{0, 0, 248}));
    EXPECT_EQ(Tesmar.queueCount, 0);
    EXPECT_EQ(Tesmar.queueHead, nullptr);
    EXPECT_EQ(Tesmar.queueTail, nullptr);
    EXPECT_EQ(Tesmar.queueMode, 0);
    EXPECT_EQ(Tesmar.flags3D, 0);
}

TEST_F(QueueTest, MergeSortIsStableOverLongRuns) {
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    Tesmar.Begin3D();
    const float depths[] = {3, 9, 1, 9, 4, 4, 7, 2, 9, 5, 1, 6, 8};
    for (int i = 0; i < 13; ++i) {
        DrawAtDepth(CornerColors(i * 16, 255 - i * 16, 0), depths[i], 0);
    }
    EXPECT_EQ(Tesmar.queueCount, 13);
    Tesmar.End3D();
    // Drawn last: the nearest, and of the two at depth 1 the one submitted later (index 10).
    const Rgb last = ScreenPixel(4, 4);
    EXPECT_NEAR(last.r, 160, 8);
    EXPECT_NEAR(last.g, 95, 8);
}

TEST_F(QueueTest, TilesCoverTheViewportOnePerQueuedDraw) {
    options.width = 640;
    ImageQ tile;
    tile.Create(32, 32, false);
    Tesmar.viewport = RECT{0, 0, 640, 480};
    Tesmar.Begin3D();
    Tesmar.DrawImageTiled(&tile, -32, 0, WHOLE_AREA, WHOLE_AREA);
    // The first column starts at x = -32; 22 columns and 16 rows, each tile a queued draw
    // (the viewport is larger than the test's screen: only the count matters here).
    int visible = Tesmar.queueCount;
    EXPECT_GT(visible, 0);
    EXPECT_LE(visible, 22 * 16);
    EXPECT_EQ(Tesmar.queueHead->screenX[0], -32);
    EXPECT_EQ(Tesmar.drawState->flags, DRAW_NORMAL);
    Tesmar.End3D();
    // A tile below 2 x 2 pixels draws nothing and still resets the state.
    Tesmar.SetDrawScale(0.05f);
    Tesmar.Begin3D();
    Tesmar.DrawImageTiled(&tile, 0, 0, WHOLE_AREA, WHOLE_AREA);
    EXPECT_EQ(Tesmar.queueCount, 0);
    EXPECT_EQ(Tesmar.drawState->scaleX, 1);
    Tesmar.End3D();
    tile.Destroy();
}

class ZBufferQueue : public QueueTest {
  protected:
    void SetUp() override {
        options.zBuffer = true;
        QueueTest::SetUp();
    }
};

TEST_F(ZBufferQueue, OpaqueDrawsGoThroughTheZBufferAtOnceTranslucentOnesWait) {
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    EXPECT_EQ(Tesmar.flags3D, 0);
    Tesmar.Begin3D();
    EXPECT_EQ(Tesmar.flags3D, 0x3);
    DrawAtDepth(CornerColors(255, 0, 0), 5, 0);
    EXPECT_EQ(Tesmar.queueCount, 0);
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{248, 0, 0}));  // drawn at once
    Tesmar.drawState->depth2D = 1000;
    Tesmar.DrawRect(CornerColors(0, 255, 0, 200), 0, 0, 16, 16);  // behind the red one
    Tesmar.drawState->depth2D = 2;
    Tesmar.DrawRect(CornerColors(0, 0, 255, 255), 8, 0, 24, 16);  // opaque, in front
    EXPECT_EQ(Tesmar.queueCount, 1);
    Tesmar.End3D();
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{248, 0, 0}));  // the queued draw failed the depth test
    EXPECT_EQ(ScreenPixel(12, 4), (Rgb{0, 0, 248}));
    // After the batch the z-buffer is clear and off: a far draw shows again.
    Tesmar.drawState->depth2D = 1000;
    Tesmar.DrawRect(CornerColors(0, 255, 0), 0, 0, 4, 4);
    EXPECT_EQ(ScreenPixel(1, 1), (Rgb{0, 252, 0}));
}

class NoDevice : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.direct3D = false;
        ScreenTest::SetUp();
    }
};

TEST_F(NoDevice, DrawsFallBackToFillsAndUnrotatedBlits) {
    Tesmar.ClearScreen();
    EXPECT_EQ(ScreenPixel(30, 30), (Rgb{0, 0, 0}));
    Tesmar.DrawRect(CornerColors(255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255), 0, 0, 8, 8);
    EXPECT_EQ(ScreenPixel(6, 6), (Rgb{248, 0, 0}));  // the top-left corner's colour fills it all
    ImageQ image;
    image.Create(8, 8, false);
    image.Fill(0, 255, 0, 255);
    EXPECT_EQ(image.surfaceKind, 2);
    Tesmar.DrawImageRotated(&image, 20, 20, 45, 2);
    // Stretched, not turned, into the rectangle of the averaged corners of the turned quad:
    // (22, 22) to (33, 33) for a 16 x 16 quad at (20, 20) turned by 45 degrees.
    EXPECT_EQ(ScreenPixel(22, 22), (Rgb{0, 252, 0}));
    EXPECT_EQ(ScreenPixel(32, 32), (Rgb{0, 252, 0}));
    EXPECT_EQ(ScreenPixel(21, 21), (Rgb{0, 0, 0}));
    EXPECT_EQ(ScreenPixel(33, 33), (Rgb{0, 0, 0}));
    image.Destroy();
}

class PixelAccess : public drawing_test::ScreenTest, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        options.depth = GetParam();
        ScreenTest::SetUp();
        drawing_test::Host().AddBoxAnswer(host::BoxAnswer::Yes);
        drawing_test::Host().AddBoxAnswer(host::BoxAnswer::Yes);
    }
};

TEST_P(PixelAccess, ScreenAndImagePixelsPackByFormat) {
    Tesmar.AccessPixels(VIEWPORT);
    Tesmar.DrawPixel(3, 4, 255, 255, 255, 0);
    int r, g, b, a;
    Tesmar.ReadPixel(3, 4, &r, &g, &b, &a);
    if (GetParam() == 16) {
        EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{248, 252, 248, 255}));
    } else {
        EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{255, 255, 255, 0}));
    }
    Tesmar.EndPixelAccess();  // the screen stays accessible until the back buffer is unlocked
    Tesmar.ReadPixel(3, 4, &r, &g, &b, &a);
    EXPECT_EQ(r, GetParam() == 16 ? 248 : 255);
    Tesmar.UnlockBackBuffer();

    ImageQ image;
    image.Create(4, 4, true);
    Tesmar.AccessPixels(&image);
    Tesmar.DrawPixel(1, 1, 10, 20, 30, 77);
    Tesmar.ReadPixel(1, 1, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{10, 20, 30, 77}));
    Tesmar.EndPixelAccess();
    EXPECT_TRUE(image.hasContent);
    image.Destroy();
}

TEST_P(PixelAccess, ErrorsAreReportedOnceEach) {
    ImageQ image;
    image.Create(4, 4, false);
    Tesmar.AccessPixels(&image);
    Tesmar.EndPixelAccess();
    int r = 7, g = 7, b = 7, a = 7;
    Tesmar.DrawPixel(0, 0, 255, 255, 255, 255);
    Tesmar.ReadPixel(0, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 7);  // outputs untouched
    EXPECT_EQ(BoxesWith("PIXEL_ACCESS_FAILURE"), 1);

    Tesmar.inGameRun = true;
    Tesmar.SetDrawFlags(DRAW_ADDITIVE);
    Tesmar.AccessPixels(VIEWPORT);
    EXPECT_EQ(Tesmar.drawState->flags, DRAW_NORMAL);  // the state is reset
    EXPECT_EQ(BoxesWith("INVALID_DRAW_TIME_FAIL"), 1);
    Tesmar.AccessPixels(nullptr);  // a null target is the screen, without the check
    Tesmar.DrawPixel(0, 0, 255, 255, 255, 255);
    Tesmar.inGameRun = false;
    Tesmar.UnlockBackBuffer();
    EXPECT_EQ(ScreenPixel(0, 0).r, GetParam() == 16 ? 248 : 255);
    image.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Depths, PixelAccess, ::testing::Values(16, 32),
                         [](const auto& info) { return "Depth" + std::to_string(info.param); });

}  // namespace

namespace {

TEST_F(Submission, MagnifiedSourceRectanglesDoNotBleedTheirNeighbours) {
    ImageQ image;
    image.Create(16, 8, false);
    image.Fill(0, 0, 255, 255);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            image.SetPixel(x, y, 255, 0, 0, 255);
        }
    }
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    Tesmar.SetSourceRect(0, 0, 8, 8);
    Tesmar.DrawImageStretched(&image, 0, 0, 32, 32);  // magnified four times, filtered
    for (int y : {0, 16, 31}) {
        const Rgb edge = ScreenPixel(31, y);
        EXPECT_GE(edge.r, 240) << y;
        EXPECT_LE(edge.b, 8) << y;
    }
    image.Destroy();
}

TEST_F(Submission, SlowDebugDrawingShowsEachScreenDrawAndAsksToStopOnEscape) {
    Tesmar.slowDebugDrawing = true;
    const int64_t before = drawing_test::Host().ElapsedMilliseconds();
    Tesmar.DrawRect(CornerColors(255, 255, 255), 0, 0, 4, 4);
    EXPECT_GE(drawing_test::Host().ElapsedMilliseconds() - before, 60);
    EXPECT_EQ(BoxesWith("Stop drawing slowly?"), 0);
    host::Event escape;
    escape.type = host::EventType::KeyDown;
    escape.key = 0x01;
    drawing_test::Host().QueueEvent(escape);
    Tesmar.DrawRect(CornerColors(255, 255, 255), 0, 0, 4, 4);
    EXPECT_EQ(BoxesWith("Stop drawing slowly?"), 1);
    EXPECT_FALSE(Tesmar.slowDebugDrawing);  // answered Yes
}

TEST_F(QueueTest, EndingABatchInsideGameRunRefusesEachQueuedScreenDrawAndEmptiesTheQueue) {
    drawing_test::Host().AddBoxAnswer(host::BoxAnswer::Yes);
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    Tesmar.Begin3D();
    DrawAtDepth(CornerColors(255, 0, 0), 5, 0);
    DrawAtDepth(CornerColors(0, 255, 0), 6, 0);
    Tesmar.inGameRun = true;
    Tesmar.End3D();
    Tesmar.inGameRun = false;
    EXPECT_EQ(Tesmar.queueCount, 0);
    EXPECT_EQ(Tesmar.queueHead, nullptr);
    EXPECT_EQ(ScreenPixel(4, 4), (Rgb{0, 0, 0}));
    EXPECT_EQ(BoxesWith("INVALID_DRAW_TIME_FAIL"), 1);
}

}  // namespace

namespace {

// On a 555 screen the 16-bit fields are 5 bits each, red from bit 10, and the packing adds them.
class PixelAccess555 : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.rgb555 = true;
        ScreenTest::SetUp();
    }
    static uint16_t StoredWord(int x, int y) {
        return reinterpret_cast<uint16_t*>(Tesmar.pixelMemory)[Tesmar.pixelRowOffsets[y] + x];
    }
};

TEST_F(PixelAccess555, ChannelsPackIntoFiveBitFieldsThatSpillIntoTheirNeighbours) {
    const struct {
        int r, g, b;
        uint16_t word;
        int readR, readG, readB;
    } cases[] = {
        {255, 255, 255, 0x7FFF, 248, 248, 248},
        {128, 64, 32, (16 << 10) | (8 << 5) | 4, 128, 64, 32},
        {7, 7, 7, 0, 0, 0, 0},            // below every step
        {0, 252, 0, 31 << 5, 0, 248, 0},  // green keeps 5 bits, not 6
        {0, 0, 256, 1 << 5, 0, 8, 0},     // blue 32 carries into green
        {0, 256, 0, 1 << 10, 8, 0, 0},    // green 32 carries into red
    };
    Tesmar.AccessPixels(VIEWPORT);
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(i);
        Tesmar.DrawPixel(i, 2, c.r, c.g, c.b, 0);
        EXPECT_EQ(StoredWord(i, 2), c.word);
        int r, g, b, a;
        Tesmar.ReadPixel(i, 2, &r, &g, &b, &a);
        EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{c.readR, c.readG, c.readB, 255}));
    }
    Tesmar.EndPixelAccess();
    Tesmar.UnlockBackBuffer();

    // An image surface takes the screen's layout too.
    ImageQ image;
    image.Create(4, 4, false);
    EXPECT_EQ(image.surfaceBits, 16);
    Tesmar.AccessPixels(&image);
    Tesmar.DrawPixel(1, 1, 128, 64, 32, 255);
    EXPECT_EQ(StoredWord(1, 1), (16 << 10) | (8 << 5) | 4);
    Tesmar.EndPixelAccess();
    int r, g, b, a;
    image.GetPixel(1, 1, &r, &g, &b, &a);
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{128, 64, 32, 255}));
    image.Destroy();
}

// A 32-bit screen with a z-buffer, where blending is exact enough to count the passes.
class DepthWriteQueue : public QueueTest {
  protected:
    void SetUp() override {
        options.depth = 32;
        options.zBuffer = true;
        QueueTest::SetUp();
        // Four red texels of falling alpha, each drawn as a 4 x 4 block.
        image.Create(4, 1, true);
        const int alphas[4] = {255, 128, 8, 0};
        for (int x = 0; x < 4; ++x) {
            image.SetPixel(x, 0, 255, 0, 0, alphas[x]);
        }
    }
    void TearDown() override {
        image.Destroy();
        QueueTest::TearDown();
    }
    void DrawImageAtDepth(int extraFlags) {
        Tesmar.drawState->depth2D = 5;
        Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_NODITHER | DRAW_NOFILTER | extraFlags);
        Tesmar.DrawImageStretched(&image, 0, 0, 16, 4);
    }
    std::vector<int> RedOfEachTexel() {
        std::vector<int> reds;
        for (int x = 0; x < 4; ++x) {
            reds.push_back(ScreenPixel(x * 4 + 2, 2).r);
        }
        return reds;
    }
    ImageQ image;
};

TEST_F(DepthWriteQueue, ADepthWritingImageIsDrawnAlphaTestedFirstThenBlended) {
    // Blended once over black, a texel of alpha 128 gives 128; the alpha-tested pass (alpha above
    // 16) draws it first, so it is blended twice: 128 + 127 * 128 / 255. Alpha 8 fails the test
    // and is blended once.
    const struct {
        int flags;
        std::vector<int> reds;
    } cases[] = {{0, {255, 128, 8, 0}}, {DRAW_DEPTHWRITE, {255, 192, 8, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Tesmar.FillScreen(CornerColors(0, 0, 0));
        Tesmar.Begin3D();
        DrawImageAtDepth(c.flags);
        EXPECT_EQ(Tesmar.queueCount, 1);  // an image with alpha always waits
        Tesmar.End3D();
        const std::vector<int> reds = RedOfEachTexel();
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(reds[i], c.reds[i], 1) << "texel " << i;
        }
        DWORD alphaTest = 1, zWrite = 1;
        Tesmar.device3D->GetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, &alphaTest);
        Tesmar.device3D->GetRenderState(D3DRENDERSTATE_ZWRITEENABLE, &zWrite);
        EXPECT_EQ(alphaTest, static_cast<DWORD>(FALSE));
        EXPECT_EQ(zWrite, static_cast<DWORD>(FALSE));
        EXPECT_EQ(Tesmar.drawState->flags, DRAW_NORMAL);
    }
}

TEST_F(DepthWriteQueue, TheAlphaTestedPassWritesDepthForLaterDrawsOfTheBatch) {
    // With a strict depth test, a draw at the same depth drawn after the image shows only where
    // the image wrote no depth: its texels of alpha 16 and below.
    Tesmar.device3D->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
    for (int flags : {0, DRAW_DEPTHWRITE}) {
        SCOPED_TRACE(flags);
        Tesmar.FillScreen(CornerColors(0, 0, 0));
        Tesmar.Begin3D();
        DrawImageAtDepth(flags);
        Tesmar.drawState->depth2D = 5;  // same key, submitted later: drawn after the image
        Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_NODITHER);
        Tesmar.DrawRect(CornerColors(0, 0, 255, 200), 0, 0, 16, 4);
        EXPECT_EQ(Tesmar.queueCount, 2);
        Tesmar.End3D();
        for (int x = 0; x < 4; ++x) {
            const bool hidden = flags == DRAW_DEPTHWRITE && x < 2;
            EXPECT_EQ(ScreenPixel(x * 4 + 2, 2).b > 150, !hidden) << "texel " << x;
        }
    }
}

}  // namespace
