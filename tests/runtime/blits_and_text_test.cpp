// DirectDraw blits, the colour fill (by blit and by hand), the blur, and GDI text on the back
// buffer, read back pixel by pixel from the back buffer of a running engine.
#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "directx_run_fixture.h"

namespace {

class BackBufferTest : public DirectXRun {
  protected:
    // Runs the engine and calls `probe` once, in the first GameDraw after the loading screen.
    void Probe(uint32_t flags, int width, int height, const std::function<void()>& probe) {
        InitializeWith(flags, width, height);
        At(2000, PlainEvent(host::EventType::CloseRequested));
        bool probed = false;
        dxgame::draw = [&] {
            if (!probed) {
                probed = true;
                // The loading screen's last text is still in the back buffer.
                Tesmar.ColorFill(0, 0, 0, 0, 0, Tesmar.GetWidth(), Tesmar.GetHeight());
                probe();
            }
        };
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(probed);
    }

    static uint32_t Pixel(int x, int y) {
        EXPECT_TRUE(Tesmar.LockBackBuffer());
        const int offset = Tesmar.rowOffsets[y] + x;
        if (Tesmar.colorDepth == 32) {
            return reinterpret_cast<const uint32_t*>(Tesmar.lockedPixels)[offset] & 0xFFFFFF;
        }
        return reinterpret_cast<const uint16_t*>(Tesmar.lockedPixels)[offset];
    }

    // The pixels of a rectangle that differ from `background`.
    static int CountOther(RECT area, uint32_t background) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                count += Pixel(x, y) != background ? 1 : 0;
            }
        }
        return count;
    }

    // The smallest rectangle holding every pixel of `colour`.
    static RECT Bounds(RECT area, uint32_t colour) {
        RECT bounds{area.right, area.bottom, area.left, area.top};
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                if (Pixel(x, y) == colour) {
                    bounds = RECT{std::min<LONG>(bounds.left, x), std::min<LONG>(bounds.top, y),
                                  std::max<LONG>(bounds.right, x + 1), std::max<LONG>(bounds.bottom, y + 1)};
                }
            }
        }
        return bounds;
    }

    static int CountColour(RECT area, uint32_t colour) {
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                count += Pixel(x, y) == colour ? 1 : 0;
            }
        }
        return count;
    }
};

constexpr uint32_t Windowed16 = VIDEO_WINDOWED | VIDEO_16BIT;

struct FillCase {
    const char* what;
    uint32_t flags;
    int drawFlags;  // the current draw state's
    int r, g, b, x1, y1, x2, y2;
    RECT filled;  // empty: nothing
    uint32_t value;
};

TEST_F(BackBufferTest, ColorFillPacksTheColourAndFillsExactlyTheRectangle) {
    const std::vector<FillCase> cases = {
        {"red on 565", Windowed16, DRAW_NORMAL, 255, 0, 0, 10, 10, 20, 20, {10, 10, 20, 20}, 0xF800},
        {"reversed: nothing", Windowed16, DRAW_NORMAL, 255, 0, 0, 20, 10, 10, 20, {0, 0, 0, 0}, 0},
        {"reversed and two-sided",
         Windowed16,
         DRAW_TWOSIDED,
         255,
         0,
         0,
         20,
         10,
         10,
         20,
         {10, 10, 20, 20},
         0xF800},
        {"empty: nothing", Windowed16, DRAW_TWOSIDED, 255, 0, 0, 10, 10, 10, 20, {0, 0, 0, 0}, 0},
        {"white on 565", Windowed16, DRAW_NORMAL, 255, 255, 255, 0, 0, 3, 2, {0, 0, 3, 2}, 0xFFFF},
        {"white on 32 bits",
         VIDEO_WINDOWED | VIDEO_32BIT,
         DRAW_NORMAL,
         255,
         255,
         255,
         5,
         6,
         7,
         9,
         {5, 6, 7, 9},
         0xFFFFFF},
        {"low bits cut off", Windowed16, DRAW_NORMAL, 7, 3, 7, 1, 1, 2, 2, {0, 0, 0, 0}, 0},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        config = {};
        Probe(c.flags, 64, 64, [&c] {
            Tesmar.drawState->flags = c.drawFlags;
            Tesmar.ColorFill(c.r, c.g, c.b, c.x1, c.y1, c.x2, c.y2);
            Tesmar.ResetDrawState();
            const int area = (c.filled.right - c.filled.left) * (c.filled.bottom - c.filled.top);
            EXPECT_EQ(CountColour(c.filled, c.value), area);
            EXPECT_EQ(CountOther(RECT{0, 0, 64, 64}, 0), c.value != 0 ? area : 0);
        });
    }
}

