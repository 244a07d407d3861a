// Images: creation with each option word, the surfaces and memory lines of the texture rules,
// the upload with edge replication and shrinking, the pixel-format conversions, drawing into an
// image and drawing that image.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/drawing_host.h"
#include "engine/support/debug_log.h"

namespace fs = std::filesystem;

namespace {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

Pixel Read(ImageQ& image, int x, int y) {
    Pixel p{-1, -1, -1, -1};
    image.GetPixel(x, y, &p.r, &p.g, &p.b, &p.a);
    return p;
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Each test runs in its own directory, where "debug.txt" is written.
class Images : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        previous = fs::current_path();
        directory = fs::temp_directory_path() / ("tesmar_images_" + std::to_string(::getpid()));
        fs::create_directories(directory);
        fs::current_path(directory);
        ScreenTest::SetUp();
        DebugOutput.Open("debug.txt");
    }
    void TearDown() override {
        ScreenTest::TearDown();
        DebugOutput.Close();
        fs::current_path(previous);
        fs::remove_all(directory);
    }
    std::vector<std::string> Log() {
        DebugOutput.Open("other.txt");  // flushes and closes debug.txt for reading
        return ReadLines(directory / "debug.txt");
    }
    fs::path directory, previous;
};

TEST_F(Images, CreateGivesBlackImagesOfEachOptionWord) {
    ImageQ plain, alpha, plainAlpha;
    plain.Create(8, 8, false);
    EXPECT_EQ(plain.format, IMG_HIGHCOLOR);
    EXPECT_EQ(plain.surfaceKind, 2);
    EXPECT_EQ(plain.surfaceBits, 16);
    EXPECT_EQ(plain.state, '*');
    EXPECT_FALSE(plain.hasContent);
    EXPECT_STREQ(plain.name, "Created ImageQ");
    EXPECT_EQ(Read(plain, 3, 3), (Pixel{0, 0, 0, 255}));

    alpha.Create(8, 8, IMGOPT_ALPHA);
    EXPECT_EQ(alpha.format, IMG_TRUECOLOR32 | IMG_EMBEDALPHA | IMG_ALPHAMAP);
    EXPECT_EQ(alpha.surfaceBits, 32);
    EXPECT_FALSE(alpha.hasContent);
    EXPECT_EQ(Read(alpha, 7, 7), (Pixel{0, 0, 0, 0}));

    plainAlpha.Create(8, 8, IMGOPT_ALPHA | IMGOPT_PLAINSURFACE);
    EXPECT_EQ(plainAlpha.format, IMG_HIGHCOLOR | IMG_ALPHAMAP);  // alpha made from its black pixels
    EXPECT_EQ(plainAlpha.surfaceKind, 1);
    EXPECT_EQ(plainAlpha.surfaceBits, 32);

    // Writes and reads go to the surface; the pixel copy is gone once uploaded when discarding.
    alpha.SetPixel(2, 3, 10, 20, 30, 40);
    EXPECT_EQ(Read(alpha, 2, 3), (Pixel{10, 20, 30, 40}));
    EXPECT_TRUE(alpha.hasContent);
    EXPECT_FALSE(alpha.SetPixel(8, 0, 1, 1, 1, 1));
    plain.Destroy();
    alpha.Destroy();
    plainAlpha.Destroy();
}

TEST_F(Images, SurfacesAreAccountedAndLogged) {
    const int before = Tesmar.memoryInUseKB;
    ImageQ image;
    image.Create(64, 64, false);
    EXPECT_EQ(Tesmar.memoryInUseKB, before + 8);
    ImageQ withAlpha;
    withAlpha.Create(64, 64, true);
    EXPECT_EQ(Tesmar.memoryInUseKB, before + 24);
    const int peak = Tesmar.memoryPeakKB;
    withAlpha.Destroy();
    image.Destroy();
    EXPECT_EQ(Tesmar.memoryInUseKB, before);
    EXPECT_EQ(Tesmar.memoryPeakKB, peak);
    // A tiny surface counts 1 KB, and its release subtracts 0 KB.
    ImageQ tiny;
    tiny.Create(4, 4, false);
    EXPECT_EQ(Tesmar.memoryInUseKB, before + 1);
    tiny.Destroy();
    EXPECT_EQ(Tesmar.memoryInUseKB, before + 1);
    // While testing, no line is written.
    Tesmar.SetState(STATE_TESTING);
    ImageQ quiet;
    quiet.Create(4, 4, false);
    quiet.Destroy();
    Tesmar.SetState(STATE_RUNNING);
    const std::string created = std::string("Created Image:") + std::string(34, ' ');
    EXPECT_EQ(Log(), (std::vector<std::string>{created + "    8 KB, 64x64 -> 64x64x16",
                                               created + "   16 KB, 64x64+A -> 64x64x32",
                                               created + "    1 KB, 4x4 -> 4x4x16"}));
}

