// Image files: BMP of each depth against the reference pictures, JPEG and GIF through the picture
// loader, the placeholder for missing and broken files, saving as BMP and loading it back, the
// warning for other extensions and the pause before reloading the same BMP.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/drawing_host.h"
#include "engine/support/debug_log.h"
#include "media/folder_screen_test.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include "stb/stb_image.h"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb/stb_image_write.h"
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

// Drives ImageQ loading and saving with real files and checks what can be seen afterwards: size,
// state, pixels read back, logged message boxes and the lines of the debug log. Most inputs are
// written by the test itself under relative names, then handed to Load, while the depth tests take
// theirs from the suite directory below. The boxes, the debug log and the engine state are shared
// by all images of a test, so box counts add up over its steps and the order of the loads matters.
const fs::path kSuite = fs::path(TESMAR_TESTDATA_DIR) / "bmpsuite";

struct Pixel {
    int r, g, b, a;
};

Pixel Read(ImageQ& image, int x, int y) {
    // No channel can be -1, so a GetPixel that left its outputs alone would show up as a mismatch
    // and not pass for black.
    Pixel p{-1, -1, -1, -1};
    image.GetPixel(x, y, &p.r, &p.g, &p.b, &p.a);
    return p;
}

class ImageFiles : public media_test::FolderScreenTest {};

void ExpectPlaceholder(ImageQ& image) {
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    EXPECT_EQ(image.state, '*');
    EXPECT_FALSE(image.hasContent);
    const Pixel p = Read(image, 10, 10);
    EXPECT_EQ(p.r + p.g + p.b, 0);
}

TEST_F(ImageFiles, BmpOfEachDepthMatchesItsReferencePicture) {
    // The suite is optional test data; without it this test is skipped, while the tests that write
    // their own files still run.
    if (!fs::exists(kSuite)) {
        GTEST_SKIP() << "bmpsuite not found at " << kSuite;
    }
    const struct {
        const char* bmp;
        const char* png;
        // Largest difference allowed per channel. A 5-bit field loses the low three bits, so 255
        // can come back as 248, which is 7 off; the other depths must match exactly.
        int tolerance;
    } cases[] = {{"g/pal8.bmp", "pal8.png", 0},
                 {"g/rgb16.bmp", "rgb16.png", 7},
                 {"g/rgb24.bmp", "rgb24.png", 0},
                 {"g/rgb32.bmp", "rgb24.png", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bmp);
        ImageQ image;
        // A failing ASSERT leaves the whole test, not just this round of the loop, so the later
        // depths are not tried after it.
        ASSERT_TRUE(image.Load((kSuite / c.bmp).c_str(), false));
        EXPECT_TRUE(image.hasContent);
        int w = 0, h = 0, n = 0;
        // The final 3 makes stb deliver three bytes per pixel whatever the PNG holds, which the
        // offsets below depend on; n only receives the file's own channel count.
        stbi_uc* reference = stbi_load((kSuite / "reference" / c.png).c_str(), &w, &h, &n, 3);
        ASSERT_NE(reference, nullptr);
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        int mismatches = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Pixel p = Read(image, x, y);
                // Rows are packed top to bottom without padding. With w = 10, pixel (2, 1) starts
                // at byte (10 + 2) * 3 = 36.
                const stbi_uc* q = reference + (static_cast<size_t>(y) * w + x) * 3;
                if (std::abs(p.r - q[0]) > c.tolerance || std::abs(p.g - q[1]) > c.tolerance ||
                    std::abs(p.b - q[2]) > c.tolerance) {
                    ++mismatches;
                }
            }
        }
        // Mismatches are counted and checked once, so a wrong picture gives one failure and not
        // one for each pixel.
        EXPECT_EQ(mismatches, 0);
        stbi_image_free(reference);
        image.Destroy();
    }
}

TEST_F(ImageFiles, MissingAndBrokenFilesLeaveThePlaceholderAndABox) {
    // One image goes through all the loads, so each failure must also replace what the load before
    // it left behind.
    ImageQ image;
    EXPECT_FALSE(image.Load("Images\\nothing.bmp", false));
    ExpectPlaceholder(image);
    ASSERT_EQ(Boxes().size(), 1u);
    // Load was given a single backslash; the box log holds it doubled, which takes four in this
    // literal.
    EXPECT_NE(Boxes()[0].find("The image in file Images\\\\nothing.bmp did not load."), std::string::npos);
    EXPECT_NE(Boxes()[0].find("caption=\"Tesmar Error\""), std::string::npos);

    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before Load opens it.
    std::ofstream("broken.jpg") << "not a picture at all";
    EXPECT_FALSE(image.Load("broken.jpg", true));
    ExpectPlaceholder(image);
    // A TIFF name goes where a refused TIFF goes: the picture loader, then the placeholder.
    std::ofstream("picture.tif") << "II*\0";
    EXPECT_FALSE(image.Load("picture.tif", false));
    ExpectPlaceholder(image);
    if (fs::exists(kSuite)) {
        for (const char* bad : {"b/badbitcount.bmp", "b/shortfile.bmp", "b/badrle.bmp", "g/pal1.bmp"}) {
            SCOPED_TRACE(bad);
            // Either result is accepted for these files. The state must be '*' both ways, but only
            // a refusal has to leave the placeholder.
            const bool loaded = image.Load((kSuite / bad).c_str(), false);
            EXPECT_EQ(image.state, '*');
            if (!loaded) {
                ExpectPlaceholder(image);
            }
        }
    }
    image.Destroy();
}

