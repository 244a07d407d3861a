// Whole runs of Tilwen on the headless host with the media program's pictures and maps: loading a
// map from the menu, walking, editing and saving a new map file that loads back, the views, the
// way back to the menu, the statistics, and Enter on a missing map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "map_text.h"
#include "samples/game_run.h"

namespace {

namespace fs = std::filesystem;
using captured_frame::Bmp;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TilwenRun : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* file :
             {"Images/tile0.bmp", "Images/character.bmp", "Maps/map0.txt", "Maps/map1.txt"}) {
            if (!fs::exists(game_run::MediaTree() / file)) {
                GTEST_SKIP() << "the media tree has no " << file << " (the media program makes it)";
            }
        }
    }

    static game_run::GameRun Run(const std::string& script,
                                 std::vector<std::string> folders = {"Images", "Maps"}) {
        game_run::RunOptions options;
        options.mediaFolders = std::move(folders);
        return game_run::RunGame(TILWEN_PROGRAM, script, options);
    }

    // The media's map `number`, as the game reads it.
    static std::unique_ptr<MapCells> MediaMap(int number) {
        auto map = std::make_unique<MapCells>();
        const std::string text =
            ReadFile(game_run::MediaTree() / "Maps" / ("map" + std::to_string(number) + ".txt"));
        EXPECT_TRUE(ReadMapText(text, *map));
        return map;
    }
};

// A key typed between two frames, held long enough for the cycle's poll to see it go down.
std::string Type(int frame, const char* key) {
    return "frame " + std::to_string(frame) + " key-down " + key + "\nframe " + std::to_string(frame + 3) +
           " key-up " + key + "\n";
}

bool IsYellow(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) > 200 && (rgb >> 8 & 0xFF) > 200 && (rgb & 0xFF) < 80;
}

bool IsWhite(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) > 240 && (rgb >> 8 & 0xFF) > 240 && (rgb & 0xFF) > 240;
}

int CountIn(const Bmp& frame, int top, int bottom, bool (*test)(uint32_t)) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            count += test(frame.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool SameRows(const Bmp& a, const Bmp& b, int top, int bottom) {
    if (a.width != b.width || a.height < bottom || b.height < bottom) {
        return false;
    }
    return std::equal(a.pixels.begin() + static_cast<ptrdiff_t>(top) * a.width,
                      a.pixels.begin() + static_cast<ptrdiff_t>(bottom) * a.width,
                      b.pixels.begin() + static_cast<ptrdiff_t>(top) * b.width);
}

// The background's blue-grey top corner colour (128, 128, 192), as a 16-bit screen keeps it.
bool IsSky(uint32_t rgb) {
    const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
    return std::abs(r - 128) < 12 && std::abs(g - 128) < 12 && std::abs(b - 192) < 12;
}

TEST_F(TilwenRun, WalkingAndEditingThenSavingWritesANewMapThatLoadsBack) {
    // Enter loads map 0; Right held for about 33 cycles (3.3 cells); T once and B twice on the cell
    // underfoot; S asks and is answered Yes; L goes back to the menu; Right twice selects the new
    // map 2 and Enter loads it.
    const game_run::GameRun run = Run(
        "answer No Yes Yes\n" + Type(100, "RETURN") + "frame 120 key-down RIGHT\nframe 153 key-up RIGHT\n" +
        Type(170, "T") + Type(180, "B") + Type(190, "B") + Type(200, "S") + Type(220, "L") +
        Type(230, "RIGHT") + Type(240, "RIGHT") + Type(250, "RETURN") + "frame 300 close\n");
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> boxes = run.BoxLog();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(
        boxes[1],
        "caption=\"Query\" text=\"Save this map to \\\"Maps\\\\map2.txt\\\"?\" buttons=YesNo icon=Question "
        "default=1 answer=Yes");
    EXPECT_NE(boxes[2].find("Are you sure you want to exit?"), std::string::npos);  // no load error before

    // map 0 and map 1 are as they were; map 2 is map 0 with the one cell edited.
    EXPECT_EQ(ReadFile(run.folder / "Maps" / "map0.txt"),
              ReadFile(game_run::MediaTree() / "Maps" / "map0.txt"));
    EXPECT_EQ(ReadFile(run.folder / "Maps" / "map1.txt"),
              ReadFile(game_run::MediaTree() / "Maps" / "map1.txt"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(run.folder / "Maps")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"map0.txt", "map1.txt", "map2.txt"}));

    const std::unique_ptr<MapCells> before = MediaMap(0);
    auto saved = std::make_unique<MapCells>();
    const std::string savedText = ReadFile(run.folder / "Maps" / "map2.txt");
    ASSERT_TRUE(ReadMapText(savedText, *saved));
    EXPECT_EQ(MapText(*saved), savedText);  // in the writer's layout, byte for byte

    const float startX = before->width / 2.0f;
    const int row = before->height / 2;
    const int column = std::min(static_cast<int>(startX + 3.3f), before->width - 1);
    auto expected = std::make_unique<MapCells>(*before);
    int32_t& texture = expected->texture[row][column];
    texture = texture >= 3 ? -1 : texture + 1;
    expected->brightness[row][column] = (expected->brightness[row][column] + 32) % 256;
    EXPECT_EQ(MapText(*saved), MapText(*expected)) << "the edit at row " << row << ", column " << column;
}

