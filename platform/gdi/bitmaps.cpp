// Bitmaps: device-dependent bitmaps and DIB sections, their description (GetObjectA), their pixels
// read back as a DIB (GetDIBits) and their colour table, copies, stock objects and deletion.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace gdi_internal {
namespace {

// Device-dependent bitmaps report rows padded to 2 bytes, as the display drivers lay them out.
int DdbWidthBytes(int width, int bitsPerPixel) {
    // Rounds the row's bits up to whole 16-bit words: 3 pixels of 8 bits are 24 bits, which take 2
    // words, or 4 bytes.
    return ((width * bitsPerPixel + 15) / 16) * 2;
}

// Steps by the header's own biSize, so the longer header versions are passed over whole.
const uint8_t* AfterHeader(const BITMAPINFO* info) {
    return reinterpret_cast<const uint8_t*>(info) + info->bmiHeader.biSize;
}

// Copied bytewise because the address need not be aligned for a 32-bit read.
uint32_t LoadDword(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// The pixel layout a BITMAPINFO describes; the masks of BI_BITFIELDS follow a 40-byte header and
// sit inside the larger ones.
std::optional<PixelFormat> FormatOfInfo(const BITMAPINFO* info) {
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const int bits = header.biBitCount;
    // A shorter header does not hold all the fields used here.
    if (header.biSize < sizeof(BITMAPINFOHEADER)) {
        return std::nullopt;
    }
    if (header.biCompression == BI_RGB) {
        switch (bits) {
            case 1:
            case 4:
            case 8:
                return PixelFormat::Indexed(bits);
            case 16:
                return PixelFormat::Rgb555();
            case 24:
                return PixelFormat::Rgb888();
            case 32:
                return PixelFormat::Xrgb8888();
            default:
                return std::nullopt;
        }
    }
    if (header.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)) {
        const uint8_t* masks = reinterpret_cast<const uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
        PixelFormat format{bits, LoadDword(masks), LoadDword(masks + 4), LoadDword(masks + 8), 0};
        // Each colour needs at least one bit, so a layout missing a mask is refused.
        if (format.redMask == 0 || format.greenMask == 0 || format.blueMask == 0) {
            return std::nullopt;
        }
        return format;
    }
    return std::nullopt;
}

// Where the colour table starts: after the header, and after the masks of a 40-byte BITFIELDS one.
RGBQUAD* ColorTableOf(BITMAPINFO* info) {
    // Both callers come here only for indexed formats, which FormatOfInfo accepts only as BI_RGB,
    // so no masks stand between header and table. The caller's memory must have room for the whole
    // table.
    uint8_t* table = reinterpret_cast<uint8_t*>(info) + info->bmiHeader.biSize;
    return reinterpret_cast<RGBQUAD*>(table);
}

// These are the layouts FormatOfInfo can yield from BI_RGB. Any other, such as 16-bit 5-6-5, has
// to be described with BI_BITFIELDS for its masks to be known.
bool IsDefaultRgbLayout(const PixelFormat& format) {
    return format == PixelFormat::Rgb555() || format == PixelFormat::Rgb888() ||
           format == PixelFormat::Xrgb8888() || format.Indexed();
}

// biSize is the caller's and must be set beforehand; the rest is overwritten. The height comes out
// positive, which means bottom-up, so GetObjectA negates it afterwards for a top-down section.
void FillHeader(const BitmapRecord& bitmap, BITMAPINFOHEADER& header) {
    const DWORD size = header.biSize;
    header = BITMAPINFOHEADER{};
    header.biSize = size;
    header.biWidth = bitmap.width;
    header.biHeight = bitmap.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitmap.format.bitsPerPixel);
    header.biCompression = IsDefaultRgbLayout(bitmap.format) ? BI_RGB : BI_BITFIELDS;
    header.biSizeImage = static_cast<DWORD>(DibStride(bitmap.width, bitmap.format.bitsPerPixel)) *
                         static_cast<DWORD>(bitmap.height);
}

// Goes row by row through Row, so the two bitmaps may differ in stride. Both must have the same
// pixel format, and the target at least as many rows as the source.
void CopyPixels(const BitmapRecord& from, BitmapRecord& to) {
    const size_t rowBytes = static_cast<size_t>(DibStride(from.width, from.format.bitsPerPixel));
    for (int y = 0; y < from.height; ++y) {
        std::memcpy(to.Row(y), from.Row(y), std::min(rowBytes, static_cast<size_t>(to.stride)));
    }
}

// Each brush is made when first asked for and its handle kept, so later calls return the same one
// and IsStockBrush can compare handles. The index must be 0 to 5, which GetStockObject checks.
HGDIOBJ StockBrush(int index) {
    static HGDIOBJ brushes[6] = {};
    static const COLORREF colors[6] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                       RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(0, 0, 0)};
    if (brushes[index] == nullptr) {
        brushes[index] = AddBrush(BrushRecord{colors[index], index == NULL_BRUSH});
    }
    return brushes[index];
}

