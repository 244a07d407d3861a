// Writers of the games' picture formats.
#include "picture_files.h"

#include <gif_lib.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace media {
namespace {

// Encodes a Picture into four file formats and throws a runtime_error naming the path when a write
// fails. BMP bytes are built by hand in memory, while the others go through giflib,
// stb_image_write and libtiff. GIF first counts the colours, picks a palette by exact copy or
// median cut, and maps each colour to its nearest entry before writing rows. Only the TIFF writer
// keeps alpha. The GIF and TIFF writers close their library handle before reporting a failed
// write, so the error path does not leave it open.
void Fail(const std::string& what, const std::filesystem::path& path) {
    throw std::runtime_error(what + ": " + path.string());
}

// Emits the lowest byte first whatever the host's byte order: 54 in 4 bytes becomes 54, 0, 0, 0.
void PutLittle(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

using Color = std::array<uint8_t, 3>;

// Median cut: splits the box of colours with the widest channel at its weighted median until there
// are `limit` boxes; each box's weighted mean is a palette entry.
std::vector<Color> MedianCutPalette(const std::map<Color, int>& histogram, size_t limit) {
    struct Entry {
        Color color;
        int count;
    };
    using Box = std::vector<Entry>;
    // All colours start in one box. Each distinct colour appears once, with its pixel count as
    // weight.
    std::vector<Box> boxes(1);
    for (const auto& [color, count] : histogram) {
        boxes[0].push_back({color, count});
    }
    const auto widest = [](const Box& box, int* channel) {
        // Starting below zero ensures that the first channel is taken even if its range is 0, so
        // *channel is always set.
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            int lo = 255, hi = 0;
            for (const Entry& e : box) {
                lo = std::min<int>(lo, e.color[c]);
                hi = std::max<int>(hi, e.color[c]);
            }
            if (hi - lo > best) {
                best = hi - lo;
                *channel = c;
            }
        }
        return best;
    };
    while (boxes.size() < limit) {
        size_t pick = 0;
        int pickRange = 0, pickChannel = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int channel = 0;
            // A box with one colour cannot be split, so it counts as range 0 and is never picked.
            // On equal ranges the earlier box wins.
            const int range = boxes[i].size() > 1 ? widest(boxes[i], &channel) : 0;
            if (range > pickRange) {
                pick = i;
                pickRange = range;
                pickChannel = channel;
            }
        }
        // Colours in a box are distinct, so a range of 0 everywhere means that each box is down to
        // one colour. The palette may then be shorter than the limit.
        if (pickRange == 0) {
            break;
        }
        Box& box = boxes[pick];
        // Stable sorting keeps colours that tie on this channel in their previous order, so equal
        // input gives an equal palette.
        std::stable_sort(box.begin(), box.end(), [&](const Entry& a, const Entry& b) {
            return a.color[pickChannel] < b.color[pickChannel];
        });
        long total = 0;
        for (const Entry& e : box) {
            total += e.count;
        }
        long seen = 0;
        size_t cut = 1;
        // Stops at the first colour where the running count reaches half the total. Counts 1, 1,
        // 6, 2 total 10; the sum reaches 8 at the third, so cut is 3. Ending one short of the last
        // entry leaves both halves non-empty, as with counts 1 and 9, where cut is 1.
        for (size_t i = 0; i + 1 < box.size(); ++i) {
            seen += box[i].count;
            cut = i + 1;
            if (seen * 2 >= total) {
                break;
            }
        }
        // The upper part has to be copied before resize drops it. The push_back may move the
        // boxes, so the `box` reference must not be used after it.
        Box upper(box.begin() + static_cast<long>(cut), box.end());
        box.resize(cut);
        boxes.push_back(std::move(upper));
    }
    std::vector<Color> palette;
    for (const Box& box : boxes) {
        double sum[3] = {0, 0, 0};
        double total = 0;
        for (const Entry& e : box) {
            for (int c = 0; c < 3; ++c) {
                sum[c] += static_cast<double>(e.color[c]) * e.count;
            }
            total += e.count;
        }
        Color mean{};
        for (int c = 0; c < 3; ++c) {
            // Adding 0.5 before truncation rounds the mean: three pixels of 10 and one of 20
            // average 12.5 and give 13.
            mean[c] = static_cast<uint8_t>(std::clamp(sum[c] / total + 0.5, 0.0, 255.0));
        }
        palette.push_back(mean);
    }
    return palette;
}

