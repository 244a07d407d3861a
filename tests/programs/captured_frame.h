// Reading back the frames the headless host captures: 24-bit bottom-up BMP files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace captured_frame {

// The channels of a 0x00RRGGBB pixel.
inline int Red(uint32_t pixel) {
    return static_cast<int>(pixel >> 16 & 0xFF);
}
inline int Green(uint32_t pixel) {
    return static_cast<int>(pixel >> 8 & 0xFF);
}
inline int Blue(uint32_t pixel) {
    return static_cast<int>(pixel & 0xFF);
}

struct Bmp {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline uint32_t Little(const std::vector<uint8_t>& bytes, size_t at, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = value << 8 | bytes[at + static_cast<size_t>(i)];
    }
    return value;
}

// The picture of a captured frame; empty when the file is not such a BMP or is cut short.
inline Bmp ReadCapture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Bmp bmp;
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Little(bytes, 28, 2) != 24) {
        return bmp;
    }
    const uint32_t offset = Little(bytes, 10, 4);
    const int width = static_cast<int>(Little(bytes, 18, 4));
    const int height = static_cast<int>(Little(bytes, 22, 4));
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (width <= 0 || height <= 0 || offset + stride * height > bytes.size()) {
        return bmp;
    }
    bmp.width = width;
    bmp.height = height;
    for (int y = 0; y < height; ++y) {
        const size_t row = offset + stride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            bmp.pixels.push_back(Little(bytes, row + static_cast<size_t>(x) * 3, 3));
        }
    }
    return bmp;
}

}  // namespace captured_frame