TEST_F(BackBufferTest, ColorFillFillsByHandWhenTheBlitFails) {
    // A first run counts the blits up to the fill, a second makes that blit fail.
    int bltsBefore = 0;
    Probe(Windowed16, 64, 64,
          [this, &bltsBefore] { bltsBefore = headless->CallCount("IDirectDrawSurface7::Blt"); });
    config = {};
    config.faults = {{"IDirectDrawSurface7::Blt", bltsBefore + 1, static_cast<int32_t>(0x887600FF), 1}};
    Probe(Windowed16, 64, 64, [] {
        Tesmar.ColorFill(255, 0, 0, 60, 60, 80, 80);
        EXPECT_TRUE(Tesmar.backBufferLocked);  // the fill by hand leaves the lazy lock in place
        EXPECT_EQ(CountColour(RECT{60, 60, 64, 64}, 0xF800), 16);
        EXPECT_EQ(CountOther(RECT{0, 0, 64, 64}, 0), 16);
    });
    EXPECT_TRUE(Contains(Log(), "DirectDraw: The requested item was not found."))
        << "the blit's failure is logged";
}

TEST_F(BackBufferTest, BlitSurfaceLeavesBlackOutUnlessOpaque) {
    Probe(Windowed16, 64, 64, [] {
        DDSURFACEDESC2 desc{};
        desc.dwSize = DDSURFACEDESC2_SIZE32;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.dwWidth = 2;
        desc.dwHeight = 1;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        IDirectDrawSurface7* image = nullptr;
        ASSERT_EQ(Tesmar.directDraw->CreateSurface(&desc, &image, nullptr), DD_OK);
        DDCOLORKEY black{0, 0};
        image->SetColorKey(DDCKEY_SRCBLT, &black);
        DDSURFACEDESC2 locked{};
        locked.dwSize = DDSURFACEDESC2_SIZE32;
        ASSERT_EQ(image->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
        static_cast<uint16_t*>(locked.lpSurface)[0] = 0x001F;  // blue, then black
        static_cast<uint16_t*>(locked.lpSurface)[1] = 0x0000;
        image->Unlock(nullptr);
        Tesmar.ColorFill(0, 255, 0, 0, 0, 64, 64);
        RECT source{0, 0, 2, 1};
        RECT keyed{0, 0, 2, 1};
        RECT opaque{0, 1, 2, 2};
        EXPECT_EQ(Tesmar.BlitSurface(image, Tesmar.backBuffer, &source, &keyed, 0), 1);
        EXPECT_EQ(Tesmar.BlitSurface(image, Tesmar.backBuffer, &source, &opaque, 1), 1);
        EXPECT_EQ(Pixel(0, 0), 0x001Fu);
        EXPECT_EQ(Pixel(1, 0), 0x07E0u);  // the keyed black left the green
        EXPECT_EQ(Pixel(0, 1), 0x001Fu);
        EXPECT_EQ(Pixel(1, 1), 0x0000u);
        RECT outside{100, 100, 50, 50};
        Tesmar.UnlockBackBuffer();
        EXPECT_EQ(Tesmar.BlitSurface(image, Tesmar.backBuffer, &source, &outside, 1), 0);
        image->Release();
    });
}

TEST(ClipBlitRects, ClipsBothRectanglesAndScalesAStretchedPair) {
    struct Case {
        RECT a, b, boundsA, boundsB;
        int result;
        RECT clippedA, clippedB;
    };
    const std::vector<Case> cases = {
        {{-10, 0, 90, 100},
         {-10, 0, 90, 100},
         {0, 0, 640, 480},
         {0, 0, 640, 480},
         1,
         {0, 0, 90, 100},
         {0, 0, 90, 100}},
        {{0, 0, 50, 50},
         {-100, 0, 100, 100},
         {0, 0, 640, 480},
         {0, 0, 640, 480},
         2,
         {25, 0, 50, 50},
         {0, 0, 100, 100}},
        {{0, 0, 10, 10},
         {700, 0, 710, 10},
         {0, 0, 640, 480},
         {0, 0, 640, 480},
         0,
         {0, 0, 10, 10},
         {700, 0, 710, 10}},
        // Touching the bounds counts as overlapping, but nothing is left after the clip.
        {{0, 0, 10, 10},
         {640, 0, 650, 10},
         {0, 0, 640, 480},
         {0, 0, 640, 480},
         0,
         {0, 0, 0, 10},
         {640, 0, 640, 10}},
    };
    WinDX& engine = Tesmar;
    for (Case c : cases) {
        EXPECT_EQ(engine.ClipBlitRects(&c.a, &c.b, &c.boundsA, &c.boundsB), c.result);
        EXPECT_EQ(std::vector<LONG>({c.a.left, c.a.top, c.a.right, c.a.bottom}),
                  std::vector<LONG>({c.clippedA.left, c.clippedA.top, c.clippedA.right, c.clippedA.bottom}));
        EXPECT_EQ(std::vector<LONG>({c.b.left, c.b.top, c.b.right, c.b.bottom}),
                  std::vector<LONG>({c.clippedB.left, c.clippedB.top, c.clippedB.right, c.clippedB.bottom}));
    }
}

TEST_F(BackBufferTest, BlurShrinksAndStretchesTheWholeScreen) {
    Probe(Windowed16, 640, 480, [] {
        Tesmar.ColorFill(255, 0, 0, 0, 0, 320, 480);
        Tesmar.ColorFill(0, 0, 255, 320, 0, 640, 480);
        Tesmar.BlurRect(0.01f, 0, 0, WHOLE_AREA, WHOLE_AREA);
        EXPECT_EQ(Pixel(0, 0), 0xF800u);
        EXPECT_EQ(Pixel(639, 0), 0x001Fu);
        // After a failed blur speed test the screen is not blurred.
        Tesmar.blurEnabled = false;
        Tesmar.BlurRect(1.0f, 0, 0, WHOLE_AREA, WHOLE_AREA);
        EXPECT_EQ(Pixel(0, 0), 0xF800u);
        EXPECT_EQ(Pixel(639, 0), 0x001Fu);
        Tesmar.blurEnabled = true;
        // The strongest blur: one pixel stretched over the screen.
        Tesmar.BlurRect(1.0f, 0, 0, WHOLE_AREA, WHOLE_AREA);
        const uint32_t colour = Pixel(0, 0);
        EXPECT_NE(colour, 0u);
        EXPECT_EQ(CountColour(RECT{0, 0, 640, 480}, colour), 640 * 480);
    });
}

TEST_F(BackBufferTest, BlurOfHalfShrinksIntoTheCentreQuarter) {
    Probe(Windowed16, 640, 480, [] {
        // A white frame one pixel inside the shrunk rectangle (240, 180, 400, 300) survives the
        // shrink as a band, a white pixel outside it only as a blend of the stretch.
        Tesmar.ColorFill(0, 0, 0, 0, 0, 640, 480);
        Tesmar.ColorFill(255, 255, 255, 0, 0, 640, 2);
        Tesmar.BlurRect(0.5f, 0, 0, WHOLE_AREA, WHOLE_AREA);
        // The top two rows shrink to row 180 and come back over the top of the screen.
        EXPECT_NE(Pixel(320, 0), 0u);
        EXPECT_EQ(Pixel(320, 479), 0u);
    });
}

TEST_F(BackBufferTest, TextIsDrawnWithGdiInItsColourAndOutline) {
    Probe(Windowed16, 200, 100, [] {
        Tesmar.DrawPlainText(10, 10, "Hi", 255, 0, 0);
        const RECT around{0, 0, 200, 100};
        const int red = CountColour(around, 0xF800);
        EXPECT_GT(red, 10);
        EXPECT_EQ(CountOther(around, 0), red);  // transparent background: nothing else changed
        EXPECT_EQ(CountOther(RECT{0, 0, 10, 100}, 0), 0);

        Tesmar.ColorFill(0, 0, 0, 0, 0, 200, 100);
        Tesmar.DrawOutlinedText(50, 50, "Hi", 255, 255, 255, 0, 0, 255);
        const int white = CountColour(around, 0xFFFF);
        const int blue = CountColour(around, 0x001F);
        EXPECT_EQ(white, red);  // the text on top, whole
        EXPECT_GT(blue, white);
        // The outline is the text moved one pixel every way: one pixel more on every side.
        const RECT text = Bounds(around, 0xFFFF);
        const RECT outline = Bounds(around, 0x001F);
        EXPECT_EQ(outline.left, text.left - 1);
        EXPECT_EQ(outline.top, text.top - 1);
        EXPECT_EQ(outline.right, text.right + 1);
        EXPECT_EQ(outline.bottom, text.bottom + 1);
        EXPECT_GE(text.left, 50);
    });
}

TEST_F(BackBufferTest, TextAndBlurFromInsideGameRunAreRefused) {
    config.boxAnswers = {host::BoxAnswer::Yes};
    Probe(Windowed16, 200, 100, [] {
        Tesmar.SetInGameRun(true);
        Tesmar.drawState->flags = DRAW_ADDITIVE;
        Tesmar.DrawPlainText(10, 10, "Hi", 255, 255, 255);
        EXPECT_EQ(Tesmar.drawState->flags, DRAW_NORMAL);  // the refusal starts the draw state over
        Tesmar.DrawOutlinedText(10, 10, "Hi", 255, 255, 255, 0, 0, 255);
        Tesmar.BlurRect(1.0f, 0, 0, WHOLE_AREA, WHOLE_AREA);
        Tesmar.SetInGameRun(false);
        EXPECT_EQ(CountOther(RECT{0, 0, 200, 100}, 0), 0);
    });
    ASSERT_EQ(headless->BoxLog().size(), 1u);  // one box for the code, however often it came
    EXPECT_NE(headless->BoxLog()[0].find("INVALID_DRAW_TIME_FAIL"), std::string::npos);
}

struct BackdropCase {
    const char* what;
    uint32_t flags;
    bool cornersDiffer;
};

TEST_F(BackBufferTest, MessageBackdropBlursAndTintsThePicture) {
    const std::vector<BackdropCase> cases = {
        {"16-bit window: a tint per corner", Windowed16, true},
        {"32 bits: one tint", VIDEO_WINDOWED | VIDEO_32BIT, false},
    };
    for (const BackdropCase& c : cases) {
        SCOPED_TRACE(c.what);
        config = {};
        Probe(c.flags, 200, 100, [&c] {
            Tesmar.SetRandomSeed(7);
            Tesmar.SetInGameRun(true);
            Tesmar.DrawMessageBackdrop(0.125f, 0.25f, 64, 128, 32, 64, 0, 0, 160);
            EXPECT_TRUE(Tesmar.inGameRun);  // given back as it was
            const uint32_t corners[] = {Pixel(0, 0), Pixel(199, 0), Pixel(0, 99), Pixel(199, 99)};
            for (const uint32_t corner : corners) {
                EXPECT_NE(corner, 0u);  // black blended with the tint
            }
            const bool differ =
                corners[0] != corners[1] || corners[0] != corners[2] || corners[0] != corners[3];
            EXPECT_EQ(differ, c.cornersDiffer);
            Tesmar.SetInGameRun(false);
        });
        EXPECT_TRUE(headless->BoxLog().empty());  // no refusal from inside GameRun
    }
}

TEST_F(BackBufferTest, FullScreenStatisticsAreDrawnOntoTheFrame) {
    Probe(Windowed16, 640, 480, [this] {
        // As on a full screen, where the title bar cannot carry the statistics.
        Tesmar.fullScreen = true;
        Tesmar.noDirectMouse = true;
        Tesmar.measuredFrameRate = 60;
        Tesmar.cyclesPerSecond = 60;
        Tesmar.frameRateLimit = 60;
        const RECT statsRow{0, 440, 640, 480};
        std::vector<int> framesWithTheLine;
        RECT whiteOfTheFirstLine{};
        int whitePixels = 0;
        for (Tesmar.totalFrames = 1; Tesmar.totalFrames <= 60; ++Tesmar.totalFrames) {
            Tesmar.ColorFill(0, 0, 0, 0, 440, 640, 480);
            Tesmar.ShowStats(false);
            if (CountOther(statsRow, 0) > 0) {
                if (framesWithTheLine.empty()) {
                    whiteOfTheFirstLine = Bounds(statsRow, 0xFFFF);
                    whitePixels = CountColour(statsRow, 0xFFFF);
                }
                framesWithTheLine.push_back(static_cast<int>(Tesmar.totalFrames));
            }
        }
        Tesmar.fullScreen = false;
        // A quarter of the frame rate: every 15th frame carries the line.
        EXPECT_EQ(framesWithTheLine.size(), 4u);
        char text[160];
        Tesmar.FormatStats(text, sizeof text);
        EXPECT_STREQ(text, "60/60 fps - 0/60 cps - 0/100 idle");
        // White text, outlined in black, from 12,456 on.
        EXPECT_GT(whitePixels, 100);
        EXPECT_GE(whiteOfTheFirstLine.left, 12);
        EXPECT_LT(whiteOfTheFirstLine.left, 20);
        EXPECT_GE(whiteOfTheFirstLine.top, 456);
        EXPECT_LT(whiteOfTheFirstLine.top, 464);
    });
}

}  // namespace
