// Random numbers, the oscillator, the colour-mask bit functions and the statistics text.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "engine/runtime/windx.h"
#include "platform/crt/crt.h"

namespace {

// The bounds are given high to low on purpose; the result must still lie in 1 to 5 with both ends
// included. With 2000 draws over five values, a missing one points to a wrong range and not to
// chance, and the fixed seed makes the run repeatable.
TEST(RandomNumbers, IntegersCoverBothEndsInEitherOrder) {
    WinDX engine;
    engine.SetRandomSeed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int value = engine.GetRandomInt(5, 1);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 5);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(engine.GetRandomInt(3, 3), 3);
}

TEST(RandomNumbers, FloatsStepByOne32767thAndReachTheUpperEnd) {
    WinDX engine;
    engine.SetRandomSeed(1);
    // The engine shifts its seed left by two before handing it on, so seed 1 reaches the generator
    // as 4. The test does the same by hand to learn the first raw number.
    crt::srand(1u << 2);
    const int raw = crt::rand();
    // Taking the raw number moved the generator on, so it is seeded again to make GetRandomFloat
    // draw that same number.
    engine.SetRandomSeed(1);
    EXPECT_FLOAT_EQ(engine.GetRandomFloat(0.0f, 1.0f), static_cast<float>(raw / 32767.0));
    // The generator's largest value gives exactly b.
    bool reachedTop = false;
    // The top comes up about once in 32768 draws, so 200000 tries should meet it around six times.
    // The loop stops at the first, and the comparison is exact because 2 + 1 x 2 has no rounding.
    for (int i = 0; i < 200000 && !reachedTop; ++i) {
        const float value = engine.GetRandomFloat(2.0f, 4.0f);
        ASSERT_GE(value, 2.0f);
        ASSERT_LE(value, 4.0f);
        reachedTop = value == 4.0f;
    }
    EXPECT_TRUE(reachedTop);
}

TEST(RandomNumbers, TheSameSeedRepeatsTheSequence) {
    WinDX engine;
    auto draw = [&engine] {
        std::vector<int> values;
        for (int i = 0; i < 20; ++i) {
            values.push_back(engine.GetRandomInt(0, 1000));
        }
        return values;
    };
    engine.SetRandomSeed(1234);
    const std::vector<int> first = draw();
    engine.SetRandomSeed(1234);
    EXPECT_EQ(draw(), first);
    engine.SetRandomSeed(1235);
    EXPECT_NE(draw(), first);
}

// The angle in degrees is cycles times speed plus offset, and its sine swings around the middle of
// the range. Between 0 and 10 at speed 1, cycle 90 gives 5 + 5 x 1 = 10 and cycle 270 gives 5 - 5
// = 0.
TEST(Oscillate, SwingsWithTheCycleCountFromTheMiddle) {
    WinDX engine;
    struct Case {
        int cycles;
        float expected;
    };
    for (const Case& c :
         {Case{0, 5.0f}, Case{90, 10.0f}, Case{180, 5.0f}, Case{270, 0.0f}, Case{360, 5.0f}}) {
        engine.totalCycles = c.cycles;
        EXPECT_NEAR(engine.Oscillate(0.0f, 10.0f, 1.0f, 0.0f), c.expected, 1e-5) << c.cycles;
    }
    engine.totalCycles = 10;
    EXPECT_NEAR(engine.Oscillate(-1.0f, 1.0f, 3.0f, 60.0f), 1.0f, 1e-6);  // 10 * 3 + 60 = 90 degrees
}

// BitCount measures the field's width and not the number of set bits: 0x0A has bits 1 and 3 set
// and counts 3. An empty mask gives index 0, just as 0x001F does, so only the count tells them
// apart. The top bit alone, negative as an int, counts 0.
TEST(BitFunctions, MeasureColourMaskFields) {
    WinDX engine;
    struct Case {
        int mask;
        int lowest;
        int count;
    };
    for (const Case& c :
         {Case{0, 0, 0}, Case{0x001F, 0, 5}, Case{0x07E0, 5, 6}, Case{0xF800, 11, 5}, Case{0x00FF0000, 16, 8},
          Case{0x0A, 1, 3}, Case{static_cast<int>(0x80000000u), 31, 0}}) {
        EXPECT_EQ(engine.LowestBitIndex(c.mask), c.lowest) << std::hex << c.mask;
        EXPECT_EQ(engine.BitCount(c.mask), c.count) << std::hex << c.mask;
    }
}

TEST(Statistics, TextShowsMeasuredAndTargetRatesAndTheMouse) {
    WinDX engine;
    engine.measuredFrameRate = 60;
    engine.frameRateLimit = 60;
    engine.measuredCycleRate = 60;
    engine.cyclesPerSecond = 60;
    engine.idlePercent = 75;
    engine.statsMouseX = 320;
    engine.statsMouseY = 240;
    char text[128];
    engine.FormatStats(text, sizeof text);
    EXPECT_STREQ(text, "60/60 fps - 60/60 cps - 75/100 idle - (320, 240) mouse");
    // Without the direct mouse the whole mouse part is left out, and a limit of -1 is printed as
    // it stands.
    engine.noDirectMouse = true;
    engine.frameRateLimit = -1;
    engine.FormatStats(text, sizeof text);
    EXPECT_STREQ(text, "60/-1 fps - 60/60 cps - 75/100 idle");
}

TEST(Statistics, RefreshesOncePerMeasuredSecondInAWindowAndFourTimesOnAFullScreen) {
    WinDX engine;
    engine.measuredFrameRate = 60;
    auto refreshes = [&engine] {
        int count = 0;
        // The engine's own frame counter drives the loop, because StatsRefreshDue reads it. At 60
        // frames a second a window is due at frames 60 and 120, so twice; full screen is due every
        // 60 / 4 = 15 frames, so 120 / 15 = 8 times.
        for (engine.totalFrames = 1; engine.totalFrames <= 120; ++engine.totalFrames) {
            count += engine.StatsRefreshDue(false) ? 1 : 0;
        }
        return count;
    };
    EXPECT_EQ(refreshes(), 2);
    engine.fullScreen = true;
    EXPECT_EQ(refreshes(), 8);
    engine.measuredFrameRate = 2;  // a quarter of it rounds to 0 and counts as 1
    EXPECT_EQ(refreshes(), 120);
    // A rate of 0, as before the first measured second, also counts as 1, so there is no division
    // by zero and every frame is due.
    engine.measuredFrameRate = 0;
    engine.fullScreen = false;
    EXPECT_EQ(refreshes(), 120);
    engine.measuredFrameRate = 60;
    // Frame 7 is not a multiple of 60, so only the force argument can make it due.
    engine.totalFrames = 7;
    EXPECT_TRUE(engine.StatsRefreshDue(true));
}

}  // namespace
