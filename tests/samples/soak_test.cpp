// The soak harness: its random scripts repeat by seed and hold every kind of input, and a soak of
// the engine's empty game ends normally with the exit questions on the way answered No and the
// memory logged each virtual minute.
#include "samples/soak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

soak::SoakOptions EmptyGame(int minutes, uint32_t seed) {
    soak::SoakOptions options;
    options.minutes = minutes;
    options.seed = seed;
    options.keys = {0xC8, 0xD0, 0xCB, 0xCD, 0x39};  // the arrows and Space
    options.width = 320;
    options.height = 240;
    return options;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(SoakScript, RepeatsBySeedAndHoldsEveryKindOfInputThenCloses) {
    const std::string script = soak::SoakScript(EmptyGame(3, 7));
    EXPECT_EQ(script, soak::SoakScript(EmptyGame(3, 7)));
    EXPECT_NE(script, soak::SoakScript(EmptyGame(3, 8)));
    for (const char* event : {"key-down 0xC8", "key-up 0x39", "mouse-move", "mouse-down left",
                              "mouse-up right", "wheel", "focus-lost", "focus-gained", "minimize", "restore",
                              "key-down 0xB7", "key-down 0x38", "key-down 0x01"}) {
        EXPECT_GT(Count(script, event), 0) << event;
    }
    // Every key and button pressed is released, every focus loss and minimise undone.
    EXPECT_EQ(Count(script, "key-down"), Count(script, "key-up"));
    EXPECT_EQ(Count(script, "mouse-down"), Count(script, "mouse-up"));
    EXPECT_EQ(Count(script, "focus-lost"), Count(script, "focus-gained"));
    EXPECT_EQ(Count(script, "minimize"), Count(script, "restore"));
    EXPECT_NE(script.find("answer-rest No\n"), std::string::npos);
    EXPECT_NE(script.find("at 180000 answer-rest Yes\nat 180000 close\n"), std::string::npos);
}

TEST(SoakRun, EmptyGameEndsNormallyWithItsExitQuestionsAnsweredNoAndItsMemoryLogged) {
    const soak::SoakRun soak = soak::RunSoak(EMPTY_GAME_PROGRAM, EmptyGame(2, 3));
    ASSERT_TRUE(soak.ExitedNormally()) << soak.Summary();
    ASSERT_EQ(soak.LastMinute(), 2) << soak.Summary();
    ASSERT_EQ(soak.memory.front().minute, 0);
    for (const soak::MemorySample& sample : soak.memory) {
        EXPECT_GT(sample.kilobytes, 0);
    }
    const std::vector<std::string> boxes = soak.run.BoxLog();
    ASSERT_GE(boxes.size(), 2u);
    const auto answeredNo = std::count_if(boxes.begin(), boxes.end() - 1, [](const std::string& box) {
        return box.find("text=\"Are you sure you want to exit?\"") != std::string::npos &&
               box.ends_with("answer=No");
    });
    EXPECT_EQ(answeredNo, static_cast<long>(boxes.size()) - 1) << boxes.front();
    EXPECT_NE(boxes.back().find("answer=Yes"), std::string::npos);
    EXPECT_LT(std::abs(soak.GrowthSinceFirstMinutePercent()), 10.0) << soak.Summary();
}

// A run whose output holds a sanitizer's report did not end normally, whatever its exit code.
TEST(SoakRun, ASanitizerReportIsNoNormalExit) {
    soak::SoakRun soak;
    soak.run.folder = std::filesystem::temp_directory_path() / "tesmar_soak_report_test";
    std::filesystem::create_directories(soak.run.folder);
    soak.run.exitCode = 0;
    std::ofstream(soak.run.folder / "debug.txt") << "WinDX: Exiting normally...\n";
    std::ofstream(soak.run.folder / "output.txt") << "engine start\n";
    EXPECT_TRUE(soak.ExitedNormally());
    std::ofstream(soak.run.folder / "output.txt")
        << "engine start\n../engine/drawing/x.cpp:12:5: runtime error: signed integer overflow\n";
    EXPECT_FALSE(soak.ExitedNormally());
    EXPECT_NE(soak.Summary().find("runtime error: signed integer overflow"), std::string::npos);
    std::filesystem::remove_all(soak.run.folder);
}

}  // namespace
