// Fuzz harness for OleLoadPicture's decoder (stb_image, after the GIF transparency pass): any
// bytes either give a picture of the size it claims, or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/com/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto picture = com_internal::DecodePicture(data, size);
    if (picture && picture->rgba.size() != static_cast<size_t>(picture->width) * picture->height * 4) {
        std::abort();
    }
    return 0;
}
