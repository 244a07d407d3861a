// The empty game under the sdl host on a private X display: SIGTERM and SIGINT end it through its
// normal shut-down, during play and while its exit question is open, leaving no process behind;
// the question is a box of its own, centred over the game window and inside the screen, answered
// from the keyboard. Skipped, saying why, where Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "xvfb_session.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xvfb::WaitFor;

constexpr const char* GameWindow = "Empty Game - Tesmar";
constexpr const char* ExitQuestion = "^Empty Game$";  // the box is captioned with the game's title

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class SdlSession : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!xvfb::HasProgram("xdotool")) {
            GTEST_SKIP() << "xdotool is not installed: the sdl host cannot be driven here";
        }
        std::string error;
        if (!session.Start(error)) {
            GTEST_SKIP() << error << ": the sdl host cannot be tried here";
        }
        folder = fs::temp_directory_path() / ("tesmar_sdl_session_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        game = xvfb::Spawn("cd '" + folder.string() + "' && exec env " +
                           session.OnDisplay("TESMAR_HOST=sdl SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy '" +
                                             std::string(EMPTY_GAME_PROGRAM) + "' > output.txt 2>&1"));
        ASSERT_TRUE(WaitFor([&] { return !session.Windows(GameWindow).empty(); }, 60s))
            << "the game's window did not appear";
        // Past the loading screen, where Escape would end the program at once.
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::vector<std::string> log = ReadLines(folder / "debug.txt");
                return std::find(log.begin(), log.end(), "WinDX: Running Game...") != log.end();
            },
            20s))
            << "the game did not start running";
    }

    void TearDown() override {
        xvfb::Stop(game);
        if (!folder.empty()) {
            fs::remove_all(folder);
        }
    }

    void Keys(const std::string& window, const std::string& keys) const {
        std::system(session
                        .OnDisplay("xdotool search --onlyvisible --name '" + window +
                                   "' windowfocus --sync key " + keys + " > /dev/null 2>&1")
                        .c_str());
    }

    void OpenExitQuestion() {
        // Held for a while: the game polls its keys once a cycle and could miss a bare tap.
        std::system(
            session
                .OnDisplay("xdotool search --onlyvisible --name '" + std::string(GameWindow) +
                           "' windowfocus --sync keydown Escape sleep 1 keyup Escape > /dev/null 2>&1")
                .c_str());
        ASSERT_TRUE(WaitFor([&] { return !session.Windows(ExitQuestion).empty(); }, 30s))
            << "Escape showed no exit question";
    }

    // The program ended by itself, normally: exit code 0 and its log closed after the shut-down.
    void ExpectNormalEnd() {
        EXPECT_EQ(xvfb::WaitForExit(game, 30s), 0);
        game = -1;
        const std::vector<std::string> log = ReadLines(folder / "debug.txt");
        EXPECT_NE(std::find(log.begin(), log.end(), "WinDX: Exiting normally..."), log.end());
        EXPECT_FALSE(log.empty() || log.back().rfind("-- Graphic/Sound memory in use on exit:", 0) != 0)
            << (log.empty() ? "no log" : log.back());
    }

    xvfb::Session session;
    fs::path folder;
    pid_t game = -1;
};

TEST_F(SdlSession, SigtermDuringPlayEndsTheProgramWithoutAQuestion) {
    ASSERT_EQ(kill(game, SIGTERM), 0);
    ExpectNormalEnd();
    EXPECT_TRUE(session.Windows(ExitQuestion).empty());
}

TEST_F(SdlSession, TheExitQuestionSitsOverTheGameAndSigintEndsTheProgramWhileItIsOpen) {
    ASSERT_NO_FATAL_FAILURE(OpenExitQuestion());
    const xvfb::Geometry game_window = session.GeometryOf(session.Windows(GameWindow).at(0));
    const xvfb::Geometry box = session.GeometryOf(session.Windows(ExitQuestion).at(0));
    EXPECT_NEAR(box.x + box.width / 2, game_window.x + game_window.width / 2, 1);
    EXPECT_NEAR(box.y + box.height / 2, game_window.y + game_window.height / 2, 1);
    EXPECT_GE(box.x, 0);
    EXPECT_GE(box.y, 0);
    EXPECT_LE(box.x + box.width, 1280);
    EXPECT_LE(box.y + box.height, 1024);
    const std::string children = xvfb::Output("pgrep -P " + std::to_string(game));
    EXPECT_TRUE(children.empty()) << "the box runs in processes of its own: " << children;

    ASSERT_EQ(kill(game, SIGINT), 0);
    ExpectNormalEnd();
}

TEST_F(SdlSession, ReturnAnswersTheExitQuestionWithItsDefaultYes) {
    ASSERT_NO_FATAL_FAILURE(OpenExitQuestion());
    Keys(ExitQuestion, "Return");
    ExpectNormalEnd();
}

TEST_F(SdlSession, EscapeLeavesAYesNoQuestionOpenAndNoGoesBackToTheGame) {
    ASSERT_NO_FATAL_FAILURE(OpenExitQuestion());
    Keys(ExitQuestion, "Escape");  // a Yes/No box has no Escape answer, as in Windows
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(session.Windows(ExitQuestion).empty());
    Keys(ExitQuestion, "Tab Return");  // the focus moves from Yes to No
    EXPECT_TRUE(WaitFor([&] { return session.Windows(ExitQuestion).empty(); }, 30s));
    EXPECT_TRUE(xvfb::IsRunning(game));
}

}  // namespace
