// The built media tree's pictures, loaded by the engine on a 16-bit screen the way the games load
// them (with and without alpha, colour file and mask), with no box shown; and their layouts: sizes,
// the font's ink inside each cell's advance, masks matching their sheets, distinct piece colours,
// the fireball red-dominant, figures on exact black, seamless tiles, and the TIFF files' form.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "drawing/drawing_host.h"
#include "programs/captured_frame.h"
#include "samples/game_run.h"

namespace {

namespace fs = std::filesystem;

struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    int Max() const { return std::max({r, g, b}); }
    int Saturation() const { return Max() - std::min({r, g, b}); }
};

struct Pixels {
    int width = 0, height = 0;
    std::vector<Pixel> at;
    const Pixel& operator()(int x, int y) const { return at[static_cast<size_t>(y) * width + x]; }
};

Pixels ReadImage(ImageQ& image) {
    Pixels out{image.GetWidth(), image.GetHeight(), {}};
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            Pixel p;
            image.GetPixel(x, y, &p.r, &p.g, &p.b, &p.a);
            out.at.push_back(p);
        }
    }
    return out;
}

// A white mask pixel read back from the 16-bit screen: its luminance, and so the alpha, tops out a
// little below 255.
constexpr int kOpaque = 240;

// A key pixel on the 16-bit screen: black after conversion, so colour-keyed blits leave it out and
// a load with alpha from black makes it transparent.
bool IsKey(const Pixel& p) {
    return p.r < 8 && p.g < 4 && p.b < 8;
}

// How far apart opposite edges are, against neighbouring columns and rows inside: a seamless tile
// changes across its wrap no more than anywhere else.
void ExpectSeamless(const Pixels& p) {
    const auto columnStep = [&](int x0, int x1) {
        double sum = 0;
        for (int y = 0; y < p.height; ++y) {
            sum += std::abs(p(x0, y).r - p(x1, y).r) + std::abs(p(x0, y).g - p(x1, y).g) +
                   std::abs(p(x0, y).b - p(x1, y).b);
        }
        return sum / p.height;
    };
    const auto rowStep = [&](int y0, int y1) {
        double sum = 0;
        for (int x = 0; x < p.width; ++x) {
            sum += std::abs(p(x, y0).r - p(x, y1).r) + std::abs(p(x, y0).g - p(x, y1).g) +
                   std::abs(p(x, y0).b - p(x, y1).b);
        }
        return sum / p.width;
    };
    double inside = 0;
    for (int i = 1; i < 8; ++i) {
        inside += columnStep(i * p.width / 8 - 1, i * p.width / 8) +
                  rowStep(i * p.height / 8 - 1, i * p.height / 8);
    }
    inside /= 14;
    EXPECT_LE(columnStep(p.width - 1, 0), inside * 1.6 + 2);
    EXPECT_LE(rowStep(p.height - 1, 0), inside * 1.6 + 2);
}

