// LoadImageA of BMP files: the bmpsuite pictures against their reference PNGs, broken files, and
// small files made here whose every pixel is known.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/gdi_internal.h"
#include "stb_image.h"

namespace {

namespace fs = std::filesystem;

const fs::path suite = fs::path(TESMAR_TESTDATA_DIR) / "bmpsuite";

// Zero width and height without LR_DEFAULTSIZE keep the file's own size. The caller owns the
// bitmap and must pass it to DeleteObject.
HBITMAP LoadDib(const std::string& path) {
    return static_cast<HBITMAP>(
        LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
}

// The picture as 0x00RRGGBB words, top row first, read back through GetDIBits.
std::vector<uint32_t> TopDownPixels(HBITMAP bitmap, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for the top row first, whichever way the bitmap itself is
    // stored.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of 32-bit pixels are already multiples of four bytes, so one word per pixel is enough
    // room and no padding has to be skipped.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS),
              height);
    ReleaseDC(nullptr, screen);
    for (uint32_t& pixel : pixels) {
        // The fourth byte is no colour and a 32-bit bitmap may carry anything there, so it is
        // cleared before the words are compared.
        pixel &= 0xFFFFFF;
    }
    return pixels;
}

DIBSECTION Describe(HBITMAP bitmap) {
    DIBSECTION section{};
    // GetObjectA fills a whole DIBSECTION only for a DIB section; for a display bitmap it returns
    // the smaller size of a BITMAP. The size check therefore also proves which kind was loaded.
    EXPECT_EQ(GetObjectA(bitmap, sizeof section, &section), static_cast<int>(sizeof section));
    return section;
}

int FileBitCount(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> head(30);
    in.read(reinterpret_cast<char*>(head.data()), 30);
    // The info header follows the 14-byte file header and begins with its own size. The 12-byte
    // OS/2 header has 16-bit width and height, which puts the bit count at 14 + 4 + 2 + 2 + 2 =
    // 24; with 32-bit ones it is at 14 + 4 + 4 + 4 + 2 = 28. The low byte is enough, as depths go
    // no higher than 32.
    const bool os2 = head[14] == 12;
    return os2 ? head[24] : head[28];
}

class GdiBmpSuite : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!fs::is_directory(suite)) {
            GTEST_SKIP() << "bmpsuite test pictures not found in " << suite;
        }
        gdi_internal::SetDisplayDepth(16);
    }
    // The display depth outlives a single test, so it is put back to 0 for whichever test runs
    // next.
    void TearDown() override { gdi_internal::SetDisplayDepth(0); }
};

TEST_F(GdiBmpSuite, GoodFilesMatchTheirReferencePicturesAtTheirOwnDepth) {
    std::ifstream index(suite / "reference" / "index.txt");
    std::string line;
    int checked = 0;
    while (std::getline(index, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string bmpName, pngName;
        fields >> bmpName >> pngName;
        SCOPED_TRACE(bmpName);
        const fs::path bmpPath = suite / bmpName;
        int width = 0, height = 0, channels = 0;
        // The last argument makes stb_image deliver four bytes per pixel whatever the PNG holds,
        // hence the steps of 4 * i below; channels only receives the PNG's own count.
        stbi_uc* reference =
            stbi_load((suite / "reference" / pngName).c_str(), &width, &height, &channels, 4);
        ASSERT_NE(reference, nullptr);

        HBITMAP bitmap = LoadDib(bmpPath.string());
        ASSERT_NE(bitmap, nullptr);
        const DIBSECTION section = Describe(bitmap);
        EXPECT_EQ(section.dsBm.bmWidth, width);
        EXPECT_EQ(section.dsBm.bmHeight, height);
        EXPECT_GT(section.dsBmih.biHeight, 0);  // bottom-up, whatever the file's order
        EXPECT_NE(section.dsBm.bmBits, nullptr);
        const int fileBits = FileBitCount(bmpPath);
        // The DIB section keeps the file's depth although the display is set to 16 bits.
        EXPECT_EQ(section.dsBm.bmBitsPixel, fileBits);

        // Sixteen-bit files are held as 5-5-5, and GDI widens 5 bits by shifting.
        const int tolerance = fileBits == 16 ? 8 : 0;
        const std::vector<uint32_t> pixels = TopDownPixels(bitmap, width, height);
        int worst = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const int channelsOfRef[3] = {reference[4 * i], reference[4 * i + 1], reference[4 * i + 2]};
            const int channelsOfOurs[3] = {static_cast<int>(pixels[i] >> 16 & 0xFF),
                                           static_cast<int>(pixels[i] >> 8 & 0xFF),
                                           static_cast<int>(pixels[i] & 0xFF)};
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::abs(channelsOfRef[c] - channelsOfOurs[c]));
            }
        }
        EXPECT_LE(worst, tolerance);
        stbi_image_free(reference);
        EXPECT_TRUE(DeleteObject(bitmap));
        ++checked;
    }
    // A missing or shortened index would let the loop pass without checking much, so a minimum
    // number of files is required.
    EXPECT_GE(checked, 27);
}

