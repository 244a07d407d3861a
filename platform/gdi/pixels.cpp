// Reading and writing single pixels and runs of pixels of a bitmap in any of its layouts.
#include <bit>
#include <cstring>

#include "platform/gdi/gdi_objects.h"
#include "platform/host/pixel_conversion.h"

namespace gdi_internal {

// The shift is the number of zero bits below the mask and the width its count of ones, so 0x07E0
// gives shift 5 and 6 bits. The width is right only for a mask whose ones are contiguous. A zero
// mask skips both steps, because countr_zero would give 32, which is no valid shift for a 32-bit
// value.
Channel Channel::FromMask(uint32_t mask) {
    Channel channel;
    channel.mask = mask;
    if (mask != 0) {
        channel.shift = std::countr_zero(mask);
        channel.bits = std::popcount(mask);
    }
    return channel;
}

// Moves the field to the top of a byte and leaves the low bits zero, so a full 5-bit field of 31
// becomes 248, not 255. Fields wider than eight bits keep their top eight: 1023 in ten bits
// becomes 255.
uint8_t Channel::Expand(uint32_t pixel) const {
    if (bits == 0) {
        return 0;
    }
    const uint32_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

// Differs from Expand only for fields narrower than eight bits, which host::WidenChannel widens in
// place of the plain shift.
uint8_t Channel::Replicate(uint32_t pixel) const {
    if (bits == 0) {
        return 0;
    }
    const uint32_t value = (pixel & mask) >> shift;
    return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : host::WidenChannel(value, bits));
}

// Truncates without rounding: in a 5-bit field 255 becomes 31 and 7 becomes 0. This undoes Expand
// exactly for fields of up to eight bits. An absent channel yields 0, so it adds nothing when the
// fields are ORed together.
uint32_t Channel::Pack(uint8_t value) const {
    if (bits == 0) {
        return 0;
    }
    const uint32_t field = bits >= 8 ? static_cast<uint32_t>(value) << (bits - 8) : value >> (8 - bits);
    return (field << shift) & mask;
}

// There is no failure result: every depth other than 16 and 24, such as 32 or 8, gets Xrgb8888.
PixelFormat PixelFormat::ForDisplayDepth(int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16:
            return Rgb565();
        case 24:
            return Rgb888();
        default:
            return Xrgb8888();
    }
}

namespace {

// Works out the shifts and widths of the four masks once, so that ReadSpan and WriteSpan can build
// it before their loops and not recount mask bits for each pixel.
struct PackedLayout {
    Channel red, green, blue, alpha;
    explicit PackedLayout(const PixelFormat& format)
        : red(Channel::FromMask(format.redMask)),
          green(Channel::FromMask(format.greenMask)),
          blue(Channel::FromMask(format.blueMask)),
          alpha(Channel::FromMask(format.alphaMask)) {}
    // Uses Expand rather than Replicate, so white in a 5-bit channel reads back as 248. A format
    // without an alpha mask gives alpha 0.
    Rgba Unpack(uint32_t pixel) const {
        return {red.Expand(pixel), green.Expand(pixel), blue.Expand(pixel), alpha.Expand(pixel)};
    }
    uint32_t Pack(Rgba color) const {
        return red.Pack(color.red) | green.Pack(color.green) | blue.Pack(color.blue) |
               alpha.Pack(color.alpha);
    }
};

// Puts the pixel together byte by byte, lowest byte first, so the result depends on neither the
// machine's byte order nor alignment; a 24-bit pixel may start at an odd address. The bytes 34 12
// (hex) load as 0x1234.
uint32_t LoadPacked(const uint8_t* p, int bitsPerPixel) {
    switch (bitsPerPixel) {
        case 16:
            return static_cast<uint32_t>(p[0] | (p[1] << 8));
        case 24:
            return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16));
        default:
            // Each byte is widened to unsigned before the shift, because the top byte shifted by
            // 24 as an int could run into the sign bit.
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
}

// The inverse of LoadPacked. It writes exactly the pixel's own two, three or four bytes, since a
// wider store would spoil the next pixel or run past the end of the storage.
void StorePacked(uint8_t* p, int bitsPerPixel, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    if (bitsPerPixel >= 24) {
        p[2] = static_cast<uint8_t>(value >> 16);
    }
    if (bitsPerPixel == 32) {
        p[3] = static_cast<uint8_t>(value >> 24);
    }
}

// Indexed pixels are packed from the most significant bits of each byte.
uint32_t LoadIndex(const uint8_t* row, int x, int bitsPerPixel) {
    // Needs a depth that divides eight; the indexed depths MakeBitmap accepts are 1, 4 and 8.
    const int perByte = 8 / bitsPerPixel;
    // At 4 bits, x = 2 lies in byte 1 with shift 4, the high half, and x = 3 in the same byte with
    // shift 0.
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    return (row[x / perByte] >> shift) & ((1u << bitsPerPixel) - 1);
}

