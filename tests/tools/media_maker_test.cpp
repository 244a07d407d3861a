// The media maker gives the same bytes on every run: two runs into fresh folders match each other
// and the tree the build made, file for file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "samples/game_run.h"

namespace {

namespace fs = std::filesystem;

// Files are keyed by their path relative to the root, so trees in different places can be
// compared. Directories are skipped, and the binary mode keeps the bytes exact.
std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[fs::relative(entry.path(), root).string()] = {std::istreambuf_iterator<char>(in),
                                                                std::istreambuf_iterator<char>()};
        }
    }
    return files;
}

// The folder is removed first so that old files cannot pass as output. The tree is read into
// memory before the folder is removed again.
std::map<std::string, std::string> MakeTree(const fs::path& root) {
    fs::remove_all(root);
    const std::string command = "'" TESMAR_MEDIA_MAKER "' '" + root.string() + "' '" TESMAR_PUZZLE_FONT "'";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code can be read only once the process is
    // known to have ended normally.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    auto files = Tree(root);
    fs::remove_all(root);
    return files;
}

TEST(MediaMaker, TwoRunsGiveTheSameFilesAsTheBuild) {
    const fs::path scratch = fs::temp_directory_path() / ("tesmar_media_maker_" + std::to_string(::getpid()));
    const auto first = MakeTree(scratch / "first");
    const auto second = MakeTree(scratch / "second");
    const auto built = Tree(game_run::MediaTree());
    fs::remove_all(scratch);
    // The minimum keeps two empty trees from passing as equal.
    EXPECT_GE(first.size(), 27u);
    ASSERT_EQ(first.size(), second.size());
    for (const auto& [name, bytes] : first) {
        // The name is looked up before at(), which would throw for a missing file. With equal
        // sizes, finding every name also rules out extra files in the second tree.
        EXPECT_TRUE(second.count(name) && second.at(name) == bytes) << name << " differs between runs";
        EXPECT_TRUE(built.count(name) && built.at(name) == bytes) << name << " differs from the build's";
    }
}

}  // namespace