TEST_F(GdiBmpSuite, BadFilesGiveNoBitmap) {
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(suite / "b")) {
        EXPECT_EQ(LoadDib(entry.path().string()), nullptr) << entry.path().filename();
        ++checked;
    }
    // An empty folder would otherwise count as success.
    EXPECT_GT(checked, 0);
}

// ---- Files made here ------------------------------------------------------------------------

struct BmpSpec {
    int width = 0;
    int height = 0;  // negative: top-down
    int bits = 24;
    uint32_t compression = BI_RGB;
    std::vector<RGBQUAD> palette;
    std::vector<uint32_t> masks;  // BI_BITFIELDS
    // MakeBmp copies these bytes unchanged, so each row must already include its padding to four
    // bytes.
    std::vector<uint8_t> pixels;  // as stored in the file
};

std::vector<uint8_t> MakeBmp(const BmpSpec& spec) {
    const uint32_t paletteBytes = static_cast<uint32_t>(spec.palette.size() * 4 + spec.masks.size() * 4);
    // The pixels come after both headers and the tables: a two-colour palette gives 14 + 40 + 8 =
    // 62.
    const uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<uint8_t> file(offset + spec.pixels.size());
    // Stored little-endian, 0x4D42 becomes the letters "BM".
    BITMAPFILEHEADER fileHeader{0x4D42, static_cast<DWORD>(file.size()), 0, 0, offset};
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    info.biWidth = spec.width;
    info.biHeight = spec.height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<WORD>(spec.bits);
    info.biCompression = spec.compression;
    info.biSizeImage = static_cast<DWORD>(spec.pixels.size());
    info.biClrUsed = static_cast<DWORD>(spec.palette.size());
    std::memcpy(file.data(), &fileHeader, 14);
    std::memcpy(file.data() + 14, &info, 40);
    auto put = [&file](size_t at, const void* bytes, size_t count) {
        // An empty vector may give a null pointer, which memcpy must not receive even for zero
        // bytes.
        if (count > 0) {
            std::memcpy(file.data() + at, bytes, count);
        }
    };
    // The masks stand directly behind the 40-byte header and any palette comes after them.
    put(54, spec.masks.data(), spec.masks.size() * 4);
    put(54 + spec.masks.size() * 4, spec.palette.data(), spec.palette.size() * 4);
    put(offset, spec.pixels.data(), spec.pixels.size());
    return file;
}

class GdiBmpFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the folder's, so the tests of this fixture don't write into
        // each other's files. What an earlier run left is removed first.
        root = fs::temp_directory_path() /
               ("tesmar_bmp_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "Images");
        gdi_internal::SetDisplayDepth(16);
    }
    void TearDown() override {
        fs::remove_all(root);
        gdi_internal::SetDisplayDepth(0);
    }
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "test.bmp") {
        const fs::path path = root / "Images" / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the caller loads the file. Writing the same name again replaces the old contents.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    // The DIB section's memory rows, bottom row first.
    static std::vector<uint8_t> MemoryOf(HBITMAP bitmap) {
        const DIBSECTION section = Describe(bitmap);
        const auto* bits = static_cast<const uint8_t*>(section.dsBm.bmBits);
        // bmWidthBytes includes the row padding, so the padding is compared too: a 2 x 2 picture
        // of 24 bits gives 2 * 8 = 16 bytes. The bytes are copied and stay valid after the bitmap
        // is deleted.
        return {bits, bits + section.dsBm.bmWidthBytes * section.dsBm.bmHeight};
    }
    fs::path root;
};

