// The records behind GDI handles: bitmaps with their pixel layout, device contexts, brushes, and
// the tables that turn a handle into its record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"

namespace gdi_internal {

// One channel of a packed pixel: where it sits and how many bits wide it is.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    static Channel FromMask(uint32_t mask);
    // GDI widens by shifting (5 bits to 8 as << 3) and narrows by truncating.
    uint8_t Expand(uint32_t pixel) const;
    // Widens to the full range by repeating the channel's bits (a 4-bit 0xF becomes 0xFF), as
    // picture readers widen a file's bit fields.
    uint8_t Replicate(uint32_t pixel) const;
    uint32_t Pack(uint8_t value) const;
};

struct Rgba {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
};

// 1, 4 and 8 bits index a colour table; 16, 24 and 32 bits are packed by their masks.
struct PixelFormat {
    int bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;

    bool Indexed() const { return bitsPerPixel <= 8; }
    bool operator==(const PixelFormat&) const = default;

    static PixelFormat Indexed(int bitsPerPixel) { return {bitsPerPixel, 0, 0, 0, 0}; }
    static PixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F, 0}; }
    static PixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F, 0}; }
    static PixelFormat Rgb888() { return {24, 0xFF0000, 0x00FF00, 0x0000FF, 0}; }
    static PixelFormat Xrgb8888() { return {32, 0xFF0000, 0x00FF00, 0x0000FF, 0}; }
    // The format of device-dependent bitmaps on a display of this depth.
    static PixelFormat ForDisplayDepth(int bitsPerPixel);
};

// Rows of a DIB are padded to 4 bytes.
inline int DibStride(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) / 32) * 4;
}

struct BitmapRecord {
    int width = 0;
    int height = 0;
    PixelFormat format;
    std::vector<RGBQUAD> colorTable;  // 2^bits entries for indexed formats
    std::vector<uint8_t> storage;     // the pixels, unless they belong to someone else
    uint8_t* bits = nullptr;          // memory row 0
    int stride = 0;
    bool topDown = true;      // memory row 0 is the picture's top row
    bool dibSection = false;  // its bits are the caller's to see (GetObjectA's bmBits)
    bool stock = false;       // never deleted
    HDC selectedInto = nullptr;

    uint8_t* Row(int y) const { return bits + static_cast<ptrdiff_t>(topDown ? y : height - 1 - y) * stride; }
    Rgba Read(int x, int y) const;
    void Write(int x, int y, Rgba color);
    // Reads `count` pixels of row y from x into `out`, or writes them from `in`.
    void ReadSpan(int x, int y, int count, Rgba* out) const;
    void WriteSpan(int x, int y, int count, const Rgba* in);
    uint32_t NearestIndex(Rgba color) const;
};

// Makes a bitmap with its own zeroed pixels; null when the size is impossible or too large.
std::unique_ptr<BitmapRecord> MakeBitmap(int width, int height, const PixelFormat& format, bool topDown,
                                         bool dibSection);

enum class DcKind { Screen, Memory, Surface };

struct DcRecord {
    DcKind kind = DcKind::Memory;
    // What a compatible bitmap looks like; a screen context (or one made from it) follows the display.
    bool followsDisplay = true;
    PixelFormat deviceFormat;
    HBITMAP selected = nullptr;                 // memory contexts
    std::unique_ptr<BitmapRecord> surfaceView;  // surface contexts: the surface's own memory
    int backgroundMode = OPAQUE;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF backgroundColor = RGB(255, 255, 255);

    PixelFormat DeviceFormat() const;
};

struct BrushRecord {
    COLORREF color = 0;
    bool hollow = false;
};

// Handle tables. Each handle is a number never given out twice.
HBITMAP AddBitmap(std::unique_ptr<BitmapRecord> bitmap);
BitmapRecord* FindBitmap(HGDIOBJ handle);
bool IsBrush(HGDIOBJ handle);
void RemoveObject(HGDIOBJ handle);
HGDIOBJ AddBrush(BrushRecord brush);

HDC AddDc(std::unique_ptr<DcRecord> dc);
DcRecord* FindDc(HDC handle);
void RemoveDc(HDC handle);

// The 1 x 1 monochrome bitmap every memory context starts with.
HBITMAP StockBitmap();

// The picture a context draws into: the selected bitmap or the surface; null for the screen.
BitmapRecord* DrawingTarget(HDC handle);

}  // namespace gdi_internal
