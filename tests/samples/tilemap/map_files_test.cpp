// Tilwen's map files: the text format read and written, loading into the current map (refusals
// leave it as it was), saving a new file whole or not at all, and the menu's choice of a map.
#include "map_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/windx.h"
#include "platform/host/headless/headless_host.h"

// The MapText cases pass strings through ReadMapText and MapText with no file involved, while the
// MapFiles cases run LoadMap, SaveMap and SelectMapInput against real files in a temporary working
// directory. Those functions share global state, so the fixture resets the map globals and the key
// state before each test. Results are read back from the globals, the folder listing and the
// headless host's box log. Each call of Answer installs a new host, so a test sees just the boxes
// shown after its last call. The empty Game functions do no work here.
void GameInit() {}
void GameRun() {}
void GameDraw() {}

namespace {

namespace fs = std::filesystem;
using host::BoxAnswer;

// Binary mode keeps the bytes as stored, so comparisons cover spaces and line ends too. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no set order, so they are sorted to compare equal
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The 2 x 2 map with textures 0, 1 / -1, 3 and brightness 240, 0 / 128, 64, and its text.
constexpr const char* SmallMapText =
    "width: 2 \nheight: 2 \n\ntexture data: \n00 01 \n-1 03 \n\nbrightness data: \n15 0 \n8 4 \n";

// Brightness is held at 16 times the number in the text: 240 is written as 15, 128 as 8 and 64 as
// 4.
std::unique_ptr<MapCells> SmallMap() {
    auto map = std::make_unique<MapCells>();
    map->width = 2;
    map->height = 2;
    map->texture[0][0] = 0;
    map->texture[0][1] = 1;
    map->texture[1][0] = -1;
    map->texture[1][1] = 3;
    map->brightness[0][0] = 240;
    map->brightness[0][1] = 0;
    map->brightness[1][0] = 128;
    map->brightness[1][1] = 64;
    return map;
}

TEST(MapText, WritesTheWriterLayout) {
    EXPECT_EQ(MapText(*SmallMap()), SmallMapText);

    // The other cells of the 2 x 2 map stay filled, so the expected text also shows that only
    // width x height cells are written. Texture 3 is padded to 03, and brightness 16 becomes 1.
    auto edges = SmallMap();
    edges->width = 1;
    edges->height = 1;
    edges->texture[0][0] = 3;
    edges->brightness[0][0] = 16;
    EXPECT_EQ(MapText(*edges), "width: 1 \nheight: 1 \n\ntexture data: \n03 \n\nbrightness data: \n1 \n");

    edges->width = 0;  // no such map: nothing is written
    EXPECT_EQ(MapText(*edges), "");
}

TEST(MapText, ReadsAnyLayoutOfTheWordsAndNumbersInOrder) {
    auto map = std::make_unique<MapCells>();
    // All the words and numbers stand on one line, so the cells are split into rows by the width,
    // not by line breaks.
    ASSERT_TRUE(ReadMapText("width: 3 height: 1 texture data: 1 2 3 brightness data: 1 2 3", *map));
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(map->height, 1);
    EXPECT_EQ(map->texture[0][2], 3);
    EXPECT_EQ(map->brightness[0][0], 16);
    EXPECT_EQ(map->brightness[0][1], 32);
    EXPECT_EQ(map->brightness[0][2], 48);

    // Carriage returns, tabs, no space where the patterns allow none to be needed, signs, leading
    // zeros, a texture outside -1..3 kept as read, and words after the last number ignored.
    ASSERT_TRUE(ReadMapText(
        "width:2\r\nheight:\t1\r\ntexture\r\n data:+3 -07\r\nbrightnessdata: 1 2 and more", *map));
    // The same MapCells is read into a second time, so 3 and -7 must replace the 1 and 2 left by
    // the first text.
    EXPECT_EQ(map->texture[0][0], 3);
    EXPECT_EQ(map->texture[0][1], -7);
}

TEST(MapText, KeepsBrightnessWithinItsRange) {
    auto map = std::make_unique<MapCells>();
    // Numbers outside 0..15 are accepted and clamped rather than refused. 15 gives 15 * 16 = 240,
    // 16 would give 256 and is held at 240 like 99999, and -1 becomes 0.
    ASSERT_TRUE(
        ReadMapText("width: 4 height: 1 texture data: 0 0 0 0 brightness data: 15 16 -1 99999", *map));
    EXPECT_EQ(map->brightness[0][0], 240);
    EXPECT_EQ(map->brightness[0][1], 240);
    EXPECT_EQ(map->brightness[0][2], 0);
    EXPECT_EQ(map->brightness[0][3], 240);
}

TEST(MapText, RefusesTextThatIsNoWholeMap) {
    const char* cases[] = {
        "",
        "width: 0 height: 1 texture data: brightness data:",
        "width: 129 height: 1 texture data: 0 brightness data: 0",
        "width: 1 height: -1 texture data: 0 brightness data: 0",
        "width: 1 height: 200000 texture data: 0 brightness data: 0",
        "width: 2 height: 1 texture data: 0 brightness data: 0 0",         // a texture number missing
        "width: 2 height: 1 texture data: 0 0 brightness data: 0",         // a brightness number missing
        "width: 2 height: 1 texture data: 0 x brightness data: 0 0",       // malformed
        "width: 1 height: 1 texture data: - brightness data: 0",           // a sign without digits
        "width: 1 height: 1 texture data: 2147483648 brightness data: 0",  // beyond int
        "Width: 1 height: 1 texture data: 0 brightness data: 0",           // the words are matched exactly
        "width: 1 height: 1 texture: 0 brightness data: 0",
        "width: 1 height: 1 texture data: 0 brightness: 0",
    };
    for (const char* text : cases) {
        // A new object for each text, so nothing read from an earlier case can affect the next.
        auto map = std::make_unique<MapCells>();
        EXPECT_FALSE(ReadMapText(text, *map)) << text;
    }
    // The lowest int is still accepted, in contrast to 2147483648 above, which is one more than
    // the highest.
    auto map = std::make_unique<MapCells>();
    EXPECT_TRUE(ReadMapText("width: 1 height: 1 texture data: -2147483648 brightness data: 0", *map));
    EXPECT_EQ(map->texture[0][0], INT32_MIN);
}

// Each test runs in a run folder of its own with a "Maps" folder, on a headless host that answers
// the boxes as the test says and logs them, with the map globals as at the program's start.
class MapFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's name keep tests that run at the same time in separate
        // folders. Since process ids are reused, leftovers under the same name are removed first.
        folder =
            fs::temp_directory_path() / ("tesmar_map_files_" + std::to_string(getpid()) + "_" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "Maps");
        // Must be read before the working directory changes, as TearDown goes back to it. The
        // change itself is needed because the "Maps" paths are relative.
        previous = fs::current_path();
        fs::current_path(folder);
        Answer({});
        currentMap = 0;
        mapLoaded = 0;
        mapWidth = mapHeight = 0;
        playerX = playerY = 0;
        std::fill(&Tesmar.keyState[0], &Tesmar.keyState[256], 0);
    }
    // Leaves the folder before deleting it. Otherwise the process would stand in a directory that
    // no longer exists, and the next SetUp could not read its current path.
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(folder);
    }

    // Replaces the installed host, which starts an empty box log along with the new answers. The
    // raw pointer is taken before ownership moves to InstallHost, and the next call points it at
    // the new host.
    void Answer(std::vector<BoxAnswer> answers) {
        host::HeadlessConfig config;
        config.boxAnswers = std::move(answers);
        auto created = std::make_unique<host::HeadlessHost>(config);
        headless = created.get();
        host::InstallHost(std::move(created));
    }
    std::vector<std::string> Boxes() const { return headless->BoxLog(); }

    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a test loads it. The number may be negative: -1 gives map-1.txt.
    static void WriteMap(int number, const std::string& text) {
        std::ofstream(fs::path("Maps") / ("map" + std::to_string(number) + ".txt"), std::ios::binary) << text;
    }
    static std::string MapFile(int number) {
        return ReadFile(fs::path("Maps") / ("map" + std::to_string(number) + ".txt"));
    }
    // Loads the small map as the current one, from map 0, and forgets the load's boxes.
    void LoadSmallMap() {
        WriteMap(0, SmallMapText);
        // A failed ASSERT returns from this helper alone; the calling test records the failure and
        // goes on.
        ASSERT_TRUE(LoadMap(0));
        Answer({});
    }
    // Runs one menu step with exactly one key pressed, then releases it so that a later step does
    // not see it again.
    void PressOnMenu(int key) {
        std::fill(&Tesmar.keyState[0], &Tesmar.keyState[256], 0);
        Tesmar.keyState[key] = 0x80;
        SelectMapInput();
        Tesmar.keyState[key] = 0;
    }

    // Builds the whole log line for exact comparison. Callers write four backslashes in the
    // source, which are two in the string and in the log.
    static std::string ErrorBox(const std::string& text) {
        return "caption=\"Error\" text=\"" + text + "\" buttons=Ok icon=Error default=1 answer=Ok";
    }

    fs::path folder;
    fs::path previous;
    // Not owned here; it refers to the host that the last Answer call installed.
    host::HeadlessHost* headless = nullptr;
};

