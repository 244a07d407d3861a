// How DirectDraw meets GDI and USER: a surface's GetDC draws real text through GDI's system font,
// and a display mode set through DirectDraw is the screen that GetSystemMetrics and
// GetDeviceCaps report.
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <cstring>

#include "ddraw_fixture.h"
#include "platform/gdi/gdi.h"
#include "platform/win32/win32.h"

namespace ddraw_test {
namespace {

struct TextOnSurfaceCase {
    const char* name;
    DDPIXELFORMAT format;
    uint32_t background;
    uint32_t textColour;  // RGB(255, 255, 0) in the surface's format
};

// Test names and failure messages show the case by its name.
void PrintTo(const TextOnSurfaceCase& c, std::ostream* out) {
    *out << c.name;
}

class SurfaceText : public DirectDrawTest, public ::testing::WithParamInterface<TextOnSurfaceCase> {};

TEST_P(SurfaceText, TextOutOnASurfaceDcLeavesTheTextColourOnlyOnItsGlyphs) {
    const TextOnSurfaceCase& c = GetParam();
    constexpr int Width = 160;
    constexpr int Height = 40;
    IDirectDrawSurface7* surface = MakePlain(Width, Height, c.format);
    Fill(surface, c.background);
    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 0));
    ASSERT_TRUE(TextOutA(dc, 20, 10, "Tesmar", 6));
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);

    const std::vector<uint32_t> pixels = Read(surface);
    int textPixels = 0;
    RECT box{Width, Height, -1, -1};
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * Width + x];
            ASSERT_TRUE(pixel == c.background || pixel == c.textColour)
                << x << "," << y << ": " << std::hex << pixel;
            if (pixel == c.textColour) {
                ++textPixels;
                box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                           std::max<LONG>(box.right, x), std::max<LONG>(box.bottom, y)};
            }
        }
    }
    EXPECT_GT(textPixels, 60);
    // Six letters of a line about 16 pixels high, starting at the given point.
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.left, 23);
    EXPECT_GE(box.top, 10);
    EXPECT_LT(box.bottom, 10 + 16);
    EXPECT_GT(box.right - box.left, 35);
    EXPECT_LT(box.right, 20 + 80);
}

INSTANTIATE_TEST_SUITE_P(Formats, SurfaceText,
                         ::testing::Values(TextOnSurfaceCase{"rgb565", Format565(), 0x0010, 0xFFE0},
                                           TextOnSurfaceCase{"xrgb8888", Format8888(), 0x000080, 0xFFFF00}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DirectDrawTest, SetDisplayModeIsTheScreenOfSystemMetricsAndDeviceCaps) {
    HDC screen = GetDC(nullptr);
    const struct { DWORD width, height, bits; } modes[] = {{640, 480, 16}, {800, 600, 32}, {800, 600, 16}};
    for (const auto& mode : modes) {
        ASSERT_EQ(directDraw->SetDisplayMode(mode.width, mode.height, mode.bits, 0, 0), DD_OK);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(mode.width));
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), static_cast<int>(mode.height));
        EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), static_cast<int>(mode.bits));
    }
    ASSERT_EQ(directDraw->RestoreDisplayMode(), DD_OK);  // the host's desktop: 1024 x 768 x 32
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace ddraw_test
