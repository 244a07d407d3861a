// Blt: exact copies, the exact-value source colour key, colour fill, bilinear stretching and
// the shrink-and-stretch blur, clip lists with the source scaled to match, overlapping blits of
// a surface into itself, and format conversion; in 5-6-5 and in 32-bit.
#include "ddraw_fixture.h"

namespace ddraw_test {
namespace {

struct FormatCase {
    const char* name;
    DDPIXELFORMAT format;
    uint32_t white;
    uint32_t quarter;       // white a quarter of the way from black, as the filter rounds it
    uint32_t threeQuarter;  // three quarters of the way
    uint32_t half;          // the mean of a black and white checker
};

// Test names and failure messages show the case by its name.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

const FormatCase Formats[] = {
    {"Rgb565", Format565(), 0xFFFF, 0x4208, 0xBDF7, 0x8410},
    {"Xrgb8888", Format8888(), 0xFFFFFF, 0x404040, 0xBFBFBF, 0x808080},
};

class BltTest : public DirectDrawTest, public ::testing::WithParamInterface<FormatCase> {
  protected:
    IDirectDrawSurface7* Plain(int width, int height) { return MakePlain(width, height, GetParam().format); }
};

TEST_P(BltTest, CopiesEqualSizesExactlyIntoTheDestinationRectangle) {
    IDirectDrawSurface7* source = Plain(3, 2);
    IDirectDrawSurface7* dest = Plain(5, 4);
    Write(source, {0x0001, 0x1234, 0x7BEF, 0xF800, 0x07E0, 0x001F});
    Fill(dest, 0x0022);
    RECT to{1, 1, 4, 3};
    ASSERT_EQ(dest->Blt(&to, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    const uint32_t F = 0x0022;
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{F, F,      F,      F,      F,  //
                                                 F, 0x0001, 0x1234, 0x7BEF, F,  //
                                                 F, 0xF800, 0x07E0, 0x001F, F,  //
                                                 F, F,      F,      F,      F}));
}

TEST_P(BltTest, SourceColourKeyLeavesOutExactlyTheKeyValue) {
    IDirectDrawSurface7* source = Plain(4, 1);
    IDirectDrawSurface7* dest = Plain(4, 1);
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    Write(source, {0, 1, 0, GetParam().white});
    Fill(dest, 0x0055);
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    // Black is left out; the darkest blue next to it is drawn.
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{0x0055, 1, 0x0055, GetParam().white}));

    // Without DDBLT_KEYSRC the same source is opaque.
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{0, 1, 0, GetParam().white}));
}

TEST_P(BltTest, KeyedStretchDrawsWholeSourcePixelsAndSkipsKeyedOnes) {
    IDirectDrawSurface7* source = Plain(2, 1);
    IDirectDrawSurface7* dest = Plain(4, 1);
    DDCOLORKEY key{0, 0};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    Write(source, {0, GetParam().white});
    Fill(dest, 0x0055);
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRC, nullptr), DD_OK);
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{0x0055, 0x0055, GetParam().white, GetParam().white}));
}

TEST_P(BltTest, ColourFillWritesThePackedValueInTheRectangleOnly) {
    IDirectDrawSurface7* dest = Plain(4, 2);
    Fill(dest, 0);
    RECT area{1, 0, 3, 1};
    // Bits above the pixel's width are ignored.
    Fill(dest, 0xAB000000u | GetParam().white, &area);
    const uint32_t W = GetParam().white;
    const uint32_t expectedWhite = GetParam().format.dwRGBBitCount == 32 ? 0xAB000000u | W : W;
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{0, expectedWhite, expectedWhite, 0, 0, 0, 0, 0}));
}

