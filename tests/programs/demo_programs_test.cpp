// The two demo programs run whole on the headless host: the empty ten-second game ends by itself
// after its 600 cycles, and the sound demo's beeps and chord reach the audio device.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "samples/game_run.h"

namespace {

bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(DemoPrograms, TheTenSecondGameEndsByItselfAfterTenSecondsOfPlay) {
    const game_run::GameRun run = game_run::RunGame(TEN_SECOND_GAME_PROGRAM, "", {});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(HasLine(run.DebugLog(), "WinDX: Exiting normally...")) << run.folder;
    // A window from the start and RUN_NOCONFIRMQUIT: no question is asked.
    EXPECT_TRUE(run.BoxLog().empty());
}

TEST(DemoPrograms, TheSoundDemoIsHeardWhileItRuns) {
    game_run::RunOptions options;
    options.withSound = true;
    const game_run::GameRun run = game_run::RunGame(SOUND_DEMO_PROGRAM, "", options);
    EXPECT_EQ(run.exitCode, 0);
    const game_run::Audio sound = run.Sound();
    ASSERT_GT(sound.sampleRate, 0) << run.folder;
    // The first beep starts with the first cycle, after the loading screen's 1.5 seconds.
    EXPECT_GT(sound.Peak(0.0, 10.0), 2000);
}

}  // namespace
