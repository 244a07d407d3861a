// The debug log's file across a whole run: created with a header by static construction, truncated by
// Initialize's reopen, and deleted at exit when nothing was written. Each case runs the log program in
// its own process and an empty working directory of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const fs::path& path) {
    if (!fs::exists(path)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DebugLogLifecycle : public ::testing::Test {
  protected:
    void SetUp() override {
        directory =
            fs::temp_directory_path() / ("tesmar_debug_log_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    void TearDown() override { fs::remove_all(directory); }

    // Runs the program in the test's directory; its standard output, or nullopt when it failed.
    std::optional<std::string> Run(const std::string& mode) {
        const std::string command =
            "cd '" + directory.string() + "' && '" DEBUG_LOG_PROGRAM "' " + mode + " > stdout.txt 2>&1";
        const int status = std::system(command.c_str());
        std::optional<std::string> output = ReadFile(directory / "stdout.txt");
        fs::remove(directory / "stdout.txt");
        if (status != 0) {
            ADD_FAILURE() << "program exited with " << status << ": " << output.value_or("");
            return std::nullopt;
        }
        return output;
    }

    std::optional<std::string> Log() const { return ReadFile(directory / "debug.txt"); }

    fs::path directory;
};

TEST_F(DebugLogLifecycle, WhatARunLeavesInDebugTxt) {
    struct Case {
        const char* mode;
        std::optional<std::string> log;
    };
    const Case cases[] = {
        // Nothing written: the header alone does not keep the file.
        {"silent", std::nullopt},
        {"reopen", std::nullopt},
        // Lines follow the header exactly as written.
        {"write", "* Debugging Output *\nabc\nxy"},
        // Initialize's reopen empties the file, header included.
        {"initialize", "WindowsDX: Initialization started.\n"},
        // The reopen does not forget that something was written: the empty file stays.
        {"write-then-reopen", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fs::remove(directory / "debug.txt");
        ASSERT_TRUE(Run(c.mode).has_value());
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(DebugLogLifecycle, TheHeaderIsThereWhileTheProgramRuns) {
    EXPECT_EQ(Run("header"), "[* Debugging Output *\n]\nmain ended\n");
    EXPECT_EQ(Log(), std::nullopt);
}

TEST_F(DebugLogLifecycle, TheNameDeletedIsAlwaysDebugTxt) {
    ASSERT_TRUE(Run("other-path").has_value());
    EXPECT_EQ(Log(), std::nullopt);
    EXPECT_EQ(ReadFile(directory / "other.txt"), "");
}

TEST_F(DebugLogLifecycle, TheLogIsBuiltAfterTheGameGlobalsAndDestroyedBeforeThem) {
    EXPECT_EQ(Run("order"), "log existed when the game global was built: no\nmain ended\n");
    // The game global's line on its way out came after the log was closed: it was dropped, and the
    // file, with nothing written, was deleted.
    EXPECT_EQ(Log(), std::nullopt);
    ASSERT_TRUE(Run("write").has_value());
    EXPECT_EQ(Log(), "* Debugging Output *\nabc\nxy");
}

TEST_F(DebugLogLifecycle, AnUnwritableLogIsReportedOncePerOpenAndTheProgramGoesOn) {
    // A folder in the file's place cannot be opened as a file, whoever runs the test.
    fs::create_directory(directory / "debug.txt");
    const std::string message = "DEBUGGER ERROR: Unable to open debug log file.\n";
    EXPECT_EQ(Run("silent"), message + "main ended\n");
    EXPECT_EQ(Run("initialize"), message + message + "main ended\n");
    EXPECT_TRUE(fs::is_directory(directory / "debug.txt"));
}

}  // namespace
