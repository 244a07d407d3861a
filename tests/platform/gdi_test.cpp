// GDI on memory: text in the system font, BitBlt between formats, DIB read-back, bitmap
// descriptions, handles and the display depth.
#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <vector>

#include "platform/desktop_host.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"

namespace {

// A surface's memory with a padded pitch, so that writes past a row's end show up.
struct TestSurface {
    // The pitch is the row's bytes plus 12, so a 200-pixel row at 16 bits takes 412 bytes and a
    // 3-pixel row at 24 bits takes 21. The view points into this object's own memory, so a copied
    // TestSurface would still draw into the original's buffer.
    TestSurface(int width, int height, int bitsPerPixel, uint32_t fill) {
        view.width = width;
        view.height = height;
        view.bitsPerPixel = bitsPerPixel;
        view.pitch = width * (bitsPerPixel / 8) + 12;
        if (bitsPerPixel == 16) {
            view.redMask = 0xF800;
            view.greenMask = 0x07E0;
            view.blueMask = 0x001F;
        } else {
            view.redMask = 0xFF0000;
            view.greenMask = 0x00FF00;
            view.blueMask = 0x0000FF;
        }
        // The whole block gets the marker first and the pixels are then overwritten, which leaves
        // 0xAB just in the padding. The memory must not be resized after its address goes into the
        // view, or a device context made from the view would draw through a stale pointer.
        memory.assign(static_cast<size_t>(view.pitch) * height, 0xAB);  // 0xAB marks the padding
        view.bits = memory.data();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Set(x, y, fill);
            }
        }
    }
    // Copies just the pixel's own bytes into a zeroed value, so 16- and 24-bit pixels read back
    // with clear upper bytes and compare directly with constants. Neither this nor Set checks its
    // coordinates; callers keep them inside the surface.
    uint32_t At(int x, int y) const {
        const uint8_t* p = memory.data() + y * view.pitch + x * (view.bitsPerPixel / 8);
        uint32_t value = 0;
        std::memcpy(&value, p, static_cast<size_t>(view.bitsPerPixel / 8));
        return value;
    }
    void Set(int x, int y, uint32_t value) {
        std::memcpy(memory.data() + y * view.pitch + x * (view.bitsPerPixel / 8), &value,
                    static_cast<size_t>(view.bitsPerPixel / 8));
    }
    // Covers the 12 bytes after each row. A write that starts a little left of a row lands in the
    // padding of the row above, so it is noticed too, except on row 0, where it falls before the
    // memory.
    bool PaddingUntouched() const {
        const int rowBytes = view.width * (view.bitsPerPixel / 8);
        for (int y = 0; y < view.height; ++y) {
            for (int i = rowBytes; i < view.pitch; ++i) {
                if (memory[static_cast<size_t>(y * view.pitch + i)] != 0xAB) {
                    return false;
                }
            }
        }
        return true;
    }
    std::vector<uint8_t> memory;
    ddraw_internal::SurfaceMemory view;
};

class Gdi : public ::testing::Test {
  protected:
    // The display depth is shared by the whole process, so each test pins it to 16 and gives it
    // back afterwards. Zero means no display mode is set, and the screen then reports the
    // desktop's depth.
    void SetUp() override { gdi_internal::SetDisplayDepth(16); }
    void TearDown() override { gdi_internal::SetDisplayDepth(0); }
};

// ---- Text -----------------------------------------------------------------------------------

struct TextCase {
    int bitsPerPixel;
    uint32_t background;
    // At 16 bits the channels become 255 >> 3 = 31, 200 >> 2 = 50 and 100 >> 3 = 12, which pack to
    // 0xFE4C.
    uint32_t expectedText;  // RGB(255, 200, 100) truncated to the format
};

// Test names and failure messages show the case by its depth.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.bitsPerPixel << " bits";
}

// Gdi already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class GdiText : public Gdi, public ::testing::WithParamInterface<TextCase> {};