TEST_F(MapFiles, LoadTakesTheWholeMapAndSelectsIt) {
    WriteMap(4, SmallMapText);
    ASSERT_TRUE(LoadMap(4));
    EXPECT_EQ(currentMap, 4);
    EXPECT_EQ(mapWidth, 2);
    EXPECT_EQ(mapHeight, 2);
    // Cells are indexed by row, then column: -1 is the first number of the second row.
    EXPECT_EQ(tileTexture[1][0], -1);
    EXPECT_EQ(tileTexture[1][1], 3);
    EXPECT_EQ(tileBrightness[0][0], 240);
    EXPECT_EQ(tileBrightness[1][0], 128);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MapFiles, ARefusedFileLeavesTheLoadedMapAsItWas) {
    LoadSmallMap();
    // The texts fail at different points: an oversized map, a missing last brightness number, and
    // a bad word among the textures. Loading straight into the globals would leave part of them
    // behind.
    const char* refused[] = {
        "width: 200 height: 200 texture data: 1",
        "width: 3 height: 1 texture data: 1 2 3 brightness data: 1 2",
        "width: 3 height: 1 texture data: 1 2 oops brightness data: 1 2 3",
    };
    for (const char* text : refused) {
        WriteMap(7, text);
        EXPECT_FALSE(LoadMap(7)) << text;
    }
    EXPECT_FALSE(LoadMap(8));  // missing
    // The three refused texts all went into map7.txt, so its message comes three times, before the
    // one for the missing map 8.
    std::vector<std::string> expected(3, ErrorBox("Failed to load map: Maps\\\\map7.txt"));
    expected.push_back(ErrorBox("Failed to load map: Maps\\\\map8.txt"));
    EXPECT_EQ(Boxes(), expected);
    EXPECT_EQ(currentMap, 0);
    EXPECT_EQ(mapWidth, 2);
    EXPECT_EQ(mapHeight, 2);
    EXPECT_EQ(tileTexture[0][1], 1);
    // This cell lies outside the 2 x 2 map. It would hold 3 if the second text's third column had
    // been copied.
    EXPECT_EQ(tileTexture[0][2], 0);
    EXPECT_EQ(tileBrightness[0][0], 240);
}

