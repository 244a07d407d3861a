// Whole runs of the engine on the headless host: WinMain, Initialize and its boxes, the log of a
// start-up, the error reporter, the window's focus and exit handling, and input. The engine runs
// with its own DirectX half; what it did is read from the log, the presented frames, the files it
// wrote and its own state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/media/music.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/ddraw/layer_state.h"
#include "platform/dinput/key_codes.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"
#include "run_records.h"
#include "scripted_game.h"

namespace game = scripted_game;

namespace {

namespace fs = std::filesystem;
using host::BoxAnswer;
using host::Event;
using host::EventType;

// Naming the window here matters: without VIDEO_WINDOWED or VIDEO_FULLSCREEN, Initialize asks the
// player, and that question would use up a scripted box answer.
constexpr uint32_t Windowed16 = VIDEO_16BIT | VIDEO_WINDOWED;

Event MouseEvent(EventType type, int x, int y, int button = 0) {
    Event event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.button = button;
    return event;
}

// A message backdrop blurs the picture and blends a tint over it; over the black picture of a game
// that draws nothing, the frame's mean colour shows which tint it was: per channel '0' for none,
// 'H' for the stronger and 'L' for the weaker of the two tinted channels ("HH" when about equal).
std::string TintOf(const host::CapturedFrame& frame) {
    // Sums are kept per channel in red, green, blue order, which is also the order of the letters
    // in the result. A frame without pixels gives means of 0 and so reads as "black".
    double sum[3] = {0, 0, 0};
    for (const uint32_t pixel : frame.pixels) {
        sum[0] += (pixel >> 16) & 0xFF;
        sum[1] += (pixel >> 8) & 0xFF;
        sum[2] += pixel & 0xFF;
    }
    double mean[3];
    double strongest = 0;
    for (int channel = 0; channel < 3; ++channel) {
        mean[channel] = frame.pixels.empty() ? 0 : sum[channel] / static_cast<double>(frame.pixels.size());
        strongest = std::max(strongest, mean[channel]);
    }
    // Means below 4 out of 255 count as no tint, here for the whole picture and below for a single
    // channel, so slight noise does not produce a letter.
    if (strongest < 4) {
        return "black";
    }
    std::string tint;
    for (const double value : mean) {
        // A channel is 'H' when it lies within a factor of 1.3 of the strongest. Means of 100, 80
        // and 0 give "HH0", since 80 * 1.3 is 104; means of 100, 60 and 0 give "HL0", since 60 *
        // 1.3 is only 78.
        tint += value < 4 ? '0' : (value * 1.3 >= strongest ? 'H' : 'L');
    }
    return tint;
}

// The game's picture in the back buffer, as the engine has drawn it so far.
host::CapturedFrame BackBufferPicture() {
    host::CapturedFrame picture;
    // Without a back buffer, or when the lock fails, the empty picture goes back to the caller,
    // and TintOf turns it into "black" instead of failing.
    if (Tesmar.backBuffer == nullptr || !Tesmar.LockBackBuffer()) {
        return picture;
    }
    picture.width = Tesmar.GetWidth();
    picture.height = Tesmar.GetHeight();
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // The row offsets count pixels, not bytes: the sum indexes a pointer already cast to
            // the pixel's own size, so the same offset serves both depths.
            const int offset = Tesmar.rowOffsets[y] + x;
            if (Tesmar.colorDepth == 32) {
                // The mask drops the top byte, leaving the plain 0xRRGGBB value that TintOf takes
                // apart.
                picture.pixels.push_back(reinterpret_cast<const uint32_t*>(Tesmar.lockedPixels)[offset] &
                                         0xFFFFFF);
                continue;
            }
            const uint32_t pixel = reinterpret_cast<const uint16_t*>(Tesmar.lockedPixels)[offset];
            // Widens a 5-6-5 pixel to 0xRRGGBB by moving each field to the top of its byte. The
            // low bits stay zero, so full white 0xFFFF becomes 0xF8FCF8; that loss is far too
            // small to change a tint letter.
            picture.pixels.push_back(((pixel >> 11) & 31) << 19 | ((pixel >> 5) & 63) << 10 |
                                     (pixel & 31) << 3);
        }
    }
    return picture;
}

// A headless host that notes the tint of each presented frame and of the picture behind each
// message box, and after each message poll the play state of the music the test gave the engine.
class WatchingHost : public host::HeadlessHost {
  public:
    using HeadlessHost::HeadlessHost;
    // The base class goes first so that LastFrame() can hand back the frame just presented. One
    // entry is added per call, with "none" where there is no frame to read, so that Showings can
    // tell unbroken runs of a tint from separate ones.
    void Present(const host::PixelView& clientArea) override {
        HeadlessHost::Present(clientArea);
        tints.push_back(LastFrame() ? TintOf(*LastFrame()) : "none");
    }
    host::BoxAnswer ShowMessageBox(const host::BoxRequest& request) override {
        // The picture is read before the box is answered, while the back buffer still holds what
        // the player would see behind the question.
        boxTints.push_back(TintOf(BackBufferPicture()));
        return HeadlessHost::ShowMessageBox(request);
    }
    std::optional<host::Event> PollEvent() override {
        std::optional<host::Event> event = HeadlessHost::PollEvent();
        // A state is added only when it differs from the last one noted, so the list reads as a
        // sequence of changes: a piece that stays playing over a hundred polls adds a single
        // entry. The state is read after the base class has polled, and thus shows the effect of
        // messages handled before this poll.
        if (music != nullptr && (playStates.empty() || playStates.back() != music->GetPlayState())) {
            playStates.push_back(music->GetPlayState());
        }
        return event;
    }
    // How often the frames took on `tint`: a run of frames with it counts once.
    int Showings(const std::string& tint) const {
        int count = 0;
        for (size_t i = 0; i < tints.size(); ++i) {
            // Counts the frames at which a run begins. The tints black, 0LH, 0LH, black, 0LH give
            // 2 for "0LH", because the third entry continues the run of the second. Two pauses
            // with no other picture between them would therefore count as one.
            count += tints[i] == tint && (i == 0 || tints[i - 1] != tint) ? 1 : 0;
        }
        return count;
    }

    std::vector<std::string> tints;
    std::vector<std::string> boxTints;
    const MusicQ* music = nullptr;
    std::vector<int> playStates;
};

// Counts lines, not occurrences: a line holding the part twice adds one.
int CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    int count = 0;
    for (const std::string& line : lines) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Each run gets its own working directory (for debug.txt), a fresh engine object, a fresh window