// Draws one line of text, then visits every pixel to check its value and to grow a box around the
// text. The limits on the box are loose enough to allow for small differences in glyph shapes,
// while the colours must match exactly.
TEST_P(GdiText, WritesTheExactTextColourOnlyWhereTheGlyphsAreAndNothingElse) {
    const TextCase& c = GetParam();
    TestSurface surface(200, 40, c.bitsPerPixel, c.background);
    HDC dc = gdi_internal::CreateSurfaceDC(surface.view);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);  // a new context starts opaque
    SetTextColor(dc, RGB(255, 200, 100));
    const char* text = "Loading 100%...";
    ASSERT_TRUE(TextOutA(dc, 10, 8, text, static_cast<int>(std::strlen(text))));
    gdi_internal::ReleaseSurfaceDC(dc);

    // The start values lie outside the surface, so the first text pixel replaces all four. If
    // nothing is drawn they stay as they are, and the count and height checks fail.
    int textPixels = 0, top = 1000, bottom = -1, left = 1000, right = -1;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 200; ++x) {
            const uint32_t pixel = surface.At(x, y);
            // Smoothed glyph edges would give blended colours and fail here. At 32 bits the fourth
            // byte counts as well: text written as 0xFFFFC864 would not match.
            ASSERT_TRUE(pixel == c.background || pixel == c.expectedText)
                << x << "," << y << ": " << std::hex << pixel;
            if (pixel == c.expectedText) {
                ++textPixels;
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(textPixels, 150);
    // Top-left placement, a line about 16 pixels high, characters of the usual width.
    EXPECT_GE(top, 8);
    // A 16-pixel line placed at y = 8 covers rows 8 to 23.
    EXPECT_LT(bottom, 8 + 16);
    EXPECT_GE(bottom - top, 10);
    EXPECT_GE(left, 10);
    EXPECT_LE(left, 12);
    // The text has 15 characters, so a span of 71 to 129 pixels means roughly 5 to 9 pixels each.
    // Even the widest result ends well before column 200, so clipping cannot affect the
    // measurement.
    EXPECT_GT(right - left, 70);
    EXPECT_LT(right - left, 130);
    EXPECT_TRUE(surface.PaddingUntouched());
}

// The depth alone forms the test name, and names within a suite must be unique. A second case with
// the same depth would need something more in its name.
INSTANTIATE_TEST_SUITE_P(Formats, GdiText,
                         ::testing::Values(TextCase{16, 0x0841, (31u << 11) | (50u << 5) | 12u},
                                           TextCase{32, 0x00102030, 0x00FFC864}),
                         [](const auto& info) { return std::to_string(info.param.bitsPerPixel) + "bit"; });

TEST_F(Gdi, TextLooksTheSameInEveryFormatAndClipsAtTheEdges) {
    TestSurface narrow(60, 20, 16, 0);
    TestSurface wide(60, 20, 32, 0);
    for (TestSurface* surface : {&narrow, &wide}) {
        HDC dc = gdi_internal::CreateSurfaceDC(surface->view);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        // At 16 bits, four columns left of the edge are 8 bytes before the row, inside the 12
        // bytes of padding of the row above, so missing clipping shows up in PaddingUntouched.
        TextOutA(dc, -4, -6, "Wg", 2);    // cut at the top-left corner
        TextOutA(dc, 50, 10, "MMMM", 4);  // runs off the right and bottom edges
        gdi_internal::ReleaseSurfaceDC(dc);
        EXPECT_TRUE(surface->PaddingUntouched());
    }
    int lit = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            // White is 0xFFFF in one surface and 0x00FFFFFF in the other, so the test compares
            // whether a pixel is lit and not its value.
            ASSERT_EQ(narrow.At(x, y) != 0, wide.At(x, y) != 0) << x << "," << y;
            lit += narrow.At(x, y) != 0;
        }
    }
    // Two blank surfaces would also agree at every pixel; this makes sure that some text was
    // really drawn.
    EXPECT_GT(lit, 20);
}

