// BrambletQ under minutes of seeded random input (its arrows and Space, other keys that start a new
// game after a game over, the mouse, focus loss, minimise, Print Screen, Alt+Enter, Escape): a normal
// exit, and its memory at the end within a few percent of what it was after the first minute.
// TESMAR_SOAK_MINUTES=60 makes it the hour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "platform/dinput/key_codes.h"
#include "samples/game_run.h"
#include "samples/soak.h"

namespace {

TEST(BrambletSoak, PlaysOnUnderRandomInputAndKeepsItsMemory) {
    for (const char* folder : {"BrambletImages", "BrambletSounds"}) {
        if (!std::filesystem::exists(game_run::MediaTree() / folder)) {
            GTEST_SKIP() << "the media tree has no " << folder << " (the media program makes it)";
        }
    }
    soak::SoakOptions options;
    options.minutes = soak::MinutesToRun(2);
    options.seed = 23;
    options.keys = {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_SPACE, DIK_RETURN, DIK_A};
    options.width = 1070;
    options.height = 856;
    options.setup = "desktop 1280 1024 16 60\n";
    options.run.mediaFolders = {"BrambletImages", "BrambletSounds"};
    const soak::SoakRun soak = soak::RunSoak(BRAMBLETQ_PROGRAM, options);
    std::printf("%s\n", soak.Summary().c_str());
    ASSERT_TRUE(soak.ExitedNormally()) << soak.Summary();
    EXPECT_EQ(soak.LastMinute(), options.minutes) << soak.Summary();
    EXPECT_LT(std::abs(soak.GrowthSinceFirstMinutePercent()), 5.0) << soak.Summary();
    std::filesystem::remove_all(soak.run.folder / "captures");
}

}  // namespace