TEST_P(BltTest, StretchingFiltersBilinearlyAndKeepsUniformAreasExact) {
    IDirectDrawSurface7* source = Plain(2, 1);
    IDirectDrawSurface7* dest = Plain(4, 1);
    Write(source, {0, GetParam().white});
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Destination centres fall at source x = -0.25 (clamped), 0.25, 0.75 and 1.25 (clamped).
    EXPECT_EQ(Read(dest),
              (std::vector<uint32_t>{0, GetParam().quarter, GetParam().threeQuarter, GetParam().white}));

    IDirectDrawSurface7* uniform = Plain(3, 3);
    IDirectDrawSurface7* large = Plain(7, 5);
    Fill(uniform, 0x1234);
    ASSERT_EQ(large->Blt(nullptr, uniform, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(large), std::vector<uint32_t>(35, 0x1234));
}

TEST_P(BltTest, ShrinkAndStretchOfASurfaceIntoItselfBlurs) {
    // The engine's blur: the whole picture into a small centred rectangle of itself, and back.
    IDirectDrawSurface7* screen = Plain(4, 4);
    const uint32_t W = GetParam().white;
    Write(screen, {0, W, 0, W, W, 0, W, 0, 0, W, 0, W, W, 0, W, 0});
    RECT full{0, 0, 4, 4};
    RECT small{1, 1, 3, 3};
    ASSERT_EQ(screen->Blt(&small, screen, &full, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(screen->Blt(&full, screen, &small, DDBLT_WAIT, nullptr), DD_OK);
    // Filtering averages the checker: no black or white pixel is left, as a mosaic would.
    EXPECT_EQ(Read(screen), std::vector<uint32_t>(16, GetParam().half));
}

TEST_P(BltTest, OverlappingCopyWithinOneSurfaceReadsTheSourceBeforeWriting) {
    IDirectDrawSurface7* line = Plain(6, 1);
    Write(line, {1, 2, 3, 4, 5, 6});
    RECT from{0, 0, 4, 1};
    RECT to{2, 0, 6, 1};
    ASSERT_EQ(line->Blt(&to, line, &from, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(line), (std::vector<uint32_t>{1, 2, 1, 2, 3, 4}));
}

TEST_P(BltTest, ClipListCutsTheDestinationAndScalesTheSourceWithIt) {
    IDirectDrawSurface7* source = Plain(4, 1);
    IDirectDrawSurface7* dest = Plain(4, 2);
    Write(source, {1, 2, 3, 4});
    Fill(dest, 0x0055);
    RECT partlyOutside{-2, 0, 2, 1};
    // Without a clipper a rectangle off the surface is refused.
    EXPECT_EQ(dest->Blt(&partlyOutside, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);

    IDirectDrawClipper* clipper = MakeClipper();
    SetClipList(clipper, {RECT{0, 0, 4, 2}});
    ASSERT_EQ(dest->SetClipper(clipper), DD_OK);
    ASSERT_EQ(dest->Blt(&partlyOutside, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{3, 4, 0x0055, 0x0055, 0x0055, 0x0055, 0x0055, 0x0055}));

    // Stretched: the visible half shows the right half of the filtered picture.
    IDirectDrawSurface7* pair = Plain(2, 1);
    Write(pair, {0, GetParam().white});
    ASSERT_EQ(dest->Blt(&partlyOutside, pair, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(dest)[0], GetParam().threeQuarter);
    EXPECT_EQ(Read(dest)[1], GetParam().white);

    // Two rectangles: only pixels inside one of them are written.
    SetClipList(clipper, {RECT{0, 0, 1, 1}, RECT{3, 1, 4, 2}});
    Fill(dest, 0x0077);
    const uint32_t W = GetParam().white;
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{0x0077, W, 0x0055, 0x0055, 0x0055, 0x0055, 0x0055, 0x0077}));
}

TEST_P(BltTest, LockedSurfacesAreBusyAndInjectedFailuresComeFirst) {
    IDirectDrawSurface7* source = Plain(2, 2);
    IDirectDrawSurface7* dest = Plain(2, 2);
    Fill(dest, 7);
    DDSURFACEDESC2 desc = EmptyDesc();
    ASSERT_EQ(source->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(source->Unlock(nullptr), DD_OK);
    ASSERT_EQ(dest->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(dest->Unlock(nullptr), DD_OK);

    host->failures["IDirectDrawSurface7::Blt"] = DDERR_WASSTILLDRAWING;
    EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DDERR_WASSTILLDRAWING);
    host->failures.clear();
    EXPECT_EQ(Read(dest), std::vector<uint32_t>(4, 7));
}

INSTANTIATE_TEST_SUITE_P(Formats, BltTest, ::testing::ValuesIn(Formats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

TEST_F(DirectDrawTest, BltConvertsBetweenFormats) {
    IDirectDrawSurface7* source = MakePlain(3, 1, Format565());
    IDirectDrawSurface7* argb = MakePlain(3, 1, FormatArgb());
    IDirectDrawSurface7* packed = MakePlain(3, 1, Format888());
    Write(source, {0xFFFF, 0xF800, 0x001F});
    ASSERT_EQ(argb->Blt(nullptr, source, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Fields widen to eight bits in full; a format without alpha gives opaque pixels.
    EXPECT_EQ(Read(argb), (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF}));
    ASSERT_EQ(packed->Blt(nullptr, argb, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(packed), (std::vector<uint32_t>{0xFFFFFF, 0xFF0000, 0x0000FF}));
}

TEST_F(DirectDrawTest, KeyedBltFromASurfaceWithoutAKeyIsOpaque) {
    IDirectDrawSurface7* source = MakePlain(2, 1, Format565());
    IDirectDrawSurface7* dest = MakePlain(2, 1, Format565());
    Write(source, {0, 0x1234});
    Fill(dest, 0x0055);
    ASSERT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(Read(dest), (std::vector<uint32_t>{0, 0x1234}));
}

TEST_F(DirectDrawTest, BltRefusesBadRectanglesAndMissingSources) {
    IDirectDrawSurface7* source = MakePlain(2, 2, Format565());
    IDirectDrawSurface7* dest = MakePlain(2, 2, Format565());
    RECT inverted{2, 0, 0, 2};
    RECT outside{1, 1, 3, 3};
    EXPECT_EQ(dest->Blt(&inverted, source, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dest->Blt(nullptr, source, &outside, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dest->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dest->Blt(nullptr, source, nullptr, DDBLT_COLORFILL, nullptr), DDERR_INVALIDPARAMS);
}

}  // namespace
}  // namespace ddraw_test
