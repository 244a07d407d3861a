// The BMP reader behind LoadImageA. Every field is checked against the others and against the
// file's length before a byte is read, so a broken file is refused rather than half-read.
#include "platform/gdi/bmp_reader.h"

#include <bit>
#include <cstring>
#include <optional>
#include <vector>

namespace gdi_internal {
namespace {

// No meaningful picture has a finer resolution than this (in pixels per metre).
constexpr int32_t maximumDensity = 1000000;

// A view of the file's bytes that owns nothing, so the buffer must outlive it. The readers do no
// range check of their own: a caller first proves the span with Has, then reads.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    // Subtracting from size instead of adding offset and count keeps a huge count from wrapping
    // round. With size 16 and offset 10, a count of 6 passes and 7 fails.
    bool Has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint8_t U8(size_t offset) const { return data[offset]; }
    uint16_t U16(size_t offset) const {
        return static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8));
    }
    uint32_t U32(size_t offset) const {
        // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 as a
        // plain int would run into the sign bit.
        return static_cast<uint32_t>(data[offset]) | (static_cast<uint32_t>(data[offset + 1]) << 8) |
               (static_cast<uint32_t>(data[offset + 2]) << 16) |
               (static_cast<uint32_t>(data[offset + 3]) << 24);
    }
    int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
    const uint8_t* At(size_t offset) const { return data + offset; }
    size_t Size() const { return size; }

  private:
    const uint8_t* data;
    size_t size;
};

// The fields of all header kinds in one shape. A short header leaves the later fields at these
// defaults, so a 16-byte one counts as BI_RGB with colorsUsed 0.
struct Header {
    uint32_t headerSize = 0;
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down
    int planes = 0;
    int bitsPerPixel = 0;
    uint32_t compression = BI_RGB;
    uint32_t imageSize = 0;
    int32_t densityX = 0;
    int32_t densityY = 0;
    uint32_t colorsUsed = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
    uint32_t pixelOffset = 0;
    // Set to the end of the header by ReadHeader, then moved past the masks by ReadMasks when they
    // follow a 40-byte header.
    size_t paletteOffset = 0;
    size_t paletteEntrySize = 4;
    // Stays 0 above 8 bits per pixel. Otherwise PlacePalette sets it to between 1 and 2^bits, and
    // decoded indices must be below it.
    size_t paletteEntries = 0;
};

bool KnownHeaderSize(uint32_t size) {
    switch (size) {
        case 12:
        case 16:
        case 40:
        case 52:
        case 56:
        case 64:
        case 108:
        case 124:
            return true;
        default:
            return false;
    }
}

bool IsOs2(uint32_t headerSize) {
    return headerSize == 12 || headerSize == 16 || headerSize == 64;
}

// Collects the raw fields and checks just what it needs to read them; whether the values make
// sense is left to SaneHeader.
std::optional<Header> ReadHeader(const Bytes& file) {
    // 18 bytes are the 14-byte file header plus the size field that opens the next header, which
    // tells how much more has to be there.
    if (!file.Has(0, 18) || file.U8(0) != 'B' || file.U8(1) != 'M') {
        return std::nullopt;
    }
    Header header;
    const uint32_t declaredSize = file.U32(2);
    header.pixelOffset = file.U32(10);
    header.headerSize = file.U32(14);
    // A declared size of 0 is accepted as unstated, and one below the real length passes too; one
    // beyond the real length means a truncated file.
    if ((declaredSize != 0 && declaredSize > file.Size()) || !KnownHeaderSize(header.headerSize) ||
        !file.Has(14, header.headerSize)) {
        return std::nullopt;
    }
    const size_t h = 14;
    // The 12-byte header has unsigned 16-bit sizes, so its pictures cannot be top-down, and its
    // colour entries are 3 bytes without a reserved one.
    if (header.headerSize == 12) {
        header.width = file.U16(h + 4);
        header.height = file.U16(h + 6);
        header.planes = file.U16(h + 8);
        header.bitsPerPixel = file.U16(h + 10);
        header.paletteEntrySize = 3;
    } else {
        header.width = file.I32(h + 4);
        header.height = file.I32(h + 8);
        header.planes = file.U16(h + 12);
        header.bitsPerPixel = file.U16(h + 14);
        if (header.headerSize >= 40) {
            header.compression = file.U32(h + 16);
            header.imageSize = file.U32(h + 20);
            header.densityX = file.I32(h + 24);
            header.densityY = file.I32(h + 28);
            header.colorsUsed = file.U32(h + 32);
        }
    }
    header.paletteOffset = h + header.headerSize;
    return header;
}

