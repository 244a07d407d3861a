// SkyrendQ under minutes of seeded random input (its keys, the mouse, focus loss, minimising,
// Print Screen, Alt+Enter, the exit question): a normal exit and no growth of its memory.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iostream>

#include "samples/soak.h"

namespace {

TEST(SkyrendSoak, PlaysOnUnderRandomInputAndKeepsItsMemory) {
    soak::SoakOptions options;
    options.minutes = soak::MinutesToRun(2);
    options.seed = 15;
    // P, the arrows and A, D, W, S, Space, X and C.
    options.keys = {0x19, 0xCB, 0xCD, 0xC8, 0xD0, 0x1E, 0x20, 0x11, 0x1F, 0x39, 0x2D, 0x2E};
    options.width = 800;
    options.height = 600;
    options.run.mediaFolders = {"SkyrendImages"};
    if (!std::filesystem::exists(game_run::MediaTree() / "SkyrendImages")) {
        GTEST_SKIP() << "the media tree has no SkyrendImages: build the samples_media target";
    }
    const soak::SoakRun soak = soak::RunSoak(SKYREND_PROGRAM, options);
    ASSERT_TRUE(soak.ExitedNormally()) << soak.Summary();
    EXPECT_EQ(soak.LastMinute(), options.minutes) << soak.Summary();
    EXPECT_LT(std::abs(soak.GrowthSinceFirstMinutePercent()), 5.0) << soak.Summary();
    std::cout << soak.Summary() << "\n";
}

}  // namespace
