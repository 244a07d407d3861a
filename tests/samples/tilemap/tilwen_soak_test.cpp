// Tilwen under minutes of seeded random input (every key it knows, the mouse, focus loss, minimise,
// Print Screen, Alt+Enter, Escape): a normal exit, and its memory at the end within a few percent of
// what it was after the first minute. TESMAR_SOAK_MINUTES=60 makes it the hour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/dinput/key_codes.h"
#include "samples/game_run.h"
#include "samples/soak.h"

namespace {

TEST(TilwenSoak, PlaysOnUnderRandomInputAndKeepsItsMemory) {
    for (const char* file : {"Images/tile0.bmp", "Images/character.bmp", "Maps/map0.txt"}) {
        if (!std::filesystem::exists(game_run::MediaTree() / file)) {
            GTEST_SKIP() << "the media tree has no " << file << " (the media program makes it)";
        }
    }
    // In a sanitized build, freed blocks wait in AddressSanitizer's quarantine, whose filling and
    // draining swings the resident memory by a tenth: the game's own memory shows without it.
    setenv("ASAN_OPTIONS", "quarantine_size_mb=0", 0);
    soak::SoakOptions options;
    options.minutes = soak::MinutesToRun(2);
    options.seed = 17;
    options.keys = {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN, DIK_RETURN, DIK_SPACE, DIK_T,
                    DIK_B,    DIK_S,     DIK_L,  DIK_Q,    DIK_2,      DIK_3};
    options.width = 800;
    options.height = 600;
    options.run.mediaFolders = {"Images", "Maps"};
    const soak::SoakRun soak = soak::RunSoak(TILWEN_PROGRAM, options);
    std::printf("%s\n", soak.Summary().c_str());
    ASSERT_TRUE(soak.ExitedNormally()) << soak.Summary();
    EXPECT_EQ(soak.LastMinute(), options.minutes) << soak.Summary();
    EXPECT_LT(std::abs(soak.GrowthSinceFirstMinutePercent()), 5.0) << soak.Summary();
}

}  // namespace
