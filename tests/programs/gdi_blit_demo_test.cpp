// Runs gdi_blit_demo under the headless host with a script that captures one of its frames, and
// checks the BMP written: the blitted bars and footer to the exact pixel, and the text's colour
// in the text's area only, on a 16-bit and a 32-bit desktop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "captured_frame.h"
#include "gdi_blit_demo_picture.h"
#include "platform/host/pixel_conversion.h"

namespace {

namespace fs = std::filesystem;
using namespace gdi_blit_demo;

using captured_frame::Bmp;
using captured_frame::ReadCapture;

// A colour as the screen of the given depth holds it, seen as 0x00RRGGBB (the low bits dropped).
uint32_t OnScreen(COLORREF colour, int bits) {
    uint32_t red = GetRValue(colour), green = GetGValue(colour), blue = GetBValue(colour);
    if (bits == 16) {
        red = host::WidenChannel(red >> 3, 5), green = host::WidenChannel(green >> 2, 6);
        blue = host::WidenChannel(blue >> 3, 5);
    }
    return red << 16 | green << 8 | blue;
}

class GdiBlitDemo : public ::testing::TestWithParam<int> {};

TEST_P(GdiBlitDemo, ItsCapturedFrameShowsTheBlitAndTheText) {
    const int bits = GetParam();
    const fs::path folder = fs::temp_directory_path() /
                            ("tesmar_gdi_blit_demo_" + std::to_string(getpid()) + "_" + std::to_string(bits));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path script = folder / "script.txt";
    std::ofstream(script) << "desktop 800 600 " << bits << "\ncapture-dir " << folder.string()
                          << "\ncapture 3\n";
    const std::string command = "TESMAR_HOST=headless TESMAR_SCRIPT=" + script.string() +
                                " GDI_BLIT_DEMO_FRAMES=5 " + GDI_BLIT_DEMO_PROGRAM;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_FALSE(fs::exists(folder / "frame_00002.bmp"));  // only the frame asked for

    const Bmp frame = ReadCapture(folder / "frame_00003.bmp");
    ASSERT_EQ(frame.width, ClientWidth);
    ASSERT_EQ(frame.height, ClientHeight);
    // The text stays within its line: from its point, about 16 pixels high, 17 letters wide.
    const RECT textArea{TextX, TextY, TextX + 17 * 12, TextY + 16};
    const uint32_t text = OnScreen(TextColour, bits);
    int textPixels = 0;
    for (int y = 0; y < ClientHeight; ++y) {
        for (int x = 0; x < ClientWidth; ++x) {
            const uint32_t filled = OnScreen(FilledColourAt(x, y), bits);
            const uint32_t pixel = frame.At(x, y);
            const bool inText =
                x >= textArea.left && x < textArea.right && y >= textArea.top && y < textArea.bottom;
            if (inText && pixel == text) {
                ++textPixels;
                continue;
            }
            ASSERT_EQ(pixel, filled) << "at " << x << "," << y;
        }
    }
    EXPECT_GT(textPixels, 150);
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Depths, GdiBlitDemo, ::testing::Values(16, 32),
                         [](const auto& info) { return std::to_string(info.param) + "bit"; });

}  // namespace