// Matches stb's write callback, which may deliver the file in several pieces; each is therefore
// appended to the vector passed as context.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<char>*>(context);
    out->insert(out->end(), static_cast<char*>(data), static_cast<char*>(data) + size);
}

TEST_F(ImageFiles, JpegAndGifLoadThroughThePictureLoader) {
    std::vector<unsigned char> flat(16 * 8 * 3);
    // One flat colour keeps JPEG loss small, since there are no edges to blur, so a tolerance of 4
    // per channel is enough below.
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 40, flat[i + 1] = 160, flat[i + 2] = 220;
    }
    std::vector<char> jpeg;
    stbi_write_jpg_to_func(AppendBytes, &jpeg, 16, 8, 3, flat.data(), 95);
    std::ofstream("photo.jpg", std::ios::binary)
        .write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
    ImageQ image;
    ASSERT_TRUE(image.Load("photo.jpg", false));
    EXPECT_EQ(image.width, 16);
    EXPECT_EQ(image.height, 8);
    const Pixel p = Read(image, 5, 5);
    EXPECT_NEAR(p.r, 40, 4);
    EXPECT_NEAR(p.g, 160, 4);
    EXPECT_NEAR(p.b, 220, 4);

    const unsigned char gif[] = {'G', 'I',  'F', '8', '9', 'a',  2, 0,    1,    0, 0x80, 0,
                                 0,   0xFF, 0,   0,   0,   0xFF, 0, 0x2C, 0,    0, 0,    0,
                                 2,   0,    1,   0,   0,   2,    2, 0x44, 0x0A, 0, 0x3B};
    std::ofstream("two.gif", std::ios::binary).write(reinterpret_cast<const char*>(gif), sizeof gif);
    ASSERT_TRUE(image.Load("two.gif", false));
    EXPECT_EQ(image.width, 2);
    const Pixel red = Read(image, 0, 0), green = Read(image, 1, 0);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(green.g, 255);
    EXPECT_TRUE(Boxes().empty());
    image.Destroy();
}

TEST_F(ImageFiles, SavedBmpLoadsBackToTheSamePixels) {
    ImageQ image;
    image.Create(12, 5, false);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The factors keep each channel within 0 to 255 and make every pixel different: (11,
            // 4) gets 220, 200, 145. A flipped row, a shifted column or swapped channels would
            // therefore show.
            image.SetPixel(x, y, x * 20, y * 50, 255 - x * 10, 255);
        }
    }
    ASSERT_TRUE(image.Save("saved.bmp"));
    ImageQ loaded;
    ASSERT_TRUE(loaded.Load("saved.bmp", false));
    // The file is as wide as the surface, not the picture; the two differ when the surface is
    // rounded up, as 100 to 128 under the power-of-two rule.
    ASSERT_EQ(loaded.width, image.surfaceWidth);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The comparison is with what the first image reads back, not with the values written,
            // because a 16-bit surface has already dropped low bits by then.
            const Pixel a = Read(image, x, y), b = Read(loaded, x, y);
            EXPECT_EQ(a.r, b.r);
            EXPECT_EQ(a.g, b.g);
            EXPECT_EQ(a.b, b.b);
        }
    }
    // The file: 54 bytes of headers, then the rows bottom-up.
    std::ifstream in("saved.bmp", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the fixed header offsets read below.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    uint32_t fileSize, offset;
    // Both header fields lie at offsets that are not multiples of 4, so they are copied out and
    // not read through a cast pointer. BMP stores them little-endian, so the test expects a host
    // of that byte order.
    std::memcpy(&fileSize, &bytes[2], 4);
    std::memcpy(&offset, &bytes[10], 4);
    EXPECT_EQ(fileSize, bytes.size());
    EXPECT_EQ(offset, 54u);

    // Another extension: written as BMP all the same, with a warning.
    EXPECT_TRUE(image.Save("shot.png"));
    EXPECT_TRUE(fs::exists("shot.png"));
    // Exactly one box also shows that the earlier save under a .bmp name gave no warning.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("replace \\\".png\\\" with \\\".bmp\\\"."), std::string::npos);
    // An image that was never created has nothing to save: the call must fail and leave no file
    // behind.
    ImageQ notReady;
    EXPECT_FALSE(notReady.Save("never.bmp"));
    EXPECT_FALSE(fs::exists("never.bmp"));
    image.Destroy();
    loaded.Destroy();
}

