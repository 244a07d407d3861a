// FyrnolQ under minutes of seeded random input: the layer keys, the mouse spinning and zooming the
// camera, focus loss, minimising, Print Screen, Alt+Enter and Escape. It must end normally, with
// its memory at the end within a few percent of what it was after the first minute.
#include <gtest/gtest.h>

#include <cstdlib>

#include "samples/soak.h"

namespace {

TEST(FyrnolSoak, RandomPlayEndsNormallyWithoutGrowingItsMemory) {
    if (!std::filesystem::exists(game_run::MediaTree() / "Images" / "photon.bmp")) {
        GTEST_SKIP() << "the media program's Images are not in " << game_run::MediaTree();
    }
    soak::SoakOptions options;
    options.minutes = soak::MinutesToRun(2);
    options.seed = 16;
    options.keys = {0x02, 0x03, 0x04, 0x05, 0x06};  // the keys 1 to 5
    options.width = 1024;
    options.height = 768;
    options.setup = "desktop 1280 1024 16\n";
    options.run.mediaFolders = {"Images"};
    const soak::SoakRun soak = soak::RunSoak(FYRNOL_PROGRAM, options);
    ASSERT_TRUE(soak.ExitedNormally()) << soak.Summary();
    EXPECT_EQ(soak.LastMinute(), options.minutes) << soak.Summary();
    // The resident size moves by a few megabytes from minute to minute either way (a Print Screen's
    // 3 MB pictures, for one, come and go), about 5 % of the 75 MB the game holds after a minute.
    EXPECT_LT(std::abs(soak.GrowthSinceFirstMinutePercent()), 10.0) << soak.Summary();
    std::printf("%s\n", soak.Summary().c_str());
}

}  // namespace