// Later steps lean on these checks: PlacePalette shifts by the bit count, NewDib negates the
// height, and RleDecoder assumes a bottom-up picture.
bool SaneHeader(const Header& header) {
    const int bits = header.bitsPerPixel;
    // INT32_MIN is refused because its negation does not fit an int32_t.
    if (header.planes != 1 || header.width <= 0 || header.height == 0 || header.height == INT32_MIN ||
        header.densityX < 0 || header.densityX > maximumDensity || header.densityY < 0 ||
        header.densityY > maximumDensity) {
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    const bool topDown = header.height < 0;
    switch (header.compression) {
        case BI_RGB:
            return true;
        case BI_RLE8:
            return bits == 8 && !topDown;
        case BI_RLE4:
            return bits == 4 && !topDown;
        case BI_BITFIELDS:
            // OS/2 2.x gives this number to its Huffman coding, which is not read.
            return (bits == 16 || bits == 32) && !IsOs2(header.headerSize);
        default:
            return false;
    }
}

// True when the set bits form one unbroken group. Moved down to bit 0, such a group plus one
// shares no bit with itself: 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0, while 5 & 6 leaves 4. The
// mask must not be 0, since the shift would then be 32.
bool ContiguousMask(uint32_t mask) {
    const uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// The masks of BI_BITFIELDS: after a 40-byte header, inside the larger ones.
bool ReadMasks(const Bytes& file, Header& header) {
    if (header.compression != BI_BITFIELDS) {
        return true;
    }
    // Both layouts put the red mask at byte 54: right behind a 40-byte header, or at offset 40
    // inside a larger one.
    const size_t at = 14 + 40;
    if (!file.Has(at, 12)) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        header.masks[i] = file.U32(at + static_cast<size_t>(4 * i));
    }
    // ReadHeader has already proved that the whole header is in the file, so the alpha mask needs
    // no further check.
    if (header.headerSize >= 56) {
        header.masks[3] = file.U32(at + 12);
    }
    // Here the masks lie between header and palette, so the palette starts 12 bytes later.
    // PlacePalette must therefore run after this.
    if (header.headerSize == 40) {
        header.paletteOffset += 12;
    }
    const uint64_t limit = header.bitsPerPixel == 32 ? 0xFFFFFFFFull : 0xFFFFull;
    // Gathers the bits claimed so far, so that a mask overlapping an earlier one is refused.
    uint32_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        const uint32_t mask = header.masks[i];
        if (mask == 0) {
            if (i < 3) {
                return false;  // a colour without any bits
            }
            continue;
        }
        if (mask > limit || !ContiguousMask(mask) || (seen & mask) != 0) {
            return false;
        }
        seen |= mask;
    }
    return true;
}

// Settles how many colours the file has and proves they fit between the header and the pixels. An
// 8-bit file with a 40-byte header and pixels at 1078 has (1078 - 54) / 4 = 256 entries of room.
bool PlacePalette(const Bytes& file, Header& header) {
    // The first test also keeps the subtraction below from wrapping, as both offsets are unsigned.
    if (header.pixelOffset < header.paletteOffset || header.pixelOffset > file.Size()) {
        return false;
    }
    if (header.bitsPerPixel > 8) {
        return true;  // a palette of a true-colour file is only a hint for old displays
    }
    const size_t full = size_t{1} << header.bitsPerPixel;
    const size_t room = (header.pixelOffset - header.paletteOffset) / header.paletteEntrySize;
    if (header.headerSize == 12) {
        header.paletteEntries = std::min(full, room);  // OS/2 tables end where the pixels begin
    } else {
        if (header.colorsUsed > full) {
            return false;
        }
        // A count of 0 stands for the full table, so 4 bits then need room for 16 entries.
        header.paletteEntries = header.colorsUsed != 0 ? header.colorsUsed : full;
    }
    return header.paletteEntries != 0 && header.paletteEntries <= room;
}