// Compares squared RGB distances. Ties go to the lowest index, and an empty palette returns 0.
int Nearest(const std::vector<Color>& palette, const Color& c) {
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette.size(); ++i) {
        long d = 0;
        for (int k = 0; k < 3; ++k) {
            const long diff = static_cast<long>(palette[i][k]) - c[k];
            d += diff * diff;
        }
        if (bestDistance < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

void WriteBmp24(const Picture& picture, const std::filesystem::path& path) {
    // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    PutLittle(out, 14 + 40 + imageBytes, 4);
    PutLittle(out, 0, 4);
    // Offset of the pixels: the 14-byte file header plus the 40-byte info header.
    PutLittle(out, 14 + 40, 4);
    PutLittle(out, 40, 4);  // BITMAPINFOHEADER
    PutLittle(out, static_cast<uint32_t>(picture.width), 4);
    PutLittle(out, static_cast<uint32_t>(picture.height), 4);  // positive: bottom-up
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    PutLittle(out, 0, 4);  // BI_RGB
    PutLittle(out, imageBytes, 4);
    PutLittle(out, 2835, 4);  // 72 dots per inch
    PutLittle(out, 2835, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 0, 4);
    // The positive height in the header promises the bottom row first, so rows are written in
    // reverse.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            // BMP stores each pixel as blue, green, red.
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        for (uint32_t pad = static_cast<uint32_t>(picture.width) * 3; pad < rowBytes; ++pad) {
            out.push_back(0);
        }
    }
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers both
    // opening and writing.
    if (!file) {
        Fail("cannot write", path);
    }
}

void WriteGif(const Picture& picture, const std::filesystem::path& path) {
    std::map<Color, int> histogram;
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        // Alpha is not part of the key, so pixels that differ only in alpha share an entry.
        ++histogram[{picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]}];
    }
    std::vector<Color> palette;
    if (histogram.size() <= 256) {
        for (const auto& entry : histogram) {
            palette.push_back(entry.first);
        }
    } else {
        palette = MedianCutPalette(histogram, 256);
    }
    // The palette search runs once per distinct colour instead of once per pixel. It comes before
    // the padding below, so indices refer to real entries only. With an exact palette each colour
    // finds itself at distance 0.
    std::map<Color, int> index;
    for (const auto& entry : histogram) {
        index[entry.first] = Nearest(palette, entry.first);
    }
    palette.resize(256, Color{0, 0, 0});  // GIF colour tables hold a power of two entries

    std::vector<GifColorType> colors(256);
    for (size_t i = 0; i < 256; ++i) {
        colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
    }
    int error = 0;
    // The false argument lets an existing file be overwritten.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        Fail("cannot open", path);
    }
    ColorMapObject* map = GifMakeMapObject(256, colors.data());
    // The descriptors must be written in this order before any line. The image has no colour table
    // of its own (nullptr) and uses the screen's global one.
    bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<size_t>(picture.width));
    for (int y = 0; ok && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = picture.At(x, y);
            // Every colour of the picture was indexed above, so this lookup never inserts a new
            // entry.
            line[static_cast<size_t>(x)] = static_cast<GifPixelType>(index[{p[0], p[1], p[2]}]);
        }
        ok = EGifPutLine(gif, line.data(), picture.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // The close comes first in the condition so that it runs even when an earlier step failed; it
    // also finishes the file, so its own result counts.
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
        Fail("cannot write GIF", path);
    }
}

// Repacks the pixels to three bytes each, dropping alpha without blending, so colours under
// transparent pixels are written as stored.
void WriteJpeg(const Picture& picture, const std::filesystem::path& path, int quality) {
    std::vector<uint8_t> rgb;
    rgb.reserve(picture.rgba.size() / 4 * 3);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        rgb.insert(rgb.end(), picture.rgba.begin() + static_cast<long>(i),
                   picture.rgba.begin() + static_cast<long>(i) + 3);
    }
    if (stbi_write_jpg(path.c_str(), picture.width, picture.height, 3, rgb.data(), quality) == 0) {
        Fail("cannot write JPEG", path);
    }
}

void WriteTiffRgba(const Picture& picture, const std::filesystem::path& path) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (tiff == nullptr) {
        Fail("cannot open", path);
    }
    // Declares the fourth sample as straight alpha, matching Picture, so readers do not take the
    // colours as premultiplied.
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(picture.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(picture.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    // Putting all rows in one strip makes the strip as tall as the picture.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(picture.height));
    bool ok = true;
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 4);
    for (int y = 0; ok && y < picture.height; ++y) {
        // TIFFWriteScanline takes a non-const buffer, so each row of the const picture is copied
        // into a scratch row first.
        std::copy(picture.At(0, y), picture.At(0, y) + row.size(), row.begin());
        ok = TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    // Closing comes before the check, because Fail throws and would skip it.
    TIFFClose(tiff);
    if (!ok) {
        Fail("cannot write TIFF", path);
    }
}

}  // namespace media
