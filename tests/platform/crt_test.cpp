// The Windows C runtime services: the random generator's sequence, the path rule and renaming.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/crt/crt.h"

namespace {

namespace fs = std::filesystem;

TEST(CrtRandom, FollowsTheClassicGeneratorAndRepeatsAfterReseeding) {
    // seed = seed * 214013 + 2531011, value = (seed >> 16) & 0x7FFF, from seed 1.
    crt::srand(1);
    // From seed 1 the first step gives 214013 + 2531011 = 2745024, and shifting that right by 16
    // leaves 41.
    EXPECT_EQ(crt::rand(), 41);
    EXPECT_EQ(crt::rand(), 18467);
    EXPECT_EQ(crt::rand(), 6334);
    crt::srand(1);
    EXPECT_EQ(crt::rand(), 41);
}

TEST(CrtRandom, StaysWithinZeroTo32767) {
    // This seed has its top bit set, so it would be negative as a signed int; the results must
    // stay in range all the same.
    crt::srand(0xDEADBEEF);
    for (int i = 0; i < 100000; ++i) {
        const int value = crt::rand();
        // ASSERT stops at the first bad value, where EXPECT could report a hundred thousand.
        ASSERT_GE(value, 0);
        ASSERT_LE(value, crt::RandMax);
    }
}

TEST(CrtText, ComparesIgnoringTheCaseOfLetters) {
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {".TIF", ".tif", 0}, {".Mid", ".MID", 0}, {"", "", 0},    {".tif", ".tiff", -1},
        {".bmp", ".BM", 1},  {"a", "B", -1},      {"_", "a", -1},  // '_' sorts before 'a', after 'A'
    };
    for (const auto& c : cases) {
        const int result = crt::stricmp(c.a, c.b);
        // Only the sign of the result is defined, so it is reduced to -1, 0 or 1 before comparing.
        // For "_" and "a" the sign shows which way letters are folded: 95 is below 'a' at 97 but
        // above 'A' at 65.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(CrtClock, CountsMillisecondsForward) {
    const long first = crt::clock();
    const long second = crt::clock();
    EXPECT_GE(first, 0);
    // Two readings may fall within the same millisecond, so equal values are allowed.
    EXPECT_GE(second, first);
    EXPECT_EQ(crt::ClocksPerSecond, 1000);
}

// Gives each test a small directory tree and makes it the current directory, so that the relative
// Windows names in the tests resolve inside it.
class CrtPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("tesmar_paths_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left, which would otherwise change what the
        // lookups find.
        fs::remove_all(root);
        fs::create_directories(root / "Images" / "Sub");
        // The temporary stream closes at the end of the statement, so the byte is in the file
        // before any test reads it.
        std::ofstream(root / "Images" / "Photon.BMP") << "x";
        previous = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override {
        // The working directory belongs to the whole process: it is left before the tree is
        // removed, so that later tests do not start in a deleted directory.
        fs::current_path(previous);
        fs::remove_all(root);
    }
    fs::path root;
    fs::path previous;
};

TEST_F(CrtPaths, TurnsBackslashesIntoSlashesAndMatchesCase) {
    struct Case {
        const char* windowsName;
        const char* expected;
    };
    // The rule works name by name along the path: in images\new.bmp the directory takes its real
    // spelling, while the last part, which matches nothing, stays as given.
    const Case cases[] = {
        {"Images\\Photon.BMP", "Images/Photon.BMP"},    // exists as spelt
        {"images\\photon.bmp", "Images/Photon.BMP"},    // found ignoring case
        {"IMAGES\\SUB", "Images/Sub"},                  // directories too
        {"images\\new.bmp", "Images/new.bmp"},          // a new file keeps its spelling
        {"Missing\\photon.bmp", "Missing/photon.bmp"},  // nothing to match: as spelt
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(crt::ResolvePath(c.windowsName), c.expected) << c.windowsName;
    }
}

TEST_F(CrtPaths, OpensAndRemovesByWindowsName) {
    FILE* file = crt::fopen("images\\PHOTON.bmp", "rt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 'x');
    std::fclose(file);

    // The existing directories are matched whatever their case, but the new file gets exactly the
    // spelling asked for.
    FILE* created = crt::fopen("IMAGES\\sub\\Created.txt", "w+t");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
    EXPECT_TRUE(fs::exists(root / "Images" / "Sub" / "Created.txt"));
    EXPECT_EQ(crt::remove("images\\SUB\\created.TXT"), 0);
    EXPECT_FALSE(fs::exists(root / "Images" / "Sub" / "Created.txt"));
}

TEST_F(CrtPaths, RenamesByWindowsNameButNeverOverAnExistingFile) {
    std::ofstream(root / "Images" / "Sub" / "new.tmp") << "new";
    // The new name exists, spelt otherwise: as on Windows the rename is refused and both files stay.
    EXPECT_EQ(crt::rename("images\\sub\\NEW.tmp", "IMAGES\\photon.bmp"), -1);
    EXPECT_TRUE(fs::exists(root / "Images" / "Sub" / "new.tmp"));
    // The content is checked as well as the name, since a rename that replaced the file would
    // leave "new" here.
    std::ifstream kept(root / "Images" / "Photon.BMP");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "x");

    // The target is free this time, so the file moves into the real Images directory and keeps the
    // spelling Final.txt.
    EXPECT_EQ(crt::rename("images\\sub\\NEW.tmp", "images\\Final.txt"), 0);
    EXPECT_FALSE(fs::exists(root / "Images" / "Sub" / "new.tmp"));
    std::ifstream moved(root / "Images" / "Final.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), {}), "new");

    // A source that does not exist fails without leaving an empty target behind.
    EXPECT_EQ(crt::rename("images\\missing.tmp", "images\\other.txt"), -1);
    EXPECT_FALSE(fs::exists(root / "Images" / "other.txt"));
}

}  // namespace