// Asking StockBrush for each index creates those not yet made, so the first deletion of a brush
// may add stock brushes.
bool IsStockBrush(HGDIOBJ object) {
    for (int i = WHITE_BRUSH; i <= NULL_BRUSH; ++i) {
        if (StockBrush(i) == object) {
            return true;
        }
    }
    return false;
}

// GetDIBits with a buffer: the bitmap's rows in the layout the header asks for.
int CopyOutDibRows(const BitmapRecord& bitmap, UINT startScan, UINT scanLines, uint8_t* out,
                   BITMAPINFO* info) {
    const std::optional<PixelFormat> format = FormatOfInfo(info);
    BITMAPINFOHEADER& header = info->bmiHeader;
    // True-colour pixels are not matched to a palette, so an indexed result needs an indexed
    // bitmap.
    if (!format || header.biWidth <= 0 || header.biHeight == 0 ||
        (format->Indexed() && !bitmap.format.Indexed())) {
        return 0;
    }
    const int width = header.biWidth;
    const int rows = header.biHeight > 0 ? header.biHeight : -header.biHeight;
    // Limits the request to 67,108,864 pixels. The product is taken in 64 bits because it may not
    // fit in an int.
    if (static_cast<int64_t>(width) * rows > (int64_t{1} << 26)) {
        return 0;
    }
    const bool bottomUp = header.biHeight > 0;
    const int stride = DibStride(width, format->bitsPerPixel);

    // A one-row picture that is pointed at each output row in turn, which is why WriteSpan below
    // writes at row 0.
    BitmapRecord target;
    target.width = width;
    target.height = 1;
    target.format = *format;
    target.stride = stride;
    if (format->Indexed()) {
        // The bitmap's own table, so indices come out unchanged.
        target.colorTable = bitmap.colorTable;
        // Cut or padded with black to the full size for the depth asked for, 256 entries at 8
        // bits. The caller's buffer must have room for all of them after the header, whatever its
        // biClrUsed says.
        target.colorTable.resize(size_t{1} << format->bitsPerPixel, RGBQUAD{0, 0, 0, 0});
        std::copy(target.colorTable.begin(), target.colorTable.end(), ColorTableOf(info));
    }
    std::vector<Rgba> span(static_cast<size_t>(width));
    const UINT lastScan = std::min<UINT>(startScan + scanLines, static_cast<UINT>(rows));
    int copied = 0;
    // Output starts at the beginning of the buffer whatever startScan is. A startScan at or past
    // lastScan copies nothing and returns 0.
    for (UINT scan = startScan; scan < lastScan; ++scan, ++copied) {
        const int fromTop = bottomUp ? rows - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        // For 10 rows asked of a bitmap 8 high, bottom-up scan 0 has fromTop 9 and reads row 7,
        // the bitmap's last; fromTop 0 gives -2, which is outside it.
        const int sourceY = fromTop - (rows - bitmap.height);  // rows line up at the bottom
        target.bits = out + static_cast<ptrdiff_t>(copied) * stride;
        // Clears the row's padding and whatever the bitmap does not cover. Rows outside the bitmap
        // stay zero and still count in the result.
        std::memset(target.bits, 0, static_cast<size_t>(stride));
        if (sourceY < 0 || sourceY >= bitmap.height) {
            continue;
        }
        // At equal depth the indices are copied as they are. The shorter stride bounds the copy,
        // as the two widths may differ.
        if (format->Indexed() && bitmap.format.bitsPerPixel == format->bitsPerPixel) {
            std::memcpy(target.bits, bitmap.Row(sourceY),
                        static_cast<size_t>(std::min(stride, bitmap.stride)));
        } else {
            // Resets the span, or pixels of the row before would show to the right of a bitmap
            // narrower than the request.
            std::fill(span.begin(), span.end(), Rgba{});
            bitmap.ReadSpan(0, sourceY, std::min(width, bitmap.width), span.data());
            target.WriteSpan(0, 0, width, span.data());
        }
    }
    // The size of the whole image described by the header, not just of the scans copied by this
    // call.
    header.biSizeImage = static_cast<DWORD>(stride) * static_cast<DWORD>(rows);
    return copied;
}

}  // namespace
}  // namespace gdi_internal

using namespace gdi_internal;

HGDIOBJ GetStockObject(int index) {
    // Keeps the index within StockBrush's arrays; other stock objects are answered with null.
    if (index < WHITE_BRUSH || index > NULL_BRUSH) {
        return nullptr;
    }
    return StockBrush(index);
}

