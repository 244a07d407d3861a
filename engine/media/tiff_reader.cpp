// The engine's TIFF reader: the header and first image directory of an uncompressed, strip-based
// TIFF file, whose bilevel, grey, RGB or RGBA rows become a 24-bit pixel copy (the extra sample the
// alpha map). Every size, offset and count the file gives is checked against the file and the image's
// limits before anything is allocated or read; a refused file is named on the standard output.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/media/image.h"
#include "engine/media/image_files.h"
#include "engine/media/tiff_format.h"
#include "engine/support/byte_order.h"
#include "engine/support/file.h"
#include "platform/win32/win32.h"

namespace {

using tiff::kModeBilevel;
using tiff::kModeGrey;
using tiff::kModePalette;
using tiff::kModeRgb;
using tiff::kModeRgba;
using tiff::kTypeLong;
using tiff::kTypeShort;

constexpr uint32_t kPhotometricWhiteIsZero = 0;
constexpr uint32_t kPhotometricPalette = 3;

constexpr int64_t kHeaderSize = 8;
constexpr int64_t kEntrySize = 12;
// ImageQ's row table has one entry per row and one past the last.
constexpr int64_t kTallestImage = kImageRowTableSize - 1;
// TIFF's default RowsPerStrip, 2^32 - 1: the whole image is one strip.
constexpr int32_t kWholeImageStrip = -1;

const char* const kTruncated = "Load:Tiff: File is truncated.\n";

// Prints one refusal and returns false, so a check can leave its method with return Refuse(...).
// The format and its arguments follow the rules of printf.
bool Refuse(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    return false;
}

bool ReadValue16(File& file, const ByteOrder& order, uint32_t& out) {
    uint16_t raw = 0;
    if (file.Read(2, &raw) != FILE_STATUS_OK) {
        return false;
    }
    out = order.readUS(raw);
    return true;
}

bool ReadValue32(File& file, const ByteOrder& order, uint32_t& out) {
    uint32_t raw = 0;
    if (file.Read(4, &raw) != FILE_STATUS_OK) {
        return false;
    }
    out = order.readUL(raw);
    return true;
}

// These are the widths SampleByte can take apart. CheckTiffLayout refuses grey and colour samples
// of other widths, such as 4 or 12 bits, before a row is read.
bool IsWholeByteSample(int32_t bits) {
    return bits == 8 || bits == 16 || bits == 32;
}

// The most significant byte of sample `index` of a row of `bits`-bit samples in the file's order.
uint8_t SampleByte(const uint8_t* row, int64_t index, int32_t bits, const ByteOrder& order) {
    if (bits == 8) {
        return row[index];
    }
    // The sample is copied out with memcpy because a row is a plain byte array with no promise of
    // alignment. After conversion from the file's order the high byte is kept, so 0x1234 becomes
    // 0x12.
    if (bits == 16) {
        uint16_t sample;
        std::memcpy(&sample, row + index * 2, 2);
        return static_cast<uint8_t>(order.readUS(sample) >> 8);
    }
    uint32_t sample;
    std::memcpy(&sample, row + index * 4, 4);
    return static_cast<uint8_t>(order.readUL(sample) >> 24);
}

}  // namespace

// The file is opened by the copy in path, so a name longer than that array is cut before the open.
bool ImageExt::LoadTiff(const char* filePath, ImageQ* target) {
    image = target;
    std::snprintf(path, sizeof path, "%s", filePath);
    File file;
    if (file.Open(path, FILE_RANDOM | FILE_READ) != FILE_STATUS_OK) {
        return false;
    }
    const bool loaded = ReadTiff(file, target);
    file.Close();
    return loaded;
}