// The answer is the word the log shows for the host's reply, so it has to match the one queued
// with Answer.
std::string SaveQuestion(const std::string& name, const char* answer) {
    return "caption=\"Query\" text=\"Save this map to \\\"" + name +
           "\\\"?\" buttons=YesNo icon=Question default=1 answer=" + answer;
}

TEST_F(MapFiles, SaveWritesANewFileThatLoadsBackEqual) {
    LoadSmallMap();
    // Written after the load, so the save has to look at the folder itself: 0 and 1 are taken and
    // 2 is the first free number.
    WriteMap(1, "width: 1 height: 1 texture data: 2 brightness data: 3");
    Answer({BoxAnswer::Yes});
    ASSERT_TRUE(SaveMap());
    EXPECT_EQ(Boxes(), std::vector<std::string>{SaveQuestion("Maps\\\\map2.txt", "Yes")});
    EXPECT_EQ(FilesIn("Maps"), (std::vector<std::string>{"map0.txt", "map1.txt", "map2.txt"}));
    EXPECT_EQ(MapFile(2), SmallMapText);
    EXPECT_EQ(MapFile(1), "width: 1 height: 1 texture data: 2 brightness data: 3");  // never overwritten
    EXPECT_EQ(currentMap, 0);  // the menu keeps the map it loaded

    ASSERT_TRUE(LoadMap(2));
    EXPECT_EQ(MapText(*SmallMap()), MapFile(2));
}

