// Whole runs of the blend sheet, whose start-up also runs the engine's Direct3D capability tests,
// with the device drawing on one thread and on several in bands of odd heights: the presented
// frames, the log and the boxes must be the same byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct RunOutput {
    std::vector<std::string> frames;
    std::string debugLog;
    std::string boxes;
};

// Runs the sheet at `bits` per pixel with the given device settings (empty: the machine's).
RunOutput RunSheet(int bits, const std::string& threads, const std::string& bandRows) {
    const fs::path folder = fs::temp_directory_path() / ("tesmar_threaded_sheet_" + std::to_string(getpid()) +
                                                         "_" + threads + "_" + bandRows);
    fs::remove_all(folder);
    fs::create_directories(folder / "captures");
    std::ofstream(folder / "script.txt")
        << "desktop 1024 768 " << bits << "\ncapture-dir " << (folder / "captures").string() << "\nbox-log "
        << (folder / "boxes.txt").string() << "\ncapture 5\ncapture 20\nanswer Yes\n";
    std::string settings;
    if (!threads.empty()) {
        settings += " TESMAR_D3D_THREADS=" + threads;
    }
    if (!bandRows.empty()) {
        settings += " TESMAR_D3D_BAND_ROWS=" + bandRows;
    }
    const std::string command = "cd " + folder.string() +
                                " && TESMAR_HOST=headless TESMAR_SCRIPT=" + (folder / "script.txt").string() +
                                " BLEND_SHEET_SECONDS=1" + settings + " " + BLEND_SHEET_PROGRAM +
                                " > output.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    RunOutput output;
    for (const auto& frame : {"frame_00005.bmp", "frame_00020.bmp"}) {
        output.frames.push_back(Contents(folder / "captures" / frame));
    }
    output.debugLog = Contents(folder / "debug.txt");
    output.boxes = Contents(folder / "boxes.txt");
    fs::remove_all(folder);
    return output;
}

TEST(ThreadedDeviceRun, TheBlendSheetIsTheSameOnAnyNumberOfThreads) {
    for (const int bits : {16, 32}) {
        SCOPED_TRACE(bits);
        const RunOutput single = RunSheet(bits, "1", "");
        ASSERT_FALSE(single.frames[1].empty());
        const std::pair<const char*, const char*> settings[] = {
            {"2", "1"}, {"3", "7"}, {"16", "13"}, {"", ""}};
        for (const auto& [threads, bandRows] : settings) {
            SCOPED_TRACE(std::string("threads ") + threads + ", bands of " + bandRows);
            const RunOutput threaded = RunSheet(bits, threads, bandRows);
            EXPECT_TRUE(threaded.frames == single.frames);
            EXPECT_EQ(threaded.debugLog, single.debugLog);
            EXPECT_EQ(threaded.boxes, single.boxes);
        }
    }
}

}  // namespace
