// The built media tree's maps, read by Tilwen's map reader as the menu loads them: map0 16 x 16
// with every texture, a few holes and brightness around the middle, map1 6 x 6, both in the map
// writer's own layout.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>

#include "map_files.h"
#include "platform/host/headless/headless_host.h"
#include "samples/game_run.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing map shows up as a failed
// comparison.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MediaMaps : public ::testing::Test {
  protected:
    // The process id in the folder name keeps test processes running at the same time apart.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tesmar_media_maps_" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(game_run::MediaTree() / "Maps", folder / "Maps");
        previous = fs::current_path();
        fs::current_path(folder);
        auto created = std::make_unique<host::HeadlessHost>(host::HeadlessConfig{});
        // The plain pointer is taken before the move empties the unique_ptr. The installed host
        // must outlive the test body, because TearDown reads its box log through this pointer.
        headless = created.get();
        host::InstallHost(std::move(created));
    }
    void TearDown() override {
        // A test also fails if a box was shown during it, even when its own checks passed.
        EXPECT_TRUE(headless->BoxLog().empty());
        // The working directory is restored before the folder is removed. Otherwise the process
        // would stand in a deleted directory and the next SetUp could not read its current path.
        fs::current_path(previous);
        fs::remove_all(folder);
    }
    // The current map's text as the map writer lays it out.
    static std::string CurrentMapText() {
        // Copies the map state that LoadMap filled into the writer's own structure, cell by cell
        // within the current width and height.
        auto map = std::make_unique<MapCells>();
        map->width = mapWidth;
        map->height = mapHeight;
        for (int row = 0; row < mapHeight; ++row) {
            for (int column = 0; column < mapWidth; ++column) {
                map->texture[row][column] = tileTexture[row][column];
                map->brightness[row][column] = tileBrightness[row][column];
            }
        }
        return MapText(*map);
    }
    fs::path folder, previous;
    host::HeadlessHost* headless = nullptr;
};

TEST_F(MediaMaps, BothMapsLoadInTheWritersLayout) {
    const struct { int number, side; } maps[] = {{0, 16}, {1, 6}};
    for (const auto& m : maps) {
        SCOPED_TRACE("map " + std::to_string(m.number));
        // A failed load ends the test here, since the comparisons below would otherwise use map
        // state that does not belong to this number.
        ASSERT_TRUE(LoadMap(m.number));
        EXPECT_EQ(mapWidth, m.side);
        EXPECT_EQ(mapHeight, m.side);
        // Comparing the file with text rebuilt from the loaded cells checks both directions at
        // once: a misread cell and a difference in layout each change the bytes.
        EXPECT_EQ(ReadFile(fs::path("Maps") / ("map" + std::to_string(m.number) + ".txt")), CurrentMapText());
    }
}

TEST_F(MediaMaps, TheLargeMapUsesEveryTextureAFewHolesAndBrightnessAroundTheMiddle) {
    ASSERT_TRUE(LoadMap(0));
    std::set<int> textures;
    int holes = 0;
    long brightness = 0;
    std::set<int> levels;
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            const int t = tileTexture[row][column];
            EXPECT_GE(t, -1);
            EXPECT_LE(t, 3);
            // The comparison adds 1 for each hole. Holes stay out of the texture set, so a size of
            // 4 means that textures 0 to 3 all appear.
            holes += t == -1;
            if (t >= 0) {
                textures.insert(t);
            }
            brightness += tileBrightness[row][column];
            levels.insert(tileBrightness[row][column]);
        }
    }
    EXPECT_EQ(textures.size(), 4u);
    EXPECT_GE(holes, 2);
    EXPECT_LE(holes, 12);
    // The sum is divided by the 16 * 16 = 256 cells, so the mean must lie between 104 and 152. An
    // even map at 128 would pass this too, which is why at least three different levels are
    // required as well.
    EXPECT_NEAR(brightness / 256.0, 128.0, 24.0);  // level 8, where a tile shows its own colours
    EXPECT_GE(levels.size(), 3u);
}

}  // namespace