// Declining returns false just as a failed save does; what tells them apart is that no error box
// follows the question.
TEST_F(MapFiles, SaveAnsweredNoWritesNothing) {
    LoadSmallMap();
    Answer({BoxAnswer::No});
    EXPECT_FALSE(SaveMap());
    EXPECT_EQ(Boxes(), std::vector<std::string>{SaveQuestion("Maps\\\\map1.txt", "No")});
    EXPECT_EQ(FilesIn("Maps"), std::vector<std::string>{"map0.txt"});
}

TEST_F(MapFiles, SaveIntoAVanishedFolderFailsAndKeepsTheMap) {
    LoadSmallMap();
    // With the folder gone no number is taken, so the question names map0.txt instead of map1.txt.
    // The failure shows only after Yes, and the folder is not created again.
    fs::remove_all("Maps");
    Answer({BoxAnswer::Yes});
    EXPECT_FALSE(SaveMap());
    EXPECT_EQ(Boxes(), (std::vector<std::string>{SaveQuestion("Maps\\\\map0.txt", "Yes"),
                                                 ErrorBox("Failed to save map: Maps\\\\map0.txt")}));
    EXPECT_FALSE(fs::exists("Maps"));
    EXPECT_EQ(mapWidth, 2);
    EXPECT_EQ(tileTexture[1][1], 3);
}

// Sets or clears the immutable attribute of a folder: no new file in it, even for root (who
// writes into folders without write permission). False where the file system or the user's
// capabilities do not allow it.
bool SetImmutable(const fs::path& folder, bool immutable) {
    const int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) {
        return false;
    }
    // The attributes are read first and written back with one bit changed, so the folder's other
    // attributes are kept.
    int attributes = 0;
    bool done = ioctl(descriptor, FS_IOC_GETFLAGS, &attributes) == 0;
    if (done) {
        attributes = immutable ? (attributes | FS_IMMUTABLE_FL) : (attributes & ~FS_IMMUTABLE_FL);
        done = ioctl(descriptor, FS_IOC_SETFLAGS, &attributes) == 0;
    }
    close(descriptor);
    return done;
}

TEST_F(MapFiles, SaveIntoAReadOnlyFolderFails) {
    LoadSmallMap();
    fs::permissions("Maps", fs::perms::owner_read | fs::perms::owner_exec);
    // Root passes the access check in spite of the permissions, and only then is the immutable
    // attribute tried. For an ordinary user the first check already fails and the attribute is
    // left alone.
    const bool immutable = access("Maps", W_OK) == 0 && SetImmutable("Maps", true);
    if (access("Maps", W_OK) == 0 && !immutable) {
        fs::permissions("Maps", fs::perms::owner_all);
        GTEST_SKIP() << "this user writes into read-only folders (root) and cannot make one immutable";
    }
    Answer({BoxAnswer::Yes});
    // The result is kept and checked later, because the folder must be made writable again first:
    // TearDown could not empty it otherwise.
    const bool saved = SaveMap();
    // The attribute is cleared before the permissions, since those of an immutable folder cannot
    // be changed.
    if (immutable) {
        SetImmutable("Maps", false);
    }
    fs::permissions("Maps", fs::perms::owner_all);
    EXPECT_FALSE(saved);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{SaveQuestion("Maps\\\\map1.txt", "Yes"),
                                                 ErrorBox("Failed to save map: Maps\\\\map1.txt")}));
    EXPECT_EQ(FilesIn("Maps"), std::vector<std::string>{"map0.txt"});
}

// Writes beyond a file-size limit fail as they do on a full disk: the partial file must not stay.
TEST_F(MapFiles, SaveThatCannotWriteEverythingLeavesNoFile) {
    LoadSmallMap();
    Answer({BoxAnswer::Yes});
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // The default action of SIGXFSZ ends the process. With the signal ignored, the write beyond
    // the limit returns an error that SaveMap can handle.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered; the hard limit stays as it was, so the old value can be set
    // again without privileges.
    rlimit small = saved;
    // The text is 81 bytes long and its texture rows start after 37, so 40 bytes end just behind
    // the first "00 ".
    small.rlim_cur = 40;  // part of the map's text
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = SaveMap();
    // Restored before the checks, because the limit holds for the whole process and would also cut
    // test output sent to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{SaveQuestion("Maps\\\\map1.txt", "Yes"),
                                                 ErrorBox("Failed to save map: Maps\\\\map1.txt")}));
    EXPECT_EQ(FilesIn("Maps"), std::vector<std::string>{"map0.txt"});
    EXPECT_EQ(mapWidth, 2);
}