// manager and a headless host set up by the test.
class RuntimeRun : public ::testing::Test {
  protected:
    // The test name and the process id together keep tests that run at the same time out of each
    // other's directories. Anything an earlier process with the same id left there is removed
    // first, so old logs cannot be mistaken for this run's.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        directory = fs::temp_directory_path() /
                    ("tesmar_runtime_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        // The old directory must be noted before the change, because TearDown goes back to it. The
        // change itself is needed since Run opens "debug.txt" by a relative name.
        previousDirectory = fs::current_path();
        fs::current_path(directory);
        config.boxLogPath = (directory / "boxes.txt").string();
        // The game's hooks are globals that outlive a test, so they are set back here. Otherwise a
        // hook from the previous test could still run, with references to local variables that are
        // gone.
        game::init = [] { Tesmar.Initialize("Test Game", Windowed16, 320, 240, 60); };
        game::run = nullptr;
        game::draw = nullptr;
    }

    void TearDown() override {
        // The process has to leave the directory before it is deleted, or the next test would
        // start in a working directory that no longer exists.
        fs::current_path(previousDirectory);
        fs::remove_all(directory);
    }

    // Events are only collected in the configuration here; the host gets them when Run builds it,
    // so everything must be scheduled before Run is called.
    void At(int64_t milliseconds, const Event& event) {
        config.events.push_back({{host::Trigger::Kind::AtMilliseconds, milliseconds}, event});
    }
    // Due once `frame` frames were presented: the next pass takes its message before it polls.
    void AtFrame(int64_t frame, const Event& event) {
        config.events.push_back({{host::Trigger::Kind::AtFrame, frame}, event});
    }

    // Plays one whole run from a fresh start and returns WinMain's exit code. It can be called
    // several times in a test: configuration and hooks are kept, while the engine, log, host and
    // window manager start anew.
    int Run() {
        // The global engine is destroyed and built again in the same storage, so code that refers
        // to Tesmar by name goes on using a valid object. This has to come before the music is
        // attached, because the new object would not keep it.
        Tesmar.~WinDX();
        new (&Tesmar) WinDX();
        // A piece the engine takes as its current music, so that its pauses and resumes show in the
        // piece's play state; it has no kind, so nothing is heard.
        music.kind = MusicQ::KindNone;
        // The play state starts at 0, so a recorded 1 or 2 can only come from the engine's own
        // resumes and pauses.
        music.SetPlayState(0);
        Tesmar.currentMusic = &music;
        DebugOutput.Open("debug.txt");
        auto created = std::make_unique<WatchingHost>(config);
        created->music = &music;
        // The plain pointer is taken before ownership moves to InstallHost. Tests read frames,
        // tints and the clock through it after WinMain has returned, so it must not be deleted
        // here.
        headless = created.get();
        host::InstallHost(std::move(created));
        // Windows and messages of an earlier run in the same process are dropped, so they cannot
        // reach the new engine object.
        win32_internal::ResetWindowManager();
        // An earlier run may have switched the display's depth; this one starts on the desktop's.
        gdi_internal::SetDisplayDepth(0);
        // The instance handle just needs to be a non-null value of its own; the address of a
        // static byte provides one.
        static char programInstance;
        static char commandLine[1] = {'\0'};
        return WinMain(reinterpret_cast<HINSTANCE>(&programInstance), nullptr, commandLine, SW_SHOWNORMAL);
    }

    // Both files are read from disk at each call. That also makes them usable after EXPECT_EXIT,
    // whose statement runs in a child process: the parent's engine, host pointer and counters do
    // not see that run, but the files do.
    std::vector<std::string> Log() const { return ReadLines(directory / "debug.txt"); }
    std::vector<std::string> Boxes() const { return ReadLines(directory / "boxes.txt"); }
    int64_t Now() const { return headless->ElapsedMilliseconds(); }

    fs::path directory;
    fs::path previousDirectory;
    host::HeadlessConfig config;
    WatchingHost* headless = nullptr;
    // Kept in the fixture because the engine and the host both hold its address throughout the run
    // and tests look at the results afterwards.
    MusicQ music;
};

TEST_F(RuntimeRun, NormalRunLogsItsStartUpAndEndsNormally) {
    config.boxAnswers = {BoxAnswer::Yes};
    // The close comes 3 s in and leads to the exit question, which the one scripted Yes answers.
    At(3000, PlainEvent(EventType::CloseRequested));
    int cycles = 0;
    game::run = [&cycles] { ++cycles; };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(WithoutMemoryFigures(Log()), NormalRunLog());
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{"caption=\"Test Game\" text=\"Are you sure you want to exit?\" "
                                        "buttons=YesNo icon=Question default=1 answer=Yes"}));
    // 1.5 s of loading screen, then 60 cycles a second up to the close.
    EXPECT_NEAR(cycles, 90, 4);
    EXPECT_EQ(Tesmar.GetState(), STATE_EXITING);
    // Shut-down released the interfaces, and with them every surface the platform held.
    EXPECT_EQ(Tesmar.directDraw, nullptr);
    EXPECT_EQ(Tesmar.backBuffer, nullptr);
    EXPECT_EQ(Tesmar.directInput, nullptr);
    EXPECT_TRUE(ddraw_internal::State().surfaces.empty());
    EXPECT_STREQ(headless->ShownWindow().title.c_str(), "Test Game - Tesmar 5.0");
}

TEST_F(RuntimeRun, GameThatNeverInitializesIsAskedAndStartsTheFallbackGame) {
    // With no init hook nothing calls Initialize, which is what the engine reports as NO_INIT. The
    // first Yes accepts its offer to go on with a replacement game, the second confirms the exit
    // after the close request.
    game::init = nullptr;
    config.boxAnswers = {BoxAnswer::Yes, BoxAnswer::Yes};
    At(2500, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    // Finding the text at position 0 means the line starts with it. The rest of the long message
    // is left open, and the buttons are looked up separately below.
    EXPECT_EQ(boxes[0].rfind(
                  "caption=\"Tesmar Error\" text=\"Tesmar has encountered an error and may not be able to "
                  "continue.\\n\\nError: NO_INIT (User did not initialize Tesmar)\\n\\nYou must start",
                  0),
              0u)
        << boxes[0];
    EXPECT_NE(boxes[0].find("buttons=YesNo icon=Error default=2 answer=Yes"), std::string::npos);
    EXPECT_STREQ(Tesmar.GetTitle(), "Improperly Initialized Game");
    EXPECT_EQ(Tesmar.GetWidth(), 640);
    EXPECT_EQ(Tesmar.GetHeight(), 480);
    EXPECT_EQ(Tesmar.cyclesPerSecond, 60);
    EXPECT_TRUE(Tesmar.initialized);
    // Initialize empties the log the reporter wrote its line to.
    EXPECT_EQ(Log().front(), "WindowsDX: Initialization started.");
}

TEST_F(RuntimeRun, GameThatNeverInitializesEndsWithMinusOneOnNo) {
    game::init = nullptr;
    config.boxAnswers = {BoxAnswer::No};
    // An exit status keeps just the low eight bits, so exit(-1) is seen as 255 by the parent.
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "");
    // The log and the box file were written by the child process. The memory figures can be
    // compared as they stand because nothing was loaded: they are exactly 0 KB.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Tesmar Error: NO_INIT (User did not initialize Tesmar)",
                                               "WinDX: Exiting immediately...",
                                               "-- Maximum Graphic/Sound memory in use: 0 KB",
                                               "-- Graphic/Sound memory in use on exit: 0 KB"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("answer=No"), std::string::npos);
}