// Resets the fields that the directory entries fill, because an ImageExt used for a second file
// would otherwise keep the first one's value wherever an entry is missing.
bool ImageExt::ReadTiff(File& file, ImageQ* target) {
    image = target;
    tiffWidth = tiffHeight = extraSamples = 0;
    // A directory without these entries gets TIFF's defaults: one bit per sample, no compression,
    // the whole image in one strip.
    tiffMode = kModeBilevel;
    samplesPerPixel = 1;
    grayBits = 1;
    bitsArrayOffset = redBits = greenBits = blueBits = alphaBits = 0;
    compression = 1;
    // Photometric 0 means white is zero, so a bilevel file without entry 262 has its levels
    // inverted in ConvertTiffRow.
    photometric = 0;
    rowsPerStrip = kWholeImageStrip;
    stripCount = stripOffsets = stripOffsetsType = stripByteCounts = 0;
    stripOffsetsCount = stripOffsetsField = 0;
    // Seek(-2) goes to the end of the file, so that Tell gives its size, and Seek(-1) goes back to
    // the start, where the byte order mark is read.
    file.Seek(-2);
    tiffFileSize = file.Tell();
    file.Seek(-1);

    ByteOrder order;
    char byteOrderMark[2] = {};
    const bool markRead = file.Read(2, byteOrderMark) == FILE_STATUS_OK;
    // The mark is not compared with MM: anything but II selects the other byte order, and the test
    // for 42 then decides whether the file is taken as a TIFF.
    if (!(byteOrderMark[0] == 'I' && byteOrderMark[1] == 'I')) {
        order.SetMode(1);
    }
    uint32_t magic = 0;
    if (!markRead || !ReadValue16(file, order, magic) || magic != 42) {
        return Refuse("Load:Tiff: File is corrupted, or is not a .TIFF file.\n");
    }
    uint32_t directory = 0;
    if (!ReadValue32(file, order, directory)) {
        return Refuse(kTruncated);
    }
    // The int64_t operand makes the sum 64 bits wide, so an offset near 2^32 cannot wrap to a
    // small one. The directory must start after the header and have room for its two-byte entry
    // count.
    if (directory < kHeaderSize || directory + int64_t{2} > tiffFileSize) {
        return Refuse("Load:Tiff: Image directory lies outside the file.\n");
    }
    file.Seek(static_cast<int>(directory));
    return ReadTiffDirectory(file, order);
}

bool ImageExt::ReadTiffDirectory(File& file, ByteOrder& order) {
    uint32_t entries = 0;
    if (!ReadValue16(file, order, entries)) {
        return Refuse(kTruncated);
    }
    // Tell stands just behind the entry count. For a directory at 8 with 14 entries, 10 + 14 * 12
    // = 178 bytes must be in the file. The next-directory offset is left out of the sum, since a
    // file that ends without it is still read.
    if (file.Tell() + entries * kEntrySize > tiffFileSize) {
        return Refuse("Load:Tiff: Image directory runs past the end of the file.\n");
    }
    bool accepted = true;
    for (uint32_t i = 0; i < entries; ++i) {
        // After a refused entry the others are still read, so each refusal is told.
        accepted = ReadTiffTag(file, order) && accepted;
    }
    // The order matters: the sample bits are read once the entries have settled the mode,
    // CheckTiffLayout derives the row size and strip count from them, and FindTiffStrips needs
    // both. When they succeed, the file stands behind the last entry again, where the
    // next-directory offset is read.
    if (!accepted || !ReadTiffSampleBits(file, order) || !CheckTiffLayout() || !FindTiffStrips(file, order)) {
        return false;
    }
    // This is the first change to the target, so a file refused above leaves it as it was.
    image->Size(tiffWidth, tiffHeight, static_cast<uint8_t>(sizeFormat));
    if (!ReadTiffStrips(file, order)) {
        // Leave no half-read picture behind for the loaders that come after.
        image->FreePixels();
        image->width = image->height = image->pixelCount = 0;
        image->format = 0;
        return false;
    }
    uint32_t nextDirectory = 0;
    if (ReadValue32(file, order, nextDirectory) && nextDirectory != 0) {
        std::printf("Load:Tiff: (Warning only) File contains multiple tiff images - reading only first.\n");
    }
    return true;
}

