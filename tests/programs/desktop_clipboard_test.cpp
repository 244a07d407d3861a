// Print Screen's picture on a real X11 desktop's clipboard: a private Xvfb display, the clipboard
// game under the sdl host, Print Screen pressed with xdotool, and the picture read back with xclip
// as another program would paste it. Skipped, saying why, where Xvfb, xdotool or xclip is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "captured_frame.h"
#include "clipboard_game_picture.h"
#include "stb_image.h"
#include "xvfb_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xvfb::IsRunning;
using xvfb::Output;
using xvfb::Spawn;
using xvfb::Stop;
using xvfb::WaitFor;

// The tests run the game as a child process in a scratch folder and follow it from outside:
// debug.txt shows that play has begun, screenshot.bmp that the key was handled, and xclip what the
// clipboard offers. SetUp needs a display before StartGame can run, and StartGame must succeed
// before PressPrintScreen, which finds the window by its title. Pasted bytes pass through a file,
// become 0x00RRGGBB pixels with the top row first, and are compared with ColourAt, the function
// the game itself paints from.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class DesktopClipboard : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, but TearDown still runs; folder is then still empty,
        // which is how TearDown knows there is nothing to remove.
        for (const char* tool : {"xdotool", "xclip"}) {
            if (!xvfb::HasProgram(tool)) {
                GTEST_SKIP() << tool << " is not installed: the desktop clipboard cannot be tried here";
            }
        }
        std::string error;
        if (!session.Start(error)) {
            GTEST_SKIP() << error << ": the desktop clipboard cannot be tried here";
        }
        // The process id keeps simultaneous runs apart. Clearing the folder matters too: a
        // debug.txt left from an earlier run would make StartGame believe the game is already
        // playing.
        folder = fs::temp_directory_path() / ("tesmar_desktop_clipboard_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }

    void TearDown() override {
        Stop(textOwner);
        Stop(game);
        // The output has to be printed before the folder holding it is removed.
        if (HasFailure() && !folder.empty()) {
            std::ifstream output(folder / "output.txt");
            std::cerr << "the game's output:\n" << output.rdbuf() << "\n";
        }
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    std::string OnDisplay(const std::string& command) const { return session.OnDisplay(command); }

    void StartGame(const std::string& size) {
        // The cd puts the files the game writes by relative name into the scratch folder. The game
        // compares the size only with "large", so "small" gives its default 320 x 240.
        game =
            Spawn("cd '" + folder.string() + "' && " +
                  OnDisplay("TESMAR_HOST=sdl SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CLIPBOARD_GAME_SIZE=" +
                            size + " '" + CLIPBOARD_GAME_PROGRAM + "' > output.txt 2>&1"));
        ASSERT_TRUE(WaitFor([&] { return !session.Windows("Clipboard Game").empty(); }, 60s))
            << "the game's window did not appear";
        // Past the loading screen, where the game does not take Print Screen yet.
        ASSERT_TRUE(WaitFor(
            [&] {
                // The log is opened anew at each poll to see lines added since. A file that does
                // not exist yet yields no lines, and a half-written line does not match, so both
                // just mean another poll.
                std::ifstream log(folder / "debug.txt");
                for (std::string line; std::getline(log, line);) {
                    if (line == "WinDX: Running Game...") {
                        return true;
                    }
                }
                return false;
            },
            30s))
            << "the game did not start running";
    }

    void PressPrintScreen() {
        // Without this removal a second press in the same test would be satisfied by the first
        // press's file.
        fs::remove(folder / "screenshot.bmp");
        std::system(
            OnDisplay("xdotool search --name 'Clipboard Game' windowfocus --sync key --clearmodifiers Print")
                .c_str());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "screenshot.bmp"); }, 30s))
            << "Print Screen wrote no screenshot";
    }

    std::string Targets() const {
        // The answer is a list of type names, one to a line. Error text is discarded, so a
        // clipboard without an owner reads as an empty list and callers can simply poll.
        return Output(OnDisplay("xclip -selection clipboard -t TARGETS -o 2>/dev/null"));
    }

    std::vector<uint8_t> Paste(const char* type) const {
        const fs::path file = folder / "pasted";
        // The shell truncates the file before xclip writes, so a failed paste gives no bytes
        // rather than those of the previous one.
        std::system(OnDisplay("xclip -selection clipboard -t " + std::string(type) + " -o > '" +
                              file.string() + "' 2>/dev/null")
                        .c_str());
        return ReadBytes(file);
    }

    xvfb::Session session;
    fs::path folder;
    // Both ids stay -1 until Spawn has returned one, and TearDown hands them to Stop either way.
    pid_t game = -1;
    pid_t textOwner = -1;
};

