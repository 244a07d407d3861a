// Runs the blend sheet under the headless host, captures a frame and checks it: each blend mode's
// cell against the mode's formula over grey, the cells of the 2D draw functions, and a 3D batch
// that put something on the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "blend_sheet_layout.h"
#include "captured_frame.h"
#include "platform/host/pixel_conversion.h"

namespace {

namespace fs = std::filesystem;
using namespace blend_sheet;

using captured_frame::Bmp;
using captured_frame::ReadCapture;

constexpr auto R = captured_frame::Red;
constexpr auto G = captured_frame::Green;
constexpr auto B = captured_frame::Blue;

// s, d in 0..1; the doubled modes modulate the source by two first.
double Blend(int mode, double s, double d) {
    const double s2 = std::min(1.0, 2 * s);
    switch (mode) {
        case 0:
            return s;
        case 1:
            return s + d;
        case 2:
            return d * (1 - s2);
        case 3:
            return s * s + d * (1 - s);
        case 4:
            return s * (1 - d) + d * (1 - s);
        case 5:
            return s * (1 - s) + d * (1 - s);
        case 6:
            return s2 * d + d;
        case 7:
            return s * (1 - d) + d;
        case 8:
            return s2 * s2 + d;
        default:
            return d * s;
    }
}

int Expected(int mode, int source) {
    return static_cast<int>(
        std::lround(std::clamp(Blend(mode, source / 255.0, Grey / 255.0), 0.0, 1.0) * 255));
}

// The sheet is drawn on a 16-bit screen: a channel of `bits` bits, as the display widens it.
int Shown(int value, int bits) {
    return static_cast<int>(host::WidenChannel(static_cast<uint32_t>(value) >> (8 - bits), bits));
}

class BlendSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tesmar_blend_sheet_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::ofstream(folder / "script.txt")
            << "desktop 1024 768 16\ncapture-dir " << folder.string() << "\ncapture 20\nanswer Yes\n";
        const std::string command = "cd " + folder.string() + " && TESMAR_HOST=headless TESMAR_SCRIPT=" +
                                    (folder / "script.txt").string() + " BLEND_SHEET_SECONDS=1 " +
                                    BLEND_SHEET_PROGRAM;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        frame = ReadCapture(folder / "frame_00020.bmp");
        ASSERT_EQ(frame.width, Width);
        ASSERT_EQ(frame.height, Height);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path folder;
    Bmp frame;
};

TEST_F(BlendSheet, EachBlendModeCellShowsItsFormula) {
    const int sprite[3] = {SpriteRed, SpriteGreen, SpriteBlue};
    for (int mode = 0; mode < 10; ++mode) {
        const uint32_t got = frame.At(CellX(mode) + CellSize / 2, ModeTop + CellSize / 2);
        SCOPED_TRACE("mode " + std::to_string(mode));
        EXPECT_NEAR(R(got), Shown(Expected(mode, sprite[0]), 5), 12);
        EXPECT_NEAR(G(got), Shown(Expected(mode, sprite[1]), 6), 12);
        EXPECT_NEAR(B(got), Shown(Expected(mode, sprite[2]), 5), 12);
    }
}

TEST_F(BlendSheet, DrawFunctionsFillTheirCells) {
    EXPECT_EQ(frame.At(CellX(0) + 20, FunctionTop + 20), 0xFF0000u);             // a 16 x 16 point
    EXPECT_EQ(frame.At(CellX(1) + 20, FunctionTop + 24), 0x00FF00u);             // a 6-pixel line
    EXPECT_EQ(frame.At(CellX(2) + 20, FunctionTop + 20), 0x0000FFu);             // a rectangle
    EXPECT_EQ(frame.At(CellX(7) + 20, FunctionTop + 24) & 0xF0F0F0, 0xC08040u);  // the stretched sprite
    // The image functions put the ball's warm colours into their cells.
    for (int cell : {4, 5, 6, 8, 9}) {
        const uint32_t centre = frame.At(CellX(cell) + 24, FunctionTop + 24);
        EXPECT_GT(R(centre) + G(centre), 2 * 2 * Backdrop + 60) << "cell " << cell;
    }
}

TEST_F(BlendSheet, TheThreeDBatchDrawsIntoItsArea) {
    int drawn = 0;
    for (int y = SceneTop; y < SceneBottom; ++y) {
        for (int x = 0; x < Width; ++x) {
            const uint32_t c = frame.At(x, y);
            if (R(c) != G(c) || G(c) != B(c)) {  // the backdrop is grey
                ++drawn;
            }
        }
    }
    EXPECT_GT(drawn, 2000);
}

}  // namespace