TEST_F(Images, ConversionsBetweenDepthsFollowTheScreenFormat) {
    ImageQ image;
    image.Size(2, 1, IMG_TRUECOLOR);
    const uint8_t rgb[6] = {255, 128, 8, 0, 0, 0};
    std::memcpy(image.pixels, rgb, 6);
    image.ConvertFormat(IMG_HIGHCOLOR);
    EXPECT_EQ(image.format, IMG_HIGHCOLOR);
    uint16_t words[2];
    std::memcpy(words, image.pixels, 4);
    EXPECT_EQ(words[0], ((255 >> 3) << 11) | ((128 >> 2) << 5) | (8 >> 3));
    image.ConvertFormat(IMG_TRUECOLOR32);
    uint32_t wide[2];
    std::memcpy(wide, image.pixels, 8);
    // 16 to 32 bits shifts by the screen's fields (565 here).
    EXPECT_EQ(wide[0], (248u << 11) + (128u << 5) + 8u);
    image.ConvertFormat(IMG_TRUECOLOR32);  // the same depth changes nothing
    std::memcpy(wide, image.pixels, 8);
    EXPECT_EQ(wide[1], 0u);
    image.ConvertFormat(IMG_8BIT);  // refused with a box, the depth bit moves all the same
    EXPECT_EQ(image.format, IMG_8BIT);
    EXPECT_EQ(drawing_test::Host().BoxLog().size(), 1u);

    // Alpha folded into the colour key: below 16 is the key, black that stays turns dark blue.
    ImageQ keyed;
    keyed.Size(3, 1, IMG_HIGHCOLOR | IMG_ALPHAMAP);
    const uint16_t pixels[3] = {0xFFFF, 0x0000, 0x1234};
    std::memcpy(keyed.pixels, pixels, 6);
    keyed.alphaMap[0] = 15, keyed.alphaMap[1] = 16, keyed.alphaMap[2] = 255;
    keyed.AlphaToColorKey();
    std::memcpy(words, keyed.pixels, 4);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], 1);
    EXPECT_EQ(keyed.format, IMG_HIGHCOLOR | IMG_ALPHAKEYED);
    image.FreePixels();
    keyed.FreePixels();
}

TEST_F(Images, SizeWithoutADepthBitIsRefused) {
    ImageQ image;
    image.Size(4, 4, IMG_ALPHAMAP);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.pixels, nullptr);
    ASSERT_EQ(drawing_test::Host().BoxLog().size(), 1u);
    EXPECT_NE(drawing_test::Host().BoxLog()[0].find("must include a format such as IMG_HIGHCOLOR"),
              std::string::npos);
}

TEST_F(Images, SetOptionsAndResizeKeepThePictureOnlyWhenItHasContent) {
    ImageQ image;
    image.Create(8, 8, false);
    IDirectDrawSurface7* surface = image.surface;
    image.SetOptions(image.options);
    image.Resize(8, 8);
    EXPECT_EQ(image.surface, surface);  // nothing to do
    image.SetPixel(0, 0, 248, 0, 0, 255);
    image.Resize(16, 16);
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(Read(image, 1, 1), (Pixel{248, 0, 0, 255}));  // scaled by nearest pixel
    EXPECT_EQ(Read(image, 2, 2), (Pixel{0, 0, 0, 255}));
    EXPECT_EQ(Tesmar.GetState(), STATE_RUNNING);
    image.Destroy();
}

TEST_F(Images, DrawingIntoAnImageMakesItATargetThatCanBeDrawn) {
    ImageQ canvas;
    canvas.Create(16, 16, false);
    Tesmar.SetDrawTarget(&canvas);
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_NODITHER);
    Tesmar.DrawRect(CornerColors(0, 255, 0), 0, 0, 8, 16);
    EXPECT_TRUE(canvas.options & IMGOPT_RENDERTARGET);
    EXPECT_NE(canvas.device, nullptr);
    EXPECT_EQ(Tesmar.drawState->target, VIEWPORT);
    drawing_test::FinishScene();
    EXPECT_EQ(Read(canvas, 2, 5), (Pixel{0, 252, 0, 255}));
    EXPECT_EQ(Read(canvas, 12, 5), (Pixel{0, 0, 0, 255}));
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_NODITHER);
    Tesmar.FillScreen(CornerColors(0, 0, 255));
    Tesmar.SetDrawFlags(DRAW_NORMAL | DRAW_NODITHER | DRAW_NOFILTER);
    Tesmar.DrawImage(&canvas, 10, 10);
    EXPECT_EQ(drawing_test::ScreenPixel(12, 15), (drawing_test::Rgb{0, 252, 0}));
    EXPECT_EQ(drawing_test::ScreenPixel(22, 15), (drawing_test::Rgb{0, 0, 0}));
    EXPECT_EQ(drawing_test::ScreenPixel(40, 40), (drawing_test::Rgb{0, 0, 248}));
    canvas.Destroy();
}

