// libtiff as the tests' witness: writing the layouts the tests name, reading files back, and
// patching directory entries of Intel-order files.
#include "media/tiff_witness.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace tiff_test {

namespace {

// The layouts under test draw warnings from libtiff that are meant (four samples without
// ExtraSamples, the writer's ColorMap entry of count 0): they are not printed.
const bool kQuietLibtiff = (TIFFSetWarningHandler(nullptr), true);

}  // namespace

// A fixed formula, so a file can be written again with the same pixels. The factors make
// neighbouring pixels, rows and samples differ, which shows up swapped channels or shifted rows:
// at 8 bits, pixel (0, 0) has samples 11, 64 and 117, and pixel (1, 0) starts with 48. Any depth
// other than 1 or 16 gets the 8-bit values.
uint32_t SampleValue(int x, int y, int s, int bits) {
    if (bits == 1) {
        return ((x * 3 + y * 5 + s) % 7) < 3 ? 1 : 0;
    }
    if (bits == 16) {
        return static_cast<uint32_t>(x * 4099 + y * 9001 + s * 12345 + 7) & 0xFFFF;
    }
    return static_cast<uint32_t>(x * 37 + y * 91 + s * 53 + 11) & 0xFF;
}

namespace {

// Builds one row with the samples of each pixel side by side, as the contiguous planar setting in
// WriteDirectory requires. The size is rounded up to whole bytes: 13 one-bit samples need (13 + 7)
// / 8 = 2. Columns beyond the layout's width are filled with 0.
std::vector<uint8_t> PackedRow(const Layout& layout, int y, int columns) {
    const int samples = layout.samples;
    std::vector<uint8_t> row(static_cast<size_t>((columns * samples * layout.bits + 7) / 8), 0);
    for (int x = 0; x < columns; ++x) {
        for (int s = 0; s < samples; ++s) {
            const uint32_t v = x < layout.width ? SampleValue(x, y, s, layout.bits) : 0;
            const size_t index = static_cast<size_t>(x) * samples + s;
            if (layout.bits == 1) {
                // The first pixel goes into the highest bit: index 9 lands in byte 1, bit 6.
                row[index / 8] = static_cast<uint8_t>(row[index / 8] | (v << (7 - index % 8)));
            } else if (layout.bits == 16) {
                const auto sample = static_cast<uint16_t>(v);
                std::memcpy(&row[index * 2], &sample, 2);  // libtiff takes machine order
            } else {
                row[index] = static_cast<uint8_t>(v);
            }
        }
    }
    return row;
}

// Sets the tags before any pixel data, because libtiff works out its row, strip and tile sizes
// from them. It returns void so that ASSERT_EQ can be used; a failed row ends this function but
// not its caller.
void WriteDirectory(TIFF* tiff, const Layout& layout) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(layout.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(layout.height));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(layout.samples));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(layout.bits));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(layout.photometric));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<uint16_t>(layout.compression));
    if (layout.extraAlpha) {
        const uint16_t kinds[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> red(256), green(256), blue(256);
        for (int i = 0; i < 256; ++i) {
            // Colour map entries are 16 bits wide, and the factor 257 stretches 0 to 255 over the
            // full range: 255 * 257 = 65535.
            red[i] = static_cast<uint16_t>(i * 257), green[i] = static_cast<uint16_t>((255 - i) * 257),
            blue[i] = 0;
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    if (layout.tiled) {
        const int tile = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        // The reader refuses tiles whatever they hold: blank ones do.
        std::vector<uint8_t> blank(static_cast<size_t>(TIFFTileSize(tiff)), 0);
        // Tiles on the right and bottom edges may reach past the picture. A side of 20 gives tile
        // starts at 0 and 16.
        for (int ty = 0; ty < layout.height; ty += tile) {
            for (int tx = 0; tx < layout.width; tx += tile) {
                TIFFWriteTile(tiff, blank.data(), static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
            }
        }
        // A tiled file gets no RowsPerStrip and no scanlines.
        return;
    }
    const int rows = layout.rowsPerStrip > 0 ? layout.rowsPerStrip : layout.height;
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(rows));
    for (int y = 0; y < layout.height; ++y) {
        // The row is built anew each time, since libtiff may swap the bytes of the buffer it is
        // given when the file's order differs from the machine's.
        std::vector<uint8_t> row = PackedRow(layout, y, layout.width);
        ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0), 1);
    }
}

}  // namespace

// In libtiff's mode string "b" means big-endian, not binary, and "l" means little-endian. Each
// pass of the loop writes the same layout and pixels as one more directory.
void WriteWithLibtiff(const std::string& path, const Layout& layout) {
    TIFF* tiff = TIFFOpen(path.c_str(), layout.bigEndian ? "wb" : "wl");
    ASSERT_NE(tiff, nullptr);
    for (int d = 0; d < layout.directories; ++d) {
        WriteDirectory(tiff, layout);
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

Picture ReadRgbaWithLibtiff(const std::string& path) {
    Picture picture;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        ADD_FAILURE() << "libtiff cannot open " << path;
        return picture;
    }
    uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> raster(static_cast<size_t>(w) * h);
    // The orientation argument puts the top row first; libtiff's plain RGBA call starts at the
    // bottom.
    EXPECT_EQ(TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 0), 1);
    TIFFClose(tiff);
    picture.width = static_cast<int>(w), picture.height = static_cast<int>(h);
    for (uint32_t p : raster) {
        picture.pixels.push_back({static_cast<int>(TIFFGetR(p)), static_cast<int>(TIFFGetG(p)),
                                  static_cast<int>(TIFFGetB(p)), static_cast<int>(TIFFGetA(p))});
    }
    return picture;
}