TEST_F(ImageFiles, ReloadingTheSameBmpWaitsFirst) {
    ImageQ image;
    image.Create(4, 4, false);
    ASSERT_TRUE(image.Save("a.bmp"));
    ASSERT_TRUE(image.Load("a.bmp", false));
    // Taken after the first load, so only the repeated one is measured. The check is a lower
    // bound, so a slow machine cannot fail it.
    const int64_t before = drawing_test::Host().ElapsedMilliseconds();
    ASSERT_TRUE(image.Load("a.bmp", false));
    EXPECT_GE(drawing_test::Host().ElapsedMilliseconds() - before, 120);
    image.Destroy();
}

}  // namespace

namespace {

TEST_F(ImageFiles, ALoadLogsItsPathPaddedBeforeTheSurfaceLine) {
    ImageQ image;
    image.Create(4, 2, false);
    ASSERT_TRUE(image.Save("small.bmp"));
    // Opened only now, so the lines for creating and saving the image stay out of the file that is
    // counted below.
    DebugOutput.Open("debug.txt");
    ASSERT_TRUE(image.Load("small.bmp", false));
    // With ".bmp:" this makes 55 characters, past the 48 to which shorter names are padded, so the
    // expected line has no filler.
    const std::string longName(50, 'x');
    image.Load((longName + ".bmp").c_str(), false);  // missing: the placeholder's surface completes it
    // Opening another log closes debug.txt, so its lines are complete when read.
    DebugOutput.Open("other.txt");
    std::ifstream in("debug.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u);
    // The 10 characters of the name and colon plus 38 spaces make 48. The size is right-aligned: 4
    // x 2 pixels of 4 bytes are 32 bytes, counted as 1 KB, while the placeholder's 64 x 64 x 4
    // bytes are 16 KB.
    EXPECT_EQ(lines[0], "small.bmp:" + std::string(38, ' ') + "    1 KB, 4x2 -> 4x2x32");
    EXPECT_EQ(lines[1], longName + ".bmp:" + "   16 KB, 64x64 -> 64x64x32");
    DebugOutput.Close();
    image.Destroy();
}

}  // namespace

namespace {

struct Rgb8 {
    unsigned char r, g, b;
};

// A 24-bit BMP of w x h pixels, colour(x, y) giving each.
template <typename Colour>
void WriteBmp(const char* name, int w, int h, Colour&& colour) {
    // Collected top row first and without padding, as stb expects; it adds the row padding of the
    // BMP format itself.
    std::vector<unsigned char> rgb;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgb8 c = colour(x, y);
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    // This ASSERT returns only from the helper; the calling test is marked as failed but goes on.
    ASSERT_NE(stbi_write_bmp(name, w, h, 3, rgb.data()), 0);
}

Rgb8 Grey(int level) {
    const auto v = static_cast<unsigned char>(level);
    return {v, v, v};
}

// Differs for every pixel of the sizes used here, up to 4 x 4, without overflowing a byte: (3, 3)
// gives 190, 100, 80. Green is never 0, so no pixel is black, which matters where black decides
// the alpha.
Rgb8 PictureColour(int x, int y) {
    return {static_cast<unsigned char>(40 + x * 50), 100, static_cast<unsigned char>(200 - y * 40)};
}

// Counts the boxes since the start of the test, not since the last load, so a second failure on
// the same file is expected to give 2.
int BoxesNaming(const std::string& file) {
    int count = 0;
    for (const std::string& box : drawing_test::Host().BoxLog()) {
        count += box.find("The image in file " + file + " did not load.") != std::string::npos;
    }
    return count;
}

TEST_F(ImageFiles, TwoFileLoadTakesTheMasksLuminanceAsAlpha) {
    const int greys[2][4] = {{255, 128, 64, 0}, {0, 200, 255, 1}};
    WriteBmp("picture.bmp", 4, 2, PictureColour);
    WriteBmp("mask.bmp", 4, 2, [&](int x, int y) { return Grey(greys[y][x]); });
    // The luminance weights add up to just below 1: grey v gives v - 1, except 0.
    const int alphas[2][4] = {{254, 127, 63, 0}, {0, 199, 254, 0}};
    // Set to something other than running, so that the check after the load proves that Load
    // itself changes the state.
    Tesmar.SetState(STATE_TESTING);
    ImageQ image;
    EXPECT_TRUE(image.Load("picture.bmp", "mask.bmp"));
    EXPECT_EQ(Tesmar.GetState(), STATE_RUNNING);  // whatever it was before
    EXPECT_TRUE(image.hasContent);
    EXPECT_TRUE(image.options & IMGOPT_ALPHA);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            const Pixel p = Read(image, x, y);
            const Rgb8 c = PictureColour(x, y);
            // Comparing whole vectors prints all four channels when one of them is wrong.
            EXPECT_EQ((std::vector<int>{p.r, p.g, p.b, p.a}), (std::vector<int>{c.r, c.g, c.b, alphas[y][x]}))
                << x << ", " << y;
        }
    }
    EXPECT_TRUE(Boxes().empty());
    image.Destroy();
}