// The pasted picture against the game's own: every pixel of every cell.
void ExpectGamePicture(const std::vector<uint32_t>& pixels, int width, int height, int expectedWidth,
                       int expectedHeight) {
    // The sizes are asserted first because they bound the indexing below. A picture that could not
    // be decoded arrives as 0 x 0 and ends the check here.
    ASSERT_EQ(width, expectedWidth);
    ASSERT_EQ(height, expectedHeight);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The count rises only on a mismatch, and only the first three are described: the
            // fourth makes it 4, which fails the second condition but still counts. A wholly wrong
            // large picture would otherwise print up to 786432 messages.
            if (pixels[static_cast<size_t>(y) * width + x] != clipboard_game::ColourAt(x, y) &&
                ++wrong <= 3) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex
                              << pixels[static_cast<size_t>(y) * width + x] << ", not "
                              << clipboard_game::ColourAt(x, y);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

std::vector<uint32_t> DecodePng(const std::vector<uint8_t>& png, int& width, int& height) {
    int channels = 0;
    // Asking for 3 channels gives RGB triples whatever the PNG stores; the file's own channel
    // count lands in channels and plays no part.
    stbi_uc* rgb =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 3);
    std::vector<uint32_t> pixels;
    if (rgb == nullptr) {
        width = height = 0;
        return pixels;
    }
    for (int i = 0; i < width * height; ++i) {
        // For example the bytes 0x25, 0x16, 0x65 become 0x251665, the colour of the second cell in
        // the top row.
        pixels.push_back(static_cast<uint32_t>(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2]);
    }
    stbi_image_free(rgb);
    return pixels;
}

TEST_P(DesktopClipboard, OtherProgramsPasteTheBackBufferAsPngAndBmp) {
    const bool large = std::string(GetParam()) == "large";
    const int width = large ? 1024 : 320;
    const int height = large ? 768 : 240;
    ASSERT_NO_FATAL_FAILURE(StartGame(GetParam()));
    ASSERT_NO_FATAL_FAILURE(PressPrintScreen());
    // The screenshot file existing does not prove that the clipboard has been taken yet, so this
    // is waited for separately.
    ASSERT_TRUE(WaitFor([&] { return Targets().find("image/png") != std::string::npos; }, 30s))
        << "the clipboard offers: " << Targets();
    const std::string targets = Targets();
    EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;

    int pngWidth = 0, pngHeight = 0;
    const std::vector<uint32_t> png = DecodePng(Paste("image/png"), pngWidth, pngHeight);
    ExpectGamePicture(png, pngWidth, pngHeight, width, height);

    // 24-bit bottom-up BMP; at 1024 x 768 (2.3 MB) it comes in pieces.
    const fs::path bmpFile = folder / "pasted.bmp";
    const std::vector<uint8_t> bmpBytes = Paste("image/bmp");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ReadCapture opens the file.
    std::ofstream(bmpFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmpBytes.data()), static_cast<std::streamsize>(bmpBytes.size()));
    const captured_frame::Bmp bmp = captured_frame::ReadCapture(bmpFile);
    ExpectGamePicture(bmp.pixels, bmp.width, bmp.height, width, height);
}

TEST_P(DesktopClipboard, AnotherProgramTakingTheClipboardLeavesTheGameUnharmed) {
    ASSERT_NO_FATAL_FAILURE(StartGame(GetParam()));
    ASSERT_NO_FATAL_FAILURE(PressPrintScreen());
    ASSERT_TRUE(WaitFor([&] { return Targets().find("image/png") != std::string::npos; }, 30s));
    // xclip serves its text, in the foreground so that the test can end it, until the game takes the
    // clipboard back.
    textOwner =
        Spawn("echo pasted text | " + OnDisplay("xclip -selection clipboard -i -quiet > /dev/null 2>&1"));
    // A selection has one owner at a time, so the image types vanish once xclip has taken it.
    ASSERT_TRUE(WaitFor([&] { return Targets().find("image/png") == std::string::npos; }, 30s));
    EXPECT_EQ(Output(OnDisplay("xclip -selection clipboard -o 2>/dev/null")), "pasted text\n");
    EXPECT_TRUE(IsRunning(game));

    ASSERT_NO_FATAL_FAILURE(PressPrintScreen());  // and the game takes it back with its next picture
    EXPECT_TRUE(WaitFor([&] { return Targets().find("image/png") != std::string::npos; }, 30s));
    EXPECT_TRUE(IsRunning(game));
}

// The second argument names the cases by size; test names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, DesktopClipboard, ::testing::Values("small", "large"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