std::unique_ptr<BitmapRecord> NewDib(const Header& header, const PixelFormat& format) {
    const int height = header.height < 0 ? -header.height : header.height;
    return MakeBitmap(header.width, height, format, false, true);
}

// Memory row of a file row: both bottom-up unless the file is top-down.
uint8_t* MemoryRow(BitmapRecord& bitmap, const Header& header, int fileRow) {
    // The bitmap is always bottom-up, so a top-down file is flipped: with height 10 its row 0 goes
    // to memory row 9.
    const int row = header.height < 0 ? bitmap.height - 1 - fileRow : fileRow;
    return bitmap.bits + static_cast<ptrdiff_t>(row) * bitmap.stride;
}

// Entries are stored blue, green, red. The fourth byte is written as 0 because 3-byte entries have
// none. Colours beyond paletteEntries keep what MakeBitmap gave them, and the table must already
// hold at least paletteEntries elements.
void ReadPalette(const Bytes& file, const Header& header, BitmapRecord& bitmap) {
    for (size_t i = 0; i < header.paletteEntries; ++i) {
        const size_t at = header.paletteOffset + i * header.paletteEntrySize;
        bitmap.colorTable[i] = RGBQUAD{file.U8(at), file.U8(at + 1), file.U8(at + 2), 0};
    }
}

// Tells whether each pixel of a packed row names a colour the file supplied. Padding bits after
// the last pixel are not looked at.
bool IndicesInPalette(const uint8_t* row, int width, int bits, size_t entries) {
    // With a full table no index can be too large, so the scan is skipped.
    if (entries >= (size_t{1} << bits)) {
        return true;
    }
    const int perByte = 8 / bits;
    for (int x = 0; x < width; ++x) {
        // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 gives shift 4 and x = 1
        // gives shift 0; at 1 bit, x = 0 gives shift 7.
        const int shift = 8 - bits * (x % perByte + 1);
        if (((row[x / perByte] >> shift) & ((1u << bits) - 1)) >= entries) {
            return false;
        }
    }
    return true;
}

