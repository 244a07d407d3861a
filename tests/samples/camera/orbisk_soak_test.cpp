// OrbiskQ under minutes of random input (TESMAR_SOAK_MINUTES for a longer run): it takes no keys of
// its own, so the engine's keys, the mouse, focus changes, minimising, Print Screen, Alt+Enter and
// exit questions answered No are what it must live through, ending normally with steady memory.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/dinput/key_codes.h"
#include "samples/soak.h"

namespace {

TEST(OrbiskSoak, RandomInputEndsNormallyWithSteadyMemory) {
    soak::SoakOptions options;
    options.minutes = soak::MinutesToRun(2);
    options.seed = 19;
    options.keys = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE, DIK_RETURN, DIK_LCONTROL, DIK_F1};
    options.width = 800;
    options.height = 600;
    options.run.runName = "OrbiskSoak";
    const soak::SoakRun soak = soak::RunSoak(ORBISK_PROGRAM, options);
    std::printf("OrbiskQ soak, %d virtual minutes: %s\n", options.minutes, soak.Summary().c_str());
    ASSERT_TRUE(soak.ExitedNormally()) << soak.Summary();
    EXPECT_EQ(soak.LastMinute(), options.minutes) << soak.Summary();
    EXPECT_LT(std::abs(soak.GrowthSinceFirstMinutePercent()), 3.0) << soak.Summary();
}

}  // namespace
