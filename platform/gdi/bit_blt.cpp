// BitBlt: copies a rectangle between two contexts' pictures, converting between their layouts.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_objects.h"

namespace gdi_internal {
namespace {

struct Copy {
    int x, y, width, height, sourceX, sourceY;
};

// Clips the copy to both pictures, moving the other rectangle with each cut edge.
bool ClipCopy(Copy& copy, const BitmapRecord& destination, const BitmapRecord& source) {
    // Cuts off what lies before the picture's edge and moves the other rectangle by as much: x -3,
    // sourceX 0 and width 10 become 0, 3 and 7. The second call for each axis can only raise the
    // position fixed by the first, so both end at zero or above.
    auto cutLeading = [&](int& position, int& otherPosition, int& extent) {
        if (position < 0) {
            otherPosition -= position;
            extent += position;
            position = 0;
        }
    };
    cutLeading(copy.x, copy.sourceX, copy.width);
    cutLeading(copy.sourceX, copy.x, copy.width);
    cutLeading(copy.y, copy.sourceY, copy.height);
    cutLeading(copy.sourceY, copy.y, copy.height);
    // A rectangle wholly outside either picture leaves zero or a negative extent here, which the
    // return value reports as nothing to copy.
    copy.width = std::min({copy.width, destination.width - copy.x, source.width - copy.sourceX});
    copy.height = std::min({copy.height, destination.height - copy.y, source.height - copy.sourceY});
    return copy.width > 0 && copy.height > 0;
}

// Indexed pixels mean the same colours only under identical tables. The sizes are compared first,
// so memcmp stays inside both tables.
bool SameLayout(const BitmapRecord& a, const BitmapRecord& b) {
    return a.format == b.format &&
           (!a.format.Indexed() || (a.colorTable.size() == b.colorTable.size() &&
                                    std::memcmp(a.colorTable.data(), b.colorTable.data(),
                                                a.colorTable.size() * sizeof(RGBQUAD)) == 0));
}

void CopyRows(const BitmapRecord& source, BitmapRecord& destination, const Copy& copy) {
    const bool overlapping = source.bits == destination.bits;
    // Below 8 bits several pixels share a byte, so a column has no byte address of its own and the
    // copy goes through ReadSpan and WriteSpan.
    const bool bytewise = SameLayout(source, destination) && source.format.bitsPerPixel >= 8;
    const int bytesPerPixel = source.format.bitsPerPixel / 8;
    std::vector<Rgba> span(static_cast<size_t>(copy.width));
    // A picture copied into itself lower down is copied from the bottom row up.
    const bool upwards = overlapping && copy.y > copy.sourceY;
    for (int i = 0; i < copy.height; ++i) {
        const int row = upwards ? copy.height - 1 - i : i;
        if (bytewise) {
            // Within one picture the two spans may overlap on the same row, which memmove allows.
            // Row order handles the vertical case: moving rows 0 to 9 down by 2 from the top would
            // overwrite row 2 before it was read.
            std::memmove(
                destination.Row(copy.y + row) + static_cast<ptrdiff_t>(copy.x) * bytesPerPixel,
                source.Row(copy.sourceY + row) + static_cast<ptrdiff_t>(copy.sourceX) * bytesPerPixel,
                static_cast<size_t>(copy.width) * bytesPerPixel);
        } else {
            source.ReadSpan(copy.sourceX, copy.sourceY + row, copy.width, span.data());
            destination.WriteSpan(copy.x, copy.y + row, copy.width, span.data());
        }
    }
}

}  // namespace
}  // namespace gdi_internal

using namespace gdi_internal;

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    BitmapRecord* to = DrawingTarget(destination);
    const BitmapRecord* from = DrawingTarget(source);
    if (rop != SRCCOPY || to == nullptr || from == nullptr || width < 0 || height < 0) {
        return FALSE;
    }
    Copy copy{x, y, width, height, sourceX, sourceY};
    // A copy clipped away to nothing still counts as success.
    if (ClipCopy(copy, *to, *from)) {
        CopyRows(*from, *to, copy);
    }
    return TRUE;
}