TEST_F(Gdi, OpaqueTextFillsItsCellWithTheBackgroundColour) {
    TestSurface surface(100, 30, 32, 0);
    // No background mode is set here, because a new context starts out opaque.
    HDC dc = gdi_internal::CreateSurfaceDC(surface.view);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 0, 0));
    TextOutA(dc, 5, 5, "Hi", 2);
    gdi_internal::ReleaseSurfaceDC(dc);
    // Counts the filled rows in column 5, the cell's first column. The limits below allow one row
    // either side of a 16-pixel line.
    int cellRows = 0;
    for (int y = 0; y < 30; ++y) {
        const uint32_t atLeft = surface.At(5, y);
        if (atLeft != 0) {
            EXPECT_EQ(atLeft, 0x0000FFu) << y;  // the first column of "H" is a little to the right
            ++cellRows;
        }
        for (int x = 0; x < 100; ++x) {
            const uint32_t pixel = surface.At(x, y);
            ASSERT_TRUE(pixel == 0 || pixel == 0x0000FF || pixel == 0xFF0000);
        }
    }
    EXPECT_GE(cellRows, 15);
    EXPECT_LE(cellRows, 17);
    // Row 10 lies inside the cell, so a black pixel at column 4 shows that the fill starts at x =
    // 5 and not before it.
    EXPECT_EQ(surface.At(4, 10), 0u);
}

// ---- BitBlt and read-back -----------------------------------------------------------------

