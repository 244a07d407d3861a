// libtiff as an outside witness for the engine's TIFF reader and writer: it writes files in the
// layouts a test names, reads files back the way it understands them, and lets a test patch one
// directory entry of an Intel-order file to make the damaged files the reader must refuse.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tiff_test {

struct Layout {
    int width = 9;
    int height = 6;
    int samples = 3;          // 1 (bilevel or grey), 3 (RGB) or 4 (RGBA)
    int bits = 8;             // 1, 8 or 16
    int photometric = 2;      // PHOTOMETRIC_RGB; 0 and 1 for bilevel and grey, 3 for a palette
    bool extraAlpha = false;  // an ExtraSamples entry naming the fourth sample unassociated alpha
    int rowsPerStrip = 0;     // 0: the whole image in one strip
    bool bigEndian = false;   // Motorola order ("MM")
    int compression = 1;      // COMPRESSION_NONE; 5 LZW, 32773 PackBits
    bool tiled = false;       // 16 x 16 tiles in place of strips
    int directories = 1;
};

// The value of sample s of pixel (x, y) in a file of `bits` bits per sample.
uint32_t SampleValue(int x, int y, int s, int bits);

// Writes a file of that layout through libtiff, its samples from SampleValue.
void WriteWithLibtiff(const std::string& path, const Layout& layout);

struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;  // top row first
};

// The picture libtiff reads from a file: the samples of its scanlines (the top byte of a 16-bit
// sample), grey as red = green = blue, alpha 255 without a fourth sample; bilevel files through
// libtiff's own RGBA reader, which applies the photometric interpretation.
Picture ReadWithLibtiff(const std::string& path);
// libtiff's RGBA reader (TIFFReadRGBAImageOriented, top row first), for any file it takes.
Picture ReadRgbaWithLibtiff(const std::string& path);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Intel-order directory edits on a file's bytes: the 12-byte entry of `tag` in the first directory.
// Both return false when the tag is absent.
bool PatchEntry(std::vector<uint8_t>& bytes, int tag, int type, uint32_t count, uint32_t value);
bool RemoveEntry(std::vector<uint8_t>& bytes, int tag);
uint32_t EntryValue(const std::vector<uint8_t>& bytes, int tag);

}  // namespace tiff_test