TEST_F(TilwenRun, SpaceTogglesTheViewsLGoesBackToTheMenuAndTheStatisticsShow) {
    // Full screen, so that the statistics are drawn onto the frame. Menu; Enter: overhead; Space:
    // tilted; Space: overhead again; L: the menu; Space there loads the map without a toggle.
    std::string captures = "capture 95 135 155 175 195";
    for (int frame = 101; frame <= 130; ++frame) {
        captures += " " + std::to_string(frame);
    }
    const game_run::GameRun run =
        Run("answer Yes Yes\n" + captures + "\n" + Type(100, "RETURN") + Type(120, "SPACE") +
            Type(140, "SPACE") + Type(160, "L") + Type(180, "SPACE") + "frame 200 close\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.BoxLog().size(), 2u);  // the full-screen question and the exit question
    const Bmp menu = run.Capture(95), overhead = run.Capture(115), tilted = run.Capture(135),
              overheadAgain = run.Capture(155), menuAgain = run.Capture(175), spaceOnMenu = run.Capture(195);
    ASSERT_GT(menu.width, 0);
    const int height = menu.height;
    const int statsTop = height - 40;  // the statistics line at the foot of the frame

    // The menu's yellow "Selected map:" line, and the same menu after L.
    EXPECT_GT(CountIn(menu, 235, 260, IsYellow), 100);
    EXPECT_TRUE(SameRows(menu, menuAgain, 0, statsTop));
    // Overhead the tiles fill the frame; tilted, the sky shows above the far edge of the map.
    EXPECT_FALSE(IsSky(overhead.At(menu.width / 2, 2)));
    EXPECT_TRUE(IsSky(tilted.At(menu.width / 2, 2)));
    EXPECT_TRUE(SameRows(overhead, overheadAgain, 0, statsTop));
    EXPECT_TRUE(SameRows(overhead, spaceOnMenu, 0, statsTop));
    // The statistics line: white text at the foot of the frame, redrawn four times a second.
    int framesWithStatistics = 0;
    for (int frame = 101; frame <= 130; ++frame) {
        framesWithStatistics += CountIn(run.Capture(frame), statsTop, height, IsWhite) > 50 ? 1 : 0;
    }
    EXPECT_GE(framesWithStatistics, 2);
}

TEST_F(TilwenRun, EnterAfterLReloadsTheMapFromItsFileDroppingUnsavedEdits) {
    // Enter, T and B on the middle cell, L, Enter again, then S answered Yes: map 2 is map 0 as the
    // file holds it.
    const game_run::GameRun run =
        Run("answer No Yes Yes\n" + Type(100, "RETURN") + Type(110, "T") + Type(120, "B") + Type(130, "L") +
            Type(140, "RETURN") + Type(150, "S") + "frame 180 close\n");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.BoxLog().size(), 3u);
    EXPECT_EQ(ReadFile(run.folder / "Maps" / "map2.txt"), MapText(*MediaMap(0)));
}

TEST_F(TilwenRun, EnterOnAMissingMapShowsTheLoadErrorAndTheMenuStays) {
    const game_run::GameRun run = Run(
        "answer No\ncapture 95 130\n" + Type(100, "RETURN") + "frame 140 close\nanswer Ok Yes\n", {"Images"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> boxes = run.BoxLog();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[1],
              "caption=\"Error\" text=\"Failed to load map: Maps\\\\map0.txt\" buttons=Ok icon=Error "
              "default=1 answer=Ok");
    EXPECT_TRUE(SameRows(run.Capture(95), run.Capture(130), 0, run.Capture(95).height));
}

}  // namespace