bool ImageExt::ReadTiffTag(File& file, ByteOrder& order) {
    uint32_t tag = 0, type = 0, count = 0;
    uint8_t field[4] = {};
    // Tag, type and count take 2 + 2 + 4 bytes, so the value field starts 8 bytes into the entry.
    // FindTiffStrips returns to this place when the strip offsets lie in the entry itself.
    const int32_t fieldOffset = file.Tell() + 8;
    if (!ReadValue16(file, order, tag) || !ReadValue16(file, order, type) ||
        !ReadValue32(file, order, count) || file.Read(4, field) != FILE_STATUS_OK) {
        return Refuse(kTruncated);
    }
    uint32_t value;
    // A single SHORT fills the first two bytes of the field. Read as a LONG in Motorola order, the
    // bytes 00 08 00 00 would give 524288 instead of 8.
    if (type == kTypeShort && count == 1) {
        uint16_t raw;
        std::memcpy(&raw, field, 2);
        value = order.readUS(raw);
    } else {
        uint32_t raw;
        std::memcpy(&raw, field, 4);
        value = order.readUL(raw);
    }
    // Values of 2^31 and above turn negative here, and the checks on sizes and offsets cast them
    // back to uint32_t. 0xFFFFFFFF becomes -1, which is kWholeImageStrip.
    const auto asField = static_cast<int32_t>(value);
    switch (tag) {
        case 256:
            tiffWidth = asField;
            break;
        case 257:
            tiffHeight = asField;
            break;
        case 258:
            // The number of samples is taken from this entry's count. One SHORT fits in the field,
            // but three or four take 6 or 8 bytes, so the value is then the offset of an array
            // that ReadTiffSampleBits reads.
            samplesPerPixel = static_cast<int32_t>(count);
            if (count == 1) {
                grayBits = asField;
                bitsArrayOffset = 0;
                tiffMode = value == 1 ? kModeBilevel : kModeGrey;
            } else if (count == 3) {
                bitsArrayOffset = asField;
                tiffMode = kModeRgb;
            } else if (count == 4) {
                bitsArrayOffset = asField;
                tiffMode = kModeRgba;
            } else {
                // Two samples (grey with an extra one) hold both bit counts in the value: no usable count.
                return Refuse("Load:Tiff: Unknown TIFF mode.\n");
            }
            break;
        case 259:
            compression = asField;
            if (value != 1) {
                MessageBoxA(nullptr,
                            "TIF Load Error: LZW Compression not supported.\n\nTesmar does not support LZW "
                            "compressed TIF images. Save your TIF image again and be sure that the LZW "
                            "compression option is turned off.\n",
                            "Tesmar Error", MB_ICONERROR);
                return false;
            }
            break;
        case 262:
            photometric = asField;
            if (value == kPhotometricPalette) {
                tiffMode = kModePalette;
            }
            break;
        case 273:
            // Depending on type and count, the value is either where the offsets lie or the
            // offsets themselves. FindTiffStrips decides, so it needs the type, the count and the
            // field's position too.
            stripOffsets = asField;
            stripOffsetsType = static_cast<int32_t>(type);
            stripOffsetsCount = static_cast<int32_t>(count);
            stripOffsetsField = fieldOffset;
            break;
        case 278:
            rowsPerStrip = asField;
            break;
        case 279:
            stripByteCounts = asField;
            break;
        case 338:
            extraSamples = 1;
            break;
        default:
            break;
    }
    return true;
}

bool ImageExt::ReadTiffSampleBits(File& file, ByteOrder& order) {
    if (tiffMode != kModeRgb && tiffMode != kModeRgba) {
        return true;
    }
    const int64_t arrayOffset = static_cast<uint32_t>(bitsArrayOffset);
    if (arrayOffset + 2 * int64_t{samplesPerPixel} > tiffFileSize) {
        return Refuse("Load:Tiff: BitsPerSample lies outside the file.\n");
    }
    const int32_t resume = file.Tell();
    file.Seek(static_cast<int>(arrayOffset));
    // Four places are enough: entry 258 sets samplesPerPixel together with the mode, so the count
    // is three or four in the modes that get this far.
    uint32_t bits[4] = {};
    for (int32_t i = 0; i < samplesPerPixel; ++i) {
        if (!ReadValue16(file, order, bits[i])) {
            return Refuse(kTruncated);
        }
    }
    file.Seek(resume);
    redBits = static_cast<int32_t>(bits[0]);
    greenBits = static_cast<int32_t>(bits[1]);
    blueBits = static_cast<int32_t>(bits[2]);
    // Four samples are stepped as four, so the fourth count is kept with or without ExtraSamples.
    alphaBits = tiffMode == kModeRgba ? static_cast<int32_t>(bits[3]) : 0;
    return true;
}