TEST_F(GdiBmpFiles, KeepsTheFileRowsBottomUpAndRepacksSixteenBitsAsFiveFiveFive) {
    struct Case {
        const char* what;
        BmpSpec spec;
        std::vector<uint8_t> memory;  // the DIB section's bytes, bottom row first
    };
    const std::vector<uint8_t> rgb24 = {255, 0, 0,   0,   255, 0,   0, 0,   // bottom row: blue, green
                                        0,   0, 255, 255, 255, 255, 0, 0};  // top row: red, white
    // In the 5-6-5 case 0xFFFF, 0xF800 and 0x07E0 become 0x7FFF, 0x7C00 and 0x03E0, as green loses
    // its lowest bit. In the 4-bit cases the pixel is 0x0F8F, and its digits widen by repetition
    // to FF, 88, FF. Repacked, these are 31, 17 and 31, or 0x7E3F; merely shifting green's 8 up by
    // one bit would give 16 instead of 17.
    const Case cases[] = {
        {"24-bit", {2, 2, 24, BI_RGB, {}, {}, rgb24}, rgb24},
        {"16-bit 5-5-5 as stored",
         {2, 1, 16, BI_RGB, {}, {}, {0xFF, 0x7F, 0x1F, 0x00}},
         {0xFF, 0x7F, 0x1F, 0x00}},
        {"16-bit 5-6-5 repacked",
         {3, 1, 16, BI_BITFIELDS, {}, {0xF800, 0x07E0, 0x001F}, {0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07, 0, 0}},
         {0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03, 0, 0}},
        {"32-bit keeps its fourth byte", {1, 1, 32, BI_RGB, {}, {}, {1, 2, 3, 0x80}}, {1, 2, 3, 0x80}},
        {"32-bit bitfields with red on top",
         {1, 1, 32, BI_BITFIELDS, {}, {0xFF000000, 0x00FF0000, 0x0000FF00}, {0x00, 0x30, 0x20, 0x10}},
         {0x30, 0x20, 0x10, 0x00}},
        {"4-bit fields widen to the full range in 32 bits",
         {1, 1, 32, BI_BITFIELDS, {}, {0x0F00, 0x00F0, 0x000F}, {0x8F, 0x0F, 0x00, 0x00}},
         {0xFF, 0x88, 0xFF, 0x00}},
        {"4-bit fields widen before their 5-5-5 repacking",
         {1, 1, 16, BI_BITFIELDS, {}, {0x0F00, 0x00F0, 0x000F}, {0x8F, 0x0F, 0, 0}},
         {0x3F, 0x7E, 0, 0}},
        {"8-bit top-down is turned over",
         {1, -2, 8, BI_RGB, {{0, 0, 0, 0}, {9, 9, 9, 0}}, {}, {1, 0, 0, 0, 0, 0, 0, 0}},
         {0, 0, 0, 0, 1, 0, 0, 0}},
        {"RLE8 runs, a move and a literal",
         {4,
          2,
          8,
          BI_RLE8,
          {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}},
          {},
          {2, 1, 0, 2, 1, 0, 1, 2, 0, 0, 0, 3, 2, 1, 2, 0, 0, 1}},
         {1, 1, 0, 2, 2, 1, 2, 0}},
        {"RLE4 alternating run",
         {4, 1, 4, BI_RLE4, {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}}, {}, {4, 0x12, 0, 1}},
         {0x12, 0x12, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HBITMAP bitmap = LoadDib(Write(MakeBmp(c.spec)));
        ASSERT_NE(bitmap, nullptr);
        // RLE pictures are held unpacked. In the RLE8 case {2, 1} writes 1 1, {0, 2, 1, 0} moves
        // one pixel right and leaves a 0, {1, 2} writes 2 and {0, 0} ends the bottom row as 1 1 0
        // 2. {0, 3} then copies 2 1 2, followed by a filler byte to keep pairs aligned, and {0, 1}
        // ends the picture. In the RLE4 case the run of four alternates the halves of 0x12, giving
        // 1 2 1 2.
        EXPECT_EQ(MemoryOf(bitmap), c.memory);
        DeleteObject(bitmap);
    }
}

TEST_F(GdiBmpFiles, TheTopLeftPixelOfABottomUpFileIsItsLastRowsFirst) {
    BmpSpec spec{2, 2, 24, BI_RGB, {}, {}, {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 255, 255, 255, 0, 0}};
    HBITMAP bitmap = LoadDib(Write(MakeBmp(spec)));
    ASSERT_NE(bitmap, nullptr);
    // The file's first row, blue and green, is the bottom one, so the top-down reading begins with
    // the second row's red and white.
    EXPECT_EQ(TopDownPixels(bitmap, 2, 2), (std::vector<uint32_t>{0xFF0000, 0xFFFFFF, 0x0000FF, 0x00FF00}));
    DeleteObject(bitmap);
}

