// The engine object's start state, rate setters and accessors.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/runtime/windx.h"

namespace {

// A fresh object has no size requested, which is stored as -1, and no error code marked as already
// reported.
TEST(EngineObject, StartsUninitialisedWithTheDefaultTitle) {
    WinDX engine;
    EXPECT_EQ(engine.GetState(), NO_INIT);
    EXPECT_FALSE(engine.initialized);
    EXPECT_EQ(engine.requestedWidth, -1);
    EXPECT_EQ(engine.requestedHeight, -1);
    EXPECT_STREQ(engine.GetTitle(), "Tesmar");
    for (bool reported : engine.errorReported) {
        EXPECT_FALSE(reported);
    }
    // The global is built the same way.
    EXPECT_STREQ(Tesmar.GetTitle(), "Tesmar");
    EXPECT_EQ(Tesmar.GetState(), NO_INIT);
}

// The cycle rate is held between 1 and 600, so -5 becomes 1 and 1000 becomes 600. The cycles per
// frame have a floor of 3 and let 1000 through, but 0 is a case of its own: it gives 65535, not
// the floor.
TEST(EngineObject, RateSettersClampTheirArguments) {
    WinDX engine;
    struct Case {
        int argument;
        int cps;
        int maxCycles;
    };
    for (const Case& c : {Case{0, 1, 65535}, Case{-5, 1, 3}, Case{1, 1, 3}, Case{3, 3, 3}, Case{60, 60, 60},
                          Case{600, 600, 600}, Case{1000, 600, 1000}}) {
        engine.SetCps(c.argument);
        engine.SetMaxCyclesPerFrame(c.argument);
        EXPECT_EQ(engine.cyclesPerSecond, c.cps) << c.argument;
        EXPECT_EQ(engine.maxCyclesPerFrame, c.maxCycles) << c.argument;
    }
}

// A limit equal to the refresh rate keeps synchronisation on; 75 against 60 switches it off.
// ResetFps puts the limit back to -1, the value for no limit set.
TEST(EngineObject, FrameLimitAboveTheRefreshRateTurnsRefreshSyncOff) {
    WinDX engine;
    engine.refreshRate = 60;
    engine.refreshSyncOn = true;
    engine.SetFps(60);
    EXPECT_TRUE(engine.refreshSyncOn);
    engine.SetFps(75);
    EXPECT_FALSE(engine.refreshSyncOn);
    EXPECT_EQ(engine.frameRateLimit, 75);
    engine.ResetFps();
    EXPECT_EQ(engine.frameRateLimit, -1);
}

// Either hideCursor or full screen is enough to hide the cursor, and keepCursor overrides
// hideCursor.
TEST(EngineObject, CursorIsHiddenByFlagOrFullScreenUnlessKept) {
    WinDX engine;
    EXPECT_FALSE(engine.HidesCursor());
    engine.fullScreen = true;
    EXPECT_TRUE(engine.HidesCursor());
    engine.fullScreen = false;
    engine.hideCursor = true;
    EXPECT_TRUE(engine.HidesCursor());
    engine.keepCursor = true;
    EXPECT_FALSE(engine.HidesCursor());
}

// Each button has its own entry: 1 for a click, 2 for a double click, and 0 for a button left
// alone.
TEST(EngineObject, ClicksAndDoubleClicksMarkTheirButton) {
    WinDX engine;
    engine.SetClick(0);
    engine.SetDoubleClick(2);
    EXPECT_EQ(engine.clickState[0], 1);
    EXPECT_EQ(engine.clickState[1], 0);
    EXPECT_EQ(engine.clickState[2], 2);
}

}  // namespace