bool ImageExt::CheckTiffLayout() {
    // Both are tested because a BitsPerSample entry read after the photometric one replaces
    // kModePalette in tiffMode.
    if (tiffMode == kModePalette || static_cast<uint32_t>(photometric) == kPhotometricPalette) {
        return Refuse("Load:Tiff: Palette images are not supported.\n");
    }
    const int64_t width = static_cast<uint32_t>(tiffWidth), height = static_cast<uint32_t>(tiffHeight);
    if (width == 0 || height == 0 || height > kTallestImage) {
        return Refuse("Load:Tiff: An image of %lld x %lld pixels is not supported.\n",
                      static_cast<long long>(width), static_cast<long long>(height));
    }
    int64_t rowBytes;
    if (tiffMode == kModeBilevel) {
        bitsPerPixel = 1;
        // Bilevel rows are padded to a whole byte: 10 pixels take (10 + 7) / 8 = 2 bytes.
        rowBytes = (width + 7) / 8;
    } else if (tiffMode == kModeGrey) {
        if (!IsWholeByteSample(grayBits)) {
            return Refuse("Load:Tiff: Samples of %d bits are not supported.\n", grayBits);
        }
        bitsPerPixel = grayBits;
        rowBytes = width * bitsPerPixel / 8;
    } else {
        if (tiffMode == kModeRgb && extraSamples != 0) {
            return Refuse("Load:Tiff: An extra sample needs four samples per pixel.\n");
        }
        const bool sameBits =
            greenBits == redBits && blueBits == redBits && (tiffMode == kModeRgb || alphaBits == redBits);
        if (!sameBits || !IsWholeByteSample(redBits)) {
            return Refuse("Load:Tiff: Samples of %d, %d, %d bits are not supported.\n", redBits, greenBits,
                          blueBits);
        }
        bitsPerPixel = redBits + greenBits + blueBits + alphaBits;
        rowBytes = width * bitsPerPixel / 8;
    }
    // The row buffers in ReadTiffStrip and ConvertTiffRow have this fixed size. The width is
    // tested as well because a bilevel row grows to one byte per pixel: 16000 pixels are 2000
    // bytes in the file but need 16000 levels.
    if (width > TiffRowCapacity || rowBytes > TiffRowCapacity) {
        return Refuse("Load:Tiff: Rows of more than 10000 bytes are not supported.\n");
    }
    bytesPerRow = static_cast<int32_t>(rowBytes);
    if (stripOffsetsCount == 0) {
        return Refuse("Load:Tiff: File has no StripOffsets (tiled images are not supported).\n");
    }
    if (rowsPerStrip == 0) {
        return Refuse("Load:Tiff: RowsPerStrip is 0.\n");
    }
    const int64_t rows = static_cast<uint32_t>(rowsPerStrip);
    // kWholeImageStrip read as unsigned is 4294967295, which is cut to the height here. The strip
    // count is rounded up: 100 rows in strips of 30 give (100 + 29) / 30 = 4. RowsPerStrip 0 had
    // to be refused before this division.
    rowsPerStrip = static_cast<int32_t>(rows < height ? rows : height);
    stripCount = static_cast<int32_t>((height + rowsPerStrip - 1) / rowsPerStrip);
    if (static_cast<uint32_t>(stripOffsetsCount) < static_cast<uint32_t>(stripCount)) {
        return Refuse("Load:Tiff: StripOffsets holds %u offsets for %d strips.\n",
                      static_cast<uint32_t>(stripOffsetsCount), stripCount);
    }
    // Four samples without an ExtraSamples entry give no alpha map; ConvertTiffRow then steps over
    // the fourth sample.
    sizeFormat = IMG_TRUECOLOR | (tiffMode == kModeRgba && extraSamples != 0 ? IMG_ALPHAMAP : 0);
    return true;
}