// Takes the samples as stored and does not look at the photometric tag, which suits RGB and grey
// where 0 is black. One-bit files need that tag and go to ReadRgbaWithLibtiff.
Picture ReadWithLibtiff(const std::string& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (tiff == nullptr) {
        ADD_FAILURE() << "libtiff cannot open " << path;
        return {};
    }
    uint32_t w = 0, h = 0;
    uint16_t bits = 1, samples = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    // The Defaulted calls supply the standard's value of 1 when a file leaves the tag out.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    if (bits == 1) {
        // Closed first, as the other reader opens the same path itself.
        TIFFClose(tiff);
        return ReadRgbaWithLibtiff(path);
    }
    Picture picture;
    picture.width = static_cast<int>(w), picture.height = static_cast<int>(h);
    std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tiff)));
    for (uint32_t y = 0; y < h; ++y) {
        EXPECT_EQ(TIFFReadScanline(tiff, line.data(), y, 0), 1);
        for (uint32_t x = 0; x < w; ++x) {
            int v[4] = {0, 0, 0, 255};
            for (int s = 0; s < samples && s < 4; ++s) {
                const size_t index = static_cast<size_t>(x) * samples + s;
                if (bits == 16) {
                    uint16_t sample;
                    // libtiff hands over 16-bit samples in machine order whatever the file's
                    // order, so the shift finds the top byte in both: 0x3040 becomes 0x30.
                    std::memcpy(&sample, &line[index * 2], 2);
                    v[s] = sample >> 8;
                } else {
                    v[s] = line[index];
                }
            }
            if (samples < 3) {
                v[1] = v[2] = v[0];
            }
            picture.pixels.push_back({v[0], v[1], v[2], samples == 4 ? v[3] : 255});
        }
    }
    TIFFClose(tiff);
    return picture;
}

// A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a reader opens it. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Reads a little-endian number from its highest byte down: bytes 06 0D give 0x0D06, or 3334. A
// position outside the file throws from at().
uint32_t Get(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) {
        v = (v << 8) | bytes.at(at + i);
    }
    return v;
}

void Put(std::vector<uint8_t>& bytes, size_t at, int size, uint32_t v) {
    for (int i = 0; i < size; ++i) {
        bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The offset of the entry of `tag` in the first directory, or 0.
size_t EntryAt(const std::vector<uint8_t>& bytes, int tag) {
    // The header holds the directory offset at byte 4. The directory is a two-byte count followed
    // by 12-byte entries, so the second entry starts 14 bytes in. An entry cannot lie at offset 0,
    // where the header is, which leaves 0 free to mean absent.
    const size_t directory = Get(bytes, 4, 4);
    const uint32_t count = Get(bytes, directory, 2);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = directory + 2 + 12 * i;
        if (Get(bytes, at, 2) == static_cast<uint32_t>(tag)) {
            return at;
        }
    }
    return 0;
}

}  // namespace

// Overwrites type, count and value in place; the file keeps its length and any array the entry
// pointed to stays where it was.
bool PatchEntry(std::vector<uint8_t>& bytes, int tag, int type, uint32_t count, uint32_t value) {
    const size_t at = EntryAt(bytes, tag);
    if (at == 0) {
        return false;
    }
    Put(bytes, at + 2, 2, static_cast<uint32_t>(type));
    Put(bytes, at + 4, 4, count);
    // Cleared first, because a single SHORT (type 3) fills just two of the four bytes and would
    // leave old ones behind. With a count of 2, the value 0x80008 stores two SHORTs of 8 directly
    // in the field.
    Put(bytes, at + 8, 4, 0);
    Put(bytes, at + 8, type == 3 && count == 1 ? 2 : 4, value);
    return true;
}

bool RemoveEntry(std::vector<uint8_t>& bytes, int tag) {
    const size_t at = EntryAt(bytes, tag);
    if (at == 0) {
        return false;
    }
    const size_t directory = Get(bytes, 4, 4);
    const uint32_t count = Get(bytes, directory, 2);
    const size_t end = directory + 2 + 12 * count + 4;  // the next-directory offset moves up too
    // Closes the gap by moving the later entries and the next-directory offset down 12 bytes. The
    // bytes freed at the end are zeroed, not cut off, so offsets to data elsewhere in the file
    // stay valid.
    std::memmove(&bytes[at], &bytes[at + 12], end - at - 12);
    std::memset(&bytes[end - 12], 0, 12);
    Put(bytes, directory, 2, count - 1);
    return true;
}

// For an array too large for the four-byte field, such as three BitsPerSample values, the result
// is the array's offset. An absent tag gives 0, which a present entry may hold too.
uint32_t EntryValue(const std::vector<uint8_t>& bytes, int tag) {
    const size_t at = EntryAt(bytes, tag);
    if (at == 0) {
        return 0;
    }
    const bool shortValue = Get(bytes, at + 2, 2) == 3 && Get(bytes, at + 4, 4) == 1;
    return Get(bytes, at + 8, shortValue ? 2 : 4);
}

}  // namespace tiff_test