TEST_F(RuntimeRun, CodeReportedOnEveryCycleShowsOneBoxAndOneLogLine) {
    // One answer is for the error box and one for the exit question. A box on every cycle would
    // show up as more than two lines in the box file.
    config.boxAnswers = {BoxAnswer::Yes, BoxAnswer::Yes};
    At(2500, PlainEvent(EventType::CloseRequested));
    int cycles = 0;
    game::run = [&cycles] {
        ++cycles;
        Tesmar.ReportError(SOUNDLOST_FAIL);
        // DirectDraw exists, so the reporter hands the state back as running.
        EXPECT_EQ(Tesmar.GetState(), STATE_RUNNING);
    };
    EXPECT_EQ(Run(), 0);
    // Makes sure the error really was reported many times, since a run of one cycle would also
    // pass the checks for a single box and a single log line.
    EXPECT_GT(cycles, 20);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(boxes[0].find("Error: SOUNDLOST_FAIL (Direct Sound buffer was lost)"), std::string::npos);
    EXPECT_NE(boxes[1].find("Are you sure you want to exit?"), std::string::npos);
    EXPECT_EQ(CountContaining(Log(), "Tesmar Error: SOUNDLOST_FAIL (Direct Sound buffer was lost)"), 1);
}

TEST_F(RuntimeRun, FailedDirectDrawStartEndsTheProgramAfterAnOkBox) {
    // 0x80004005 is E_FAIL, which DirectDraw also uses as its generic error, hence the "Generic
    // failure" line expected in the log. The cast is needed because the literal is too large for a
    // signed 32-bit integer.
    config.faults.push_back({"DirectDrawCreateEx", 1, static_cast<int32_t>(0x80004005), 0});
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "");
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // A fatal error is worded differently and offers only Ok: unlike NO_INIT, there is no choice
    // to continue, and the program ends with 255.
    EXPECT_EQ(boxes[0].rfind("caption=\"Tesmar Error\" text=\"Tesmar has encountered a fatal error.", 0), 0u);
    EXPECT_NE(boxes[0].find("buttons=Ok icon=Error"), std::string::npos);
    EXPECT_EQ(Log(),
              (std::vector<std::string>{
                  "WindowsDX: Initialization started.",
                  "DirectDraw: Generic failure. Unfortunately, this means that DirectX has no idea what "
                  "went wrong.",
                  "Tesmar Error: DDSTART_FAILED (Unable to start DirectDraw or DirectX)",
                  "WinDX: Exiting immediately...", "-- Maximum Graphic/Sound memory in use: 0 KB",
                  "-- Graphic/Sound memory in use on exit: 0 KB"}));
}

// One call of Initialize and the boxes it should raise. The length of boxStarts is also the
// expected number of boxes, so an empty list means that none may appear, as in the last case,
// where a size of 0 by 0 is accepted without a warning.
struct FlagCase {
    const char* what;
    uint32_t flags;
    int width;
    int height;
    int cps;
    std::vector<std::string> boxStarts;  // each box line starts with this
};

TEST_F(RuntimeRun, ContradictoryFlagsAndBadRatesAreCorrectedWithABox) {
    const std::vector<FlagCase> cases = {
        {"both display bits",
         VIDEO_16BIT | VIDEO_WINDOWED | VIDEO_FULLSCREEN,
         320,
         240,
         60,
         {"caption=\"Tesmar Warning\" text=\"WARNING: VIDEO_WINDOWED and VIDEO_FULLSCREEN are mutually "
          "exclusive "
          "flags.\\nLeave out both flags if you want the user to choose.\" buttons=Ok icon=Warning",
          "caption=\"Flag Game\" text=\"Do you want to play this game in fullscreen mode?\" "
          "buttons=YesNoCancel "
          "icon=Question default=2"}},
        {"two depth bits",
         VIDEO_16BIT | VIDEO_32BIT | VIDEO_WINDOWED,
         320,
         240,
         60,
         {"caption=\"Tesmar Error\" text=\"ERROR: You cannot select more than one video mode at "
          "once.\\nPlease "
          "initialize Tesmar with only one VIDEO_??BIT flag.\" buttons=Ok icon=Error"}},
        {"24 bits",
         VIDEO_24BIT | VIDEO_32BIT | VIDEO_WINDOWED,
         320,
         240,
         60,
         {"caption=\"Tesmar Warning\" text=\"WARNING: 24-bit RGB color mode has not yet been tested.\"",
          "caption=\"Tesmar Error\" text=\"ERROR: You cannot select more than one video mode"}},
        {"cps too low",
         Windowed16,
         320,
         240,
         0,
         {"caption=\"Tesmar Warning\" text=\"WARNING: You have specified 0 CPS, which is invalid. The CPS "
          "must be at "
          "least 5, at most 600, and normally should be between 30 and 120.\""}},
        {"cps too high",
         Windowed16,
         320,
         240,
         1000,
         {"caption=\"Tesmar Warning\" text=\"WARNING: You have specified 1000 CPS"}},
        {"size too large",
         Windowed16,
         3000,
         3000,
         60,
         {"caption=\"Tesmar Notice\" text=\"Warning: Invalid game window size requested.\\nIt must be "
          "between 64x64 "
          "and 2048x2047 pixels.\" buttons=Ok icon=Warning"}},
        {"both cursor bits",
         Windowed16 | RUN_ALWAYSKEEPCURSOR | RUN_ALWAYSHIDECURSOR,
         320,
         240,
         60,
         {"caption=\"Tesmar Warning\" text=\"WARNING: RUN_ALWAYSKEEPCURSOR and RUN_ALWAYSHIDECURSOR are "
          "mutually "
          "exclusive flags.\""}},
        {"software only and slow drawing",
         Windowed16 | VIDEO_SOFTWAREONLY | VIDEO_SLOWDEBUGDRAWING,
         320,
         240,
         60,
         {"caption=\"Tesmar Notice\" text=\"WARNING: Entering software-only mode because VIDEO_SOFTWAREONLY "
          "was "
          "turned on.\\nThis is just a reminder: don't forget to remove that flag.\" buttons=Ok "
          "icon=Information",
          "caption=\"Tesmar Notice\" text=\"WARNING: Entering ultra-slow drawing mode because the "
          "VIDEO_SLOWDEBUGDRAWING was set.\\nJust a reminder: don't forget to remove that flag.\""}},
        {"screen size", Windowed16 | RUN_NOCONFIRMQUIT, 0, 0, 60, {}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the configuration drops the previous case's events and answers along with the
        // path of the box file, so the path has to be set again. The counts below also rely on the
        // box file holding the current run's boxes alone.
        config = {};
        config.boxLogPath = (directory / "boxes.txt").string();
        config.boxAnswers = {BoxAnswer::Ok, BoxAnswer::Ok, BoxAnswer::No};
        At(100, PlainEvent(EventType::CloseRequested));
        // RUN_NOCONFIRMQUIT is added to every case so that closing the game raises no question,
        // which would otherwise add a box to those being counted.
        game::init = [&c] {
            Tesmar.Initialize("Flag Game", c.flags | RUN_NOCONFIRMQUIT, c.width, c.height, c.cps);
        };
        EXPECT_EQ(Run(), 0);
        const std::vector<std::string> boxes = Boxes();
        // The count is asserted before the loop, because the loop indexes boxStarts with the
        // positions of the boxes found.
        ASSERT_EQ(boxes.size(), c.boxStarts.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i].rfind(c.boxStarts[i], 0), 0u) << boxes[i];
        }
    }
}