BOOL DeleteObject(HGDIOBJ object) {
    if (BitmapRecord* bitmap = FindBitmap(object)) {
        // Deleting a stock bitmap or brush reports success but leaves it in place, since its
        // handle is shared.
        if (bitmap->stock) {
            return TRUE;
        }
        // A bitmap still selected into a context stays alive.
        if (bitmap->selectedInto != nullptr && FindDc(bitmap->selectedInto) != nullptr) {
            // The FindDc test matters for a context that no longer exists: its old handle in
            // selectedInto does not keep the bitmap from being deleted.
            return FALSE;
        }
        RemoveObject(object);
        return TRUE;
    }
    if (IsBrush(object)) {
        if (!IsStockBrush(object)) {
            RemoveObject(object);
        }
        return TRUE;
    }
    return FALSE;
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    const BitmapRecord* bitmap = FindBitmap(object);
    if (bitmap == nullptr) {
        return 0;
    }
    const int fullSize =
        bitmap->dibSection ? static_cast<int>(sizeof(DIBSECTION)) : static_cast<int>(sizeof(BITMAP));
    // Without a buffer the answer is the size a full description needs, which is larger for a DIB
    // section.
    if (buffer == nullptr) {
        return fullSize;
    }
    if (size < static_cast<int>(sizeof(BITMAP))) {
        return 0;
    }
    BITMAP description{};
    description.bmWidth = bitmap->width;
    description.bmHeight = bitmap->height;
    description.bmWidthBytes = bitmap->dibSection ? DibStride(bitmap->width, bitmap->format.bitsPerPixel)
                                                  : DdbWidthBytes(bitmap->width, bitmap->format.bitsPerPixel);
    description.bmPlanes = 1;
    description.bmBitsPixel = static_cast<WORD>(bitmap->format.bitsPerPixel);
    description.bmBits = bitmap->dibSection ? bitmap->bits : nullptr;
    // A DIB section asked for with room for just a BITMAP gets that part alone, and the return
    // value tells the caller which was written.
    if (!bitmap->dibSection || size < static_cast<int>(sizeof(DIBSECTION))) {
        std::memcpy(buffer, &description, sizeof description);
        return sizeof(BITMAP);
    }
    DIBSECTION section{};
    section.dsBm = description;
    // Set first because FillHeader keeps biSize and clears the rest.
    section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    FillHeader(*bitmap, section.dsBmih);
    if (bitmap->topDown) {
        section.dsBmih.biHeight = -bitmap->height;
    }
    if (bitmap->format.Indexed()) {
        section.dsBmih.biClrUsed = static_cast<DWORD>(bitmap->colorTable.size());
    } else {
        section.dsBitfields[0] = bitmap->format.redMask;
        section.dsBitfields[1] = bitmap->format.greenMask;
        section.dsBitfields[2] = bitmap->format.blueMask;
    }
    std::memcpy(buffer, &section, sizeof section);
    return sizeof(DIBSECTION);
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    const DcRecord* dc = FindDc(hdc);
    if (dc == nullptr) {
        return nullptr;
    }
    PixelFormat format = dc->DeviceFormat();
    // A memory context passes on the format of the bitmap selected into it; any other context, or
    // one with no bitmap found, gives its device format.
    const BitmapRecord* selected = dc->kind == DcKind::Memory ? FindBitmap(dc->selected) : nullptr;
    if (selected != nullptr) {
        format = selected->format;
    }
    auto bitmap = MakeBitmap(width, height, format, true, false);
    if (bitmap && selected != nullptr && format.Indexed()) {
        // Indices copied between the two bitmaps then stand for the same colours.
        bitmap->colorTable = selected->colorTable;
    }
    return AddBitmap(std::move(bitmap));
}

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    (void)hdc;
    (void)offset;
    // Cleared before any check, so a failed call leaves the caller with null and not an old
    // pointer.
    if (bits != nullptr) {
        *bits = nullptr;
    }
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) {
        return nullptr;
    }
    const std::optional<PixelFormat> format = FormatOfInfo(info);
    const BITMAPINFOHEADER& header = info->bmiHeader;
    // INT32_MIN is refused because its negation, needed for the row count, does not fit in an int.
    if (!format || header.biHeight == 0 || header.biHeight == INT32_MIN) {
        return nullptr;
    }
    // A negative height means the first row in memory is the top one: -480 makes a top-down
    // picture of 480 rows.
    const bool topDown = header.biHeight < 0;
    auto bitmap =
        MakeBitmap(header.biWidth, topDown ? -header.biHeight : header.biHeight, *format, topDown, true);
    if (!bitmap) {
        return nullptr;
    }
    if (format->Indexed()) {
        const size_t available = bitmap->colorTable.size();
        // A biClrUsed of 0 stands for a full table. With 16 given for an 8-bit section the first
        // 16 entries are copied and the other 240 stay as MakeBitmap left them; a count above 256
        // is cut to 256.
        const size_t given =
            header.biClrUsed != 0 ? std::min<size_t>(header.biClrUsed, available) : available;
        const auto* table = reinterpret_cast<const RGBQUAD*>(AfterHeader(info));
        std::copy(table, table + given, bitmap->colorTable.begin());
    }
    // Read before the move, which leaves bitmap empty.
    void* pixels = bitmap->bits;
    const HBITMAP handle = AddBitmap(std::move(bitmap));
    if (bits != nullptr) {
        *bits = pixels;
    }
    return handle;
}

