// The TIFF writer: its fixed layout byte for byte, its files read by libtiff and by the engine's own
// reader with the image's pixels, rows wider than its row buffer, the screen, and the saves it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "drawing/drawing_host.h"
#include "engine/media/image_files.h"
#include "engine/support/debug_log.h"
#include "media/folder_screen_test.h"
#include "media/tiff_witness.h"

namespace fs = std::filesystem;
using tiff_test::Picture;
using tiff_test::Rgba;

namespace {

class TiffWriter : public media_test::FolderScreenTest {};

// The alpha and three colours follow different slopes in x and y, so swapped channels, rows or
// columns show up as mismatches. Colour(20, 10) gives r = 650 & 0xFF = 138, g = 590 & 0xFF = 78
// and b = 255 - 220 = 35. From x = 24 on, blue goes negative before the mask and wraps: -9 becomes
// 247.
Rgba Colour(int x, int y) {
    return {(x * 29 + y * 7) & 0xFF, (x * 3 + y * 53) & 0xFF, (255 - x * 11) & 0xFF,
            (x * 17 + y * 31 + 1) & 0xFF};
}

void Paint(ImageQ& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba c = Colour(x, y);
            image.SetPixel(x, y, c.r, c.g, c.b, c.a);
        }
    }
}

// Reads the pixels back through GetPixel instead of calling Colour again, so the files are
// compared with what the image really holds. Pixels are appended row by row, which puts (x, y) at
// index y * width + x.
Picture PictureOf(ImageQ& image) {
    Picture picture;
    picture.width = image.width, picture.height = image.height;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            Rgba p{};
            image.GetPixel(x, y, &p.r, &p.g, &p.b, &p.a);
            picture.pixels.push_back(p);
        }
    }
    return picture;
}

// Colours (and alpha when asked) of every pixel.
int Mismatches(const Picture& a, const Picture& b, bool withAlpha) {
    // The loop below indexes both pixel lists by the first one's size, so pictures of different
    // sizes must stop here. The -1 also fails the callers, which expect 0.
    if (a.width != b.width || a.height != b.height) {
        ADD_FAILURE() << a.width << " x " << a.height << " against " << b.width << " x " << b.height;
        return -1;
    }
    int mismatches = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const Rgba p = a.pixels[i], q = b.pixels[i];
        // The whole condition adds 0 or 1, so a pixel wrong in several channels counts once.
        mismatches += p.r != q.r || p.g != q.g || p.b != q.b || (withAlpha && p.a != q.a);
    }
    return mismatches;
}

std::vector<uint8_t> Le16(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
std::vector<uint8_t> Le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// The 206 bytes before the pixels of a w x h file with `samples` samples per pixel.
std::vector<uint8_t> ExpectedHead(uint32_t w, uint32_t h, uint32_t samples) {
    // Little-endian mark, the number 42, the directory's offset 8 and its entry count 14. The
    // later offsets follow from this: 10 + 14 * 12 = 178, four bytes of next-directory offset make
    // 182 for the sample depths, eight more 190 and 198 for the two resolutions, and 206 for the
    // pixels.
    std::vector<uint8_t> head = {'I', 'I', 42, 0, 8, 0, 0, 0, 14, 0};
    const struct {
        uint32_t tag, type, count, value;
    } entries[] = {{254, 4, 1, 0},   {256, 3, 1, w},
                   {257, 3, 1, h},   {258, 3, samples, 182},
                   {259, 3, 1, 1},   {262, 3, 1, 2},
                   {273, 4, 1, 206}, {277, 3, 1, samples},
                   {278, 3, 1, h},   {279, 4, 1, w * samples * h},
                   {282, 5, 1, 190}, {283, 5, 1, 198},
                   {296, 3, 1, 2},   {320, 3, 0, 0}};
    for (const auto& e : entries) {
        // A single 16-bit value sits in the low two bytes of the four-byte value field with the
        // rest zero. Tag 258 has a count of 3 or 4, too much for the field, so its value is the
        // offset 182.
        for (const auto& part : {Le16(e.tag), Le16(e.type), Le32(e.count),
                                 e.type == 3 && e.count == 1 ? Le32(e.value & 0xFFFF) : Le32(e.value)}) {
            head.insert(head.end(), part.begin(), part.end());
        }
    }
    // The zero ends the chain of directories. Four depths are written even for three samples,
    // which keeps the resolutions and the pixels at the same offsets in both kinds of file.
    for (const auto& part :
         {Le32(0), Le16(8), Le16(8), Le16(8), Le16(8), Le32(1), Le32(1), Le32(1), Le32(1)}) {
        head.insert(head.end(), part.begin(), part.end());
    }
    return head;
}

TEST_F(TiffWriter, WritesTheFixedLayoutByteForByte) {
    const struct {
        const char* name;
        uint32_t options;
        uint32_t samples;
    } cases[] = {{"plain", 0, 3}, {"alpha", IMGOPT_ALPHA, 4}, {"colour key", IMGOPT_COLORKEY, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImageQ image;
        image.Create(4, 2, c.options);
        Paint(image);
        ASSERT_TRUE(image.Save("small.tif"));
        const std::vector<uint8_t> bytes = tiff_test::ReadBytes("small.tif");
        // Eight pixels without row padding: 230 bytes for three samples, 238 for four.
        ASSERT_EQ(bytes.size(), 206 + 8 * c.samples);
        const std::vector<uint8_t> head = ExpectedHead(4, 2, c.samples);
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 206), head);
        EXPECT_EQ(tiff_test::EntryValue(bytes, 338), 0u);  // no ExtraSamples entry
        // The pixels: rows top first, each pixel's bytes as pixel access reads them.
        const Picture picture = PictureOf(image);
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            // Indexing straight through the picture works only because rows follow each other
            // without padding: pixel 5 of the RGB file, the second of the lower row, starts at 206
            // + 15 = 221.
            const uint8_t* p = &bytes[206 + i * c.samples];
            EXPECT_EQ(p[0], picture.pixels[i].r);
            EXPECT_EQ(p[1], picture.pixels[i].g);
            EXPECT_EQ(p[2], picture.pixels[i].b);
            if (c.samples == 4) {
                EXPECT_EQ(p[3], picture.pixels[i].a);
            }
        }
        image.Destroy();
    }
}

