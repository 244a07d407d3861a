// Soak runs of a sample game: minutes of virtual time on the headless host under seeded random
// input (the game's keys held and released, the mouse moved, clicked and wheeled, the focus lost
// and given back, the window minimised and restored, Print Screen, Alt+Enter, Escape), every box
// answered as a player who wants to go on playing would, then the window closed. The host logs the
// process's resident memory each virtual minute, and the run reads it back, so that a test can say
// "no crash, a normal exit, and the memory at the end within a few percent of after minute 1".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "samples/game_run.h"

namespace soak {

struct SoakOptions {
    int minutes = 2;        // virtual minutes before the window is closed
    uint32_t seed = 1;      // the same seed gives the same script
    std::vector<int> keys;  // the DirectInput codes the game reacts to
    int width = 640;        // the game's picture, where the pointer mostly goes
    int height = 480;
    // Escape now and then: the exit question, answered No. Off for a game that quits on Escape
    // without asking.
    bool escape = true;
    std::string setup;         // script lines the run starts with (desktop, wall-clock, faults ...)
    game_run::RunOptions run;  // media folders and the run folder's name
};

// The minutes a soak test runs: TESMAR_SOAK_MINUTES where set (a person's hour), else `ciMinutes`.
int MinutesToRun(int ciMinutes);

// The headless script for a soak: answers, memory log, random events, and the close at the end.
std::string SoakScript(const SoakOptions& options);

struct MemorySample {
    int64_t minute = 0;
    int64_t kilobytes = 0;      // resident
    int64_t heapKilobytes = 0;  // held by the program's allocations
};

struct SoakRun {
    game_run::GameRun run;
    std::vector<MemorySample> memory;  // from minute 0, one a virtual minute

    // Exit code 0, the engine's "WinDX: Exiting normally..." in debug.txt and no sanitizer report.
    bool ExitedNormally() const;
    // The first line of the program's output where a sanitizer reported a fault; empty when none did.
    std::string SanitizerReport() const;
    // The last sample against the one after minute 1, in percent; 0 when there are not both. The
    // resident memory; in a build with AddressSanitizer, whose quarantine and shadow memory move
    // the resident size by several percent from minute to minute, the heap instead.
    double GrowthSinceFirstMinutePercent() const;
    // The last sample's minute (-1: no memory log at all).
    int64_t LastMinute() const;
    // A line for a test's log or a person's note.
    std::string Summary() const;
};

// Runs `program` for options.minutes of virtual time under SoakScript(options).
SoakRun RunSoak(const std::string& program, const SoakOptions& options);

}  // namespace soak
