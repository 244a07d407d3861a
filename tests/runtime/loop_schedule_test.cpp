// The main loop's schedule on a virtual clock: cycle and frame rates, stalls, the cap, pausing, the
// statistics second and the rate setters.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/runtime/loop_schedule.h"
#include "engine/runtime/windx.h"

namespace {

constexpr int64_t Frequency = 1'000'000;

// A clock that moves one tick per read and jumps on sleeps and on the game's own costs.
class VirtualWorld : public LoopWorld {
  public:
    int64_t now = 0;
    int64_t endAt = 10 * Frequency;
    int64_t cycleCost = 100;
    int64_t drawCost = 200;
    bool readyToDraw = true;
    std::function<void(int cycle)> onCycle;  // cycle counted from 1
    std::function<void()> onPass;

    int cycles = 0;
    int draws = 0;
    int presents = 0;
    int64_t sleptMs = 0;
    std::vector<int> cyclesPerPresent;
    std::vector<bool> statsForced;

    int64_t Ticks() override { return ++now; }
    int64_t TickFrequency() override { return Frequency; }
    void Sleep(int milliseconds) override {
        sleptMs += milliseconds;
        now += milliseconds * Frequency / 1000;
    }
    bool HandleOneMessage() override {
        if (onPass) {
            onPass();
        }
        return now < endAt;
    }
    void PollInput() override {}
    void RunGameCycle() override {
        ++cycles;
        ++cyclesSincePresent;
        now += cycleCost;
        if (onCycle) {
            onCycle(cycles);
        }
    }
    bool IsReadyToDraw() override { return readyToDraw; }
    void DrawGame() override {
        ++draws;
        now += drawCost;
    }
    void ShowStats(bool force) override { statsForced.push_back(force); }
    void Present() override {
        ++presents;
        cyclesPerPresent.push_back(cyclesSincePresent);
        cyclesSincePresent = 0;
    }

  private:
    int cyclesSincePresent = 0;
};

class LoopSchedule60 : public ::testing::Test {
  protected:
    void SetUp() override {
        engine = std::make_unique<WinDX>();
        engine->active = true;
        engine->cyclesPerSecond = 60;
        engine->frameRateLimit = -1;
        engine->maxCyclesPerFrame = 12;
    }

    // Runs the loop to the world's end; returns each measured second's cycle and frame counts.
    void Run() {
        StartLoop(world, *engine, schedule);
        int64_t secondStart = schedule.secondStart;
        while (RunLoopPass(world, *engine, schedule)) {
            if (schedule.secondStart != secondStart) {
                secondStart = schedule.secondStart;
                measuredCycles.push_back(engine->measuredCycleRate);
                measuredFrames.push_back(engine->measuredFrameRate);
            }
        }
    }