TEST_F(TiffWriter, LibtiffAndTheEngineReadTheWrittenPicture) {
    for (const uint32_t options : {0u, IMGOPT_ALPHA}) {
        SCOPED_TRACE(options);
        ImageQ image;
        // An RGB row of 23 pixels takes 69 bytes, not a multiple of four, so padding slipped into
        // the rows would shift the ones after it.
        image.Create(23, 11, options);
        Paint(image);
        ASSERT_TRUE(image.Save("picture.tiff"));
        const Picture written = PictureOf(image);
        EXPECT_EQ(Mismatches(tiff_test::ReadRgbaWithLibtiff("picture.tiff"), written, false), 0);
        // Alpha is compared only for the image created with it; the RGB file has no fourth sample
        // to give back.
        EXPECT_EQ(Mismatches(tiff_test::ReadWithLibtiff("picture.tiff"), written, options != 0), 0);
        // The engine's reader steps the four samples of an RGBA file as four and keeps the colours.
        ImageQ loaded;
        ASSERT_TRUE(loaded.Load("picture.tiff", false));
        EXPECT_EQ(Mismatches(PictureOf(loaded), written, false), 0);
        image.Destroy();
        loaded.Destroy();
    }
}

TEST_F(TiffWriter, RowsWiderThanTheRowBufferAreWrittenWhole) {
    // RGB above 3333 pixels and RGBA above 2500 no longer fit the 10000-byte row buffer.
    for (const auto& [width, options] : {std::pair{3400, 0u}, std::pair{2600, IMGOPT_ALPHA}}) {
        SCOPED_TRACE(width);
        ImageQ image;
        image.Create(width, 3, options);
        Paint(image);
        ASSERT_TRUE(image.Save("wide.tif"));
        const uint32_t samples = options != 0 ? 4 : 3;
        // The exact size shows a row cut at the buffer's end or written twice: 206 + 3400 * 3 * 3
        // = 30806 bytes for RGB and 206 + 2600 * 3 * 4 = 31406 for RGBA.
        EXPECT_EQ(fs::file_size("wide.tif"), 206 + static_cast<uintmax_t>(width) * 3 * samples);
        EXPECT_EQ(Mismatches(tiff_test::ReadWithLibtiff("wide.tif"), PictureOf(image), options != 0), 0);
        image.Destroy();
    }
}

TEST_F(TiffWriter, TheScreenIsWrittenAsRgbAtTheGameSize) {
    ImageQ image;
    image.Create(64, 64, 0u);
    Paint(image);
    Tesmar.DrawImage(&image, 0, 0);
    drawing_test::FinishScene();
    Tesmar.SetInGameRun(true);  // a save from inside GameRun reads the screen all the same
    ASSERT_TRUE(ImageExt().Save("screen.tif", VIEWPORT));
    Tesmar.SetInGameRun(false);
    const Picture file = tiff_test::ReadWithLibtiff("screen.tif");
    ASSERT_EQ(file.width, 64);
    ASSERT_EQ(file.height, 64);
    int mismatches = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const drawing_test::Rgb s = drawing_test::ScreenPixel(x, y);
            const Rgba p = file.pixels[static_cast<size_t>(y) * 64 + x];
            mismatches += s.r != p.r || s.g != p.g || s.b != p.b;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The loop above would also pass if screen and file were both blank, so one pixel is held
    // against the painted colour as well: (20, 10) must be 138, 78, 35.
    const Rgba drawn = file.pixels[10 * 64 + 20], painted = Colour(20, 10);
    EXPECT_EQ((std::vector<int>{drawn.r, drawn.g, drawn.b}),
              (std::vector<int>{painted.r, painted.g, painted.b}));
    EXPECT_EQ(tiff_test::ReadBytes("screen.tif").size(), 206u + 64 * 64 * 3);
    image.Destroy();
}

TEST_F(TiffWriter, ImagesWithoutASurfaceAreRefusedWithALogLine) {
    DebugOutput.Open("debug.txt");
    ImageQ notReady;
    EXPECT_FALSE(notReady.Save("never.tif"));
    EXPECT_FALSE(ImageExt().Save("null.tif", nullptr));
    // The log moves to another file before debug.txt is read back below.
    DebugOutput.Open("other.txt");
    EXPECT_FALSE(fs::exists("never.tif"));
    EXPECT_FALSE(fs::exists("null.tif"));
    std::ifstream in("debug.txt");
    std::string line;
    // Only the first line is compared, so the wording of the second refusal is not checked here.
    std::getline(in, line);
    EXPECT_EQ(line, "ImageExt::SaveTiff: The image is not ready: it has no surface to save");
    DebugOutput.Close();
}

TEST_F(TiffWriter, AFileThatCannotBeCreatedIsNoSave) {
    ImageQ image;
    image.Create(4, 2, 0u);
    EXPECT_FALSE(image.Save("no_such_folder/picture.tif"));
    // The failed save must not create the missing folder either.
    EXPECT_FALSE(fs::exists("no_such_folder"));
    image.Destroy();
}

}  // namespace
