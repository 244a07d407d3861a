// Fuzz harness for the BMP reader behind LoadImageA: any bytes either give a bitmap whose every
// pixel can be read, or none.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/bmp_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::unique_ptr<gdi_internal::BitmapRecord> bitmap = gdi_internal::DecodeBmp(data, size);
    if (!bitmap) {
        return 0;
    }
    // Touch every row through the colour table or the masks, as BitBlt and GetDIBits do.
    std::vector<gdi_internal::Rgba> row(static_cast<size_t>(bitmap->width));
    unsigned sum = 0;
    for (int y = 0; y < bitmap->height; ++y) {
        bitmap->ReadSpan(0, y, bitmap->width, row.data());
        sum += row.front().red + row.back().blue;
    }
    return sum == 0xFFFFFFFF ? 1 : 0;
}
