// Print Screen's picture on a real X11 desktop's clipboard: a private Xvfb display, the clipboard
// game under the sdl host, Print Screen pressed with xdotool, and the picture read back with xclip
// as another program would paste it. Skipped, saying why, where Xvfb, xdotool or xclip is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "captured_frame.h"
#include "clipboard_game_picture.h"
#include "stb_image.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool HasProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts `command` through the shell in the background and gives its process id.
pid_t Spawn(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    if (pid > 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool IsRunning(pid_t pid) {
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

class DesktopClipboard : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "xclip"}) {
            if (!HasProgram(tool)) {
                GTEST_SKIP() << tool << " is not installed: the desktop clipboard cannot be tried here";
            }
        }
        folder = fs::temp_directory_path() / ("tesmar_desktop_clipboard_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int number = 90 + getpid() % 400;; ++number) {
            if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number)) &&
                !fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
                display = ":" + std::to_string(number);
                break;
            }
        }
        server = Spawn("Xvfb " + display + " -screen 0 1280x1024x24 -nolisten tcp > /dev/null 2>&1");
        const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
        if (!WaitFor([&] { return fs::exists(socket); }, 10s)) {
            GTEST_SKIP() << "Xvfb did not start on " << display;
        }
    }

    void TearDown() override {
        Stop(textOwner);
        Stop(game);
        Stop(server);
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    std::string OnDisplay(const std::string& command) const { return "DISPLAY=" + display + " " + command; }

    void StartGame(const std::string& size) {
        game =
            Spawn("cd '" + folder.string() + "' && " +
                  OnDisplay("TESMAR_HOST=sdl SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CLIPBOARD_GAME_SIZE=" +
                            size + " '" + CLIPBOARD_GAME_PROGRAM + "' > output.txt 2>&1"));
        ASSERT_TRUE(WaitFor(
            [&] { return !Output(OnDisplay("xdotool search --name 'Clipboard Game' 2>/dev/null")).empty(); },
            20s))
            << "the game's window did not appear";
    }

    void PressPrintScreen() {
        fs::remove(folder / "screenshot.bmp");
        std::system(
            OnDisplay("xdotool search --name 'Clipboard Game' windowfocus --sync key --clearmodifiers Print")
                .c_str());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "screenshot.bmp"); }, 10s))
            << "Print Screen wrote no screenshot";
    }

    std::string Targets() const {
        return Output(OnDisplay("xclip -selection clipboard -t TARGETS -o 2>/dev/null"));
    }

    std::vector<uint8_t> Paste(const char* type) const {
        const fs::path file = folder / "pasted";
        std::system(OnDisplay("xclip -selection clipboard -t " + std::string(type) + " -o > '" +
                              file.string() + "' 2>/dev/null")
                        .c_str());
        return ReadBytes(file);
    }

    fs::path folder;
    std::string display;
    pid_t server = -1;
    pid_t game = -1;
    pid_t textOwner = -1;
};

// The pasted picture against the game's own: every pixel of every cell.
void ExpectGamePicture(const std::vector<uint32_t>& pixels, int width, int height, int expectedWidth,
                       int expectedHeight) {
    ASSERT_EQ(width, expectedWidth);
    ASSERT_EQ(height, expectedHeight);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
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
    stbi_uc* rgb =
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 3);
    std::vector<uint32_t> pixels;
    if (rgb == nullptr) {
        width = height = 0;
        return pixels;
    }
    for (int i = 0; i < width * height; ++i) {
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
    ASSERT_TRUE(WaitFor([&] { return Targets().find("image/png") != std::string::npos; }, 10s))
        << "the clipboard offers: " << Targets();
    const std::string targets = Targets();
    EXPECT_NE(targets.find("image/bmp"), std::string::npos) << targets;

    int pngWidth = 0, pngHeight = 0;
    const std::vector<uint32_t> png = DecodePng(Paste("image/png"), pngWidth, pngHeight);
    ExpectGamePicture(png, pngWidth, pngHeight, width, height);

    // 24-bit bottom-up BMP; at 1024 x 768 (2.3 MB) it comes in pieces.
    const fs::path bmpFile = folder / "pasted.bmp";
    const std::vector<uint8_t> bmpBytes = Paste("image/bmp");
    std::ofstream(bmpFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bmpBytes.data()), static_cast<std::streamsize>(bmpBytes.size()));
    const captured_frame::Bmp bmp = captured_frame::ReadCapture(bmpFile);
    ExpectGamePicture(bmp.pixels, bmp.width, bmp.height, width, height);
}

TEST_P(DesktopClipboard, AnotherProgramTakingTheClipboardLeavesTheGameUnharmed) {
    ASSERT_NO_FATAL_FAILURE(StartGame(GetParam()));
    ASSERT_NO_FATAL_FAILURE(PressPrintScreen());
    ASSERT_TRUE(WaitFor([&] { return Targets().find("image/png") != std::string::npos; }, 10s));
    // xclip serves its text, in the foreground so that the test can end it, until the game takes the
    // clipboard back.
    textOwner =
        Spawn("echo pasted text | " + OnDisplay("xclip -selection clipboard -i -quiet > /dev/null 2>&1"));
    ASSERT_TRUE(WaitFor([&] { return Targets().find("image/png") == std::string::npos; }, 10s));
    EXPECT_EQ(Output(OnDisplay("xclip -selection clipboard -o 2>/dev/null")), "pasted text\n");
    EXPECT_TRUE(IsRunning(game));

    ASSERT_NO_FATAL_FAILURE(PressPrintScreen());  // and the game takes it back with its next picture
    EXPECT_TRUE(WaitFor([&] { return Targets().find("image/png") != std::string::npos; }, 10s));
    EXPECT_TRUE(IsRunning(game));
}

INSTANTIATE_TEST_SUITE_P(Sizes, DesktopClipboard, ::testing::Values("small", "large"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
