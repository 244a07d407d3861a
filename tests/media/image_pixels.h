// Reading and writing single image pixels in the image tests, as one comparable value.
#pragma once

#include <ostream>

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

}  // namespace image_test
