// The fixed-rate schedule of the main loop: due cycles counted from the tick counter, capped per
// pass and smoothed over passes, frames drawn at most once per frame period and only after a cycle,
// and the statistics second.
#include "engine/runtime/loop_schedule.h"

#include <algorithm>

#include "engine/runtime/windx.h"

namespace {

// A rate of 0 never divides: it counts as 1.
int64_t PeriodOf(int64_t frequency, int64_t rate) {
    return frequency / (rate == 0 ? 1 : rate);
}

// Paused without RUN_BACKGROUND: nothing runs, and the clocks restart so no backlog builds up.
void RunPausedPass(LoopWorld& world, LoopSchedule& schedule) {
    world.Sleep(10);
    schedule.cycleClock = world.Ticks();
    schedule.frameClock = world.Ticks();
}

void PickUpRateChanges(LoopWorld& world, WinDX& engine, LoopSchedule& schedule) {
    if (engine.cyclesPerSecond != schedule.lastCps) {
        schedule.lastCps = engine.cyclesPerSecond;
        schedule.cyclePeriod = PeriodOf(world.TickFrequency(), schedule.lastCps);
        schedule.framePeriod = schedule.lastFrameLimit > schedule.lastCps
                                   ? schedule.cyclePeriod
                                   : PeriodOf(world.TickFrequency(), schedule.lastFrameLimit);
        schedule.forceStats = true;
    }
    if (engine.frameRateLimit != schedule.lastFrameLimit) {
        schedule.lastFrameLimit = engine.frameRateLimit;
        // A negative limit (-1: none measured) gives a negative quotient, so the cycle period wins.
        schedule.framePeriod =
            std::max(PeriodOf(world.TickFrequency(), schedule.lastFrameLimit), schedule.cyclePeriod);
        schedule.forceStats = true;
    }
}

// Counts the cycles due since cycleClock, caps them and smooths them; returns how many to run now.
int32_t DueCyclesToRun(LoopWorld& world, WinDX& engine, LoopSchedule& schedule, int64_t now) {
    int32_t due = 0;
    while (now - schedule.cycleClock > schedule.cyclePeriod) {
        schedule.cycleClock += schedule.cyclePeriod;
        ++due;
    }
    if (due > engine.maxCyclesPerFrame) {
        // The cycles above the cap are dropped: cycleClock has already moved past them.
        due = engine.maxCyclesPerFrame;
        schedule.frameClock = world.Ticks();
    }
    // Three quarters of the due cycles (with the old carry) are held back and run later, so a burst
    // is spread over the following passes while a steady rate settles at its own count per pass.
    const int32_t heldBack = (3 * due + schedule.carry) / 4;
    const int32_t run = due + schedule.carry - heldBack;
    schedule.carry = heldBack;
    return run;
}

void RunCycles(LoopWorld& world, WinDX& engine, LoopSchedule& schedule, int32_t run, int64_t now) {
    if (run == 0) {
        return;
    }
    engine.SetInGameRun(true);
    for (int32_t i = 0; i < run; ++i) {
        world.PollInput();
        world.RunGameCycle();
        ++schedule.cyclesThisSecond;
        ++engine.totalCycles;
        if (schedule.cycleClock > now) {
            // The tick counter went backwards.
            schedule.cycleClock = now;
            break;
        }
    }
    schedule.cycleRanSinceFrame = true;
    engine.SetInGameRun(false);
}

void DrawFrameIfDue(LoopWorld& world, WinDX& engine, LoopSchedule& schedule) {
    const int64_t now = world.Ticks();
    if (!(now - schedule.frameClock > schedule.framePeriod && schedule.cycleRanSinceFrame)) {
        return;
    }
    if (world.IsReadyToDraw()) {
        world.DrawGame();
        if (engine.ShowsStatistics()) {
            world.ShowStats(schedule.forceStats);
            schedule.forceStats = false;
        }
    }
    world.Present();
    ++schedule.framesThisSecond;
    ++engine.totalFrames;
    engine.frameParity = !engine.frameParity;
    schedule.frameClock = std::min(schedule.frameClock + schedule.framePeriod, now);
    schedule.cycleRanSinceFrame = false;
}

void MeasureSecondIfOver(LoopWorld& world, WinDX& engine, LoopSchedule& schedule) {
    if (world.Ticks() - schedule.secondStart < world.TickFrequency()) {
        return;
    }
    // The counts of the interval as they stand, not scaled to one second.
    engine.measuredFrameRate = static_cast<uint16_t>(schedule.framesThisSecond);
    engine.measuredCycleRate = static_cast<uint16_t>(schedule.cyclesThisSecond);
    const int idle = static_cast<int>(static_cast<double>(engine.idleTicks) * 100.0 /
                                      static_cast<double>(world.TickFrequency()));
    engine.idlePercent = (idle < 0 || idle > 99) ? 99 : idle;
    schedule.framesThisSecond = 0;
    schedule.cyclesThisSecond = 0;
    engine.idleTicks = 0;
    schedule.secondStart = world.Ticks();
    schedule.frameClock = schedule.secondStart;
    schedule.forceStats = true;
}

}  // namespace

void WaitTicks(LoopWorld& world, WinDX& engine, int64_t ticks, int granularity) {
    if (ticks <= 0) {
        return;
    }
    const int64_t start = world.Ticks();
    // The frequency is never below 1000 (the clock() fallback), so the divisor is at least 1.
    const int ms = static_cast<int>((ticks + 1) / (world.TickFrequency() / 1000));
    world.Sleep(granularity * (ms / granularity));
    // Only the sleep counts as idle time, not the spin below.
    engine.idleTicks += world.Ticks() - start;
    while (world.Ticks() - start < ticks) {
    }
}

void StartLoop(LoopWorld& world, WinDX& engine, LoopSchedule& schedule) {
    schedule.framesThisSecond = 0;
    schedule.cyclesThisSecond = 0;
    engine.idleTicks = 0;
    engine.totalCycles = 0;
    engine.totalFrames = 0;
    schedule.lastCps = engine.cyclesPerSecond;
    schedule.lastFrameLimit = engine.frameRateLimit;
    // Plain quotients here; the frame period is held to at least the cycle period only on a change.
    schedule.cyclePeriod = PeriodOf(world.TickFrequency(), schedule.lastCps);
    schedule.framePeriod = PeriodOf(world.TickFrequency(), schedule.lastFrameLimit);
    schedule.cycleRanSinceFrame = false;
    schedule.forceStats = true;
    schedule.cycleClock = world.Ticks();
    schedule.frameClock = world.Ticks();
    schedule.secondStart = world.Ticks();
    schedule.carry = 0;
}

bool RunLoopPass(LoopWorld& world, WinDX& engine, LoopSchedule& schedule) {
    if (!world.HandleOneMessage()) {
        return false;
    }
    if (!engine.active && engine.PausesWhenInactive()) {
        RunPausedPass(world, schedule);
        return true;
    }
    PickUpRateChanges(world, engine, schedule);
    if (!schedule.cycleRanSinceFrame) {
        WaitTicks(world, engine, schedule.cycleClock + schedule.cyclePeriod - world.Ticks(), 1);
    }
    const int64_t now = world.Ticks();
    const int32_t run = DueCyclesToRun(world, engine, schedule, now);
    RunCycles(world, engine, schedule, run, now);
    WaitTicks(world, engine, schedule.frameClock + schedule.framePeriod - world.Ticks(), 1);
    DrawFrameIfDue(world, engine, schedule);
    MeasureSecondIfOver(world, engine, schedule);
    return true;
}