class MediaPictures : public drawing_test::ScreenTest {
  protected:
    void SetUp() override {
        options.depth = 16;
        previous = fs::current_path();
        folder = fs::temp_directory_path() / ("tesmar_media_pictures_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::copy(game_run::MediaTree(), folder, fs::copy_options::recursive);
        fs::current_path(folder);
        ScreenTest::SetUp();
    }
    void TearDown() override {
        EXPECT_TRUE(drawing_test::Host().BoxLog().empty());
        ScreenTest::TearDown();
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    Pixels Load(const char* path, bool alpha, int width, int height) {
        ImageQ image;
        EXPECT_TRUE(image.Load(path, alpha)) << path;
        EXPECT_EQ(image.GetWidth(), width) << path;
        EXPECT_EQ(image.GetHeight(), height) << path;
        return ReadImage(image);
    }
    Pixels LoadWithMask(const char* colour, const char* mask, int width, int height) {
        ImageQ image;
        EXPECT_TRUE(image.Load(colour, mask)) << colour;
        EXPECT_EQ(image.GetWidth(), width) << colour;
        EXPECT_EQ(image.GetHeight(), height) << colour;
        return ReadImage(image);
    }
    // Where the mask is white the sheet is coloured, where it is black the sheet is (near) black.
    void ExpectMaskMatchesSheet(const char* colour, const char* mask, int width, int height) {
        const Pixels sheet = Load(colour, false, width, height);
        const Pixels shape = Load(mask, false, width, height);
        int white = 0;
        for (size_t i = 0; i < sheet.at.size(); ++i) {
            const Pixel& m = shape.at[i];
            if (m.Max() >= 248) {
                ++white;
                EXPECT_GE(sheet.at[i].Max(), 12) << colour << " pixel " << i;
            } else if (m.Max() == 0) {
                EXPECT_LE(sheet.at[i].Max(), 48) << colour << " pixel " << i;
            }
        }
        EXPECT_GT(white, width * height / 20);
    }
    fs::path previous, folder;
};

// The trims of the puzzle font's glyph table, cell row by cell row: each glyph's ink must end
// before 16 - trim pixels.
constexpr int kTrims[6][16] = {{6, 13, 1, 4, 7, 2, 7, 3, 5, 10, 11, 8, 7, 12, 12, 6},
                               {11, 5, 11, 6, 7, 5, 7, 5, 7, 6, 5, 10, 5, 12, 12, 7},
                               {4, 7, 4, 4, 6, 7, 4, 5, 12, 9, 6, 7, 3, 5, 3, 7},
                               {1, 5, 7, 3, 6, 4, 1, 4, 5, 5, 7, 6, 7, 5, 7, 8},
                               {5, 6, 12, 9, 6, 12, 1, 7, 6, 6, 6, 9, 8, 10, 7, 5},
                               {2, 6, 5, 6, 6, 6, 7, 12, 9, 8, 12, 12, 10, 10, 10, 10}};

TEST_F(MediaPictures, FontGlyphsAreLightOnBlackAndEndBeforeTheirAdvance) {
    const Pixels font = Load("BrambletImages\\text.gif", false, 256, 96);
    const auto lowestInk = [&](int column, int row) {
        int lowest = -1;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                if (font(column * 16 + x, row * 16 + y).Max() > 100) {
                    lowest = y;
                }
            }
        }
        return lowest;
    };
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 16; ++column) {
            SCOPED_TRACE("cell " + std::to_string(column) + ", " + std::to_string(row));
            const int advance = 16 - kTrims[row][column];
            int brightest = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const Pixel& p = font(column * 16 + x, row * 16 + y);
                    brightest = std::max(brightest, p.Max());
                    EXPECT_LE(p.Saturation(), 8);  // grey: the game tints it
                    if (x >= advance) {
                        EXPECT_EQ(p.Max(), 0) << "ink at x " << x;
                    }
                }
            }
            EXPECT_GE(brightest, 200);
        }
    }
    // One baseline: capitals without descenders end on the same row; g, p, q and y reach below it.
    const int baseline = lowestInk(0, 2);          // A
    for (int column : {1, 3, 4, 7, 12, 13, 14}) {  // B D E H M N O
        EXPECT_EQ(lowestInk(column, 2), baseline) << column;
    }
    for (const auto& [column, row] : {std::pair{0, 4}, {9, 4}, {10, 4}, {2, 5}}) {
        EXPECT_GT(lowestInk(column, row), baseline + 1);
    }
}

TEST_F(MediaPictures, PiecesAreEightDistinctColoursInTheirCellsWithAMatchingMask) {
    const Pixels pieces =
        LoadWithMask("BrambletImages\\aliens.jpg", "BrambletImages\\aliens_alpha.gif", 256, 256);
    std::vector<Pixel> means;
    for (int kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const int cellX = kind < 4 ? 0 : 128, cellY = (kind % 4) * 64;
        EXPECT_GE(pieces(cellX + 32, cellY + 36).a, kOpaque);
        EXPECT_EQ(pieces(cellX + 1, cellY + 1).a, 0);
        EXPECT_EQ(pieces(cellX + 62, cellY + 1).a, 0);
        long sum[3] = {0, 0, 0}, count = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const Pixel& p = pieces(cellX + x, cellY + y);
                if (p.a >= kOpaque && p.Saturation() > 60) {  // the body, not the eyes
                    sum[0] += p.r, sum[1] += p.g, sum[2] += p.b, ++count;
                }
            }
        }
        ASSERT_GT(count, 500);
        means.push_back({static_cast<int>(sum[0] / count), static_cast<int>(sum[1] / count),
                         static_cast<int>(sum[2] / count), 255});
    }
    for (size_t i = 0; i < means.size(); ++i) {
        for (size_t j = i + 1; j < means.size(); ++j) {
            const double distance =
                std::hypot(means[i].r - means[j].r, means[i].g - means[j].g, means[i].b - means[j].b);
            EXPECT_GT(distance, 60) << "kinds " << i << " and " << j;
        }
    }
    // The columns between the two cell columns hold nothing.
    for (int y = 0; y < 256; ++y) {
        for (int x : {64, 100, 127, 192, 255}) {
            EXPECT_EQ(pieces(x, y).a, 0);
        }
    }
    ExpectMaskMatchesSheet("BrambletImages\\aliens.jpg", "BrambletImages\\aliens_alpha.gif", 256, 256);
}