void StoreIndex(uint8_t* row, int x, int bitsPerPixel, uint32_t index) {
    const int perByte = 8 / bitsPerPixel;
    const int shift = 8 - bitsPerPixel * (x % perByte + 1);
    // Only the pixel's own bits are replaced, as its neighbours share the byte. Storing index 5 at
    // x = 2 in a 4-bit row turns 0xAB into 0x5B. Index bits beyond the field are masked off.
    const uint32_t fieldMask = ((1u << bitsPerPixel) - 1) << shift;
    uint8_t& byte = row[x / perByte];
    byte = static_cast<uint8_t>((byte & ~fieldMask) | ((index << shift) & fieldMask));
}

// The reserved byte of the quad is not passed on; alpha is always 0, as in packed formats without
// alpha.
Rgba FromQuad(const RGBQUAD& quad) {
    return {quad.rgbRed, quad.rgbGreen, quad.rgbBlue, 0};
}

}  // namespace

// Searches the whole table for the smallest squared distance in red, green and blue, ignoring
// alpha. An empty table gives index 0.
uint32_t BitmapRecord::NearestIndex(Rgba color) const {
    uint32_t best = 0;
    // Above any possible distance, which is at most 3 * 255 * 255 = 195075, so the first entry is
    // always taken.
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < colorTable.size(); ++i) {
        const int dr = colorTable[i].rgbRed - color.red;
        const int dg = colorTable[i].rgbGreen - color.green;
        const int db = colorTable[i].rgbBlue - color.blue;
        const int distance = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win among equal or duplicate colours.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

// Does no clipping: the caller must keep y and the columns from x to x + count - 1 inside the
// bitmap.
void BitmapRecord::ReadSpan(int x, int y, int count, Rgba* out) const {
    const uint8_t* row = Row(y);
    if (format.Indexed()) {
        for (int i = 0; i < count; ++i) {
            const uint32_t index = LoadIndex(row, x + i, format.bitsPerPixel);
            // The index comes from pixel data and may exceed a short colour table; such a pixel
            // reads as a default Rgba.
            out[i] = index < colorTable.size() ? FromQuad(colorTable[index]) : Rgba{};
        }
        return;
    }
    const PackedLayout layout(format);
    const int bytes = format.bitsPerPixel / 8;
    const uint8_t* p = row + static_cast<ptrdiff_t>(x) * bytes;
    for (int i = 0; i < count; ++i, p += bytes) {
        out[i] = layout.Unpack(LoadPacked(p, format.bitsPerPixel));
    }
}

// Needs the same clipped range as ReadSpan. Colours the format cannot hold are changed: packed
// formats truncate each channel, and indexed ones take the nearest table entry, at the cost of a
// table search per pixel.
void BitmapRecord::WriteSpan(int x, int y, int count, const Rgba* in) {
    uint8_t* row = Row(y);
    if (format.Indexed()) {
        for (int i = 0; i < count; ++i) {
            StoreIndex(row, x + i, format.bitsPerPixel, NearestIndex(in[i]));
        }
        return;
    }
    const PackedLayout layout(format);
    const int bytes = format.bitsPerPixel / 8;
    uint8_t* p = row + static_cast<ptrdiff_t>(x) * bytes;
    for (int i = 0; i < count; ++i, p += bytes) {
        StorePacked(p, format.bitsPerPixel, layout.Pack(in[i]));
    }
}

Rgba BitmapRecord::Read(int x, int y) const {
    Rgba color;
    ReadSpan(x, y, 1, &color);
    return color;
}

void BitmapRecord::Write(int x, int y, Rgba color) {
    WriteSpan(x, y, 1, &color);
}

// Returns null for a size or depth it does not support. Otherwise all pixels start as zero bytes,
// and an indexed bitmap gets a full table of black entries, 16 of them at 4 bits, which the caller
// can then replace.
std::unique_ptr<BitmapRecord> MakeBitmap(int width, int height, const PixelFormat& format, bool topDown,
                                         bool dibSection) {
    // Far beyond any picture the engine makes, and small enough that a row count times a stride
    // never overflows.
    constexpr int64_t maximumPixels = int64_t{1} << 26;
    // The product is formed in 64 bits, since two large ints could overflow before the comparison.
    // The limit on each side also stops long, thin shapes that the pixel count alone would let
    // through.
    if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > maximumPixels ||
        width > (1 << 20) || height > (1 << 20)) {
        return nullptr;
    }
    switch (format.bitsPerPixel) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return nullptr;
    }
    auto bitmap = std::make_unique<BitmapRecord>();
    bitmap->width = width;
    bitmap->height = height;
    bitmap->format = format;
    if (format.Indexed()) {
        bitmap->colorTable.assign(size_t{1} << format.bitsPerPixel, RGBQUAD{0, 0, 0, 0});
    }
    bitmap->stride = DibStride(width, format.bitsPerPixel);
    bitmap->storage.assign(static_cast<size_t>(bitmap->stride) * static_cast<size_t>(height), 0);
    // Points into the record's own storage, so anything that reallocates the storage must set this
    // again.
    bitmap->bits = bitmap->storage.data();
    bitmap->topDown = topDown;
    bitmap->dibSection = dibSection;
    return bitmap;
}

}  // namespace gdi_internal
