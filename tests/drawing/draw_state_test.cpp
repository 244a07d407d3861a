// Corner colours, the draw state's defaults and setters, and the colour operation table.
#include <gtest/gtest.h>

#include "drawing_host.h"
#include "platform/d3d/d3d.h"

namespace {

TEST(CornerColors, ClampsArithmeticAndTestsByItsThresholds) {
    CornerColors c(-5, 0, 255, 256);
    // Channels are stored four to a corner, so index 4 is the red of corner 1. Clamp therefore has
    // to reach past the first corner.
    c.c[4] = 1000;
    c.Clamp();
    EXPECT_EQ(c.R(0), 0);
    EXPECT_EQ(c.G(0), 0);
    EXPECT_EQ(c.B(0), 255);
    EXPECT_EQ(c.A(0), 255);
    EXPECT_EQ(c.R(1), 255);

    // Alpha 252 and up counts as opaque, and alpha below 4 as invisible. One corner at 4 is enough
    // to make the whole set visible.
    EXPECT_TRUE(CornerColors(0, 0, 0, 251).HasTranslucency());
    EXPECT_FALSE(CornerColors(0, 0, 0, 252).HasTranslucency());
    EXPECT_FALSE(CornerColors(9, 9, 9, 3).HasVisibleAlpha());
    CornerColors oneVisible(9, 9, 9, 3);
    oneVisible.A(2) = 4;
    EXPECT_TRUE(oneVisible.HasVisibleAlpha());
    EXPECT_TRUE(CornerColors(0, 0, 0, 4).IsNonBlack());
    EXPECT_FALSE(CornerColors(3, 3, 3, 3).IsNonBlack());

    CornerColors white;
    // Results are truncated and not clamped: 255 * 1.5 = 382.5 gives 382, above the channel range
    // until Clamp is called.
    EXPECT_EQ(CornerColors(white).MultiplyRGB(1.5f).R(0), 382);
    EXPECT_EQ(CornerColors(white).DivideRGB(2).R(3), 127);
    // Scaling leaves alpha at 80, and 51 * 0.5 = 25.5 is cut to 25.
    const CornerColors half = CornerColors(200, 100, 51, 80) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(half.R(i), 100);
        EXPECT_EQ(half.G(i), 50);
        EXPECT_EQ(half.B(i), 25);
        EXPECT_EQ(half.A(i), 80);
    }
    // Halving then doubling loses the odd bit, as the work-arounds rely on.
    EXPECT_EQ(CornerColors(white).DivideRGB(2).MultiplyRGB(2).G(0), 254);
}

// The 90s and 91s fill the corners that must not be picked, so a wrong choice shows up in the
// value. Corners run top left, top right, bottom left, bottom right.
TEST(CornerColors, TakesTheTopLeftCornerOfEachOfFourColours) {
    const CornerColors a(1, 2, 3, 4, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90);
    const CornerColors b(5, 6, 7, 8, 91, 91, 91, 91, 91, 91, 91, 91, 91, 91, 91, 91);
    const CornerColors mixed(a, b, a, b);
    EXPECT_EQ(mixed.R(0), 1);
    EXPECT_EQ(mixed.A(1), 8);
    EXPECT_EQ(mixed.G(2), 2);
    EXPECT_EQ(mixed.B(3), 7);
    const QuadCorners rect(10, 20, 30, 40);
    EXPECT_EQ((std::vector<float>(rect.x, rect.x + 4)), (std::vector<float>{10, 30, 10, 30}));
    EXPECT_EQ((std::vector<float>(rect.y, rect.y + 4)), (std::vector<float>{20, 20, 40, 40}));
}

TEST(DrawStateSetters, ResetRestoresDefaultsButKeepsSourceAndCamera) {
    // Rebuilds the engine object in place, so nothing an earlier test set can affect the defaults
    // checked here.
    Tesmar.~WinDX();
    new (&Tesmar) WinDX();
    DrawState& s = *Tesmar.drawState;
    EXPECT_EQ(s.target, VIEWPORT);
    EXPECT_NE(s.camera, nullptr);
    EXPECT_EQ(s.colorOp, static_cast<int>(D3DTOP_MODULATE));

    Tesmar.SetDrawScaleXY(1, 3);
    Tesmar.SetDrawScale(2);
    EXPECT_EQ(s.scaleX, 2);
    EXPECT_EQ(s.scaleY, 2);
    // A made-up address that is only stored and compared. Nothing may draw while it is set, and it
    // is cleared at the end of the test.
    ImageQ* fakeSource = reinterpret_cast<ImageQ*>(0x100);
    s.source = fakeSource;
    Camera* camera = s.camera;
    // DRAW_KEEPSTATE is included to show that an explicit reset clears it too.
    Tesmar.SetDrawFlags(DRAW_ADDITIVE | DRAW_KEEPSTATE);
    Tesmar.SetDrawAngle(30);
    Tesmar.SetDrawColor(CornerColors(1, 2, 3));
    Tesmar.SetSourceRect(1, 2, 3, 4);
    Tesmar.SetColorOperation(DRAW_ADDITIVE);
    Tesmar.ResetDrawState();
    EXPECT_EQ(s.flags, DRAW_NORMAL);
    EXPECT_EQ(s.angle, 0);
    EXPECT_EQ(s.scaleX, 1);
    EXPECT_EQ(s.colors.R(2), 255);
    EXPECT_EQ(s.sourceRect[2], WHOLE_AREA);
    EXPECT_EQ(s.colorOp, static_cast<int>(D3DTOP_MODULATE));
    EXPECT_EQ(s.source, fakeSource);
    EXPECT_EQ(s.camera, camera);
    s.source = nullptr;
}

// Zero has an entry of its own, while 0x200 and two modes combined both end at D3DTOP_MODULATE.
// 0x1002 gives the same operation as additive, so the extra bit is ignored.
TEST(DrawStateSetters, ColourOperationFollowsTheBlendBitsOnly) {
    const struct {
        int value;
        DWORD op;
    } cases[] = {
        {0, D3DTOP_SELECTARG1},
        {DRAW_NORMAL, D3DTOP_SELECTARG2},
        {DRAW_ADDITIVE, D3DTOP_ADD},
        {0x1002, D3DTOP_ADD},
        {DRAW_SHARPADDITIVE, D3DTOP_ADD},
        {DRAW_SUBTRACTIVE, D3DTOP_SUBTRACT},
        {DRAW_BURN, D3DTOP_SUBTRACT},
        {DRAW_GHOST, D3DTOP_ADDSIGNED},
        {DRAW_INVERT, D3DTOP_DOTPRODUCT3},
        {DRAW_INTENSIFY, D3DTOP_ADDSMOOTH},
        {DRAW_SOFTADDITIVE, D3DTOP_ADDSMOOTH},
        {0x200, D3DTOP_MODULATE},
        {DRAW_NORMAL | DRAW_ADDITIVE, D3DTOP_MODULATE},
    };
    for (const auto& c : cases) {
        Tesmar.SetColorOperation(c.value);
        EXPECT_EQ(Tesmar.drawState->colorOp, static_cast<int>(c.op)) << "value " << c.value;
    }
}

// The links are copied as plain pointers: the copy names the same neighbours, but they do not
// point back to it, so it is not itself part of the list.
TEST(DrawStateSetters, ACopyOfAQueuedStateKeepsItsLinks) {
    DrawState a, b, c;
    b.prev = &a;
    b.next = &c;
    const DrawState copy(b);
    EXPECT_EQ(copy.prev, &a);
    EXPECT_EQ(copy.next, &c);
}

}  // namespace