class TextureRules : public Images {
  protected:
    void SetUp() override {
        options.textureRules.texturesPowerOfTwo = true;
        Images::SetUp();
    }
};

TEST_F(TextureRules, PowerOfTwoTexturesRepeatThePicturesEdges) {
    ImageQ image;
    image.Create(100, 60, false);
    EXPECT_EQ(image.surfaceWidth, 128);
    EXPECT_EQ(image.surfaceHeight, 64);
    EXPECT_EQ(image.scaleX, 1.0f);
    // The picture's edges repeat into the unused part of the surface.
    ImageQ edges;
    edges.Size(100, 60, IMG_HIGHCOLOR);
    uint16_t* words = reinterpret_cast<uint16_t*>(edges.pixels);
    for (int y = 0; y < 60; ++y) {
        for (int x = 0; x < 100; ++x) {
            words[y * 100 + x] = static_cast<uint16_t>(x == 0    ? 0xF800
                                                       : x == 99 ? 0x07E0
                                                       : y == 59 ? 0x001F
                                                                 : 0x0841);
        }
    }
    words[0] = 0xFFFF;  // (0, 0): repeats into column 127 and row 63
    edges.Prepare(0);
    Tesmar.AccessPixels(&edges);
    auto at = [&](int x, int y) {
        int r, g, b, a;
        Tesmar.ReadPixel(x, y, &r, &g, &b, &a);
        return (r << 16) | (g << 8) | b;
    };
    EXPECT_EQ(at(100, 10), at(99, 10));  // column 100 repeats column 99
    EXPECT_EQ(at(127, 10), at(0, 10));   // column 127 repeats column 0
    EXPECT_EQ(at(50, 60), at(50, 59));   // row 60 repeats row 59
    EXPECT_EQ(at(50, 63), at(50, 0));    // row 63 repeats row 0
    EXPECT_EQ(at(100, 60), at(99, 59));
    EXPECT_EQ(at(127, 0), 0xF8FCF8);
    EXPECT_EQ(at(110, 30), 0);  // nothing else outside the picture is written
    Tesmar.EndPixelAccess();
    edges.Destroy();

    ImageQ big;
    Tesmar.maxTextureWidth = Tesmar.maxTextureHeight = 64;
    big.Create(128, 128, false);
    EXPECT_EQ(big.surfaceWidth, 64);
    EXPECT_EQ(big.scaleX, 0.5f);
    // Pixel access on a shrunk surface: one write per stored pixel.
    Tesmar.AccessPixels(&big);
    Tesmar.DrawPixel(0, 0, 248, 0, 0, 255);
    Tesmar.DrawPixel(1, 0, 0, 0, 248, 255);  // dropped: lands on the same stored pixel
    Tesmar.DrawPixel(2, 0, 0, 252, 0, 255);
    int r, g, b, a;
    Tesmar.ReadPixel(1, 0, &r, &g, &b, &a);
    EXPECT_EQ(r, 248);
    Tesmar.ReadPixel(3, 0, &r, &g, &b, &a);
    EXPECT_EQ(g, 252);
    Tesmar.EndPixelAccess();
    big.Destroy();
    image.Destroy();
}

TEST_F(TextureRules, SetPixelReachesTheRepeatedEdgeOfALargerSurfaceAndClamps) {
    ImageQ image;
    image.Create(100, 60, false);                             // on a 128 x 64 texture
    EXPECT_TRUE(image.SetPixel(100, 60, 300, -5, 300, 255));  // the repeated edge, clamped
    EXPECT_FALSE(image.SetPixel(101, 0, 255, 255, 255, 255));
    EXPECT_FALSE(image.SetPixel(0, 61, 255, 255, 255, 255));
    EXPECT_FALSE(image.SetPixel(-1, 0, 255, 255, 255, 255));
    Tesmar.AccessPixels(&image);
    int r, g, b, a;
    Tesmar.ReadPixel(100, 60, &r, &g, &b, &a);
    Tesmar.EndPixelAccess();
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{248, 0, 248, 255}));
    // Reads stop at the image's own edge and deliver zeros outside it.
    r = g = b = a = 7;
    EXPECT_FALSE(image.GetPixel(100, 0, &r, &g, &b, &a));
    EXPECT_EQ((std::vector<int>{r, g, b, a}), (std::vector<int>{0, 0, 0, 0}));
    image.Destroy();
}

}  // namespace
