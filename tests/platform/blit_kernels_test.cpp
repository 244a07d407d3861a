// The stretch kernels' vector loops against the portable ones: random pictures stretched up and
// down by odd factors, clipped, at every pixel format, must give the same bytes either way.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ddraw/blit.h"
#include "platform/ddraw/pixel_format.h"

namespace {

using ddraw_internal::PixelFormat;

struct Picture {
    int width, height, pitch;
    std::vector<uint8_t> bytes;
    Picture(int w, int h, int bytesPerPixel, std::mt19937& random)
        : width(w), height(h), pitch(w * bytesPerPixel + 6), bytes(static_cast<size_t>(pitch) * h) {
        for (uint8_t& byte : bytes) {
            byte = static_cast<uint8_t>(random());
        }
    }
};

TEST(BlitKernels, VectorStretchesGiveThePortablePixels) {
    std::mt19937 random(404);
    const PixelFormat formats[] = {ddraw_internal::Rgb565(), ddraw_internal::Rgb555(),
                                   ddraw_internal::Xrgb8888(), ddraw_internal::Argb8888(),
                                   ddraw_internal::Rgb888()};
    for (const PixelFormat& format : formats) {
        for (int n = 0; n < 40; ++n) {
            const int sourceWidth = 1 + static_cast<int>(random() % 90),
                      sourceHeight = 1 + static_cast<int>(random() % 40);
            const int destWidth = 1 + static_cast<int>(random() % 200),
                      destHeight = 1 + static_cast<int>(random() % 60);
            const Picture source(sourceWidth + 5, sourceHeight + 3, format.bytesPerPixel, random);
            const Picture dest(destWidth + 7, destHeight + 2, format.bytesPerPixel, random);
            const RECT from{static_cast<LONG>(random() % 5), static_cast<LONG>(random() % 3), 0, 0};
            const RECT to{static_cast<LONG>(random() % 7), static_cast<LONG>(random() % 2), 0, 0};
            ddraw_internal::BlitMapping mapping{
                RECT{to.left, to.top, to.left + destWidth, to.top + destHeight},
                RECT{from.left, from.top, from.left + sourceWidth, from.top + sourceHeight}};
            // Half the cases write only part of the destination, as a clipper does.
            RECT clip = mapping.dest;
            if (n % 2 == 1) {
                clip.left += static_cast<LONG>(random() % (destWidth));
                clip.top += static_cast<LONG>(random() % (destHeight));
            }
            const ddraw_internal::ConstPixels pixels{source.bytes.data(), source.pitch};
            Picture portable(dest), vector(dest);
            ddraw_internal::AllowVectorBlits(false);
            ddraw_internal::BlitPixels(format, ddraw_internal::Pixels{portable.bytes.data(), portable.pitch},
                                       pixels, mapping, clip, std::nullopt);
            ddraw_internal::AllowVectorBlits(true);
            ddraw_internal::BlitPixels(format, ddraw_internal::Pixels{vector.bytes.data(), vector.pitch},
                                       pixels, mapping, clip, std::nullopt);
            EXPECT_TRUE(vector.bytes == portable.bytes)
                << format.bitsPerPixel << "-bit, case " << n << ": " << sourceWidth << "x" << sourceHeight
                << " to " << destWidth << "x" << destHeight;
            if (sourceWidth != destWidth || sourceHeight != destHeight) {
                EXPECT_NE(portable.bytes, dest.bytes);
            }
        }
    }
}

}  // namespace
