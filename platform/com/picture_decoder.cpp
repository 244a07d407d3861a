// The picture decoder: stb_image for the formats, and a walk over a GIF's blocks that clears the
// transparency flag of every graphic control extension before stb_image sees it.
#include "platform/com/picture_decoder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
// Far beyond any picture the engine loads; keeps a forged header from asking for gigabytes.
#define STBI_MAX_DIMENSIONS (1 << 14)
// stb_image 2.27 leaves parts of its JPEG decoder's state (Huffman tables a damaged file never
// defines) as malloc left them, and decodes with them: every block it allocates starts zeroed.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#include "stb_image.h"

namespace com_internal {
namespace {

bool IsGif(const uint8_t* data, size_t size) {
    return size >= 6 && std::memcmp(data, "GIF8", 4) == 0;
}

size_t ColorTableBytes(uint8_t packed) {
    return (packed & 0x80) != 0 ? 3 * (size_t{2} << (packed & 7)) : 0;
}

// Skips a chain of data sub-blocks (length byte, bytes, ..., 0); returns the position after it.
size_t SkipSubBlocks(const std::vector<uint8_t>& gif, size_t position) {
    while (position < gif.size()) {
        const uint8_t length = gif[position];
        position += 1 + length;
        if (length == 0) {
            break;
        }
    }
    return position;
}

// GIF transparency is not applied by the picture loader the engine was written for.
void ClearGifTransparency(std::vector<uint8_t>& gif) {
    if (gif.size() < 13) {
        return;
    }
    size_t position = 13 + ColorTableBytes(gif[10]);
    while (position < gif.size()) {
        const uint8_t introducer = gif[position];
        if (introducer == 0x21 && position + 1 < gif.size()) {
            const uint8_t label = gif[position + 1];
            position += 2;
            if (label == 0xF9 && position + 1 < gif.size() && gif[position] >= 1) {
                gif[position + 1] &= static_cast<uint8_t>(~1u);
            }
            position = SkipSubBlocks(gif, position);
        } else if (introducer == 0x2C && position + 10 <= gif.size()) {
            position += 10 + ColorTableBytes(gif[position + 9]) + 1;  // descriptor, table, code size
            position = SkipSubBlocks(gif, position);
        } else {
            return;  // the trailer, or something that is not a block
        }
    }
}

bool IsJpeg(const uint8_t* data, size_t size) {
    return size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
}

// stb_image 2.27 writes past its table when a Huffman table (DHT segment) declares more than 256
// codes. Every DHT segment the decoder can reach begins with the bytes FF C4 (entropy-coded data
// never holds them), so checking each occurrence before decoding keeps the overrun away.
bool HuffmanTablesFit(const uint8_t* data, size_t size) {
    for (size_t marker = 0; marker + 4 <= size; ++marker) {
        if (data[marker] != 0xFF || data[marker + 1] != 0xC4) {
            continue;
        }
        const size_t length = static_cast<size_t>(data[marker + 2] << 8 | data[marker + 3]);
        size_t position = marker + 4;
        const size_t end = std::min(size, marker + 2 + length);
        while (position + 17 <= end) {
            size_t codes = 0;
            for (size_t i = 1; i <= 16; ++i) {
                codes += data[position + i];
            }
            if (codes > 256) {
                return false;
            }
            position += 17 + codes;
        }
    }
    return true;
}

// 16 million pixels (4096 x 4096, 64 MB decoded): far beyond any picture a game of this engine
// loads. A header is read before any pixel, so a few forged bytes cannot ask for a gigabyte.
constexpr int64_t MaxPixels = int64_t{1} << 24;

std::optional<DecodedPicture> Decode(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        return std::nullopt;
    }
    int width = 0, height = 0, channels = 0;
    if (stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) == 0 ||
        int64_t{width} * height > MaxPixels) {
        return std::nullopt;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (pixels == nullptr) {
        return std::nullopt;
    }
    DecodedPicture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    return picture;
}

// stb_image 2.27 does not clear its decoder state, so a scan that names a Huffman table no DHT
// segment defined decodes with whatever the memory held. Walks the markers in order and refuses a
// scan whose components use a table not defined before it.
bool ScansUseDefinedTables(const uint8_t* data, size_t size) {
    bool defined[2][4] = {};  // [class: 0 DC, 1 AC][table id]
    size_t position = 2;      // after SOI
    while (position + 4 <= size) {
        if (data[position] != 0xFF) {
            return true;  // not a marker: stb_image finds its own fault here
        }
        const uint8_t marker = data[position + 1];
        if (marker == 0xFF) {
            ++position;  // fill byte
            continue;
        }
        if (marker == 0xD9) {
            return true;  // EOI
        }
        const size_t length = static_cast<size_t>(data[position + 2] << 8 | data[position + 3]);
        const size_t end = std::min(size, position + 2 + length);
        if (marker == 0xC4) {
            for (size_t table = position + 4; table + 17 <= end;) {
                defined[(data[table] >> 4) & 1][data[table] & 3] = true;
                size_t codes = 0;
                for (size_t i = 1; i <= 16; ++i) {
                    codes += data[table + i];
                }
                table += 17 + codes;
            }
        } else if (marker == 0xDA && position + 5 <= end) {
            const size_t components = data[position + 4];
            const size_t spectrum = position + 5 + 2 * components;
            if (spectrum + 2 > end) {
                return true;
            }
            const bool usesDc = data[spectrum] == 0;
            const bool usesAc = data[spectrum + 1] != 0;
            for (size_t c = 0; c < components; ++c) {
                const uint8_t tables = data[position + 6 + 2 * c];
                if ((usesDc && !defined[0][(tables >> 4) & 3]) || (usesAc && !defined[1][tables & 3])) {
                    return false;
                }
            }
            // Past the entropy-coded data to the next marker (FF 00 and the restart markers are data).
            position = end;
            while (position + 1 < size && !(data[position] == 0xFF && data[position + 1] != 0 &&
                                            (data[position + 1] < 0xD0 || data[position + 1] > 0xD7))) {
                ++position;
            }
            continue;
        }
        position = end;
    }
    return true;
}

bool IsPng(const uint8_t* data, size_t size) {
    static constexpr uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= 8 && std::equal(signature, signature + 8, data);
}

// stb_image 2.27 grows its buffer for a PNG's image data to the size a chunk claims before it reads
// the chunk, so a few bytes claiming two gigabytes allocate them. Refuses a chunk that claims more
// bytes than the file holds.
bool PngChunksFit(const uint8_t* data, size_t size) {
    size_t position = 8;
    while (position + 12 <= size) {
        const size_t length = static_cast<size_t>(data[position]) << 24 |
                              static_cast<size_t>(data[position + 1]) << 16 |
                              static_cast<size_t>(data[position + 2]) << 8 | data[position + 3];
        if (length > size - position - 12) {
            return false;
        }
        if (std::equal(data + position + 4, data + position + 8, "IEND")) {
            return true;
        }
        position += 12 + length;
    }
    return true;
}

}  // namespace

std::optional<DecodedPicture> DecodePicture(const uint8_t* data, size_t size) {
    if (data != nullptr && IsPng(data, size) && !PngChunksFit(data, size)) {
        return std::nullopt;
    }
    if (data != nullptr && IsJpeg(data, size) &&
        (!HuffmanTablesFit(data, size) || !ScansUseDefinedTables(data, size))) {
        return std::nullopt;
    }
    if (data != nullptr && IsGif(data, size)) {
        std::vector<uint8_t> gif(data, data + size);
        ClearGifTransparency(gif);
        return Decode(gif.data(), gif.size());
    }
    return Decode(data, size);
}

}  // namespace com_internal
