// NavrelQ under minutes of seeded random input (both players' keys, the mouse, focus loss,
// minimise, Print Screen, Alt+Enter, Escape): a normal exit, and its memory at the end within a few
// percent of what it was after the first minute. TESMAR_SOAK_MINUTES=60 makes it the hour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/dinput/key_codes.h"
#include "samples/game_run.h"
#include "samples/soak.h"

namespace {

TEST(NavrelSoak, PlaysOnUnderRandomInputAndKeepsItsMemory) {
    for (const char* file : {"Images/ships.gif", "Images/ships_alpha.gif", "Images/target.tif",
                             "Images/photon.bmp", "Images/ice.jpg", "Sounds/torpedo.wav"}) {
        if (!std::filesystem::exists(game_run::MediaTree() / file)) {
            GTEST_SKIP() << "the media tree has no " << file << " (the media program makes it)";
        }
    }
    soak::SoakOptions options;
    options.minutes = soak::MinutesToRun(2);
    options.seed = 18;
    options.keys = {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_SPACE, DIK_A, DIK_D, DIK_W, DIK_S, DIK_X};
    options.width = 800;
    options.height = 400;
    options.run.mediaFolders = {"Images", "Sounds"};
    const soak::SoakRun soak = soak::RunSoak(NAVREL_PROGRAM, options);
    std::printf("%s\n", soak.Summary().c_str());
    ASSERT_TRUE(soak.ExitedNormally()) << soak.Summary();
    EXPECT_EQ(soak.LastMinute(), options.minutes) << soak.Summary();
    EXPECT_LT(std::abs(soak.GrowthSinceFirstMinutePercent()), 5.0) << soak.Summary();
}

}  // namespace