TEST_F(ImageFiles, AMaskOfAnotherSizeIsScaledByNearestPixel) {
    WriteBmp("picture.bmp", 4, 4, PictureColour);
    // Smaller: each mask pixel covers a 2 x 2 block.
    WriteBmp("small.bmp", 2, 2, [](int x, int y) { return Grey(x == y ? 255 : 0); });
    // Larger: the top-left pixel of each 2 x 2 cell is taken, and only those are white.
    WriteBmp("large.bmp", 8, 8, [](int x, int y) { return Grey(x % 2 == 0 && y % 2 == 0 ? 255 : 0); });
    ImageQ image;
    ASSERT_TRUE(image.Load("picture.bmp", "small.bmp"));
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Integer halving finds the mask pixel: (1, 0) falls in cell (0, 0), which is white,
            // and (2, 1) in cell (1, 0), which is black.
            EXPECT_EQ(Read(image, x, y).a, x / 2 == y / 2 ? 254 : 0) << x << ", " << y;
        }
    }
    ASSERT_TRUE(image.Load("picture.bmp", "large.bmp"));
    EXPECT_EQ(image.width, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // Picture pixel (x, y) takes mask pixel (2x, 2y). Averaging each cell would give only
            // about a quarter of this, and another corner would give 0.
            EXPECT_EQ(Read(image, x, y).a, 254) << x << ", " << y;
        }
    }
    image.Destroy();
}

TEST_F(ImageFiles, TwoFileLoadWithAMissingFile) {
    WriteBmp("picture.bmp", 4, 2, PictureColour);
    // Its size differs from the picture's in both directions, so the size of the result tells
    // which file it came from.
    WriteBmp("mask.bmp", 3, 3, [](int x, int) { return Grey(x == 0 ? 255 : 128); });
    ImageQ image;

    // No mask: the picture keeps the alpha of its own load (opaque where it is not black).
    EXPECT_FALSE(image.Load("picture.bmp", "missing_mask.bmp"));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(Read(image, 3, 1).r, PictureColour(3, 1).r);
    EXPECT_EQ(Read(image, 3, 1).a, 255);
    EXPECT_EQ(BoxesNaming("missing_mask.bmp"), 1);
    EXPECT_EQ(Tesmar.GetState(), STATE_RUNNING);

    // No picture: the mask's shape in black, with the mask as alpha.
    EXPECT_FALSE(image.Load("missing_picture.bmp", "mask.bmp"));
    EXPECT_EQ(BoxesNaming("missing_picture.bmp"), 1);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 3);
    for (int x = 0; x < 3; ++x) {
        // Row 2 exists only in the mask's shape, as the picture has two rows. Greys 255 and 128
        // become alpha 254 and 127.
        const Pixel p = Read(image, x, 2);
        EXPECT_EQ((std::vector<int>{p.r, p.g, p.b, p.a}), (std::vector<int>{0, 0, 0, x == 0 ? 254 : 127}));
    }

    // Neither: the placeholder, and no mask is tried a second time.
    EXPECT_FALSE(image.Load("missing_picture.bmp", "missing_mask.bmp"));
    ExpectPlaceholder(image);
    EXPECT_EQ(BoxesNaming("missing_picture.bmp"), 2);
    // One more than after the first load of this test, so the missing mask was reported once in
    // this call.
    EXPECT_EQ(BoxesNaming("missing_mask.bmp"), 2);
    image.Destroy();
}

TEST_F(ImageFiles, LoadAlphaWritesNoLoadLines) {
    WriteBmp("picture.bmp", 2, 2, PictureColour);
    WriteBmp("mask.bmp", 2, 2, [](int, int) { return Grey(255); });
    DebugOutput.Open("debug.txt");
    ImageQ image;
    ASSERT_TRUE(image.Load("picture.bmp", "mask.bmp"));
    DebugOutput.Open("other.txt");
    std::ifstream in("debug.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    // Only the picture's line: the mask is loaded while testing.
    ASSERT_EQ(lines.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the line and leaves its padding and sizes open.
    EXPECT_EQ(lines[0].rfind("picture.bmp:", 0), 0u);
    DebugOutput.Close();
    image.Destroy();
}

}  // namespace
