// Whole runs of a sample game on the headless host: a fresh run folder holding the game's media, the
// program run there with a script, and what it left behind read back (captured frames, the box log,
// debug.txt, the sound that reached the audio device).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "programs/captured_frame.h"

namespace game_run {

// The built media tree every game's run folder copies its folders from.
std::filesystem::path MediaTree();

struct Audio {
    int sampleRate = 0;
    std::vector<int16_t> samples;  // interleaved stereo

    // The largest absolute sample in [fromSecond, toSecond).
    int Peak(double fromSecond, double toSecond) const;
};

struct GameRun {
    std::filesystem::path folder;
    int exitCode = -1;

    std::vector<std::string> BoxLog() const;    // one line a box, as the headless host logs them
    std::vector<std::string> DebugLog() const;  // debug.txt's lines
    // The Nth presented frame (from 1), empty when the script did not capture it.
    captured_frame::Bmp Capture(int frame) const;
    Audio Sound() const;  // empty unless the run was made with sound
};

struct RunOptions {
    std::vector<std::string> mediaFolders;  // from the media tree, e.g. {"BrambletImages", "BrambletSounds"}
    bool withSound = false;                 // write what reached the audio device
    std::string runName;                    // names the folder; the test's name when empty
    // Files written into the run folder after the media are copied (paths relative to it, with
    // slashes), in place of any copied file of the same name: a test's own media.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
};

// Runs `program` (a path) in a new run folder under the system's temporary folder with `script`
// as its headless script. The harness adds the lines for the box log, the capture folder and (with
// sound) the audio file, so a script names only its desktop, answers, captures and events.
GameRun RunGame(const std::string& program, const std::string& script, const RunOptions& options);

}  // namespace game_run