TEST_F(MediaPictures, StarfieldIsSeamlessWithColouredStars) {
    const Pixels stars = Load("BrambletImages\\stars.jpg", false, 256, 256);
    ExpectSeamless(stars);
    int coloured = 0, bright = 0;
    for (const Pixel& p : stars.at) {
        coloured += p.Max() >= 120 && p.Saturation() >= 50;
        bright += p.Max() >= 200;
    }
    EXPECT_GE(coloured, 20);
    EXPECT_GE(bright, 20);
}

TEST_F(MediaPictures, ArcFramesRunTopToBottomAtMidIntensityFadingAtTheirSides) {
    const Pixels zap = Load("BrambletImages\\zap.bmp", false, 128, 128);
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        int brightest = 0;
        for (int y = 0; y < 128; ++y) {
            int rowBrightest = 0;
            for (int x = 0; x < 32; ++x) {
                rowBrightest = std::max(rowBrightest, zap(frame * 32 + x, y).Max());
            }
            EXPECT_GE(rowBrightest, 60) << "row " << y;
            brightest = std::max(brightest, rowBrightest);
            EXPECT_LE(zap(frame * 32, y).Max(), 16);
            EXPECT_LE(zap(frame * 32 + 31, y).Max(), 16);
        }
        EXPECT_GE(brightest, 100);
        EXPECT_LE(brightest, 230);  // drawn burning: mid-grey glows most, white would darken
    }
}

TEST_F(MediaPictures, GlowsAndTheFireballAreRadialOnBlack) {
    const struct {
        const char* game;
        const char* file;
        int size;
    } glows[] = {{"SkyrendImages\\crosshair.bmp", "SkyrendImages/crosshair.bmp", 32},
                 {"SkyrendImages\\burst.bmp", "SkyrendImages/burst.bmp", 64},
                 {"Images\\photon.bmp", "Images/photon.bmp", 32}};
    for (const auto& glow : glows) {
        SCOPED_TRACE(glow.file);
        const Pixels p = Load(glow.game, false, glow.size, glow.size);
        const int last = glow.size - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            EXPECT_EQ(p(x, y).Max(), 0);
        }
        EXPECT_GE(p(glow.size / 2, glow.size / 2).Max(), 200);
        EXPECT_EQ(captured_frame::ReadCapture(glow.file).width, glow.size) << "a 24-bit BMP";
    }
    // Red leads in every lit pixel of the fireball (the colour presets turn it green and blue).
    const captured_frame::Bmp burst = captured_frame::ReadCapture("SkyrendImages/burst.bmp");
    int lit = 0;
    for (uint32_t rgb : burst.pixels) {
        const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        if (std::max({r, g, b}) > 16) {
            ++lit;
            EXPECT_GE(r, g);
            EXPECT_GE(r, b);
        }
    }
    EXPECT_GT(lit, 64 * 64 / 3);
    // The photon is white at its heart and blue around it.
    const Pixels photon = Load("Images\\photon.bmp", false, 32, 32);
    EXPECT_GE(std::min({photon(16, 16).r, photon(16, 16).g, photon(16, 16).b}), 230);
    EXPECT_GT(photon(16, 25).b, photon(16, 25).r + 20);
}

