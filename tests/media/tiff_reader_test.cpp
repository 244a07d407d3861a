// The TIFF reader against libtiff: files libtiff writes in every layout the reader takes read as
// libtiff reads them; the layouts it does not take, and damaged files, are refused with their printed
// line or box and leave no picture; ImageQ::Load goes on to the placeholder after a refusal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/drawing_host.h"
#include "engine/media/image_files.h"
#include "media/folder_screen_test.h"
#include "media/tiff_witness.h"

namespace fs = std::filesystem;
using tiff_test::Layout;
using tiff_test::Picture;
using tiff_test::Rgba;

namespace {

// The tests below compare the size of Boxes() before and after a read, so that a box raised by an
// earlier case in the same loop does not count for a later one.
class TiffReader : public media_test::FolderScreenTest {};

// What one LoadTiff call left behind. The printed text, the format and the alpha map flag are
// filled in after a refusal too, so a test can check that nothing remained; the picture stays 0 x
// 0 with no pixels unless the load succeeded.
struct EngineRead {
    bool loaded = false;
    std::string printed;
    uint8_t format = 0;
    bool hasAlphaMap = false;
    Picture picture;
};

// Runs LoadTiff on a fresh ImageQ with stdout captured, then copies the result into the same
// Picture form that the libtiff witness returns, so that the two can be compared pixel by pixel.
EngineRead ReadWithEngine(const std::string& path) {
    EngineRead read;
    ImageQ image;
    ImageExt reader;
    testing::internal::CaptureStdout();
    read.loaded = reader.LoadTiff(path.c_str(), &image);
    std::fflush(stdout);
    read.printed = testing::internal::GetCapturedStdout();
    read.format = image.format;
    // Taken before the success check: the refusal tests expect this to be false.
    read.hasAlphaMap = image.alphaMap != nullptr;
    if (read.loaded) {
        read.picture.width = image.width, read.picture.height = image.height;
        for (int i = 0; i < image.width * image.height; ++i) {
            // Colour is three bytes a pixel with no padding between rows, and the alpha map is a
            // separate plane of one byte a pixel. Pixel 10 therefore has its colour at byte 30 and
            // its alpha at alphaMap[10]. Without a map the alpha is given as 255, the value the
            // witness uses for files without a fourth sample.
            const uint8_t* p = image.pixels + static_cast<size_t>(i) * 3;
            read.picture.pixels.push_back(
                {p[0], p[1], p[2], image.alphaMap != nullptr ? image.alphaMap[i] : 255});
        }
    }
    return read;
}

// Every pixel's colour (and alpha when `withAlpha`) as libtiff reads it.
void ExpectSamePicture(const Picture& engine, const Picture& witness, bool withAlpha) {
    // The sizes must agree before any pixel is looked at, since one index serves both lists. A
    // failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(engine.width, witness.width);
    ASSERT_EQ(engine.height, witness.height);
    int mismatches = 0;
    for (size_t i = 0; i < witness.pixels.size(); ++i) {
        Rgba a = engine.pixels[i], b = witness.pixels[i];
        // Alpha is set to 0 on both sides, so the comparison below sees the colour alone.
        if (!withAlpha) {
            a.a = b.a = 0;
        }
        // The counter goes up for differing pixels alone, because && skips it when the two are
        // equal. The first three differences are spelled out and the rest are just counted: 54
        // wrong pixels give three detailed messages and one final count of 54.
        if (!(a == b) && mismatches++ < 3) {
            ADD_FAILURE() << "pixel " << i % witness.width << ", " << i / witness.width << ": engine (" << a.r
                          << ", " << a.g << ", " << a.b << ", " << a.a << "), libtiff (" << b.r << ", " << b.g
                          << ", " << b.b << ", " << b.a << ")";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// One sample a pixel with photometric 1, where 0 is black, so the witness can copy the sample into
// red, green and blue as it stands.
Layout Grey(int bits, bool bigEndian = false) {
    Layout l;
    l.samples = 1, l.bits = bits, l.photometric = 1, l.bigEndian = bigEndian;
    return l;
}

// A row of 13 one-bit pixels takes two bytes and leaves the last three bits unused, so a reader
// has to start each row on a new byte. Photometric 0 makes a 0 bit white, 1 makes it black.
Layout Bilevel(int photometric) {
    Layout l;
    l.width = 13, l.samples = 1, l.bits = 1, l.photometric = photometric;
    return l;
}

// Height and rowsPerStrip together set the strips: 40 rows at 16 a strip give strips of 16, 16 and
// 8 rows, and 7 rows at 1 a strip give seven strips.
Layout Rgb(int bits, bool bigEndian = false, int height = 6, int rowsPerStrip = 0) {
    Layout l;
    l.bits = bits, l.bigEndian = bigEndian, l.height = height, l.rowsPerStrip = rowsPerStrip;
    return l;
}

// With extraAlpha false the file still carries four samples a pixel, but no ExtraSamples entry
// says what the fourth one means.
Layout RgbaLayout(int bits, bool extraAlpha, bool bigEndian = false) {
    Layout l;
    l.samples = 4, l.bits = bits, l.extraAlpha = extraAlpha, l.bigEndian = bigEndian;
    return l;
}

// Each layout is written by libtiff, read by the engine and read again by libtiff. A good file
// must load without printing anything.
TEST_F(TiffReader, ReadsEachLayoutAsLibtiffReadsIt) {
    const struct {
        const char* name;
        Layout layout;
    } cases[] = {
        {"rgb8_intel", Rgb(8)},
        {"rgb8_motorola", Rgb(8, true)},
        {"rgb16_intel", Rgb(16)},
        {"rgb16_motorola", Rgb(16, true)},
        {"grey8", Grey(8)},
        {"grey16_motorola", Grey(16, true)},
        {"bilevel_white_is_zero", Bilevel(0)},
        {"bilevel_black_is_zero", Bilevel(1)},
        {"rgba8_unassociated_alpha", RgbaLayout(8, true)},
        {"rgba16_alpha_motorola", RgbaLayout(16, true, true)},
        {"rgba8_without_extra_samples", RgbaLayout(8, false)},
        {"three_strips_short_last", Rgb(8, false, 40, 16)},
        {"one_row_strips_motorola", Rgb(16, true, 7, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + ".tif";
        tiff_test::WriteWithLibtiff(path, c.layout);
        const EngineRead read = ReadWithEngine(path);
        ASSERT_TRUE(read.loaded) << read.printed;
        EXPECT_EQ(read.printed, "");
        // Alpha is expected just where ExtraSamples names it. For four samples without that entry
        // the engine must report no alpha map, while the witness still returns the fourth sample,
        // so alpha has to be left out of that comparison.
        const bool alpha = c.layout.extraAlpha;
        EXPECT_EQ(read.format, alpha ? IMG_TRUECOLOR | IMG_ALPHAMAP : IMG_TRUECOLOR);
        EXPECT_EQ(read.hasAlphaMap, alpha);
        ExpectSamePicture(read.picture, tiff_test::ReadWithLibtiff(path), alpha);
    }
}

// Compares two engine readings with each other, alpha included, for 16-bit samples, where byte
// order matters. The second sample of the first pixel is 0x3040, which reduces to 0x30; taken in
// the wrong order it would give 0x40. The check for 'M' makes sure the second file really is in
// Motorola order.
TEST_F(TiffReader, MotorolaOrderReadsTheSamePictureAsItsIntelTwin) {
    for (const Layout& intel : {Rgb(16), Grey(16), RgbaLayout(16, true)}) {
        Layout motorola = intel;
        motorola.bigEndian = true;
        tiff_test::WriteWithLibtiff("intel.tif", intel);
        tiff_test::WriteWithLibtiff("motorola.tif", motorola);
        EXPECT_EQ(tiff_test::ReadBytes("motorola.tif")[0], 'M');
        const EngineRead a = ReadWithEngine("intel.tif"), b = ReadWithEngine("motorola.tif");
        ASSERT_TRUE(a.loaded && b.loaded);
        ExpectSamePicture(a.picture, b.picture, true);
    }
}

// Two kinds of refusal: compressed files raise a message box and print nothing, while tiles and
// palettes print a line and raise no box. LZW and PackBits are both expected to show the same box
// text.
TEST_F(TiffReader, RefusesCompressionTilesAndPalettes) {
    const std::string lzwBox = "TIF Load Error: LZW Compression not supported.";
    Layout lzw = Rgb(8), packBits = Rgb(8), tiled = Rgb(8), palette = Grey(8);
    lzw.compression = 5, packBits.compression = 32773;
    // At 20 x 20 the picture needs four 16 x 16 tiles, two each way.
    tiled.width = 20, tiled.height = 20, tiled.tiled = true;
    palette.photometric = 3;
    const struct {
        const char* name;
        Layout layout;
        const char* printed;
        bool box;
    } cases[] = {
        {"lzw", lzw, "", true},
        {"packbits", packBits, "", true},
        {"tiled", tiled, "Load:Tiff: File has no StripOffsets (tiled images are not supported).\n", false},
        {"palette", palette, "Load:Tiff: Palette images are not supported.\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string(c.name) + ".tif";
        tiff_test::WriteWithLibtiff(path, c.layout);
        const size_t boxesBefore = Boxes().size();
        const EngineRead read = ReadWithEngine(path);
        EXPECT_FALSE(read.loaded);
        EXPECT_EQ(read.printed, c.printed);
        EXPECT_FALSE(read.hasAlphaMap);
        // An ASSERT, because Boxes().back() below needs at least one box in the list.
        ASSERT_EQ(Boxes().size(), boxesBefore + (c.box ? 1 : 0));
        if (c.box) {
            EXPECT_NE(Boxes().back().find(lzwBox), std::string::npos) << Boxes().back();
            EXPECT_NE(Boxes().back().find("caption=\"Tesmar Error\""), std::string::npos);
        }
    }
}

// Every case takes a good file, damages it in memory, writes it as damaged.tif over the one
// before, and expects a refusal with exactly the given line, no alpha map and no box.
TEST_F(TiffReader, RefusesDamagedFilesWithALine) {
    // All four are in Intel order, which the entry helpers and the direct byte edits below rely
    // on. The strips file has three strips; the alpha file has four samples and an ExtraSamples
    // entry.
    tiff_test::WriteWithLibtiff("rgb.tif", Rgb(8));
    tiff_test::WriteWithLibtiff("strips.tif", Rgb(8, false, 40, 16));
    tiff_test::WriteWithLibtiff("alpha.tif", RgbaLayout(8, true));
    tiff_test::WriteWithLibtiff("grey.tif", Grey(8));
    const std::vector<uint8_t> rgb = tiff_test::ReadBytes("rgb.tif"),
                               strips = tiff_test::ReadBytes("strips.tif");
    const std::vector<uint8_t> alpha = tiff_test::ReadBytes("alpha.tif"),
                               grey = tiff_test::ReadBytes("grey.tif");
    using Edit = std::vector<uint8_t> (*)(std::vector<uint8_t>);
    // Some values sit just past a limit: 3334 RGB pixels make a row of 10002 bytes. A strip offset
    // 10 bytes before the end leaves too little room for 9 x 6 x 3 = 162 bytes, and at 0xFFFFFFFF
    // a 32-bit sum of offset and length would wrap round to 161. Edits that change just the count
    // of an array entry pass EntryValue back in, so the offset of the array stays as it was.
    const struct {
        const char* name;
        const std::vector<uint8_t>& from;
        // The bytes come in by value, so an edit works on its own copy and the source file can
        // serve several cases. In the lambdas the comma operator makes the edited copy the
        // returned value.
        Edit edit;
        const char* printed;
    } cases[] = {
        {"magic 43", rgb, [](auto b) { return b[2] = 43, b; },
         "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"},
        {"three bytes", rgb, [](auto b) { return b.resize(3), b; },
         "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"},
        {"header only", rgb, [](auto b) { return b.resize(6), b; }, "Load:Tiff: File is truncated.\n"},
        {"directory in the header", rgb, [](auto b) { return b[4] = 4, b[5] = b[6] = b[7] = 0, b; },
         "Load:Tiff: Image directory lies outside the file.\n"},
        {"directory past the end", rgb, [](auto b) { return b[7] = 0x7F, b; },
         "Load:Tiff: Image directory lies outside the file.\n"},
        {"entries past the end", rgb,
         [](auto b) {
             // The low two bytes of the directory offset are enough for a file this small.
             const size_t at = b[4] | b[5] << 8;
             // The entry count becomes 0x7FFF: 32767 entries of 12 bytes would need 393204 bytes,
             // far more than the file holds.
             return b[at] = 0xFF, b[at + 1] = 0x7F, b;
         },
         "Load:Tiff: Image directory runs past the end of the file.\n"},
        {"RowsPerStrip 0", rgb, [](auto b) { return tiff_test::PatchEntry(b, 278, 3, 1, 0), b; },
         "Load:Tiff: RowsPerStrip is 0.\n"},
        {"BitsPerSample count 2", grey,
         [](auto b) { return tiff_test::PatchEntry(b, 258, 3, 2, 0x80008), b; },
         "Load:Tiff: Unknown TIFF mode.\n"},
        {"BitsPerSample count 5", rgb,
         [](auto b) { return tiff_test::PatchEntry(b, 258, 3, 5, tiff_test::EntryValue(b, 258)), b; },
         "Load:Tiff: Unknown TIFF mode.\n"},
        {"ExtraSamples with three samples", alpha,
         [](auto b) { return tiff_test::PatchEntry(b, 258, 3, 3, tiff_test::EntryValue(b, 258)), b; },
         "Load:Tiff: An extra sample needs four samples per pixel.\n"},
        {"0 x 0", rgb,
         [](auto b) {
             // Width and height are both set to 0, since the expected line names both.
             return tiff_test::PatchEntry(b, 256, 3, 1, 0), tiff_test::PatchEntry(b, 257, 3, 1, 0), b;
         },
         "Load:Tiff: An image of 0 x 0 pixels is not supported.\n"},
        {"more rows than the row table", rgb,
         [](auto b) { return tiff_test::PatchEntry(b, 257, 4, 1, 4128), b; },
         "Load:Tiff: An image of 9 x 4128 pixels is not supported.\n"},
        {"width of 2^32 - 1", rgb, [](auto b) { return tiff_test::PatchEntry(b, 256, 4, 1, 0xFFFFFFFF), b; },
         "Load:Tiff: Rows of more than 10000 bytes are not supported.\n"},
        {"RGB row of 10002 bytes", rgb, [](auto b) { return tiff_test::PatchEntry(b, 256, 3, 1, 3334), b; },
         "Load:Tiff: Rows of more than 10000 bytes are not supported.\n"},
        {"12-bit grey", grey, [](auto b) { return tiff_test::PatchEntry(b, 258, 3, 1, 12), b; },
         "Load:Tiff: Samples of 12 bits are not supported.\n"},
        {"no StripOffsets", rgb, [](auto b) { return tiff_test::RemoveEntry(b, 273), b; },
         "Load:Tiff: File has no StripOffsets (tiled images are not supported).\n"},
        {"strip past the end", rgb,
         [](auto b) { return tiff_test::PatchEntry(b, 273, 4, 1, static_cast<uint32_t>(b.size() - 10)), b; },
         "Load:Tiff: Strip 0 runs past the end of the file.\n"},
        {"strip at 2^32 - 1", rgb, [](auto b) { return tiff_test::PatchEntry(b, 273, 4, 1, 0xFFFFFFFF), b; },
         "Load:Tiff: Strip 0 runs past the end of the file.\n"},
        {"fewer offsets than strips", strips,
         [](auto b) { return tiff_test::PatchEntry(b, 273, 4, 2, tiff_test::EntryValue(b, 273)), b; },
         "Load:Tiff: StripOffsets holds 2 offsets for 3 strips.\n"},
        {"offset array past the end", strips,
         [](auto b) { return tiff_test::PatchEntry(b, 273, 4, 3, 0xFFFFFF00), b; },
         "Load:Tiff: StripOffsets lies outside the file.\n"},
        {"sample bits past the end", rgb,
         [](auto b) { return tiff_test::PatchEntry(b, 258, 3, 3, 0x7FFFFFF0), b; },
         "Load:Tiff: BitsPerSample lies outside the file.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tiff_test::WriteBytes("damaged.tif", c.edit(c.from));
        const size_t boxesBefore = Boxes().size();
        const EngineRead read = ReadWithEngine("damaged.tif");
        EXPECT_FALSE(read.loaded);
        EXPECT_EQ(read.printed, c.printed);
        EXPECT_FALSE(read.hasAlphaMap);
        EXPECT_EQ(Boxes().size(), boxesBefore);
    }
}

TEST_F(TiffReader, WithoutRowsPerStripTheImageIsOneStrip) {
    tiff_test::WriteWithLibtiff("rgb.tif", Rgb(8));
    std::vector<uint8_t> bytes = tiff_test::ReadBytes("rgb.tif");
    // The expected picture comes from the untouched file, so it does not depend on how libtiff
    // treats a missing RowsPerStrip.
    const Picture witness = tiff_test::ReadWithLibtiff("rgb.tif");
    // Fails here if the tag was not in the file, as the test would then be reading an unchanged
    // copy.
    ASSERT_TRUE(tiff_test::RemoveEntry(bytes, 278));
    tiff_test::WriteBytes("no_rows_per_strip.tif", bytes);
    const EngineRead read = ReadWithEngine("no_rows_per_strip.tif");
    ASSERT_TRUE(read.loaded) << read.printed;
    ExpectSamePicture(read.picture, witness, false);
}

// The extra directory is no reason to refuse: the load must succeed even though a line is printed,
// unlike the other printed lines in these tests, which go with a refusal.
TEST_F(TiffReader, MoreDirectoriesAreWarnedAboutAndTheFirstIsRead) {
    Layout layout = Rgb(8);
    layout.directories = 2;
    tiff_test::WriteWithLibtiff("two.tif", layout);
    const EngineRead read = ReadWithEngine("two.tif");
    ASSERT_TRUE(read.loaded);
    EXPECT_EQ(read.printed,
              "Load:Tiff: (Warning only) File contains multiple tiff images - reading only first.\n");
    ExpectSamePicture(read.picture, tiff_test::ReadWithLibtiff("two.tif"), false);
}

// Goes through ImageQ::Load rather than the TIFF reader directly, with the extension in capitals,
// and reads the pixels back through GetPixel, so the alpha must survive the whole way.
TEST_F(TiffReader, ImageLoadTakesTiffNamesAndKeepsTheAlpha) {
    tiff_test::WriteWithLibtiff("city.TIFF", RgbaLayout(8, true));
    const Picture witness = tiff_test::ReadWithLibtiff("city.TIFF");
    ImageQ image;
    ASSERT_TRUE(image.Load("city.TIFF", true));
    EXPECT_TRUE(image.hasContent);
    ASSERT_EQ(image.width, witness.width);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int r, g, b, a;
            ASSERT_TRUE(image.GetPixel(x, y, &r, &g, &b, &a));
            // The extra parentheses keep the macro from splitting the braced value at its commas.
            EXPECT_EQ((Rgba{r, g, b, a}), witness.pixels[static_cast<size_t>(y) * witness.width + x]);
        }
    }
    EXPECT_TRUE(Boxes().empty());
    image.Destroy();
}

TEST_F(TiffReader, ARefusedTiffEndsAsThePlaceholderAndTheGameGoesOn) {
    tiff_test::WriteWithLibtiff("target.tif", Rgb(8));
    std::vector<uint8_t> bytes = tiff_test::ReadBytes("target.tif");
    // Clears the 42 that follows the byte order mark, so the file no longer passes as a TIFF.
    bytes[2] = 0;
    tiff_test::WriteBytes("target.tif", bytes);
    Layout lzw = Rgb(8);
    lzw.compression = 5;
    tiff_test::WriteWithLibtiff("city.tif", lzw);
    const struct {
        const char* name;
        const char* printed;
        // The boxes expected, in order. The bad header prints its reason and raises one box from
        // Load; the LZW file raises the reader's own box first and then the one from Load.
        std::vector<std::string> boxes;
    } cases[] = {
        {"target.tif",
         "Load:Tiff: File is corrupted, or is not a .TIFF file.\n",
         {"The image in file target.tif did not load."}},
        {"city.tif",
         "",
         {"TIF Load Error: LZW Compression not supported.", "The image in file city.tif did not load."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t boxesBefore = Boxes().size();
        ImageQ image;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(image.Load(c.name, true));
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        // The placeholder is a 64 x 64 picture with state '*'. Load still returns false and
        // hasContent stays false, so a caller can tell it from a loaded file.
        EXPECT_EQ(image.width, 64);
        EXPECT_EQ(image.height, 64);
        EXPECT_EQ(image.state, '*');
        EXPECT_FALSE(image.hasContent);
        // Must hold before the loop below indexes the new boxes, which start at boxesBefore.
        ASSERT_EQ(Boxes().size(), boxesBefore + c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_NE(Boxes()[boxesBefore + i].find(c.boxes[i]), std::string::npos)
                << Boxes()[boxesBefore + i];
        }
        image.Destroy();
    }
}

}  // namespace