TEST_F(GdiBmpFiles, EveryTruncatedOrInconsistentFileGivesNoBitmap) {
    BmpSpec good{4, 2, 8, BI_RGB, {{0, 0, 0, 0}, {5, 5, 5, 0}}, {}, std::vector<uint8_t>(8, 1)};
    const std::vector<uint8_t> file = MakeBmp(good);
    // The whole file has 62 + 8 = 70 bytes, and the lengths 0 to 69 cut it inside the headers, the
    // palette and the pixels in turn. Its pixels are all index 1, valid in the two-colour palette,
    // so the cut is the only reason for refusal.
    for (size_t length = 0; length < file.size(); ++length) {
        const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(length));
        ASSERT_EQ(LoadDib(Write(cut)), nullptr) << length;
    }
    struct Broken {
        const char* what;
        BmpSpec spec;
    };
    // Each entry breaks one rule. The run writes 3 pixels into a row of 2, the move goes 5 rows up
    // in a picture of one, and the literal promises 8 bytes where 2 remain. The masks 0xFF00 and
    // 0x0FF0 share 0x0F00. The huge picture would need 3 * 2^40 bytes, a product that comes out as
    // 0 in 32-bit arithmetic and would then look small enough.
    const Broken broken[] = {
        {"index past the palette",
         {4, 2, 8, BI_RGB, {{0, 0, 0, 0}, {5, 5, 5, 0}}, {}, std::vector<uint8_t>(8, 2)}},
        {"run past the row's end", {2, 1, 8, BI_RLE8, {{0, 0, 0, 0}}, {}, {3, 0, 0, 1}}},
        {"move past the picture", {2, 1, 8, BI_RLE8, {{0, 0, 0, 0}}, {}, {0, 2, 0, 5, 0, 1}}},
        {"literal past the data", {8, 1, 8, BI_RLE8, {{0, 0, 0, 0}}, {}, {0, 8, 0, 0}}},
        {"top-down RLE", {2, -1, 8, BI_RLE8, {{0, 0, 0, 0}}, {}, {2, 0, 0, 1}}},
        {"overlapping masks", {1, 1, 16, BI_BITFIELDS, {}, {0xFF00, 0x0FF0, 0x000F}, {0, 0, 0, 0}}},
        {"a colour without bits", {1, 1, 16, BI_BITFIELDS, {}, {0xFF00, 0x00FF, 0}, {0, 0, 0, 0}}},
        {"zero width", {0, 1, 24, BI_RGB, {}, {}, {0, 0, 0, 0}}},
        {"huge size", {1 << 20, 1 << 20, 24, BI_RGB, {}, {}, {0, 0, 0, 0}}},
        {"RLE of a 24-bit file", {1, 1, 24, BI_RLE8, {}, {}, {0, 0, 0, 0}}},
    };
    for (const Broken& b : broken) {
        EXPECT_EQ(LoadDib(Write(MakeBmp(b.spec))), nullptr) << b.what;
    }
    EXPECT_EQ(LoadDib((root / "missing.bmp").string()), nullptr);
}

TEST_F(GdiBmpFiles, FindsFilesByWindowsNameAndGivesDisplayBitmapsWithoutDibSections) {
    BmpSpec spec{1, 1, 24, BI_RGB, {}, {}, {0x10, 0x20, 0xFF, 0}};
    Write(MakeBmp(spec), "Photo.BMP");
    const fs::path previous = fs::current_path();
    fs::current_path(root);
    // The file was written as Images/Photo.BMP; both names asked for differ from it in case and
    // use backslashes.
    HBITMAP dib = LoadDib("images\\photo.bmp");
    const auto ddb =
        static_cast<HBITMAP>(LoadImageA(nullptr, "IMAGES\\PHOTO.BMP", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    // The working directory is restored before the assertions, since a failing one leaves the test
    // at once and TearDown deletes the folder.
    fs::current_path(previous);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(ddb, nullptr);
    BITMAP description{};
    GetObjectA(ddb, sizeof description, &description);
    EXPECT_EQ(description.bmBits, nullptr);
    EXPECT_EQ(description.bmBitsPixel, 16);  // the display's depth
    // The file's bytes are blue 0x10, green 0x20 and red 0xFF. At 16 bits red keeps its upper five
    // and comes back as 0xF8, while the other two have no low bits to lose.
    EXPECT_EQ(TopDownPixels(ddb, 1, 1), (std::vector<uint32_t>{0xF82010}));
    DeleteObject(dib);
    DeleteObject(ddb);
}

}  // namespace
