// The main loop's scheduling: how many game cycles are due, when a frame is drawn, and the
// once-a-second measurement of the frame rate, cycle rate and idle time.
//
// The arithmetic is kept apart from Windows so that it runs the same on the real counter and on a
// test's virtual clock: a pass talks to the world only through LoopWorld.
#pragma once

#include <cstdint>

class WinDX;

// What one pass of the loop needs from outside: the clock, the message queue and the game.
class LoopWorld {
  public:
    virtual ~LoopWorld() = default;
    virtual int64_t Ticks() = 0;
    virtual int64_t TickFrequency() = 0;
    virtual void Sleep(int milliseconds) = 0;
    // Takes at most one message and handles it; false when it was the quit message.
    virtual bool HandleOneMessage() = 0;
    virtual void PollInput() = 0;
    virtual void RunGameCycle() = 0;
    virtual bool IsReadyToDraw() = 0;
    virtual void DrawGame() = 0;
    virtual void ShowStats(bool force) = 0;
    virtual void Present() = 0;
};

// The loop's own state, which nothing outside the loop reads.
struct LoopSchedule {
    int64_t lastCps = 0;
    int64_t lastFrameLimit = 0;
    int64_t cyclePeriod = 0;
    int64_t framePeriod = 0;
    int64_t cycleClock = 0;
    int64_t frameClock = 0;
    int64_t secondStart = 0;
    int32_t carry = 0;
    bool cycleRanSinceFrame = false;
    bool forceStats = false;
    int32_t framesThisSecond = 0;
    int32_t cyclesThisSecond = 0;
};

// Sleeps whole milliseconds (added to the engine's idle ticks), then spins until `ticks` have passed.
void WaitTicks(LoopWorld& world, WinDX& engine, int64_t ticks, int granularity);

// Resets the counters and computes the first periods from the engine's rates.
void StartLoop(LoopWorld& world, WinDX& engine, LoopSchedule& schedule);

// One pass: a message, then cycles and at most one frame; false once the quit message came.
bool RunLoopPass(LoopWorld& world, WinDX& engine, LoopSchedule& schedule);