// Copies rows as they are for BI_RGB and rebuilds each pixel for BI_BITFIELDS. A failure part way
// drops the unfinished bitmap.
std::unique_ptr<BitmapRecord> DecodeUncompressed(const Bytes& file, const Header& header) {
    PixelFormat format = PixelFormat::Indexed(header.bitsPerPixel);
    if (header.bitsPerPixel == 16) {
        format = PixelFormat::Rgb555();
    } else if (header.bitsPerPixel == 24) {
        format = PixelFormat::Rgb888();
    } else if (header.bitsPerPixel == 32) {
        format = PixelFormat::Xrgb8888();
    }
    auto bitmap = NewDib(header, format);
    if (!bitmap) {
        return nullptr;
    }
    // The bitmap's stride also serves as the length of a file row, so MakeBitmap has to pad rows
    // to 4 bytes as BMP files do. A 24-bit row of 3 pixels takes 12 bytes, not 9.
    const size_t stride = static_cast<size_t>(bitmap->stride);
    // One check covers all rows, including the last one's padding, so the loop below can read
    // without further tests.
    if (!file.Has(header.pixelOffset, stride * static_cast<size_t>(bitmap->height))) {
        return nullptr;
    }
    const bool repack = header.compression == BI_BITFIELDS;
    const Channel channels[4] = {Channel::FromMask(header.masks[0]), Channel::FromMask(header.masks[1]),
                                 Channel::FromMask(header.masks[2]), Channel::FromMask(header.masks[3])};
    const Channel out555[3] = {Channel::FromMask(0x7C00), Channel::FromMask(0x03E0),
                               Channel::FromMask(0x001F)};
    for (int fileRow = 0; fileRow < bitmap->height; ++fileRow) {
        const uint8_t* from = file.At(header.pixelOffset + static_cast<size_t>(fileRow) * stride);
        uint8_t* to = MemoryRow(*bitmap, header, fileRow);
        // Checked before the row is copied, so whoever uses the finished bitmap can look up its
        // pixels in the colour table without meeting an index the file did not define.
        if (format.Indexed() &&
            !IndicesInPalette(from, bitmap->width, header.bitsPerPixel, header.paletteEntries)) {
            return nullptr;
        }
        if (!repack) {
            // The copy includes the padding, and for 32 bits the fourth byte.
            std::memcpy(to, from, stride);
            continue;
        }
        for (int x = 0; x < bitmap->width; ++x) {
            if (header.bitsPerPixel == 16) {
                const uint32_t pixel = static_cast<uint32_t>(from[2 * x] | (from[2 * x + 1] << 8));
                // Each channel goes through 8 bits: a 6-bit green of 0x3F widens to 0xFF and is
                // cut to 5 bits, giving 0x03E0 in place.
                const uint32_t packed = out555[0].Pack(channels[0].Replicate(pixel)) |
                                        out555[1].Pack(channels[1].Replicate(pixel)) |
                                        out555[2].Pack(channels[2].Replicate(pixel));
                to[2 * x] = static_cast<uint8_t>(packed);
                to[2 * x + 1] = static_cast<uint8_t>(packed >> 8);
            } else {
                const uint8_t* p = from + 4 * x;
                const uint32_t pixel = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                       (static_cast<uint32_t>(p[2]) << 16) |
                                       (static_cast<uint32_t>(p[3]) << 24);
                // Bytes go out as blue, green, red, alpha, matching the masks of Xrgb8888 in
                // little-endian order, whatever order the file's masks had.
                to[4 * x] = channels[2].Replicate(pixel);
                to[4 * x + 1] = channels[1].Replicate(pixel);
                to[4 * x + 2] = channels[0].Replicate(pixel);
                to[4 * x + 3] = channels[3].Replicate(pixel);
            }
        }
    }
    if (format.Indexed()) {
        ReadPalette(file, header, *bitmap);
    }
    return bitmap;
}

// Run-length data: runs and literal strings of indices; a run or a move that leaves the picture
// and an index past the palette make the file broken.
class RleDecoder {
  public:
    // Keeps references to file, header and bitmap, so all three must outlive the decoder. The
    // caller guarantees that end is not past the file.
    RleDecoder(const Bytes& file, size_t begin, size_t end, const Header& header, BitmapRecord& bitmap)
        : file(file),
          position(begin),
          end(end),
          header(header),
          bitmap(bitmap),
          fourBits(header.compression == BI_RLE4) {}

    // Reads byte pairs. A first byte above 0 repeats the second; after a 0, the second byte means
    // end of row (0), end of picture (1), move (2) or, from 3 up, the number of literal indices.
    bool Decode() {
        while (position + 2 <= end) {
            const uint8_t count = file.U8(position);
            const uint8_t value = file.U8(position + 1);
            position += 2;
            if (count > 0) {
                if (!Run(count, value)) {
                    return false;
                }
            } else if (value == 0) {
                x = 0;
                // y may pass the last row here without harm, since Put refuses to draw there.
                ++y;
            } else if (value == 1) {
                return true;
            } else if (value == 2) {
                if (!Move()) {
                    return false;
                }
            } else if (!Literal(value)) {
                return false;
            }
        }
        return true;  // the data ended without its end marker: what was read stands
    }

