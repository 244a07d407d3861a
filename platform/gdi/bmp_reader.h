// Reads a BMP file held in memory into a bottom-up DIB section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/gdi/gdi_objects.h"

namespace gdi_internal {

// Headers of 12 (OS/2), 16 and 64 (OS/2 2.x), 40, 52, 56, 108 and 124 bytes; 1, 4 and 8 bits with
// their colour table (RLE4 and RLE8 expanded), 16 bits as 5-5-5, 24 bits, and 32 bits with the
// fourth byte as stored (BI_BITFIELDS pictures are repacked, alpha from an alpha mask or 0).
// Anything inconsistent gives null: a header or mask that cannot be, a palette or pixel data that
// runs past the offset or the file, a run that leaves the picture, an index past the palette.
// Reads nothing outside [data, data + size).
std::unique_ptr<BitmapRecord> DecodeBmp(const uint8_t* data, size_t size);

}  // namespace gdi_internal