// The counterpart of the box test above: here the boxes are neither scripted nor read, and what
// counts are the values Initialize leaves in the engine.
TEST_F(RuntimeRun, FlagCorrectionsLeaveTheCorrectedValues) {
    struct Case {
        uint32_t flags;
        // These three and the flags are the input; the members after them are the values expected
        // once the run is over.
        int width, height, cps;
        int depth, gameWidth, gameHeight, cyclesPerSecond, maxCycles;
        bool keepCursor, hideCursor;
    };
    for (const Case& c : {
             // Conflicting depths settle on 16. Sizes are clamped to 64x64 up to 2048x2047, except
             // that a 0 asks for the desktop's size, here a height of 768. Rates are clamped to 5
             // up to 600. The cycles allowed per frame are a fifth of the rate at 60 and 600 (12
             // and 120), but 3 rather than 1 at a rate of 5. Two contradictory cursor flags cancel
             // each other, leaving both settings off.
             Case{VIDEO_16BIT | VIDEO_32BIT, 320, 240, 60, 16, 320, 240, 60, 12, false, false},
             Case{VIDEO_32BIT, 3000, 3000, 0, 32, 2048, 2047, 5, 3, false, false},
             Case{0, 10, 0, 1000, 0, 64, 768, 600, 120, false, false},
             Case{RUN_ALWAYSKEEPCURSOR | RUN_ALWAYSHIDECURSOR, 320, 240, 60, 0, 320, 240, 60, 12, false,
                  false},
             Case{RUN_ALWAYSHIDECURSOR, 320, 240, 60, 0, 320, 240, 60, 12, false, true},
         }) {
        SCOPED_TRACE(c.flags);
        config = {};
        At(100, PlainEvent(EventType::CloseRequested));
        game::init = [&c] {
            Tesmar.Initialize("Flag Game", c.flags | VIDEO_WINDOWED | RUN_NOCONFIRMQUIT, c.width, c.height,
                              c.cps);
        };
        EXPECT_EQ(Run(), 0);
        // requestedDepth keeps 0 when no depth flag was given, while colorDepth holds the depth
        // actually in use, so the two are checked apart.
        EXPECT_EQ(Tesmar.requestedDepth, c.depth);
        EXPECT_EQ(Tesmar.colorDepth, c.depth != 0 ? c.depth : 16);  // the desktop's depth otherwise
        EXPECT_EQ(Tesmar.GetWidth(), c.gameWidth);
        EXPECT_EQ(Tesmar.GetHeight(), c.gameHeight);
        EXPECT_EQ(Tesmar.cyclesPerSecond, c.cyclesPerSecond);
        EXPECT_EQ(Tesmar.maxCyclesPerFrame, c.maxCycles);
        EXPECT_EQ(Tesmar.keepCursor, c.keepCursor);
        EXPECT_EQ(Tesmar.hideCursor, c.hideCursor);
    }
}

TEST_F(RuntimeRun, FullScreenQuestionDecidesTheDisplayAndKeepsTheTitleShort) {
    // 70 characters go in and 63 come out, so the title is cut rather than refused.
    const std::string longTitle(70, 'T');
    config.boxAnswers = {BoxAnswer::Yes};
    At(100, PlainEvent(EventType::CloseRequested));
    game::init = [&longTitle] {
        // Neither display flag is given, which makes Initialize ask. RUN_NOCONFIRMQUIT saves the
        // exit question, so the single Yes belongs to the full-screen question.
        Tesmar.Initialize(longTitle.c_str(), VIDEO_16BIT | RUN_NOCONFIRMQUIT, 320, 240, 60);
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Tesmar.displayRequest, 1);
    EXPECT_TRUE(Tesmar.IsFullScreen());
    EXPECT_EQ(std::string(Tesmar.GetTitle()), std::string(63, 'T'));
}

TEST_F(RuntimeRun, CancelInTheFullScreenQuestionEndsTheProgram) {
    config.boxAnswers = {BoxAnswer::Cancel};
    game::init = [] { Tesmar.Initialize("Test Game", VIDEO_16BIT, 320, 240, 60); };
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "");
    // The shut-down's memory report follows the exit line.
    const std::vector<std::string> log = WithoutMemoryFigures(ReadLines(directory / "debug.txt"));
    // The size is checked first because the next line steps back three entries from the end, which
    // needs at least that many.
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{"WinDX: Exiting immediately...",
                                        "-- Maximum Graphic/Sound memory in use: N KB",
                                        "-- Graphic/Sound memory in use on exit: N KB"}));
}

TEST_F(RuntimeRun, EscHeldDuringTheLoadingScreenEndsTheProgram) {
    // No KeyUp follows, so the key is still down whenever the loading screen looks at the
    // keyboard. The run ends with 255 instead of going through the exit question and returning 0.
    At(0, KeyEvent(EventType::KeyDown, DIK_ESCAPE));
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "");
}