int GetDIBits(HDC hdc, HBITMAP handle, UINT startScan, UINT scanLines, LPVOID bits, LPBITMAPINFO info,
              UINT usage) {
    const BitmapRecord* bitmap = FindBitmap(handle);
    if (FindDc(hdc) == nullptr || bitmap == nullptr || info == nullptr || usage != DIB_RGB_COLORS ||
        info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER)) {
        return 0;
    }
    // Without a pixel buffer this is a query. A zero biBitCount asks for the bitmap's own
    // description; otherwise the header's layout is kept and its image size and, between indexed
    // formats, its colour table are filled in.
    if (bits == nullptr) {
        if (info->bmiHeader.biBitCount == 0) {
            // Header only: the caller's buffer may hold no colour table or masks.
            FillHeader(*bitmap, info->bmiHeader);
            return bitmap->height;
        }
        const std::optional<PixelFormat> format = FormatOfInfo(info);
        if (!format || info->bmiHeader.biWidth <= 0) {
            return 0;
        }
        const int rows = std::abs(info->bmiHeader.biHeight);
        info->bmiHeader.biSizeImage =
            static_cast<DWORD>(DibStride(info->bmiHeader.biWidth, format->bitsPerPixel)) *
            static_cast<DWORD>(rows);
        if (format->Indexed() && bitmap->format.Indexed()) {
            std::vector<RGBQUAD> table = bitmap->colorTable;
            // The same padding as in CopyOutDibRows, so a query and a real read give the same
            // table.
            table.resize(size_t{1} << format->bitsPerPixel, RGBQUAD{0, 0, 0, 0});
            std::copy(table.begin(), table.end(), ColorTableOf(info));
        }
        return rows;
    }
    return CopyOutDibRows(*bitmap, startScan, scanLines, static_cast<uint8_t*>(bits), info);
}

UINT GetDIBColorTable(HDC hdc, UINT start, UINT entries, RGBQUAD* colors) {
    const BitmapRecord* bitmap = DrawingTarget(hdc);
    // A start past the table ends here, so the subtraction below cannot wrap round. With 256
    // colours, start 250 and 10 entries asked for, 6 are copied.
    if (bitmap == nullptr || colors == nullptr || !bitmap->dibSection || !bitmap->format.Indexed() ||
        start >= bitmap->colorTable.size()) {
        return 0;
    }
    const UINT count = std::min<UINT>(entries, static_cast<UINT>(bitmap->colorTable.size()) - start);
    std::copy(bitmap->colorTable.begin() + start, bitmap->colorTable.begin() + start + count, colors);
    return count;
}

HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags) {
    const HGDIOBJ original = static_cast<HGDIOBJ>(image);
    const BitmapRecord* bitmap = FindBitmap(original);
    if (type != IMAGE_BITMAP || bitmap == nullptr || width < 0 || height < 0) {
        return nullptr;
    }
    // A zero width or height means the original's own.
    const bool sameSize = (width == 0 || width == bitmap->width) && (height == 0 || height == bitmap->height);
    if (!sameSize) {
        return nullptr;  // resizing copies are not made: nothing asks for them
    }
    if ((flags & LR_COPYRETURNORG) != 0) {
        // Since no resizing is done, the original already fits and its own handle is returned; no
        // copy is made and LR_COPYDELETEORG is not looked at.
        return image;
    }
    // The copy keeps the original's row order and is a DIB section if the flag asks for one or the
    // original is one.
    auto copy = MakeBitmap(bitmap->width, bitmap->height, bitmap->format, bitmap->topDown,
                           (flags & LR_CREATEDIBSECTION) != 0 || bitmap->dibSection);
    if (!copy) {
        return nullptr;
    }
    // CopyPixels moves raw indices, so the table must go with them for the colours to match.
    copy->colorTable = bitmap->colorTable;
    CopyPixels(*bitmap, *copy);
    const HBITMAP handle = AddBitmap(std::move(copy));
    // Done last because bitmap refers to the original's record. DeleteObject refuses an original
    // still selected into a live context; the copy is returned all the same.
    if ((flags & LR_COPYDELETEORG) != 0) {
        DeleteObject(original);
    }
    return handle;
}
