// The puzzle game's bitmap font: its glyph table and kerning, the width functions and the layout
// and drawing of a line of text.
#include "samples/puzzle/bitmap_font.h"

#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_host.h"

namespace {

struct GlyphCase {
    const char* text;
    int index;
    int cellX, cellY;
    float trim;
    bool visible;
};

TEST(BitmapFont, GlyphTableKerningAndTheRuleBeforeA) {
    const GlyphCase cases[] = {
        // Cells and base trims before the terminator.
        {"~", 0, 0, 0, 6, true},
        {"@", 0, 32, 0, 1, true},
        {"/", 0, 240, 0, 6, true},
        {"`", 0, 0, 16, 11, true},
        {"?", 0, 240, 16, 7, true},
        {"A", 0, 0, 32, 4, true},
        {"P", 0, 240, 32, 7, true},
        {"Q", 0, 0, 48, 1, true},
        {"f", 0, 240, 48, 8, true},
        {"g", 0, 0, 64, 5, true},
        {"v", 0, 240, 64, 5, true},
        {"w", 0, 0, 80, 2, true},
        {"|", 0, 112, 80, 12, true},
        {"}", 0, 240, 80, 10, true},
        // The curly quotes of Windows-1252; 0x94 and 0x92 share the straight quotes' cells.
        {"\x93", 0, 128, 80, 9, true},
        {"\"", 0, 144, 80, 8, true},
        {"\x94", 0, 144, 80, 8, true},
        {"\x91", 0, 160, 80, 12, true},
        {"'", 0, 176, 80, 12, true},
        {"\x92", 0, 176, 80, 12, true},
        // Unmapped bytes: invisible, half the size.
        {" ", 0, 0, 0, 8, false},
        {"\t", 0, 0, 0, 8, false},
        {"\x7f", 0, 0, 0, 8, false},
        {"\x90", 0, 0, 0, 8, false},
        {"\x95", 0, 0, 0, 8, false},
        {"\xff", 0, 0, 0, 8, false},
        // Kerning by the next byte.
        {"11", 0, 32, 16, 12, true},
        {"11", 1, 32, 16, 11, true},
        {"Lv", 0, 176, 32, 11, true},
        {"L ", 0, 176, 32, 11, true},
        {"LA", 0, 176, 32, 7, true},
        {"Ro", 0, 16, 48, 6, true},
        {"Te", 0, 48, 48, 7, true},
        {"Ty", 0, 48, 48, 7, true},
        {"Y,", 0, 128, 48, 7, true},
        {"Y ", 0, 128, 48, 7, true},
        {"ce", 0, 192, 48, 8, true},
        {"kd", 0, 64, 64, 7, true},
        {"r.", 0, 176, 64, 10, true},
        {"tu", 0, 208, 64, 9, true},
        {"yo", 0, 32, 80, 6, true},
        {"ya", 0, 32, 80, 5, true},
        // The rule before A, after the kerning.
        {"TA", 0, 48, 48, 6, true},
        {"WA", 0, 96, 48, 4, true},
        {"rA", 0, 176, 64, 12, true},
        {"7A", 0, 128, 16, 10, true},
        {"\"A", 0, 144, 80, 11, true},
        {"'A", 0, 176, 80, 15, true},
        {"\x93"
         "A",
         0, 128, 80, 12, true},
        {"\x92"
         "A",
         0, 176, 80, 15, true},
        {"Wa", 0, 96, 48, 1, true},
        {"AA", 0, 0, 32, 4, true},
    };
    for (const GlyphCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" at " + std::to_string(c.index));
        int cellX = -1, cellY = -1;
        float trim = -1;
        bool visible = !c.visible;
        font.GetGlyph(c.text, c.index, &cellX, &cellY, &trim, &visible);
        EXPECT_EQ(visible, c.visible);
        if (c.visible) {
            EXPECT_EQ(cellX, c.cellX);
            EXPECT_EQ(cellY, c.cellY);
        }
        EXPECT_EQ(trim, c.trim);
    }
}

struct WidthCase {
    const char* name;
    const char* text;
    int from, to;
    float size;
    float width;
};

TEST(BitmapFont, WidthsSumTheKernedAdvances) {
    const WidthCase cases[] = {
        {"a kerned 1 then one before the terminator", "11", 0, 1, 16, 4 + 5},
        {"the first 1 alone keeps its kerning", "11", 0, 0, 16, 4},
        {"T before e", "Te", 0, 0, 16, 9},
        {"a space is half the size", " ", 0, 0, 24, 12},
        {"a tab likewise", "\t", 0, 0, 10, 5},
        {"stops at the terminator", "AB", 0, 100, 16, 12 + 9},
        {"a range past the terminator is empty", "A", 3, 5, 16, 0},
        {"scaled by the size", "A", 0, 0, 32, 24},
        {"size 0", "Score", 0, 10, 0, 0},
        {"negative size", "Score", 0, 10, -5, 0},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(font.RangeWidth(c.text, c.from, c.to, c.size), c.width);
    }
    EXPECT_FLOAT_EQ(font.CharWidth("11", 0, 16), 4);
    EXPECT_FLOAT_EQ(font.CharWidth("11", 1, 16), 5);
    EXPECT_FLOAT_EQ(font.TextWidth("LA", 16), 9 + 12);
    EXPECT_FLOAT_EQ(font.TextWidth("TA", 16), 10 + 12);
    // Bytes beyond index 32767 do not count.
    const std::string longText(40000, ' ');
    EXPECT_FLOAT_EQ(font.TextWidth(longText.c_str(), 2), 32768);
}