TEST_F(MediaPictures, TexturesAreSeamlessAndHaveNoKeyPixels) {
    const struct {
        const char* path;
        int size;
        bool jpeg;
    } textures[] = {{"Images\\tile0.bmp", 64, false},  {"Images\\tile1.bmp", 64, false},
                    {"Images\\tile2.bmp", 64, false},  {"Images\\tile3.bmp", 64, false},
                    {"Images\\alien.bmp", 128, false}, {"Images\\ice.jpg", 256, true}};
    std::vector<Pixel> means;
    for (const auto& texture : textures) {
        SCOPED_TRACE(texture.path);
        const Pixels p = Load(texture.path, false, texture.size, texture.size);
        ExpectSeamless(p);
        long sum[3] = {0, 0, 0};
        for (const Pixel& pixel : p.at) {
            EXPECT_FALSE(IsKey(pixel));
            sum[0] += pixel.r, sum[1] += pixel.g, sum[2] += pixel.b;
        }
        const long n = static_cast<long>(p.at.size());
        means.push_back(
            {static_cast<int>(sum[0] / n), static_cast<int>(sum[1] / n), static_cast<int>(sum[2] / n), 255});
    }
    // The four ground tiles look different from each other.
    for (int i = 0; i < 4; ++i) {
        for (int j = i + 1; j < 4; ++j) {
            EXPECT_GT(std::hypot(means[i].r - means[j].r, means[i].g - means[j].g, means[i].b - means[j].b),
                      40)
                << "tiles " << i << " and " << j;
        }
    }
    EXPECT_GT(means[5].r + means[5].g + means[5].b, 3 * 150);  // the ice is light
}

TEST_F(MediaPictures, CharacterFramesStandOnExactBlackAndWalkBothWays) {
    const captured_frame::Bmp raw = captured_frame::ReadCapture("Images/character.bmp");
    ASSERT_EQ(raw.width, 128) << "a 24-bit BMP";
    ASSERT_EQ(raw.height, 96);
    const Pixels sheet = Load("Images\\character.bmp", true, 128, 96);
    for (int y = 0; y < 96; ++y) {
        for (int x = 0; x < 128; ++x) {
            const uint32_t rgb = raw.At(x, y);
            const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
            // Exactly black, or no channel so dark that the 16-bit screen would take it for black.
            EXPECT_TRUE(rgb == 0 || std::min({r, g, b}) >= 8) << x << ", " << y;
            EXPECT_EQ(sheet(x, y).a, rgb == 0 ? 0 : 255) << x << ", " << y;
        }
    }
    const auto frame = [&](int f, int x, int y) { return raw.At((f % 4) * 32 + x, (f / 4) * 32 + y); };
    for (int f = 0; f < 12; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        int figure = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                figure += frame(f, x, y) != 0;
            }
            EXPECT_EQ(frame(f, 0, y), 0u);  // a black border keeps frames apart when filtered
        }
        EXPECT_GT(figure, 150);
        if (f % 3 != 0) {
            int changed = 0;
            for (int y = 0; y < 32; ++y) {
                for (int x = 0; x < 32; ++x) {
                    changed += frame(f, x, y) != frame(f - f % 3, x, y);
                }
            }
            EXPECT_GT(changed, 10) << "a stride differs from standing";
        }
    }
    // Walking right mirrors walking left.
    for (int f = 0; f < 3; ++f) {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                EXPECT_EQ(frame(f, x, y), frame(f + 3, 31 - x, y)) << f << ": " << x << ", " << y;
            }
        }
    }
}