  private:
    // The one place that writes pixels, so its bounds check covers runs and literals alike. x and
    // y start at 0 and only grow, so no lower bound is needed.
    bool Put(uint32_t index) {
        if (x >= bitmap.width || y >= bitmap.height || index >= header.paletteEntries) {
            return false;
        }
        uint8_t* row = bitmap.bits + static_cast<ptrdiff_t>(y) * bitmap.stride;
        if (fourBits) {
            const int shift = (x % 2 == 0) ? 4 : 0;
            // Replaces one half of the byte and keeps its neighbour: x = 3 with index 0xA changes
            // the low half of row[1].
            row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | (index << shift));
        } else {
            row[x] = static_cast<uint8_t>(index);
        }
        ++x;
        return true;
    }

    bool Run(int count, uint8_t value) {
        for (int i = 0; i < count; ++i) {
            // A 4-bit run alternates the two halves of its byte: count 5 with value 0x12 gives 1,
            // 2, 1, 2, 1.
            const uint32_t index = fourBits ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value;
            if (!Put(index)) {
                return false;
            }
        }
        return true;
    }

    // Skipped pixels keep the zero that MakeBitmap gave them, which is index 0. y grows upwards in
    // the picture.
    bool Move() {
        if (position + 2 > end) {
            return false;
        }
        x += file.U8(position);
        y += file.U8(position + 1);
        position += 2;
        // Standing just past the edge is allowed, as after a full row; the next Put there fails.
        return x <= bitmap.width && y <= bitmap.height;
    }

    bool Literal(int count) {
        const size_t bytes = fourBits ? static_cast<size_t>(count + 1) / 2 : static_cast<size_t>(count);
        // Literal data is padded to an even length: five 4-bit indices take 3 bytes and are stored
        // in 4.
        const size_t padded = (bytes + 1) & ~size_t{1};
        if (position + padded > end) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const uint8_t byte =
                file.U8(position + (fourBits ? static_cast<size_t>(i / 2) : static_cast<size_t>(i)));
            const uint32_t index = fourBits ? (i % 2 == 0 ? byte >> 4 : byte & 0xF) : byte;
            if (!Put(index)) {
                return false;
            }
        }
        position += padded;
        return true;
    }

    const Bytes& file;
    size_t position;
    size_t end;
    const Header& header;
    BitmapRecord& bitmap;
    bool fourBits;
    int x = 0;
    int y = 0;  // memory row: the file's first row is the bottom one
};

std::unique_ptr<BitmapRecord> DecodeRle(const Bytes& file, const Header& header) {
    auto bitmap = NewDib(header, PixelFormat::Indexed(header.bitsPerPixel));
    if (!bitmap) {
        return nullptr;
    }
    size_t end = file.Size();
    if (header.imageSize != 0) {
        // DecodeBmp has already checked that this end lies within the file. Without a stated size
        // the data may run to the file's end.
        end = header.pixelOffset + static_cast<size_t>(header.imageSize);
    }
    RleDecoder decoder(file, header.pixelOffset, end, header, *bitmap);
    if (!decoder.Decode()) {
        return nullptr;
    }
    ReadPalette(file, header, *bitmap);
    return bitmap;
}

}  // namespace

// The order of the checks matters: SaneHeader vouches for the bit count that the next two use, and
// ReadMasks may move the palette that PlacePalette measures.
std::unique_ptr<BitmapRecord> DecodeBmp(const uint8_t* data, size_t size) {
    if (data == nullptr) {
        return nullptr;
    }
    const Bytes file(data, size);
    std::optional<Header> header = ReadHeader(file);
    if (!header || !SaneHeader(*header) || !ReadMasks(file, *header) || !PlacePalette(file, *header)) {
        return nullptr;
    }
    if (header->imageSize != 0 && !file.Has(header->pixelOffset, header->imageSize)) {
        return nullptr;
    }
    if (header->compression == BI_RLE8 || header->compression == BI_RLE4) {
        return DecodeRle(file, *header);
    }
    return DecodeUncompressed(file, *header);
}

}  // namespace gdi_internal
