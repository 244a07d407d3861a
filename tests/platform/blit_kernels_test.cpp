// The stretch kernels' fast loops (AVX2, AVX-512, shortcuts) against the plain ones: random
// pictures stretched up and down by odd factors, at odd offsets and pitches, clipped, at every
// pixel format, bilinear, keyed and by the nearest pixel, must give the same bytes, inside the
// clip and out of it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ddraw/blit.h"
#include "platform/ddraw/pixel_format.h"

namespace {

using ddraw_internal::PixelFormat;

enum class Filter { Bilinear, Keyed, Nearest };

struct KernelCase {
    const char* name;
    PixelFormat format;
    Filter filter;
};

void PrintTo(const KernelCase& c, std::ostream* out) {
    *out << c.name;
}

PixelFormat DepthOf(PixelFormat format) {
    format.depth = true;  // depth values are stretched by the nearest pixel
    return format;
}

const KernelCase Cases[] = {
    {"Bilinear565", ddraw_internal::Rgb565(), Filter::Bilinear},
    {"Bilinear555", ddraw_internal::Rgb555(), Filter::Bilinear},
    {"Bilinear888", ddraw_internal::Rgb888(), Filter::Bilinear},
    {"BilinearX8888", ddraw_internal::Xrgb8888(), Filter::Bilinear},
    {"BilinearA8888", ddraw_internal::Argb8888(), Filter::Bilinear},
    {"Keyed565", ddraw_internal::Rgb565(), Filter::Keyed},
    {"Keyed555", ddraw_internal::Rgb555(), Filter::Keyed},
    {"Keyed888", ddraw_internal::Rgb888(), Filter::Keyed},
    {"KeyedX8888", ddraw_internal::Xrgb8888(), Filter::Keyed},
    {"Nearest16", DepthOf(ddraw_internal::Rgb565()), Filter::Nearest},
    {"Nearest24", DepthOf(ddraw_internal::Rgb888()), Filter::Nearest},
    {"Nearest32", DepthOf(ddraw_internal::Xrgb8888()), Filter::Nearest},
};

struct Picture {
    int pitch;
    std::vector<uint8_t> bytes;
    Picture(int width, int height, int pitchPadding, int bytesPerPixel)
        : pitch(width * bytesPerPixel + pitchPadding), bytes(static_cast<size_t>(pitch) * height) {}
    ddraw_internal::Pixels Writable() { return ddraw_internal::Pixels{bytes.data(), pitch}; }
};

int Random(std::mt19937& random, int below) {
    return static_cast<int>(random() % static_cast<unsigned>(below));
}

// Keyed and nearest cases draw from a few colours (one of them the key, or zero), so that runs
// of keyed and drawn pixels of every length occur; the others are random bytes.
void Paint(Picture& picture, int bytesPerPixel, const std::vector<uint32_t>& palette, std::mt19937& random) {
    for (size_t i = 0; i + bytesPerPixel <= picture.bytes.size(); i += bytesPerPixel) {
        const uint32_t value = palette.empty() ? static_cast<uint32_t>(random())
                                               : palette[Random(random, static_cast<int>(palette.size()))];
        for (int b = 0; b < bytesPerPixel; ++b) {
            picture.bytes[i + b] = static_cast<uint8_t>(value >> (8 * b));
        }
    }
}

void SetPixel(Picture& picture, int bytesPerPixel, int x, int y, uint32_t value) {
    for (int b = 0; b < bytesPerPixel; ++b) {
        picture.bytes[static_cast<size_t>(y) * picture.pitch + x * bytesPerPixel + b] =
            static_cast<uint8_t>(value >> (8 * b));
    }
}

class BlitKernels : public ::testing::TestWithParam<KernelCase> {
  protected:
    void TearDown() override { ddraw_internal::ChooseBlitLoops(ddraw_internal::BlitLoops::Best); }
};

TEST_P(BlitKernels, FastLoopsGiveThePlainLoopsBytes) {
    const KernelCase& c = GetParam();
    const int bytes = c.format.bytesPerPixel;
    const uint32_t valueMask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    std::mt19937 random(404);
    for (int n = 0; n < 120; ++n) {
        // The first cases give every width from 1 to 64, so every tail of every vector step.
        const int destWidth = n < 64 ? 1 + n : 1 + Random(random, 260);
        const int destHeight = 1 + Random(random, 40);
        // Up, down, and now and then a great deal down.
        const int sourceWidth = 1 + Random(random, n % 5 == 0 ? 4 * destWidth : 2 * destWidth + 8);
        const int sourceHeight = 1 + Random(random, n % 7 == 0 ? 4 * destHeight : 2 * destHeight + 4);
        const RECT from{Random(random, 5), Random(random, 3), 0, 0};
        const RECT to{Random(random, 7), Random(random, 3), 0, 0};
        const ddraw_internal::BlitMapping mapping{
            RECT{to.left, to.top, to.left + destWidth, to.top + destHeight},
            RECT{from.left, from.top, from.left + sourceWidth, from.top + sourceHeight}};
        Picture source(from.left + sourceWidth + Random(random, 3),
                       from.top + sourceHeight + Random(random, 2), Random(random, 9), bytes);
        Picture dest(to.left + destWidth + Random(random, 4), to.top + destHeight + Random(random, 2),
                     Random(random, 9), bytes);

        std::optional<uint32_t> key;
        std::vector<uint32_t> palette;
        if (c.filter == Filter::Nearest) {
            // Unkeyed, zero is a value like any other.
            palette = {0, static_cast<uint32_t>(random()) & valueMask,
                       static_cast<uint32_t>(random()) & valueMask};
        }
        if (c.filter == Filter::Keyed) {
            for (int i = 0; i < 4; ++i) {
                palette.push_back(static_cast<uint32_t>(random()) & valueMask);
            }
            switch (n % 8) {
                case 0:  // a key that no pixel has
                    key = (palette[0] ^ 0x5A5A5A5Au) & valueMask;
                    palette.erase(std::remove(palette.begin(), palette.end(), *key), palette.end());
                    break;
                case 1:  // a key with bits beyond the pixel, as only a caller's mistake passes
                    key = palette[0] | (bytes < 4 ? valueMask + 1 : 0);
                    break;
                default:
                    key = palette[0];
                    break;
            }
        }
        Paint(source, bytes, palette, random);
        Paint(dest, bytes, {}, random);
        if (key && n % 3 == 0) {
            // The key along the source rectangle's edges, where the loops start and end.
            for (int y = from.top; y < from.top + sourceHeight; ++y) {
                SetPixel(source, bytes, from.left, y, *key);
                SetPixel(source, bytes, from.left + sourceWidth - 1, y, *key);
            }
            for (int x = from.left; x < from.left + sourceWidth; ++x) {
                SetPixel(source, bytes, x, from.top, *key);
                SetPixel(source, bytes, x, from.top + sourceHeight - 1, *key);
            }
        }
        // Most cases write only part of the destination, as a clipper does.
        RECT clip = mapping.dest;
        if (n % 4 != 0) {
            clip.left += Random(random, destWidth);
            clip.top += Random(random, destHeight);
            clip.right -= Random(random, clip.right - clip.left);
            clip.bottom -= Random(random, clip.bottom - clip.top);
        }

        const ddraw_internal::ConstPixels pixels{source.bytes.data(), source.pitch};
        Picture plain(dest);
        ddraw_internal::ChooseBlitLoops(ddraw_internal::BlitLoops::Plain);
        ddraw_internal::BlitPixels(c.format, plain.Writable(), pixels, mapping, clip, key);
        for (const ddraw_internal::BlitLoops loops :
             {ddraw_internal::BlitLoops::Avx2, ddraw_internal::BlitLoops::Best}) {
            Picture fast(dest);
            ddraw_internal::ChooseBlitLoops(loops);
            ddraw_internal::BlitPixels(c.format, fast.Writable(), pixels, mapping, clip, key);
            ASSERT_TRUE(fast.bytes == plain.bytes)
                << (loops == ddraw_internal::BlitLoops::Avx2 ? "AVX2" : "best") << " loops, case " << n
                << ": " << sourceWidth << "x" << sourceHeight << " at (" << from.left << ", " << from.top
                << ") to " << destWidth << "x" << destHeight << " at (" << to.left << ", " << to.top
                << "), clip " << clip.left << "," << clip.top << "-" << clip.right << "," << clip.bottom;
        }
        if (!key) {
            EXPECT_NE(plain.bytes, dest.bytes) << "case " << n << " drew nothing";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stretches, BlitKernels, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