TEST_F(MediaPictures, ShipFramesBankSymmetricallyOnTheirGridWithBlackGutters) {
    const Pixels ships = LoadWithMask("Images\\ships.gif", "Images\\ships_alpha.gif", 405, 324);
    const auto opaque = [&](int f, int x, int y) {
        return ships((f % 5) * 81 + x, (f / 5) * 81 + y).a >= 128;
    };
    const auto span = [&](int f) {
        int left = 80, right = -1;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                if (opaque(f, x, y)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        return right - left + 1;
    };
    for (int y = 0; y < 324; ++y) {
        for (int x = 0; x < 405; ++x) {
            if (x % 81 == 80 || y % 81 == 80 || (y >= 243 && x >= 243)) {
                EXPECT_EQ(ships(x, y).a, 0) << x << ", " << y;
            }
        }
    }
    long saturation = 0, count = 0;
    for (const Pixel& p : ships.at) {
        if (p.a >= kOpaque) {
            saturation += p.Saturation(), ++count;
        }
    }
    EXPECT_GT(saturation / std::max(1L, count), 40) << "coloured, so the presets tell the players apart";
    // Level at frame 9, narrowing as the roll grows either way; k frames left mirror k frames right.
    for (int k = 1; k <= 8; ++k) {
        SCOPED_TRACE("bank " + std::to_string(k));
        EXPECT_LE(span(9 + k), span(9 + k - 1));
        EXPECT_LE(span(9 - k), span(9 - k + 1));
        int mismatched = 0, shape = 0;
        for (int y = 0; y < 80; ++y) {
            for (int x = 0; x < 80; ++x) {
                shape += opaque(9 + k, x, y);
                mismatched += opaque(9 + k, x, y) != opaque(9 - k, 79 - x, y);
            }
        }
        EXPECT_LT(mismatched, shape / 10);
    }
    EXPECT_GT(span(9), span(17) + 20);
    EXPECT_GT(span(9), span(0) + 20);
    for (int f = 0; f < 18; ++f) {
        EXPECT_TRUE(opaque(f, 40, 40)) << f;  // the hull is at the cell's centre
    }
    ExpectMaskMatchesSheet("Images\\ships.gif", "Images\\ships_alpha.gif", 405, 324);
}

// The TIFF files' form, read by libtiff as an outside witness: 8-bit RGBA with an unassociated
// alpha extra sample, uncompressed, in one strip.
void ExpectTiffForm(const char* path, int width, int height) {
    SCOPED_TRACE(path);
    TIFF* tiff = TIFFOpen(path, "rc");  // "c": the strips as stored, not chopped
    ASSERT_NE(tiff, nullptr);
    uint32_t w = 0, h = 0, rowsPerStrip = 0;
    uint16_t bits = 0, samples = 0, compression = 0, extraCount = 0, *extra = nullptr;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const bool hasExtra = TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) == 1;
    EXPECT_EQ(w, static_cast<uint32_t>(width));
    EXPECT_EQ(h, static_cast<uint32_t>(height));
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(samples, 4);
    EXPECT_EQ(compression, COMPRESSION_NONE);
    EXPECT_EQ(TIFFNumberOfStrips(tiff), 1u);
    EXPECT_EQ(rowsPerStrip, h);
    EXPECT_TRUE(hasExtra && extraCount == 1 && extra[0] == EXTRASAMPLE_UNASSALPHA)
        << "one extra sample, unassociated alpha";
    TIFFClose(tiff);
}

TEST_F(MediaPictures, CityStandsOnItsBottomRowLightWithLitWindows) {
    ExpectTiffForm("SkyrendImages/city.tif", 64, 128);
    const Pixels city = Load("SkyrendImages\\city.tif", true, 64, 128);
    int base = 0, windows = 0;
    long light = 0, opaque = 0;
    for (int x = 0; x < 64; ++x) {
        base += city(x, 127).a == 255;
    }
    for (const Pixel& p : city.at) {
        if (p.a == 255) {
            light += (p.r + p.g + p.b) / 3, ++opaque;
            windows += p.r >= 232 && p.b < p.r - 40;  // warm lit windows
        }
    }
    EXPECT_GE(base, 60);
    EXPECT_EQ(city(0, 0).a, 0);
    EXPECT_EQ(city(63, 0).a, 0);
    EXPECT_GT(opaque, 64 * 128 / 3);
    EXPECT_GT(light / opaque, 140) << "light, for the tint and brighten to work on";
    EXPECT_GT(windows, 40);
}

TEST_F(MediaPictures, TargetIsAColouredMarkerWithAlpha) {
    ExpectTiffForm("Images/target.tif", 32, 32);
    const Pixels target = Load("Images\\target.tif", true, 32, 32);
    int coloured = 0;
    for (const Pixel& p : target.at) {
        coloured += p.a == 255 && p.Saturation() >= 100;
    }
    EXPECT_GT(coloured, 60);
    EXPECT_EQ(target(0, 0).a, 0);
    EXPECT_EQ(target(31, 31).a, 0);
    EXPECT_EQ(target(16, 16).a, 255);
}

}  // namespace