BITMAPINFO Dib32Info(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height makes the picture bottom-up: the first row in memory is the lowest one on
    // screen.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Widening shifts left and leaves the low bits zero, so full 5-bit red becomes 0xF8 and not 0xFF.
// For 0x1234 the channels 2, 17 and 20 become 0x10, 0x44 and 0xA0. Narrowing drops low bits:
// 0x123456 gives 2, 13 and 10, packed as 0x11AA. Between two 32-bit surfaces the fourth byte is
// carried over, as the 0xAA case shows.
TEST_F(Gdi, BitBltConvertsBetweenFormatsByShiftingAndTruncating) {
    struct Case {
        int fromBits;
        uint32_t from;
        int toBits;
        uint32_t expected;
    };
    const Case cases[] = {
        {16, 0xF800, 32, 0x00F80000}, {16, 0x07E0, 32, 0x0000FC00},     {16, 0xFFFF, 32, 0x00F8FCF8},
        {16, 0x1234, 24, 0x1044A0},   {32, 0xFF123456, 16, 0x11AA},     {32, 0x00FFFFFF, 16, 0xFFFF},
        {24, 0x80FF01, 16, 0x87E0},   {32, 0xAA010203, 32, 0xAA010203},
    };
    for (const Case& c : cases) {
        TestSurface source(3, 2, c.fromBits, c.from);
        TestSurface target(3, 2, c.toBits, 0);
        HDC from = gdi_internal::CreateSurfaceDC(source.view);
        HDC to = gdi_internal::CreateSurfaceDC(target.view);
        EXPECT_TRUE(BitBlt(to, 0, 0, 3, 2, from, 0, 0, SRCCOPY));
        // The last pixel of the last row comes out right only if both the pixel size and the
        // padded pitch are followed in source and target.
        EXPECT_EQ(target.At(2, 1), c.expected) << c.fromBits << "->" << c.toBits << " " << std::hex << c.from;
        gdi_internal::ReleaseSurfaceDC(from);
        gdi_internal::ReleaseSurfaceDC(to);
    }
}

// Takes the pixels in two steps, from the surface to a device-dependent bitmap and from there into
// a DIB section whose memory can be read directly.
TEST_F(Gdi, SurfaceCopiedIntoAThirtyTwoBitDibSectionLeavesTheFourthByteZero) {
    TestSurface source(4, 3, 16, 0xFFFF);
    source.Set(0, 0, 0xF800);
    HDC surfaceDc = gdi_internal::CreateSurfaceDC(source.view);
    HDC bitmapDc = CreateCompatibleDC(surfaceDc);
    // The bitmap takes its depth from the surface's context, which is why it describes itself as
    // 16 bits below.
    HBITMAP ddb = CreateCompatibleBitmap(surfaceDc, 4, 3);
    const HGDIOBJ stock = SelectObject(bitmapDc, ddb);
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(BitBlt(bitmapDc, 0, 0, 4, 3, surfaceDc, 0, 0, SRCCOPY));

    BITMAP description{};
    ASSERT_EQ(GetObjectA(ddb, sizeof description, &description), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(description.bmBits, nullptr);  // device-dependent
    EXPECT_EQ(description.bmBitsPixel, 16);
    EXPECT_EQ(description.bmWidth, 4);

    const BITMAPINFO info = Dib32Info(4, 3);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(bitmapDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC dibDc = CreateCompatibleDC(bitmapDc);
    const HGDIOBJ dibStock = SelectObject(dibDc, dib);
    EXPECT_TRUE(BitBlt(dibDc, 0, 0, 4, 3, bitmapDc, 0, 0, SRCCOPY));
    // This memory belongs to the DIB section and must not be read after the bitmap is deleted. Its
    // rows are 4 pixels of 4 bytes with no padding, so row r, column c is at r * 4 + c.
    const auto* pixels = static_cast<const uint32_t*>(bits);
    EXPECT_EQ(pixels[2 * 4 + 0], 0x00F80000u);  // the top row is the last row of a bottom-up DIB
    EXPECT_EQ(pixels[0], 0x00F8FCF8u);

    // A bitmap cannot be deleted while it is selected, so the stock bitmaps go back in before the
    // contexts and bitmaps are deleted.
    SelectObject(dibDc, dibStock);
    SelectObject(bitmapDc, stock);
    EXPECT_TRUE(DeleteDC(dibDc));
    EXPECT_TRUE(DeleteDC(bitmapDc));
    EXPECT_TRUE(DeleteObject(dib));
    EXPECT_TRUE(DeleteObject(ddb));
    gdi_internal::ReleaseSurfaceDC(surfaceDc);
}

TEST_F(Gdi, BitBltClipsToBothPicturesAndHandlesOverlap) {
    TestSurface picture(8, 8, 32, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Each pixel holds its own position, so any copied value tells where it came from: 54
            // is column 6, row 6.
            picture.Set(x, y, static_cast<uint32_t>(y * 8 + x));
        }
    }
    TestSurface target(4, 4, 32, 0xEEEEEE);
    HDC from = gdi_internal::CreateSurfaceDC(picture.view);
    HDC to = gdi_internal::CreateSurfaceDC(target.view);
    // Starts left of and above the target and reaches past the source's right edge.
    EXPECT_TRUE(BitBlt(to, -1, -1, 10, 10, from, 5, 5, SRCCOPY));
    // Target column x reads source column 5 + (x + 1), and rows work the same way. So (0, 0) gets
    // source (6, 6), (1, 1) gets (7, 7), and (2, 2) would need (8, 8), which is outside the source
    // and leaves the target's pixel as it was.
    EXPECT_EQ(target.At(0, 0), static_cast<uint32_t>(6 * 8 + 6));
    EXPECT_EQ(target.At(1, 1), static_cast<uint32_t>(7 * 8 + 7));
    EXPECT_EQ(target.At(2, 2), 0xEEEEEEu);  // beyond the source
    EXPECT_TRUE(target.PaddingUntouched());

    // Into itself, one row and one column down: every pixel comes from its original neighbour.
    EXPECT_TRUE(BitBlt(from, 1, 1, 7, 7, from, 0, 0, SRCCOPY));
    // A plain copy from the top-left would read pixels it had already overwritten: the 0 from (0,
    // 0) would run down the diagonal to (7, 7), and (3, 5) would end up as 16 instead of 34.
    EXPECT_EQ(picture.At(7, 7), static_cast<uint32_t>(6 * 8 + 6));
    EXPECT_EQ(picture.At(1, 1), 0u);
    EXPECT_EQ(picture.At(3, 5), static_cast<uint32_t>(4 * 8 + 2));
    EXPECT_FALSE(BitBlt(to, 0, 0, 1, 1, from, 0, 0, 0x00EE0086));  // only SRCCOPY is drawn
    gdi_internal::ReleaseSurfaceDC(from);
    gdi_internal::ReleaseSurfaceDC(to);
}

TEST_F(Gdi, GetDIBitsGivesSixteenBitPicturesAsFiveFiveFiveBottomUpWhileTheBitmapIsSelected) {
    TestSurface source(3, 2, 16, 0x0000);
    source.Set(0, 0, 0xFFFF);
    source.Set(1, 0, 0xF800);
    source.Set(2, 0, 0x07E0);
    source.Set(0, 1, 0x001F);
    HDC surfaceDc = gdi_internal::CreateSurfaceDC(source.view);
    HDC memoryDc = CreateCompatibleDC(surfaceDc);
    HBITMAP bitmap = CreateCompatibleBitmap(surfaceDc, 3, 2);
    const HGDIOBJ stock = SelectObject(memoryDc, bitmap);
    BitBlt(memoryDc, 0, 0, 3, 2, surfaceDc, 0, 0, SRCCOPY);

    HDC screen = GetDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of zero, the call just fills in the header. The size field
    // has to be set beforehand.
    ASSERT_NE(GetDIBits(screen, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.bmiHeader.biPlanes, 1);
    EXPECT_EQ(info.bmiHeader.biBitCount, 16);
    EXPECT_EQ(info.bmiHeader.biSizeImage, 8u * 2u);  // rows padded to 4 bytes

    // Uncompressed 16-bit DIBs use five bits per channel with the top bit unused. Green therefore
    // loses its lowest bit, 0x07E0 becoming 0x03E0, red moves down one place to 0x7C00, and blue
    // stays 0x001F.
    info.bmiHeader.biCompression = BI_RGB;
    // Two rows of 3 words, each padded to 4, need 8 words. The filler value shows that the padding
    // is written as zero and not skipped.
    std::vector<uint16_t> words(8, 0xDEAD);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 2, words.data(), &info, DIB_RGB_COLORS), 2);
    const std::vector<uint16_t> expected = {0x001F, 0x0000, 0x0000, 0x0000,  // bottom row, then padding
                                            0x7FFF, 0x7C00, 0x03E0, 0x0000};
    EXPECT_EQ(words, expected);

    // Twenty-four and thirty-two bits come out unchanged from a thirty-two-bit surface.
    TestSurface wide(1, 1, 32, 0x00123456);
    HDC wideDc = gdi_internal::CreateSurfaceDC(wide.view);
    HBITMAP wideBitmap = CreateCompatibleBitmap(wideDc, 1, 1);
    HDC wideMemory = CreateCompatibleDC(wideDc);
    SelectObject(wideMemory, wideBitmap);
    BitBlt(wideMemory, 0, 0, 1, 1, wideDc, 0, 0, SRCCOPY);
    BITMAPINFO info24 = Dib32Info(1, 1);
    info24.bmiHeader.biBitCount = 24;
    // One 24-bit pixel takes 3 bytes, but the row is padded to 4, so the buffer needs the extra
    // byte. The bytes are in the order blue, green, red.
    uint8_t bgr[4] = {};
    EXPECT_EQ(GetDIBits(screen, wideBitmap, 0, 1, bgr, &info24, DIB_RGB_COLORS), 1);
    EXPECT_EQ(bgr[0], 0x56);
    EXPECT_EQ(bgr[1], 0x34);
    EXPECT_EQ(bgr[2], 0x12);

    // The refused deletion leaves the bitmap usable, and the same call succeeds once the stock
    // bitmap is back in the context.
    EXPECT_FALSE(DeleteObject(bitmap));  // still selected
    SelectObject(memoryDc, stock);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));  // already gone
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, 2, words.data(), &info, DIB_RGB_COLORS), 0);
    DeleteDC(memoryDc);
    // The context goes first because wideBitmap is still selected into it.
    DeleteDC(wideMemory);
    DeleteObject(wideBitmap);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
    gdi_internal::ReleaseSurfaceDC(surfaceDc);
    gdi_internal::ReleaseSurfaceDC(wideDc);
}