TEST_F(RuntimeRun, LosingTheFocusOrMinimizingPausesTheGameWithoutMakingUpTime) {
    config.boxAnswers = {BoxAnswer::Yes};
    At(2000, PlainEvent(EventType::FocusLost));
    At(3000, PlainEvent(EventType::FocusGained));
    At(4000, PlainEvent(EventType::Minimized));
    At(5000, PlainEvent(EventType::Restored));
    At(6000, PlainEvent(EventType::CloseRequested));
    std::vector<int64_t> cycleTimes;
    // Cycles are stamped with the host's clock, the same one the events are scheduled on, so the
    // times can be compared with the schedule directly.
    game::run = [&] { cycleTimes.push_back(Now()); };
    // A picture of its own each frame, so that each pause's darkened picture shows apart.
    game::draw = [] { Tesmar.ClearScreen(); };
    EXPECT_EQ(Run(), 0);
    int duringFocusLoss = 0;
    int duringMinimize = 0;
    int afterRestore = 0;
    for (int64_t time : cycleTimes) {
        // The windows are a little narrower than the pauses, 2020 to 2990 instead of 2000 to 3000,
        // because a cycle already under way when the event falls due may still finish, and one may
        // start right at the return.
        duringFocusLoss += (time > 2020 && time < 2990) ? 1 : 0;
        duringMinimize += (time > 4020 && time < 4990) ? 1 : 0;
        afterRestore += (time > 5100 && time < 6000) ? 1 : 0;
    }
    EXPECT_EQ(duringFocusLoss, 0);
    EXPECT_EQ(duringMinimize, 0);
    // The window from 5100 to 6000 is 0.9 s long, about 54 cycles at 60 a second, so more than 40
    // shows that the game is back at full speed.
    EXPECT_GT(afterRestore, 40);
    // Nothing is made up after the pauses: about 2.5 s of the 4.5 s ran.
    EXPECT_NEAR(static_cast<int>(cycleTimes.size()), 60 * 5 / 2, 8);
    // The window's first focus resumes the music (1), the two pauses pause it (2) and the returns
    // resume it, and the exit question taking the focus at the end pauses it.
    EXPECT_EQ(headless->playStates, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    // Each pause redraws a still picture, darkened with a blue tint.
    EXPECT_GE(headless->Showings("0LH"), 2);
    // The "Paused: " prefix has gone again after the last return.
    EXPECT_STREQ(headless->ShownWindow().title.c_str(), "Test Game - Tesmar 5.0");
}

TEST_F(RuntimeRun, PausedWindowCarriesThePausedTitle) {
    config.boxAnswers = {BoxAnswer::Yes};
    At(2000, PlainEvent(EventType::FocusLost));
    // The close arrives while the game is still paused and no focus event follows, so the window
    // keeps its paused title to the end. This also shows that a paused game still handles its
    // messages.
    At(2500, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    EXPECT_STREQ(headless->ShownWindow().title.c_str(), "Paused: Test Game - Tesmar 5.0");
    EXPECT_FALSE(Tesmar.active);
}

TEST_F(RuntimeRun, RunningInTheBackgroundIgnoresFocusLoss) {
    config.boxAnswers = {BoxAnswer::Yes};
    At(2000, PlainEvent(EventType::FocusLost));
    At(3000, PlainEvent(EventType::CloseRequested));
    game::init = [] { Tesmar.Initialize("Test Game", Windowed16 | RUN_BACKGROUND, 320, 240, 60); };
    int cycles = 0;
    game::run = [&cycles] { ++cycles; };
    EXPECT_EQ(Run(), 0);
    // The same 90 cycles as in a run without a focus loss: 1.5 s at 60 a second. Pausing at 2000
    // would have left about 30.
    EXPECT_NEAR(cycles, 90, 4);
    EXPECT_STREQ(headless->ShownWindow().title.c_str(), "Test Game - Tesmar 5.0");
    // Neither the focus loss nor the exit question paused the music.
    EXPECT_EQ(std::count(headless->playStates.begin(), headless->playStates.end(), 2), 0);
}

// Adds scripted keystrokes and a record of when the game last ran. Each exit test presses its keys
// at a known time and then compares lastCycle with it to see which keystroke ended the run.
class RuntimeExit : public RuntimeRun {
  protected:
    void Tap(int64_t at, int key) {
        At(at, KeyEvent(EventType::KeyDown, key));
        At(at + 100, KeyEvent(EventType::KeyUp, key));
    }
    // The key goes down and up entirely inside the modifier's hold. For a start at 3000 the
    // modifier is down from 3000 to 3200 and the key from 3020 to 3120, so the combination is
    // complete from 3020 on.
    void Chord(int64_t at, int modifier, int key) {
        At(at, KeyEvent(EventType::KeyDown, modifier));
        Tap(at + 20, key);
        At(at + 200, KeyEvent(EventType::KeyUp, modifier));
    }
    int64_t lastCycle = 0;
    void TrackCycles() {
        // Overwritten on every cycle, so after the run it holds the time of the final one.
        game::run = [this] { lastCycle = Now(); };
    }
};

TEST_F(RuntimeExit, EscAsksOverADarkenedPictureAndNoKeepsTheGameRunning) {
    // The No goes to the Esc question at 2000 and the Yes to the Ctrl+Q question at 3000.
    config.boxAnswers = {BoxAnswer::No, BoxAnswer::Yes};
    Tap(2000, DIK_ESCAPE);
    Chord(3000, DIK_LCONTROL, DIK_Q);
    int drawsWhileClosing = 0;
    game::draw = [&drawsWhileClosing] {
        Tesmar.ClearScreen();
        // Counts the drawings made while a question is pending. The expected total of 2 means one
        // drawing for each question, to give the tint a current picture to cover.
        drawsWhileClosing += Tesmar.IsClosing() ? 1 : 0;
    };
    TrackCycles();
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NE(
        boxes[0].find("Are you sure you want to exit?\" buttons=YesNo icon=Question default=1 answer=No"),
        std::string::npos);
    EXPECT_NE(boxes[1].find("answer=Yes"), std::string::npos);
    // Each question is asked over the picture darkened with an orange tint, presented.
    EXPECT_EQ(headless->boxTints, (std::vector<std::string>{"HL0", "HL0"}));
    EXPECT_EQ(headless->Showings("HL0"), 2);
    EXPECT_EQ(drawsWhileClosing, 2);
    // Together these limits pin the end to the second question: cycles after 3000 show that the No
    // was respected, and none after 3100 that the Ctrl+Q completed at 3020 ended the game.
    EXPECT_GT(lastCycle, 3000);
    EXPECT_LT(lastCycle, 3100);
    EXPECT_FALSE(Tesmar.IsClosing());
}

TEST_F(RuntimeExit, AltF4AsksToo) {
    config.boxAnswers = {BoxAnswer::Yes};
    Chord(2000, DIK_LMENU, DIK_F4);
    TrackCycles();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Boxes().size(), 1u);
    // F4 goes down at 2020, so the last cycle has to fall before 2100.
    EXPECT_LT(lastCycle, 2100);
}

TEST_F(RuntimeExit, NoConfirmQuitEndsAtOnceWithoutAQuestion) {
    // No box answers are scripted, because with this flag no question may come up.
    game::init = [] { Tesmar.Initialize("Test Game", Windowed16 | RUN_NOCONFIRMQUIT, 320, 240, 60); };
    Tap(2000, DIK_ESCAPE);
    TrackCycles();
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(Boxes().empty());
    // Without a question there is no reason to darken the picture, so neither a presented frame
    // nor a box may show the orange tint.
    EXPECT_EQ(headless->Showings("HL0"), 0);
    EXPECT_TRUE(headless->boxTints.empty());
    EXPECT_LT(lastCycle, 2100);
}

TEST_F(RuntimeExit, NoEscapeQuitIgnoresEscButNotCtrlQ) {
    game::init = [] {
        Tesmar.Initialize("Test Game", Windowed16 | RUN_NOESCAPEQUIT | RUN_NOCONFIRMQUIT, 320, 240, 60);
    };
    // If Esc still worked, the run would end near 2000 and the check for cycles after 3000 would
    // fail. The chord uses the right Ctrl key, where the test of the Esc question uses the left
    // one.
    Tap(2000, DIK_ESCAPE);
    Chord(3000, DIK_RCONTROL, DIK_Q);
    TrackCycles();
    EXPECT_EQ(Run(), 0);
    EXPECT_GT(lastCycle, 3000);
    EXPECT_LT(lastCycle, 3100);
}

TEST_F(RuntimeExit, AltEnterSwitchesTheDisplayUnlessTurnedOff) {
    config.boxAnswers = {BoxAnswer::Yes};
    Chord(2000, DIK_RMENU, DIK_RETURN);
    At(3000, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(CountContaining(Log(), "WindowsDX: Toggling full-screen mode..."), 1);
    EXPECT_TRUE(Tesmar.IsFullScreen());

    // The second run reuses the same events and answers, since Run builds its host from the
    // unchanged configuration. Only the flag differs, so the missing toggle line must come from
    // RUN_NOALTENTER. The count of 0 also depends on Run starting the log afresh, as the first run
    // wrote that line once.
    game::init = [] { Tesmar.Initialize("Test Game", Windowed16 | RUN_NOALTENTER, 320, 240, 60); };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(CountContaining(Log(), "WindowsDX: Toggling full-screen mode..."), 0);
    EXPECT_FALSE(Tesmar.IsFullScreen());
}

// What the Space key looked like in one cycle. "Pressed now" should hold for just the cycle that
// first sees the key, "down" for as long as it is held.
struct CycleInput {
    int64_t time;
    bool pressedNow;
    bool down;
};

TEST_F(RuntimeRun, KeyIsPressedNowForOnePollThenHeldUntilReleased) {
    config.boxAnswers = {BoxAnswer::Yes};
    At(2000, KeyEvent(EventType::KeyDown, DIK_SPACE));
    At(2500, KeyEvent(EventType::KeyUp, DIK_SPACE));
    // Right Shift is not released before the close, so it counts as down until the game ends.
    At(2600, KeyEvent(EventType::KeyDown, DIK_RSHIFT));
    At(3000, PlainEvent(EventType::CloseRequested));
    std::vector<CycleInput> space;
    int rightShiftCycles = 0;
    int anyKeyCycles = 0;
    game::run = [&] {
        space.push_back({Now(), Tesmar.IsKeyPressedNow(DIK_SPACE), Tesmar.IsKeyDown(DIK_SPACE)});
        rightShiftCycles += Tesmar.IsKeyDown(DIK_RSHIFT) ? 1 : 0;
        anyKeyCycles += Tesmar.AnyKeyPressed() ? 1 : 0;
    };
    EXPECT_EQ(Run(), 0);
    int pressed = 0;
    int down = 0;
    for (const CycleInput& cycle : space) {
        pressed += cycle.pressedNow ? 1 : 0;
        down += cycle.down ? 1 : 0;
        // The upper limit leaves 20 ms after the release at 2500, a little more than one cycle of
        // 16.7 ms, for the poll that notices it.
        if (cycle.time < 2000 || cycle.time > 2520) {
            EXPECT_FALSE(cycle.down) << cycle.time;
        }
    }
    EXPECT_EQ(pressed, 1);
    // Space is held for 0.5 s, which is 30 cycles at 60 a second; right Shift is held from 2600 to
    // 3000, which is 24.
    EXPECT_NEAR(down, 30, 2);
    EXPECT_NEAR(rightShiftCycles, 24, 2);
    EXPECT_EQ(anyKeyCycles, 2);  // Space and right Shift, once each
}

TEST_F(RuntimeRun, MouseIsReadInGamePixelsThroughAStretchedView) {
    config.boxAnswers = {BoxAnswer::Yes};
    game::init = [] { Tesmar.Initialize("Test Game", Windowed16, 320, 240, 60); };
    Event resize = PlainEvent(EventType::Resized);
    // The window becomes twice the game's 320x240 in both directions, so window positions have to
    // be halved to get game pixels.
    resize.width = 640;
    resize.height = 480;
    At(1800, resize);
    At(2000, MouseEvent(EventType::MouseMove, 100, 60));
    At(2200, MouseEvent(EventType::MouseButtonDown, 100, 60, 0));
    At(2300, MouseEvent(EventType::MouseButtonUp, 100, 60, 0));
    At(3000, PlainEvent(EventType::CloseRequested));
    int gameX = -1;
    int gameY = -1;
    int leftPressedNow = 0;
    int leftDown = 0;
    game::run = [&] {
        // Read well after the move at 2000 and before the button goes down at 2200, so the
        // position cannot come from the click events.
        if (Now() > 2100 && Now() < 2150) {
            gameX = Tesmar.GetMouseX();
            gameY = Tesmar.GetMouseY();
        }
        leftPressedNow += Tesmar.IsMouseButtonPressedNow(0) ? 1 : 0;
        leftDown += Tesmar.IsMouseButtonDown(0) ? 1 : 0;
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Tesmar.viewWidth, 640);
    // 100 / 2 is 50 and 60 / 2 is 30. Unscaled coordinates would show up as 100 and 60.
    EXPECT_EQ(gameX, 50);
    EXPECT_EQ(gameY, 30);
    EXPECT_EQ(leftPressedNow, 1);
    // The button is held from 2200 to 2300, which is 6 cycles.
    EXPECT_NEAR(leftDown, 6, 1);
}

TEST_F(RuntimeRun, DoubleClickMarksTheButtonAndTypedKeysFillTheBuffer) {
    config.boxAnswers = {BoxAnswer::Yes};
    // Ten frames of loading screen, then one a cycle.
    AtFrame(30, MouseEvent(EventType::MouseMove, 100, 60));
    // The presses are placed by frame so that each down and up falls into a pass of its own. The
    // second press comes 6 frames after the first, about 100 ms at 60 frames a second, at the same
    // spot, which is close enough to make a double click.
    AtFrame(40, MouseEvent(EventType::MouseButtonDown, 100, 60, 0));
    AtFrame(43, MouseEvent(EventType::MouseButtonUp, 100, 60, 0));
    AtFrame(46, MouseEvent(EventType::MouseButtonDown, 100, 60, 0));
    AtFrame(49, MouseEvent(EventType::MouseButtonUp, 100, 60, 0));
    // Press and release fall due at the same moment. The letters must be typed even though the key
    // is not held for any length of time, because typed characters are collected apart from the
    // state of the keys.
    At(2400, KeyEvent(EventType::KeyDown, DIK_H));
    At(2400, KeyEvent(EventType::KeyUp, DIK_H));
    At(2450, KeyEvent(EventType::KeyDown, DIK_I));
    At(2450, KeyEvent(EventType::KeyUp, DIK_I));
    At(3000, PlainEvent(EventType::CloseRequested));
    std::vector<int> pressStates;
    game::run = [&] {
        // Keeps the raw button state at the moment of each press. 0x80 marks a button that is
        // down, and the second press carries an extra low bit, 0x81, as the sign of a double
        // click.
        if (Tesmar.IsMouseButtonPressedNow(0)) {
            pressStates.push_back(Tesmar.buttonState[0]);
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(pressStates, (std::vector<int>{0x80, 0x81}));
    // The string is built from the count, so the check does not depend on a terminator in the
    // buffer.
    EXPECT_EQ(std::string(Tesmar.typedChars, static_cast<size_t>(Tesmar.typedCount)), "hi");
}

TEST(TypedCharacters, TheBufferKeepsTheFirst1024) {
    WinDX engine;
    // One more character than fits. The last slot must keep the 1024th, 'j' (1023 % 26 is 9); if
    // the 1025th had overwritten it, the slot would hold 'k'.
    for (int i = 0; i < 1025; ++i) {
        engine.AddTypedChar(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(engine.typedCount, 1024);
    EXPECT_EQ(engine.typedChars[1023], static_cast<char>('a' + 1023 % 26));
}

TEST_F(RuntimeRun, StatisticsReplaceTheWindowTitle) {
    config.boxAnswers = {BoxAnswer::Yes};
    game::init = [] { Tesmar.Initialize("Test Game", Windowed16 | RUN_SHOWSTATS, 320, 240, 60); };
    At(1600, MouseEvent(EventType::MouseMove, 40, 30));
    // The close comes late so that the figures in the title have had whole seconds of steady
    // running to settle, clear of the loading screen.
    At(4200, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    // The display's refresh rate replaced the frame target's -1.
    const std::string title = headless->ShownWindow().title;
    int fps = 0, fpsTarget = 0, cps = 0, cpsTarget = 0, idle = 0, hundred = 0, x = 0, y = 0;
    // sscanf returns the number of values it stored, so 8 means that the title matched the pattern
    // up to the mouse's y. The assertion prints the title when it does not.
    ASSERT_EQ(std::sscanf(title.c_str(), "%d/%d fps - %d/%d cps - %d/%d idle - (%d, %d) mouse", &fps,
                          &fpsTarget, &cps, &cpsTarget, &idle, &hundred, &x, &y),
              8)
        << title;
    EXPECT_NEAR(fps, 60, 1);
    EXPECT_EQ(fpsTarget, 60);
    EXPECT_NEAR(cps, 60, 1);
    EXPECT_EQ(cpsTarget, 60);
    EXPECT_GT(idle, 50);
    EXPECT_EQ(hundred, 100);
    // The window has the game's own size here, so the mouse position appears unscaled.
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
}

TEST_F(RuntimeRun, MessageBoxesDarkenThePictureAndMapTheirAnswers) {
    // One box call, the scripted answer to it, and what should come of both. The function is
    // stored rather than its result, because the box can only be shown once the game is running.
    struct Case {
        std::function<int()> show;
        BoxAnswer answer;
        int result;
        const char* box;
        const char* tint;  // of the darkened picture the box is shown over (TintOf)
    };
    // In QueryBox, Yes gives 1, No gives 0 and Cancel gives -1, and the last argument uses the
    // same values to pick the default button. Without a Cancel button, -1 falls back to the first
    // one. ErrorQueryBox gives -1 for Abort, 1 for Retry and 0 for Ignore; its 1 and 0 preselect
    // Retry and Ignore, and the unknown value 7 preselects the first button.
    const std::vector<Case> cases = {
        {[] { return Tesmar.QueryBox("Go?", false, 1); }, BoxAnswer::No, 0,
         "caption=\"Query\" text=\"Go?\" buttons=YesNo icon=Question default=1", "0HL"},
        {[] { return Tesmar.QueryBox("Go?", true, 0); }, BoxAnswer::Yes, 1,
         "caption=\"Query\" text=\"Go?\" buttons=YesNoCancel icon=Question default=2", "0HL"},
        {[] { return Tesmar.QueryBox("Go?", true, -1); }, BoxAnswer::Cancel, -1,
         "caption=\"Query\" text=\"Go?\" buttons=YesNoCancel icon=Question default=3", "0HL"},
        {[] { return Tesmar.QueryBox("Go?", false, -1); }, BoxAnswer::Yes, 1,
         "caption=\"Query\" text=\"Go?\" buttons=YesNo icon=Question default=1", "0HL"},
        {[] { return Tesmar.ErrorQueryBox("Bad", 1); }, BoxAnswer::Abort, -1,
         "caption=\"Error\" text=\"Bad\" buttons=AbortRetryIgnore icon=Error default=2", "H0L"},
        {[] { return Tesmar.ErrorQueryBox("Bad", 0); }, BoxAnswer::Ignore, 0,
         "caption=\"Error\" text=\"Bad\" buttons=AbortRetryIgnore icon=Error default=3", "H0L"},
        {[] { return Tesmar.ErrorQueryBox("Bad", 7); }, BoxAnswer::Retry, 1,
         "caption=\"Error\" text=\"Bad\" buttons=AbortRetryIgnore icon=Error default=1", "H0L"},
        {[] { return Tesmar.NoticeBox("Note"); }, BoxAnswer::Ok, IDOK,
         "caption=\"Notice\" text=\"Note\" buttons=Ok icon=Information", "0LH"},
        {[] {
             // The box's outcome is not used, so the 0 returned here just shows that the call came
             // back.
             Tesmar.WarningBox("Careful");
             return 0;
         },
         BoxAnswer::Ok, 0, "caption=\"Warning\" text=\"Careful\" buttons=Ok icon=Warning", "HH0"},
    };
    for (const Case& c : cases) {
        config = {};
        config.boxLogPath = (directory / "boxes.txt").string();
        config.boxAnswers = {c.answer};
        // -99 is not among the expected results, so it marks that the box has not been shown yet.
        // It keeps a later cycle from showing the box again, and if the box never came up, the
        // comparison below would fail.
        int result = -99;
        game::init = [] { Tesmar.Initialize("Test Game", Windowed16 | RUN_NOCONFIRMQUIT, 320, 240, 60); };
        game::run = [&] {
            if (result == -99) {
                // The tints are drawn at random within their bands: a fixed seed keeps them
                // (red and green both from 64..128 for the warning) from landing far apart.
                Tesmar.SetRandomSeed(7);
                result = c.show();
                // The game ends itself right after the box, so no close event is scheduled. Thanks
                // to RUN_NOCONFIRMQUIT the exit adds no box, and the file must hold exactly one
                // line.
                Tesmar.RequestExit(false);
            }
        };
        EXPECT_EQ(Run(), 0);
        SCOPED_TRACE(c.box);
        EXPECT_EQ(result, c.result);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].rfind(c.box, 0), 0u) << Boxes()[0];
        // The box is asked over the game's picture, darkened with the box's own tint.
        EXPECT_EQ(headless->boxTints, std::vector<std::string>{c.tint});
    }
}

TEST_F(RuntimeRun, PrintScreenTakesAScreenshotAndAltOpensNoMenu) {
    config.boxAnswers = {BoxAnswer::Yes};
    // DIK_SYSRQ is DirectInput's name for the Print Screen key.
    Event snapshot = KeyEvent(EventType::KeyDown, DIK_SYSRQ);
    At(2000, snapshot);
    At(2050, KeyEvent(EventType::KeyUp, DIK_SYSRQ));
    // Alt pressed and released by itself is what moves the focus to a window's menu on Windows.
    // Here it has to reach the game as an ordinary key.
    At(2200, KeyEvent(EventType::KeyDown, DIK_LMENU));
    At(2250, KeyEvent(EventType::KeyUp, DIK_LMENU));
    At(3000, PlainEvent(EventType::CloseRequested));
    int anyKey = 0;
    game::run = [&anyKey] { anyKey += Tesmar.AnyKeyPressed() ? 1 : 0; };
    EXPECT_EQ(Run(), 0);
    // The picture is saved under a relative name, so it lands in the test's own directory, and a
    // copy goes to the clipboard.
    EXPECT_TRUE(fs::exists(directory / "screenshot.bmp"));
    EXPECT_TRUE(headless->ClipboardImage().has_value());
    EXPECT_EQ(anyKey, 1);  // Alt counts, Print Screen does not
    // The one box is the exit question, so taking the screenshot did not raise any.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(RuntimeRun, MovingTheWindowDiscardsTheNextPollsMouseMovement) {
    config.boxAnswers = {BoxAnswer::Yes};
    Event move = PlainEvent(EventType::Moved);
    move.x = 50;
    move.y = 40;
    AtFrame(30, MouseEvent(EventType::MouseMove, 100, 100));
    AtFrame(40, move);
    // Due at the same frame as the window's move, so both are handled before the same mouse poll.
    // The pointer goes from 100 to 120, which would otherwise be read as a movement to the right.
    AtFrame(40, MouseEvent(EventType::MouseMove, 120, 100));
    At(3000, PlainEvent(EventType::CloseRequested));
    std::vector<int> movements;
    game::run = [&movements] {
        // Cycles without movement are skipped, so the list holds one entry for each poll that
        // reported a horizontal movement.
        if (Tesmar.GetMouseDX() != 0) {
            movements.push_back(Tesmar.GetMouseDX());
        }
    };
    EXPECT_EQ(Run(), 0);
    // The engine must still take over the window's new position, although it drops the mouse
    // movement that came with it.
    EXPECT_EQ(Tesmar.clientOriginX, 50);
    EXPECT_EQ(Tesmar.clientOriginY, 40);
    // The first move is seen; the one that came with the window move is discarded.
    EXPECT_EQ(movements.size(), 1u);
}

TEST_F(RuntimeRun, FailedWindowStepIsReportedAndTheGameRunsUndrawn) {
    config.faults.push_back({"RegisterClassA", 1, 0, 1});
    // This Yes answers the error box about the window class. No exit question follows, since the
    // game ends by a quit message.
    config.boxAnswers = {BoxAnswer::Yes};
    // Without a window nothing ever gives the game the focus: only a background game runs on.
    game::init = [] { Tesmar.Initialize("Test Game", Windowed16 | RUN_BACKGROUND, 320, 240, 60); };
    int cycles = 0;
    int draws = 0;
    game::run = [&cycles] {
        // There is no window that could be closed, so the game posts the quit message itself. The
        // count stays at exactly 30, which shows that no further cycle runs once the message is
        // posted.
        if (++cycles == 30) {
            PostQuitMessage(0);
        }
    };
    game::draw = [&draws] { ++draws; };
    EXPECT_EQ(Run(), 0);
    // The whole log is compared: initialization ends with "had problems", but the game still runs
    // and exits normally. The figures are exactly 0 KB because no graphics or sound was set up.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "WindowsDX: Initialization started.",
                         "Tesmar Error: INITCLASS_FAILED (Cannot Initialize Window Class)",
                         "WindowsDX: Initialization had problems.",
                         "-- Graphic/Sound memory in use after GameInit(): 0 KB",
                         "WinDX: Running Game...",
                         "WinDX: Exiting normally...",
                         "-- Maximum Graphic/Sound memory in use: 0 KB",
                         "-- Graphic/Sound memory in use on exit: 0 KB",
                     }));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Are you using Windows 98/2000/NT/XP?"), std::string::npos);
    EXPECT_FALSE(Tesmar.initialized);
    // DirectX was never started.
    EXPECT_EQ(CountContaining(Log(), "DirectDraw init"), 0);
    // Cycles go on without a display, but the draw hook is not called and nothing is presented.
    EXPECT_EQ(headless->PresentedFrames(), 0);
    EXPECT_EQ(cycles, 30);
    EXPECT_EQ(draws, 0);
}

}  // namespace
