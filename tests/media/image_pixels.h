// Reading and writing single image pixels in the image tests, as one comparable value, a
// one-row image of given pixels, and the filter area set and checked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/media/image.h"

namespace image_test {

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

inline void PrintTo(const Pixel& p, std::ostream* os) {
    *os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

inline Pixel Read(ImageQ& image, int x, int y) {
    Pixel p{-1, -1, -1, -1};
    image.GetPixel(x, y, &p.r, &p.g, &p.b, &p.a);
    return p;
}

inline void Write(ImageQ& image, int x, int y, const Pixel& p) {
    image.SetPixel(x, y, p.r, p.g, p.b, p.a);
}

// A one-row image holding the given pixels, with alpha so that every channel is kept on 32 bits.
struct Row {
    explicit Row(const std::vector<Pixel>& pixels, uint32_t options = IMGOPT_ALPHA) {
        image.Create(static_cast<int>(pixels.size()), 1, options);
        for (size_t i = 0; i < pixels.size(); ++i) {
            Write(image, static_cast<int>(i), 0, pixels[i]);
        }
    }
    ~Row() { image.Destroy(); }
    Row(const Row&) = delete;
    Row& operator=(const Row&) = delete;
    Pixel operator[](int x) { return Read(image, x, 0); }
    ImageQ image;
};

inline void SetFilterArea(ImageQ& image, int left, int top, int right, int bottom) {
    image.filterArea[0] = left, image.filterArea[1] = top, image.filterArea[2] = right,
    image.filterArea[3] = bottom;
}

inline void ExpectWholeFilterArea(const ImageQ& image) {
    EXPECT_EQ(std::vector<int>(image.filterArea, image.filterArea + 4),
              (std::vector<int>{0, 0, image.width, image.height}));
}

}  // namespace image_test
