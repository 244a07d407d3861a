// Windows GDI as the engine uses it: device contexts on surfaces, memory and the screen, bitmaps
// (device-dependent and DIB sections), BitBlt with format conversion, DIB read-back, text in the
// default system font, and BMP loading through LoadImageA.
//
// Handles are small numbers that name records in the layer's own tables, never pointers to
// them, so a handle that was deleted (or never existed) is refused instead of being followed.
// Everything runs on the one engine thread; nothing here locks.
#pragma once

#include "platform/win32/windows_types.h"

// ---- Structures ---------------------------------------------------------------------------

#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
using LPBITMAPINFOHEADER = BITMAPINFOHEADER*;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// The colour table (or the three BI_BITFIELDS masks) follows the header; callers allocate room
// for as many entries as the bit count needs.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44);
using LPBITMAPINFO = BITMAPINFO*;

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;  // null for a device-dependent bitmap
};

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

// ---- Constants ----------------------------------------------------------------------------

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// GetDeviceCaps indices
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// GetStockObject
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;

// LoadImageA and CopyImage
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_MONOCHROME = 0x0001;
constexpr UINT LR_COPYRETURNORG = 0x0004;
constexpr UINT LR_COPYDELETEORG = 0x0008;
constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// ---- Device contexts ----------------------------------------------------------------------

// The screen's context (hwnd null) or a window's, which is the screen's too: it reports the
// display mode and holds no pixels of its own.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// A memory context compatible with `hdc` (null: the screen), holding a 1 x 1 monochrome stock
// bitmap until another is selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Selects a bitmap into a memory context and returns the one it held; only bitmaps are selected.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
int GetDeviceCaps(HDC hdc, int index);

int SetBkMode(HDC hdc, int mode);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
// Draws in the context's default font (a sans-serif face about 16 pixels high), top-left at
// (x, y): only glyph pixels in TRANSPARENT mode, the text's cell filled first in OPAQUE mode.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int length);

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop);

// ---- Objects ------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, LPBITMAPINFO info,
              UINT usage);
UINT GetDIBColorTable(HDC hdc, UINT start, UINT entries, RGBQUAD* colors);

// ---- Images -------------------------------------------------------------------------------

// Bitmaps from BMP files only (LR_LOADFROMFILE): with LR_CREATEDIBSECTION a bottom-up DIB section
// at the file's depth (1, 4 and 8 bits with their colour table, 16 bits as 5-5-5, 24 and 32 bits),
// otherwise a device-dependent bitmap at the display depth. A broken file gives null.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
// Copies a bitmap; with LR_COPYRETURNORG (and the same size) the original itself comes back.
HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags);
