// Turns the bytes of a picture file (JPEG, GIF, PNG or BMP) into RGBA pixels, with stb_image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace com_internal {

struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // top row first, 4 bytes a pixel
};

// A GIF gives its first frame with transparency switched off, so that a transparent index keeps
// its palette colour. Null for anything that does not decode.
std::optional<DecodedPicture> DecodePicture(const uint8_t* data, size_t size);

}  // namespace com_internal