// ---- Objects --------------------------------------------------------------------------------

TEST_F(Gdi, MemoryContextsStartWithTheOneByOneStockBitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 2, 2);
    const HGDIOBJ stock = SelectObject(dc, bitmap);
    BITMAP description{};
    ASSERT_EQ(GetObjectA(stock, sizeof description, &description), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(description.bmWidth, 1);
    EXPECT_EQ(description.bmHeight, 1);
    EXPECT_EQ(description.bmBitsPixel, 1);
    // SelectObject returns what was selected before, so this also frees the 2 by 2 bitmap for its
    // deletion at the end.
    EXPECT_EQ(SelectObject(dc, stock), bitmap);
    EXPECT_TRUE(DeleteObject(stock));  // stock objects survive deletion
    EXPECT_EQ(SelectObject(dc, stock), stock);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    // Selecting into a deleted context fails and leaves the bitmap unselected, so it can still be
    // deleted.
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST_F(Gdi, DibSectionsDescribeThemselvesAndKeepTheirColourTable) {
    // BITMAPINFO declares room for a single colour, so the header and a full table of 256 entries
    // get their own zeroed storage.
    std::vector<uint8_t> storage(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
    auto* info = reinterpret_cast<BITMAPINFO*>(storage.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = 5;
    info->bmiHeader.biHeight = 3;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 8;
    info->bmiHeader.biClrUsed = 2;
    auto* colors = reinterpret_cast<RGBQUAD*>(storage.data() + sizeof(BITMAPINFOHEADER));
    // RGBQUAD stores blue first, so {10, 20, 30} has blue 10 and red 30.
    colors[0] = {1, 2, 3, 0};
    colors[1] = {10, 20, 30, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);

    DIBSECTION section{};
    ASSERT_EQ(GetObjectA(dib, sizeof section, &section), static_cast<int>(sizeof(DIBSECTION)));
    EXPECT_EQ(section.dsBm.bmBits, bits);
    // Five one-byte pixels are padded up to a multiple of 4 bytes.
    EXPECT_EQ(section.dsBm.bmWidthBytes, 8);
    EXPECT_EQ(section.dsBm.bmBitsPixel, 8);
    EXPECT_EQ(section.dsBmih.biHeight, 3);  // bottom-up

    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, dib);
    RGBQUAD table[256];
    // The filler lets the check on entry 2 tell an entry written as black from one left alone: two
    // colours were given, yet all 256 are returned.
    std::memset(table, 0x77, sizeof table);
    EXPECT_EQ(GetDIBColorTable(dc, 0, 256, table), 256u);  // unused entries are black
    EXPECT_EQ(table[1].rgbRed, 30);
    EXPECT_EQ(table[1].rgbBlue, 10);
    EXPECT_EQ(table[2].rgbRed, 0);
    // Deleting the context also ends the selection, so the DIB section can be deleted later
    // without swapping a stock bitmap back in.
    DeleteDC(dc);

    // Copies: the original itself when asked for, otherwise a new bitmap with the same pixels.
    static_cast<uint8_t*>(bits)[0] = 1;
    EXPECT_EQ(CopyImage(dib, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG), static_cast<HANDLE>(dib));
    auto copy = static_cast<HBITMAP>(CopyImage(dib, IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, dib);
    DIBSECTION copied{};
    GetObjectA(copy, sizeof copied, &copied);
    // The copy is a DIB section with pixel memory of its own, and deleting it leaves the original
    // to be deleted separately.
    EXPECT_EQ(static_cast<uint8_t*>(copied.dsBm.bmBits)[0], 1);
    EXPECT_TRUE(DeleteObject(copy));
    EXPECT_TRUE(DeleteObject(dib));

    info->bmiHeader.biBitCount = 7;
    EXPECT_EQ(CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // A failed call clears the output pointer; otherwise it would still hold the address of the
    // DIB section deleted above.
    EXPECT_EQ(bits, nullptr);
}

TEST_F(Gdi, TheScreenDepthFollowsTheDisplayModeAndOtherwiseTheDesktop) {
    test_support::InstallDesktop(24);
    // Undoes the depth of 16 set in SetUp, which would otherwise hide the 24-bit desktop.
    gdi_internal::SetDisplayDepth(0);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 24);
    gdi_internal::SetDisplayDepth(16);
    // The same screen context reports the new depth, so the depth is looked up at each query and
    // not fixed when the context is obtained.
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    BITMAP description{};
    GetObjectA(bitmap, sizeof description, &description);
    EXPECT_EQ(description.bmBitsPixel, 16);
    gdi_internal::SetDisplayDepth(32);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(CreateCompatibleDC(screen), BITSPIXEL), 32);

    TestSurface surface(2, 2, 16, 0);
    HDC surfaceDc = gdi_internal::CreateSurfaceDC(surface.view);
    EXPECT_EQ(GetDeviceCaps(surfaceDc, BITSPIXEL), 16);  // a surface keeps its own depth
    gdi_internal::ReleaseSurfaceDC(surfaceDc);
    // A released context answers queries with 0.
    EXPECT_EQ(GetDeviceCaps(surfaceDc, BITSPIXEL), 0);
    DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
}

}  // namespace