TEST_F(MapFiles, SaveWithEveryNumberTakenStopsWithTheError) {
    LoadSmallMap();
    // Empty files are enough, since a number counts as taken when its file exists. With map 0 from
    // the load, that makes HighestMapNumber + 1 files.
    for (int number = 1; number <= HighestMapNumber; ++number) {
        WriteMap(number, "");
    }
    Answer({BoxAnswer::Yes});
    EXPECT_FALSE(SaveMap());
    // The error comes without a question before it, so the queued Yes is not used.
    EXPECT_EQ(Boxes(), std::vector<std::string>{ErrorBox("Failed to save map: Maps\\\\map1000.txt")});
    EXPECT_EQ(FilesIn("Maps").size(), static_cast<size_t>(HighestMapNumber + 1));
}

TEST_F(MapFiles, TheArrowsSelectTheNeighbouringExistingMapRoundTheRing) {
    struct Case {
        const char* name;
        std::vector<int> present;
        int start;
        std::vector<int> keys;
        int expected;
    };
    // The ring runs from -1 to 1000 and closes on itself. Several cases add a second file further
    // along to catch a skipped number: left from -1 must stop at 1000, and would end at 3 if it
    // passed over it.
    const Case cases[] = {
        {"right to the next file", {5}, 0, {DIK_RIGHT}, 5},
        {"left round the whole ring back to itself", {5}, 5, {DIK_LEFT}, 5},
        {"left past 0 tries -1 first", {-1, 1000}, 0, {DIK_LEFT}, -1},
        {"left past -1 tries 1000", {1000, 3}, -1, {DIK_LEFT}, 1000},
        {"right past 1000 tries -1", {-1, 2}, 1000, {DIK_RIGHT}, -1},
        {"right past 999 tries 1000", {1000, 2}, 999, {DIK_RIGHT}, 1000},
        {"no file at all: the selection stays", {}, 7, {DIK_RIGHT}, 7},
        {"left wins when both are pressed", {3, 5}, 4, {DIK_RIGHT, DIK_LEFT}, 3},
    };
    for (const Case& c : cases) {
        // The folder is rebuilt so that files of the previous case cannot stop the search.
        fs::remove_all("Maps");
        fs::create_directories("Maps");
        for (int number : c.present) {
            WriteMap(number, SmallMapText);
        }
        currentMap = c.start;
        std::fill(&Tesmar.keyState[0], &Tesmar.keyState[256], 0);
        // Set directly rather than with PressOnMenu, which holds a single key, because the last
        // case needs two at once.
        for (int key : c.keys) {
            Tesmar.keyState[key] = 0x80;
        }
        SelectMapInput();
        EXPECT_EQ(currentMap, c.expected) << c.name;
        // The arrows only move the selection; nothing is loaded by them.
        EXPECT_EQ(mapLoaded, 0) << c.name;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MapFiles, EnterOrSpaceStartsWalkingInTheMiddleOfTheSelectedMap) {
    WriteMap(3,
             "width: 5 height: 4 texture data: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 brightness data: "
             "8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8 8");
    // The map is 5 x 4, so the middle is (2.5, 2.0); the odd width would show a whole-number
    // division, which gives 2. Clearing mapLoaded makes the second key load the map by itself.
    for (int key : {DIK_RETURN, DIK_SPACE}) {
        currentMap = 3;
        mapLoaded = 0;
        PressOnMenu(key);
        EXPECT_EQ(mapLoaded, 1);
        EXPECT_FLOAT_EQ(playerX, 2.5f);
        EXPECT_FLOAT_EQ(playerY, 2.0f);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MapFiles, EnterOnAMissingMapShowsTheLoadErrorAndTheMenuStays) {
    // Map 0 is selected by SetUp and the folder is empty, so the load must fail.
    PressOnMenu(DIK_RETURN);
    EXPECT_EQ(mapLoaded, 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{ErrorBox("Failed to load map: Maps\\\\map0.txt")});
}

}  // namespace