// Collects where each strip starts and checks that its rows end inside the file, so a bad offset
// is refused before the target is resized.
bool ImageExt::FindTiffStrips(File& file, ByteOrder& order) {
    if (stripOffsetsType != static_cast<int32_t>(kTypeShort) &&
        stripOffsetsType != static_cast<int32_t>(kTypeLong)) {
        return Refuse("Load:Tiff: StripOffsets has field type %d.\n", stripOffsetsType);
    }
    const int64_t offsetSize = stripOffsetsType == static_cast<int32_t>(kTypeShort) ? 2 : 4;
    // An array of at most four bytes lies in the entry itself.
    const int64_t arrayAt = static_cast<uint32_t>(stripOffsetsCount) * offsetSize <= 4
                                ? stripOffsetsField
                                : static_cast<uint32_t>(stripOffsets);
    if (arrayAt + stripCount * offsetSize > tiffFileSize) {
        return Refuse("Load:Tiff: StripOffsets lies outside the file.\n");
    }
    const int32_t resume = file.Tell();
    file.Seek(static_cast<int>(arrayAt));
    stripStarts.clear();
    for (int32_t i = 0; i < stripCount; ++i) {
        uint32_t start = 0;
        if (!(offsetSize == 2 ? ReadValue16(file, order, start) : ReadValue32(file, order, start))) {
            return Refuse(kTruncated);
        }
        // The last strip may be shorter: with 100 rows in strips of 30, strip 3 has min(30, 100 -
        // 90) = 10 rows.
        const int64_t rows = std::min<int64_t>(rowsPerStrip, int64_t{tiffHeight} - int64_t{i} * rowsPerStrip);
        if (start + rows * bytesPerRow > tiffFileSize) {
            return Refuse("Load:Tiff: Strip %d runs past the end of the file.\n", i);
        }
        stripStarts.push_back(static_cast<int32_t>(start));
    }
    file.Seek(resume);
    return true;
}

// Stops at the first strip that fails. The position is put back because ReadTiffDirectory goes on
// to read the next-directory offset from there.
bool ImageExt::ReadTiffStrips(File& file, ByteOrder& order) {
    const int32_t resume = file.Tell();
    bool read = true;
    for (int32_t i = 0; i < stripCount && read; ++i) {
        read = ReadTiffStrip(file, order, stripStarts[static_cast<size_t>(i)], i * rowsPerStrip);
    }
    file.Seek(resume);
    return read;
}

bool ImageExt::ReadTiffStrip(File& file, ByteOrder& order, int32_t stripOffset, int32_t firstRow) {
    // One seek serves the whole strip, since its rows follow one another without gaps.
    file.Seek(stripOffset);
    const int32_t lastRow = std::min(firstRow + rowsPerStrip - 1, tiffHeight - 1);
    uint8_t row[TiffRowCapacity];
    for (int32_t y = firstRow; y <= lastRow; ++y) {
        if (file.Read(bytesPerRow, row) != FILE_STATUS_OK) {
            return Refuse(kTruncated);
        }
        ConvertTiffRow(row, order, y);
    }
    return true;
}

void ImageExt::ConvertTiffRow(const uint8_t* row, const ByteOrder& order, int32_t y) {
    const size_t width = static_cast<size_t>(tiffWidth);
    uint8_t* out = image->pixels + static_cast<size_t>(y) * width * 3;
    if (tiffMode == kModeBilevel) {
        uint8_t levels[TiffRowCapacity];
        // The row is unpacked by whole bytes, padding bits of the last one included; the steps
        // after this use the first width levels.
        ByteOrder::UnpackBits(row, levels, bytesPerRow);
        ByteOrder::ScaleBytes(levels, static_cast<unsigned>(width), 255);
        if (static_cast<uint32_t>(photometric) == kPhotometricWhiteIsZero) {
            ByteOrder::InvertBytes(levels, static_cast<unsigned>(width));
        }
        for (size_t x = 0; x < width; ++x) {
            out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] = levels[x];
        }
        return;
    }
    if (tiffMode == kModeGrey) {
        for (size_t x = 0; x < width; ++x) {
            out[x * 3] = out[x * 3 + 1] = out[x * 3 + 2] =
                SampleByte(row, static_cast<int64_t>(x), grayBits, order);
        }
        return;
    }
    const int64_t step = tiffMode == kModeRgba ? 4 : 3;
    uint8_t* alpha =
        (sizeFormat & IMG_ALPHAMAP) != 0 ? image->alphaMap + static_cast<size_t>(y) * width : nullptr;
    // Pixel x starts at sample x * step: in RGBA, pixel 2 has its red at sample 8 and its fourth
    // sample at 11. redBits serves for the other samples too, because CheckTiffLayout accepts
    // equal widths only.
    for (size_t x = 0; x < width; ++x) {
        const int64_t first = static_cast<int64_t>(x) * step;
        out[x * 3] = SampleByte(row, first, redBits, order);
        out[x * 3 + 1] = SampleByte(row, first + 1, redBits, order);
        out[x * 3 + 2] = SampleByte(row, first + 2, redBits, order);
        if (alpha != nullptr) {
            alpha[x] = SampleByte(row, first + 3, redBits, order);
        }
    }
}
