// The debug log's writes within one run: texts appended exactly as given and flushed at once.
#include "engine/support/debug_log.h"

#include <gtest/gtest.h>

#include "log_capture.h"

namespace {

using DebugLogTest = LogCapture;

// Only WriteLine adds a line feed. Empty and null texts add nothing, and a null first text does
// not stop the second from being written.
TEST_F(DebugLogTest, WritesTextsExactlyAsGivenAndFlushesEach) {
    DebugOutput.WriteLine("abc").Write("x", "y");
    EXPECT_EQ(Logged(), "abc\nxy");
    DebugOutput.Write("label: ", "value\n").Write("", "").Write(nullptr, "z");
    EXPECT_EQ(Logged(), "abc\nxylabel: value\nz");
}

// Opening replaces what the file held, even when it is the file already in use.
TEST_F(DebugLogTest, OpenTruncatesAndAnotherPathTakesTheLines) {
    DebugOutput.WriteLine("first");
    DebugOutput.Open("debug.txt");
    EXPECT_EQ(Logged(), "");
    DebugOutput.Open("other.txt");
    DebugOutput.WriteLine("elsewhere");
    EXPECT_EQ(ReadText(directory / "other.txt"), "elsewhere\n");
    EXPECT_EQ(Logged(), "");
}

TEST_F(DebugLogTest, AnUnopenableFileIsReportedOnStandardOutputAndWritesDoNothing) {
    // A directory cannot be opened as a file, so the open fails whatever the user's rights.
    std::filesystem::create_directory(directory / "blocked");
    testing::internal::CaptureStdout();
    DebugOutput.Open("blocked");
    DebugOutput.WriteLine("lost");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DEBUGGER ERROR: Unable to open debug log file.\n");
    // The log object is shared, so it is given a working file again before the test ends.
    DebugOutput.Open("debug.txt");
}

}  // namespace