    std::unique_ptr<WinDX> engine;
    VirtualWorld world;
    LoopSchedule schedule;
    std::vector<int> measuredCycles;
    std::vector<int> measuredFrames;
};

TEST_F(LoopSchedule60, RunsSixtyCyclesEverySecondForTenSeconds) {
    Run();
    EXPECT_NEAR(engine->totalCycles, 600, 1);
    EXPECT_EQ(world.cycles, engine->totalCycles);
    ASSERT_GE(measuredCycles.size(), 9u);
    for (int measured : measuredCycles) {
        EXPECT_NEAR(measured, 60, 1);
    }
    // No frame limit measured (-1): every pass that ran a cycle presents, one cycle each.
    EXPECT_EQ(engine->totalFrames, engine->totalCycles);
    for (int perPresent : world.cyclesPerPresent) {
        EXPECT_EQ(perPresent, 1);
    }
    // A fast game spends most of its time asleep, and the share is kept below 100.
    EXPECT_GE(engine->idlePercent, 90);
    EXPECT_LE(engine->idlePercent, 99);
}

TEST_F(LoopSchedule60, SpreadsTheBacklogOfAStallOverTheFollowingPasses) {
    // Cycle 100 takes five cycle periods.
    world.onCycle = [this](int cycle) {
        if (cycle == 100) {
            world.now += 5 * (Frequency / 60);
        }
    };
    Run();
    // Nothing is lost: the backlog is run afterwards.
    EXPECT_NEAR(engine->totalCycles, 600, 1);
    int most = 0;
    int passesWithMoreThanOne = 0;
    for (int perPresent : world.cyclesPerPresent) {
        most = std::max(most, perPresent);
        passesWithMoreThanOne += perPresent > 1 ? 1 : 0;
    }
    // Five due at once run as a few passes of two or so, never all five in one pass.
    EXPECT_GE(most, 2);
    EXPECT_LT(most, 5);
    EXPECT_GE(passesWithMoreThanOne, 2);
}

TEST_F(LoopSchedule60, DropsWhatIsDueBeyondTheCap) {
    // Cycle 100 takes thirty cycle periods: twelve are counted, the rest dropped.
    world.onCycle = [this](int cycle) {
        if (cycle == 100) {
            world.now += 30 * (Frequency / 60);
        }
    };
    Run();
    EXPECT_EQ(engine->totalCycles, 600 - 18);
}

TEST_F(LoopSchedule60, NeverDrawsMoreFramesThanCyclesRan) {
    engine->frameRateLimit = 200;
    Run();
    EXPECT_LE(engine->totalFrames, engine->totalCycles);
    EXPECT_NEAR(engine->totalCycles, 600, 1);
}

TEST_F(LoopSchedule60, LimitsFramesToTheFrameRate) {
    engine->frameRateLimit = 20;
    Run();
    // Three cycles fall due per frame; the smoothing carry holds three more when the run ends.
    EXPECT_NEAR(engine->totalCycles + schedule.carry, 600, 3);
    EXPECT_NEAR(engine->totalFrames, 200, 2);
    for (size_t i = 1; i < measuredFrames.size(); ++i) {
        EXPECT_NEAR(measuredFrames[i], 20, 1);
    }
}

TEST_F(LoopSchedule60, PausedWindowRunsNothingAndMakesNothingUp) {
    // Inactive from 2 s to 5 s.
    int cyclesAtPause = -1;
    int cyclesAtResume = -1;
    int64_t secondStartAtPause = -1;
    int64_t secondStartAtResume = -1;
    world.onPass = [&] {
        const bool paused = world.now >= 2 * Frequency && world.now < 5 * Frequency;
        if (paused && engine->active) {
            cyclesAtPause = world.cycles;
            secondStartAtPause = schedule.secondStart;
        }
        if (!paused && !engine->active) {
            cyclesAtResume = world.cycles;
            secondStartAtResume = schedule.secondStart;
        }
        engine->active = !paused;
    };
    Run();
    EXPECT_EQ(cyclesAtResume, cyclesAtPause);
    EXPECT_EQ(secondStartAtResume, secondStartAtPause);
    // Seven seconds of running, no backlog from the three paused ones.
    EXPECT_NEAR(engine->totalCycles, 420, 2);
    EXPECT_GE(world.sleptMs, 2900);
}

TEST_F(LoopSchedule60, NotReadyToDrawStillPresentsButSkipsGameDraw) {
    world.readyToDraw = false;
    engine->showStats = true;
    Run();
    EXPECT_EQ(world.draws, 0);
    EXPECT_TRUE(world.statsForced.empty());
    EXPECT_EQ(world.presents, engine->totalFrames);
    EXPECT_GT(world.presents, 500);
}

TEST_F(LoopSchedule60, ForcesTheStatisticsOnTheFirstFrameAndAfterEachSecond) {
    engine->showStats = true;
    world.endAt = 3 * Frequency + Frequency / 2;
    Run();
    int forced = 0;
    for (bool force : world.statsForced) {
        forced += force ? 1 : 0;
    }
    ASSERT_FALSE(world.statsForced.empty());
    EXPECT_TRUE(world.statsForced.front());
    EXPECT_EQ(forced, 1 + 3);
}

TEST_F(LoopSchedule60, RateSettersTakeEffectOnTheNextPass) {
    StartLoop(world, *engine, schedule);
    ASSERT_TRUE(RunLoopPass(world, *engine, schedule));
    EXPECT_EQ(schedule.cyclePeriod, Frequency / 60);

    engine->SetCps(30);
    EXPECT_EQ(schedule.cyclePeriod, Frequency / 60);
    ASSERT_TRUE(RunLoopPass(world, *engine, schedule));
    EXPECT_EQ(schedule.cyclePeriod, Frequency / 30);

    engine->SetFps(10);
    ASSERT_TRUE(RunLoopPass(world, *engine, schedule));
    EXPECT_EQ(schedule.framePeriod, Frequency / 10);

    // A limit above the cycle rate cannot make frames come faster than cycles.
    engine->SetFps(100);
    ASSERT_TRUE(RunLoopPass(world, *engine, schedule));
    EXPECT_EQ(schedule.framePeriod, Frequency / 30);

    engine->SetFps(10);
    ASSERT_TRUE(RunLoopPass(world, *engine, schedule));
    engine->ResetFps();
    ASSERT_TRUE(RunLoopPass(world, *engine, schedule));
    EXPECT_EQ(schedule.framePeriod, Frequency / 30);
}

TEST_F(LoopSchedule60, ChangingTheCycleRateMidRunChangesTheMeasuredRate) {
    world.onCycle = [this](int cycle) {
        if (cycle == 300) {
            engine->SetCps(30);
        }
    };
    Run();
    EXPECT_NEAR(engine->totalCycles, 300 + 150, 2);
    EXPECT_NEAR(measuredCycles.back(), 30, 1);
}

TEST(WaitTicks, SleepsWholeMillisecondsAsIdleTimeAndSpinsTheRest) {
    VirtualWorld world;
    WinDX engine;
    WaitTicks(world, engine, 2'500, 1);
    EXPECT_EQ(world.sleptMs, 2);
    EXPECT_EQ(engine.idleTicks, 2'000 + 1);  // the sleep and the one read after it
    EXPECT_GE(world.now, 2'500);

    const int64_t before = world.now;
    WaitTicks(world, engine, 0, 1);
    WaitTicks(world, engine, -50, 1);
    EXPECT_EQ(world.now, before);
}

}  // namespace