TEST(BitmapFont, LayoutCentresKernsAndLowersTheG) {
    // "LA", "TA", "WA": the A comes closer after T and W, not after L.
    EXPECT_EQ(font.LayoutText(0, 16, "LA", 100, 50, 0, false, false)[1].x, 109);
    EXPECT_EQ(font.LayoutText(0, 16, "TA", 100, 50, 0, false, false)[1].x, 110);
    EXPECT_EQ(font.LayoutText(0, 16, "WA", 100, 50, 0, false, false)[1].x, 112);

    // Centred, the first glyph sits at x - w / 2 + size / 2.
    const float w = font.TextWidth("Score: 10", 24);
    const auto centred = font.LayoutText(DRAW_CENTERED, 24, "Score: 10", 500, 300, 0, true, false);
    EXPECT_EQ(centred[0].x, static_cast<int>(500 - w / 2 + 12));
    EXPECT_EQ(centred[0].y, 300);

    // A space moves on without a glyph; the g sits one pixel lower, and what follows does not.
    const auto spaced = font.LayoutText(0, 16, "a gh", 0, 10, 0, false, false);
    ASSERT_EQ(spaced.size(), 3u);
    EXPECT_EQ(spaced[0].x, 0);
    EXPECT_EQ(spaced[1].x, 9 + 8);
    EXPECT_EQ(spaced[1].y, 11);
    EXPECT_EQ(spaced[2].x, 9 + 8 + 11);
    EXPECT_EQ(spaced[2].y, 10);

    // The alternative spacing shifts each glyph by half its trim first and then advances
    // size * (15 - trim) / 16; the width still counts the normal advance.
    const auto alt = font.LayoutText(0, 16, "AB", 0, 0, 0, false, true);
    EXPECT_EQ(alt[0].x, 2);
    EXPECT_EQ(alt[1].x, 2 + 11 + 3);
    EXPECT_FLOAT_EQ(font.TextWidth("AB", 16), 12 + 9);

    // Turned by 90 degrees, the line runs down the screen with rotateLayout and stays level without.
    const auto turned = font.LayoutText(0, 16, "AB", 100, 100, 90, true, false);
    EXPECT_EQ(turned[1].x, 100);
    EXPECT_NEAR(turned[1].y, 112, 1);  // sin 90 in single precision is just below 1
    const auto level = font.LayoutText(0, 16, "AB", 100, 100, 90, false, false);
    EXPECT_EQ(level[1].x, 112);
    EXPECT_EQ(level[1].y, 100);

    EXPECT_TRUE(font.LayoutText(0, 0, "AB", 0, 0, 0, false, false).empty());
    EXPECT_TRUE(font.LayoutText(0, -1, "AB", 0, 0, 0, false, false).empty());
}

class BitmapFontDrawing : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.width = 128;
        options.height = 64;
        options.depth = 32;
        ScreenTest::SetUp();
    }
    void TearDown() override {
        font.Destroy();
        ScreenTest::TearDown();
    }
};

TEST_F(BitmapFontDrawing, EachGlyphIsItsCellScaledToTheSizeAndTinted) {
    // A font whose "A" cell is white and every other cell grey.
    font.Create(256, 96, false);
    font.Fill(64, 64, 64, 255);
    for (int y = 32; y < 48; ++y) {
        for (int x = 0; x < 16; ++x) {
            font.SetPixel(x, y, 255, 255, 255, 255);
        }
    }
    Tesmar.FillScreen(CornerColors(0, 0, 0));
    // "A B" at size 32 from x 10, tinted red: the A covers x 10 to 41 and y 20 to 35 (half as
    // high as wide), the space advances 16 after the A's 24, and the B starts at x 50.
    font.DrawText(DRAW_NORMAL, 32, "A B", 10, 20, CornerColors(255, 0, 0), 0, 0.5f, false, false);
    EXPECT_EQ(drawing_test::ScreenPixel(14, 24), (drawing_test::Rgb{255, 0, 0}));
    EXPECT_EQ(drawing_test::ScreenPixel(37, 31), (drawing_test::Rgb{255, 0, 0}));
    EXPECT_EQ(drawing_test::ScreenPixel(20, 37), (drawing_test::Rgb{0, 0, 0}));
    EXPECT_EQ(drawing_test::ScreenPixel(45, 25), (drawing_test::Rgb{0, 0, 0}));
    EXPECT_EQ(drawing_test::ScreenPixel(60, 27), (drawing_test::Rgb{64, 0, 0}));
    // A size of 0 draws nothing.
    font.DrawText(DRAW_NORMAL, 0, "A", 100, 20, CornerColors(), 0, 1, false, false);
    EXPECT_EQ(drawing_test::ScreenPixel(105, 25), (drawing_test::Rgb{0, 0, 0}));
}

}  // namespace
