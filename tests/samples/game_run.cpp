/*
 * Runs a game program as a child process in a folder of its own and reads back the files it left
 * there. RunGame fills the folder, writes the script and waits for the program; the GameRun it
 * returns holds just the folder and the exit code. The logs, captures and sound are read from disk
 * at each call, so they must be read before the test ends, when a passing test's folders are
 * deleted.
 */
#include "samples/game_run.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace game_run {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Carriage returns are stripped so that both line-ending styles compare equal. A file that can't
// be opened gives no lines, just like an empty one.
std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// Parameterised tests have slashes in their names, which would turn one folder into nested ones,
// so they become underscores. A given runName is used unchanged.
std::string RunFolderName(const std::string& runName) {
    if (!runName.empty()) {
        return runName;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "_" + test->name() : "run";
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

std::string Quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A run folder holds the game's media, its captures and its sound: tens of megabytes. Those of a test
// that passed are removed when it ends; a failed test's stay, to be looked at.
class RunFolderCleaner : public ::testing::EmptyTestEventListener {
  public:
    void Keep(const fs::path& folder) { folders.push_back(folder); }

    // The list is cleared whatever the result, so a failed test's folders are not removed by a
    // later test that passes.
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (test.result() != nullptr && !test.result()->Failed()) {
            for (const fs::path& folder : folders) {
                std::error_code ignored;
                fs::remove_all(folder, ignored);
            }
        }
        folders.clear();
    }

  private:
    std::vector<fs::path> folders;
};

RunFolderCleaner& Cleaner() {
    // Handed to GoogleTest's listeners, which own it from then on.
    static RunFolderCleaner* cleaner = [] {
        auto* made = new RunFolderCleaner;
        ::testing::UnitTest::GetInstance()->listeners().Append(made);
        return made;
    }();
    return *cleaner;
}

}  // namespace

fs::path MediaTree() {
    return TESMAR_MEDIA_DIR;
}

int Audio::Peak(double fromSecond, double toSecond) const {
    const auto at = [&](double second) {
        // Truncating to a whole frame before doubling keeps the index on a left sample: at 1000
        // Hz, 1.5 seconds is frame 1500, index 3000. Times outside the recording are clamped to
        // its ends.
        const auto index = static_cast<size_t>(std::max(0.0, second) * sampleRate) * 2;
        return std::min(index, samples.size());
    };
    int peak = 0;
    for (size_t i = at(fromSecond); i < at(toSecond); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    }
    return peak;
}

std::vector<std::string> GameRun::BoxLog() const {
    return ReadLines(folder / "boxes.txt");
}

std::vector<std::string> GameRun::DebugLog() const {
    return ReadLines(folder / "debug.txt");
}

captured_frame::Bmp GameRun::Capture(int frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.bmp", frame);
    return captured_frame::ReadCapture(folder / "captures" / name);
}

Audio GameRun::Sound() const {
    const std::vector<uint8_t> bytes = ReadBytes(folder / "sound.wav");
    Audio audio;
    // The samples follow a 44-byte WAV header with the rate at byte 24; anything shorter counts as
    // no sound.
    if (bytes.size() < 44) {
        return audio;
    }
    audio.sampleRate = static_cast<int>(captured_frame::Little(bytes, 24, 4));
    for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
        audio.samples.push_back(static_cast<int16_t>(captured_frame::Little(bytes, at, 2)));
    }
    return audio;
}

GameRun RunGame(const std::string& program, const std::string& script, const RunOptions& options) {
    GameRun run;
    run.folder = fs::temp_directory_path() /
                 ("tesmar_" + RunFolderName(options.runName) + "_" + std::to_string(getpid()));
    // The name is the same for every run with one runName in one process, so a second such run
    // wipes the first one's results. Give each run in a test its own runName if both are to be
    // read.
    fs::remove_all(run.folder);
    fs::create_directories(run.folder / "captures");
    Cleaner().Keep(run.folder);
    for (const std::string& media : options.mediaFolders) {
        fs::copy(MediaTree() / media, run.folder / media, fs::copy_options::recursive);
    }
    for (const auto& [name, bytes] : options.files) {
        const fs::path path = run.folder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program starts.
    std::ofstream(run.folder / "script.txt")
        << "box-log " << (run.folder / "boxes.txt").string() << "\n"
        << "capture-dir " << (run.folder / "captures").string() << "\n"
        << (options.withSound ? "audio-wav " + (run.folder / "sound.wav").string() + "\n" : "") << script
        << "\n";
    const std::string command = "cd " + Quoted(run.folder) + " && TESMAR_HOST=headless TESMAR_SCRIPT=" +
                                Quoted(run.folder / "script.txt") + " " + Quoted(program) +
                                " > output.txt 2>&1";
    const int status = std::system(command.c_str());
    // A shell killed by a signal or not started gives -1, which can't be mistaken for a normal
    // exit.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace game_run
