// The headless host: its virtual clock, script, box answers and log, faults, frame captures and
// audio pulled on the clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/dinput/key_codes.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/pixel_conversion.h"

namespace {

namespace fs = std::filesystem;
using host::BoxAnswer;
using host::BoxButtons;
using host::EventType;
using host::HeadlessConfig;
using host::HeadlessHost;

// Gives each test an empty folder named after it. The name comes from the running test, so a call
// outside a test body would find no test info to read. The suite's name is not part of it, so
// tests that use this need distinct names even across suites.
fs::path TestDirectory() {
    const fs::path directory =
        fs::temp_directory_path() /
        ("tesmar_headless_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clearing first matters: a capture or log left by an earlier run could otherwise satisfy a
    // check for a file that this run did not write. Removing a folder that does not exist is no
    // error.
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

// Reads in binary so that sizes and byte offsets can be checked exactly. A file that cannot be
// opened gives an empty string, so a missing output shows up as a failed size or content check.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HeadlessClock, MovesOnlyByReadsAndSleeps) {
    HeadlessConfig config;
    config.counterFrequency = 1'000'000;
    config.ticksPerRead = 3;
    HeadlessHost host(config);
    EXPECT_EQ(host.CounterFrequency(), 1'000'000);
    // A read moves the clock by ticksPerRead before it returns, so the first read gives 3 and not
    // 0.
    EXPECT_EQ(host.CounterNow(), 3);
    EXPECT_EQ(host.CounterNow(), 6);
    host.Sleep(10);
    // At 1,000,000 ticks a second a millisecond is 1,000 ticks, so the sleep adds 10,000, and this
    // read adds its own 3, giving 10,009.
    EXPECT_EQ(host.CounterNow(), 6 + 10'000 + 3);
    // The 9 ticks spent by the three reads are far less than a millisecond, so they vanish in the
    // whole number returned.
    EXPECT_EQ(host.ElapsedMilliseconds(), 10);

    // Two hosts given the same calls agree to the tick.
    HeadlessHost again(config);
    again.CounterNow();
    again.CounterNow();
    again.Sleep(10);
    EXPECT_EQ(again.CounterNow(), 6 + 10'000 + 3);
}

TEST(HeadlessClock, CalendarTimeStartsFixedAndFollowsTheVirtualClock) {
    HeadlessConfig config;
    config.wallClockStart = 5000;
    HeadlessHost host(config);
    EXPECT_EQ(host.WallClockSeconds(), 5000);
    host.Sleep(2500);
    // 2,500 ms is two whole seconds and a half, and the half is dropped: 5000 + 2.
    EXPECT_EQ(host.WallClockSeconds(), 5002);
    EXPECT_EQ(HeadlessHost(HeadlessConfig{}).WallClockSeconds(), HeadlessConfig::DefaultWallClockStart);
}

constexpr const char* exampleScript = R"(# a complete script
desktop 800 600 32 75
mode 640 480 16
mode 800 600 32 85
clock 10000000 5
wall-clock 1234
answer Yes no
box-log boxes.txt
capture-dir shots
capture 1 5
audio-wav sound.wav
fail IDirectDraw7::CreateSurface 3 0x887601C2 2
lose surfaces at 1500
lose device frame 20
quirk blend-modulate2x
at 100 key-down RETURN
at 150 key-up 0x1C
frame 3 mouse-move 10 20
at 200 mouse-down right
at 200 wheel -2
at 300 focus-lost
at 310 focus-gained
at 400 minimize
at 410 restore
at 500 move 30 40
at 600 close
at 650 expose
)";

// One script holds the commands and events checked here, so the expectations below follow its
// lines from top to bottom. A parse failure stops the test with the parser's own message.
TEST(HeadlessScript, ReadsEveryCommand) {
    std::string error;
    const std::optional<HeadlessConfig> config = host::ParseHeadlessScript(exampleScript, error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->desktop.width, 800);
    EXPECT_EQ(config->desktop.bitsPerPixel, 32);
    EXPECT_EQ(config->desktop.refreshRate, 75);
    ASSERT_EQ(config->displayModes.size(), 2u);
    // The first mode line gives no refresh rate, and the parser fills in 60; the second states 85.
    EXPECT_EQ(config->displayModes[0].refreshRate, 60);
    EXPECT_EQ(config->displayModes[1].refreshRate, 85);
    EXPECT_EQ(config->counterFrequency, 10'000'000);
    EXPECT_EQ(config->ticksPerRead, 5);
    EXPECT_EQ(config->wallClockStart, 1234);
    // The script writes one answer with a capital and one without, so matching ignores case, and
    // the order of the words is the order of use.
    EXPECT_EQ(config->boxAnswers, (std::vector<BoxAnswer>{BoxAnswer::Yes, BoxAnswer::No}));
    EXPECT_EQ(config->boxLogPath, "boxes.txt");
    EXPECT_EQ(config->captureDirectory, "shots");
    EXPECT_EQ(config->captureFrames, (std::set<int>{1, 5}));
    EXPECT_EQ(config->audioWavPath, "sound.wav");
    ASSERT_EQ(config->faults.size(), 1u);
    EXPECT_EQ(config->faults[0].call, "IDirectDraw7::CreateSurface");
    EXPECT_EQ(config->faults[0].nthCall, 3);
    // The code is kept as a signed 32-bit value, while the literal with its top bit set is
    // unsigned, hence the cast.
    EXPECT_EQ(config->faults[0].code, static_cast<int32_t>(0x887601C2));
    EXPECT_EQ(config->faults[0].times, 2);
    ASSERT_EQ(config->losses.size(), 2u);
    EXPECT_EQ(config->losses[1].when.kind, host::Trigger::Kind::AtFrame);
    EXPECT_TRUE(config->quirks.contains("blend-modulate2x"));

    // Events keep the order of their script lines, whichever trigger they have: the frame 3
    // movement stays third, between the events at 150 and 200 ms.
    const std::vector<EventType> expected = {
        EventType::KeyDown,    EventType::KeyUp,     EventType::MouseMove,      EventType::MouseButtonDown,
        EventType::MouseWheel, EventType::FocusLost, EventType::FocusGained,    EventType::Minimized,
        EventType::Restored,   EventType::Moved,     EventType::CloseRequested, EventType::Exposed};
    // The size is asserted first because the checks below index the list directly.
    ASSERT_EQ(config->events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(config->events[i].event.type, expected[i]) << "event " << i;
    }
    EXPECT_EQ(config->events[0].event.key, DIK_RETURN);
    // A key may be given by name or by number; 0x1C is the code of RETURN too, so both events
    // concern the same key.
    EXPECT_EQ(config->events[1].event.key, 0x1C);
    EXPECT_EQ(config->events[2].when.kind, host::Trigger::Kind::AtFrame);
    // The right button is number 1.
    EXPECT_EQ(config->events[3].event.button, 1);
    // The script counts wheel notches, and the event carries 120 units for each, so -2 becomes
    // -240.
    EXPECT_EQ(config->events[4].event.wheel, -240);
    EXPECT_EQ(config->events[9].event.x, 30);
}

TEST(HeadlessScript, NamesTheLineOfEachFault) {
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"desktop 800 600\n", "line 1:"},
        {"\n# fine\nat 10 key-down NOSUCHKEY\n", "line 3:"},
        {"answer Maybe\n", "not a box answer"},
        {"teleport 1 2\n", "unknown command"},
        {"at 5 jump\n", "unknown event"},
        {"at -5 close\n", "not a number"},
        {"fail CreateWindowExA zero 1\n", "not a number"},
        {"lose surfaces when 5\n", "expected"},
        {"mouse-move 1 2\n", "unknown command"},
        {"at 1 mouse-move 1 2 3\n", "mouse-move"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case keeps the message of one script from satisfying the next.
        std::string error;
        EXPECT_FALSE(host::ParseHeadlessScript(c.script, error)) << c.script;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.script << " gave: " << error;
    }
}

// Events wait for a time or a frame count, and this test moves the two separately: sleeping
// releases the key events, presenting releases the mouse events.
TEST(HeadlessInput, EventsComeWhenDueAndChangeTheLiveState) {
    std::string error;
    std::optional<HeadlessConfig> config = host::ParseHeadlessScript(
        "at 10 key-down SPACE\nat 20 key-up SPACE\nframe 2 mouse-move 5 6\nat 0 mouse-move 1 1\n"
        "frame 3 mouse-move 9 9 -30 40\n",
        error);
    ASSERT_TRUE(config) << error;
    HeadlessHost host(*config);
    std::optional<host::Event> first = host.PollEvent();
    ASSERT_TRUE(first);
    // The movement at 0 ms is the fourth line of the script but arrives first, since it alone is
    // due before the clock or the frame count has moved.
    EXPECT_EQ(first->type, EventType::MouseMove);
    EXPECT_FALSE(host.PollEvent());
    EXPECT_FALSE(host.IsKeyDown(DIK_SPACE));

    host.Sleep(10);
    // The key is down before anybody polls its event.
    EXPECT_TRUE(host.IsKeyDown(DIK_SPACE));
    // This takes the key-down event out of the queue, so the poll after the next sleep finds the
    // key-up.
    ASSERT_TRUE(host.PollEvent());
    host.Sleep(10);
    EXPECT_FALSE(host.IsKeyDown(DIK_SPACE));
    ASSERT_TRUE(host.PollEvent());

    const uint16_t pixel = 0;
    // One 565 pixel with a pitch of 2 bytes. Its colour does not matter here; it is presented only
    // to raise the frame count.
    host::PixelView view{reinterpret_cast<const uint8_t*>(&pixel), 2, 1, 1, 16, 0xF800, 0x07E0, 0x001F};
    host.Present(view);
    // One frame has been shown, and the next movement waits for the second.
    EXPECT_FALSE(host.PollEvent());
    host.Present(view);
    const std::optional<host::Event> move = host.PollEvent();
    ASSERT_TRUE(move);
    // Without raw values in the script the step is taken from the previous position: from (1, 1)
    // to (5, 6) is 4 and 5.
    EXPECT_EQ(move->dx, 4);
    EXPECT_EQ(move->dy, 5);
    int x = 0, y = 0;
    host.MousePosition(x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);

    // A raw movement given with the move stands, whatever the pointer's step.
    host.Present(view);
    const std::optional<host::Event> raw = host.PollEvent();
    ASSERT_TRUE(raw);
    // The pointer itself goes from (5, 6) to (9, 9), which would give 4 and 3; the script's own
    // -30 and 40 are reported in their place.
    EXPECT_EQ(raw->dx, -30);
    EXPECT_EQ(raw->dy, 40);
}

TEST(HeadlessBoxes, AnswersInOrderThenDefaultsAndLogsEveryBox) {
    const fs::path directory = TestDirectory();
    HeadlessConfig config;
    config.boxAnswers = {BoxAnswer::No, BoxAnswer::Retry};
    config.boxLogPath = (directory / "boxes.txt").string();
    HeadlessHost host(config);

    host::BoxRequest question{"Game", "Full screen?\nReally", BoxButtons::YesNoCancel,
                              host::BoxIcon::Question, 1};
    // The first scripted answer is a button of this box and is used as it stands. The default
    // button is counted from zero, so the 1 in the request means No.
    EXPECT_EQ(host.ShowMessageBox(question), BoxAnswer::No);
    // A scripted answer that is none of the box's buttons gives way to the default button.
    EXPECT_EQ(host.ShowMessageBox(question), BoxAnswer::No);
    question.defaultButton = 2;
    // Both scripted answers are used up by now, the unsuitable Retry included, so only the default
    // decides: button 2 of Yes, No, Cancel.
    EXPECT_EQ(host.ShowMessageBox(question), BoxAnswer::Cancel);
    question.defaultButton = 7;  // beyond the buttons: the first
    EXPECT_EQ(host.ShowMessageBox(question), BoxAnswer::Yes);

    ASSERT_EQ(host.BoxLog().size(), 4u);
    // The line break in the text is written as a backslash and an n, which keeps each box on one
    // line of the log. The log counts the default button from one, so index 1 appears as 2.
    EXPECT_EQ(host.BoxLog()[0],
              "caption=\"Game\" text=\"Full screen?\\nReally\" buttons=YesNoCancel icon=Question default=2 "
              "answer=No");
    // The host is still alive here, so each line has to reach the file when its box is shown and
    // not when the host is destroyed.
    EXPECT_EQ(ReadFile(directory / "boxes.txt"), host.BoxLog()[0] + "\n" + host.BoxLog()[1] + "\n" +
                                                     host.BoxLog()[2] + "\n" + host.BoxLog()[3] + "\n");
}

// Answers are looked up in three steps: the ordered list, then the standing answer in force at the
// current virtual time, then the box's default button.
TEST(HeadlessBoxes, StandingAnswersTakeOverOnceTheOrderedOnesAreUsedAndFollowTheClock) {
    std::string error;
    const std::optional<HeadlessConfig> config = host::ParseHeadlessScript(
        "answer No\nanswer-rest No\nat 5000 answer-rest Yes\nat 9000 answer-rest Retry\n", error);
    ASSERT_TRUE(config) << error;
    HeadlessHost host(*config);
    const host::BoxRequest exit{"Game", "Exit?", BoxButtons::YesNo, host::BoxIcon::Question, 0};
    const host::BoxRequest notice{"Notice", "Over", BoxButtons::Ok, host::BoxIcon::Information, 0};
    EXPECT_EQ(host.ShowMessageBox(exit), BoxAnswer::No);  // the ordered answer
    EXPECT_EQ(host.ShowMessageBox(exit), BoxAnswer::No);  // the standing one, not the default Yes
    // The standing No is not a button of an Ok box, so this box gets its default. The standing
    // answer stays in force for later boxes.
    EXPECT_EQ(host.ShowMessageBox(notice), BoxAnswer::Ok);
    // Reaches 5,000 ms, where Yes replaces No as the standing answer; the next sleep reaches 9,000
    // ms, where Retry replaces Yes.
    host.Sleep(5000);
    EXPECT_EQ(host.ShowMessageBox(exit), BoxAnswer::Yes);
    host.Sleep(4000);
    // Retry is none of the buttons: the default.
    EXPECT_EQ(host.ShowMessageBox(exit), BoxAnswer::Yes);
}

TEST(HeadlessFaults, FailTheNthCallsAndTakeLossesOnce) {
    HeadlessConfig config;
    // A fault gives the call's name, the first call to fail, the code and how many calls fail. The
    // first entry therefore fails calls 2 and 3 with -5 and lets the fourth through.
    config.faults = {{"CreateWindowExA", 2, -5, 2}, {"Blt", 3, 7, 0}};
    config.losses = {{"surfaces", {host::Trigger::Kind::AtMilliseconds, 100}},
                     {"device", {host::Trigger::Kind::AtFrame, 1}}};
    config.quirks = {"blend-add"};
    HeadlessHost host(config);

    std::vector<std::optional<int32_t>> windows;
    for (int i = 0; i < 5; ++i) {
        // Asking is what counts a call, so the loop stands for five calls and the results read in
        // call order.
        windows.push_back(host.InjectedFailure("CreateWindowExA"));
    }
    EXPECT_EQ(windows,
              (std::vector<std::optional<int32_t>>{std::nullopt, -5, -5, std::nullopt, std::nullopt}));
    EXPECT_FALSE(host.InjectedFailure("Blt"));
    EXPECT_FALSE(host.InjectedFailure("Blt"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(host.InjectedFailure("Blt"), 7);  // times 0: from the third call on
    }
    // Calls that were made to fail count like the others: two that passed and four that failed.
    // The count is kept by name, apart from the five window calls.
    EXPECT_EQ(host.CallCount("Blt"), 6);

    // Nothing is due at 0 ms. A loss is taken by name once its time or frame has come, and taking
    // it uses it up, so the second request after the sleep finds nothing.
    EXPECT_FALSE(host.TakeScheduledLoss("surfaces"));
    host.Sleep(100);
    EXPECT_FALSE(host.TakeScheduledLoss("sound"));
    EXPECT_TRUE(host.TakeScheduledLoss("surfaces"));
    EXPECT_FALSE(host.TakeScheduledLoss("surfaces"));
    // The device loss waits for a frame, so the 100 ms already slept do not release it; the first
    // Present does.
    EXPECT_FALSE(host.TakeScheduledLoss("device"));
    const uint32_t pixel = 0;
    host.Present({reinterpret_cast<const uint8_t*>(&pixel), 4, 1, 1, 32, 0xFF0000, 0xFF00, 0xFF});
    EXPECT_TRUE(host.TakeScheduledLoss("device"));

    EXPECT_TRUE(host.IsQuirkEnabled("blend-add"));
    EXPECT_FALSE(host.IsQuirkEnabled("blend-subtract"));
}

TEST(HeadlessFrames, KeepsTheLastFrameAndWritesChosenOnesAsBmp) {
    const fs::path directory = TestDirectory();
    HeadlessConfig config;
    config.captureDirectory = directory.string();
    config.captureFrames = {2};
    HeadlessHost host(config);
    // 3 x 2 pixels of 565, rows padded to 8 bytes: red, green, blue / white, black, grey.
    const uint16_t pixels[] = {0xF800, 0x07E0, 0x001F, 0, 0xFFFF, 0x0000, 0x8410, 0};
    // The pitch of 8 bytes is two more than the three pixels need, so the fourth value of each row
    // in the array is padding and must not appear in the frame or the file.
    const host::PixelView view{reinterpret_cast<const uint8_t*>(pixels), 8, 3, 2, 16, 0xF800, 0x07E0, 0x001F};
    host.Present(view);
    // Frames are numbered from 1, and only those in captureFrames are written, so the first leaves
    // no file.
    EXPECT_FALSE(fs::exists(directory / "frame_00001.bmp"));
    host.Present(view);
    ASSERT_TRUE(host.LastFrame());
    EXPECT_EQ(host.PresentedFrames(), 2);
    EXPECT_EQ(host.LastFrame()->At(0, 0), 0xFF0000u);
    EXPECT_EQ(host.LastFrame()->At(1, 0), 0x00FF00u);
    EXPECT_EQ(host.LastFrame()->At(0, 1), 0xFFFFFFu);
    // 0x8410 has red 10000, green 100000 and blue 10000 in binary. Repeating the bits to fill
    // eight gives 10000100, 10000010 and 10000100, which is 0x84, 0x82, 0x84.
    EXPECT_EQ(host.LastFrame()->At(2, 1), 0x848284u);

    const std::string bmp = ReadFile(directory / "frame_00002.bmp");
    // 54 header bytes and two rows of 9 bytes padded to 12.
    ASSERT_EQ(bmp.size(), 54u + 24u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);  // bits per pixel
    // The bottom row comes first: white's blue, green, red.
    EXPECT_EQ(static_cast<uint8_t>(bmp[54]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(bmp[55]), 0xFF);
    // The top row's first pixel, red, after the 12 bytes of the bottom row.
    EXPECT_EQ(static_cast<uint8_t>(bmp[66]), 0x00);
    // A pixel is stored as blue, green, red, so the red byte is the third: 66 + 2.
    EXPECT_EQ(static_cast<uint8_t>(bmp[68]), 0xFF);
}

// Checks that a full channel becomes 0xFF and that narrower ones are widened by repeating their
// bits. In the 444 case 0x0F81 the digits F, 8 and 1 become FF, 88 and 11.
TEST(PixelConversion, WidensNarrowChannelsToTheFullRange) {
    const struct {
        int bits;
        uint32_t red, green, blue;
        uint32_t raw;
        uint32_t expected;
    } cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, 0xF81F, 0xFF00FF},      // 565 magenta
        {16, 0x7C00, 0x03E0, 0x001F, 0x7FE0, 0xFFFF00},      // 555 yellow
        {16, 0xF800, 0x07E0, 0x001F, 0x8410, 0x848284},      // 565 mid grey: bits repeated below
        {16, 0x0F00, 0x00F0, 0x000F, 0x0F81, 0xFF8811},      // 444
        {24, 0xFF0000, 0xFF00, 0xFF, 0x123456, 0x123456},    // 24-bit
        {32, 0xFF0000, 0xFF00, 0xFF, 0xFF102030, 0x102030},  // 32-bit, alpha dropped
        {32, 0xFF, 0xFF00, 0xFF0000, 0x00102030, 0x302010},  // 32-bit BGR masks
    };
    for (const auto& c : cases) {
        // Lays the value out with its low byte first, as the pixel lies in memory. A 24-bit pixel
        // uses just the first three bytes.
        const uint8_t bytes[4] = {static_cast<uint8_t>(c.raw), static_cast<uint8_t>(c.raw >> 8),
                                  static_cast<uint8_t>(c.raw >> 16), static_cast<uint8_t>(c.raw >> 24)};
        const host::PixelView view{bytes, 4, 1, 1, c.bits, c.red, c.green, c.blue};
        EXPECT_EQ(host::ConvertToXrgb(view), std::vector<uint32_t>{c.expected}) << std::hex << c.raw;
    }
    // Eight bits without masks is a format the conversion does not take; the caller learns this
    // from an empty result.
    const host::PixelView unsupported{reinterpret_cast<const uint8_t*>("x"), 1, 1, 1, 8, 0, 0, 0};
    EXPECT_TRUE(host::ConvertToXrgb(unsupported).empty());
}

TEST(HeadlessAudio, PullsTheStreamOnTheVirtualClockIntoMemoryAndWav) {
    const fs::path directory = TestDirectory();
    HeadlessConfig config;
    config.audioWavPath = (directory / "out.wav").string();
    HeadlessHost host(config);
    int16_t next = 0;
    // The callback fills interleaved stereo, two samples a frame. Counting upwards makes a
    // sample's value equal its index until the 16-bit counter wraps past 32767, so a gap or repeat
    // between two pulls would shift the values.
    ASSERT_TRUE(host.OpenAudio(22050, [&next](int16_t* samples, int frames) {
        for (int i = 0; i < frames * 2; ++i) {
            samples[i] = next++;
        }
    }));
    host.Sleep(1000);
    EXPECT_EQ(host.AudioSamples().size(), 2u * 22050);
    host.Sleep(10);
    // 10 ms at 22,050 frames a second is 220.5 frames, and only the 220 whole ones are pulled.
    EXPECT_EQ(host.AudioSamples().size(), 2u * (22050 + 220));
    EXPECT_EQ(host.AudioSamples()[1001], 1001);
    host.CloseAudio();

    const std::string wav = ReadFile(directory / "out.wav");
    // A 44-byte header, then 4 bytes a frame: two channels of two bytes. For 22,270 frames that is
    // 89,124 bytes in all.
    ASSERT_EQ(wav.size(), 44u + 4u * (22050 + 220));
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(static_cast<uint8_t>(wav[46]), 1);  // the second sample, little-endian
}

TEST(HeadlessAudio, DiscardedAudioIsStillPulledOnTheClockButNotKept) {
    std::string error;
    const std::optional<HeadlessConfig> config = host::ParseHeadlessScript("audio-discard\n", error);
    ASSERT_TRUE(config) << error;
    HeadlessHost host(*config);
    // With nothing kept by the host, the callback's own tally is the only proof that the stream
    // was pulled: two seconds of 22,050 frames.
    int64_t framesAsked = 0;
    ASSERT_TRUE(host.OpenAudio(22050, [&framesAsked](int16_t* samples, int frames) {
        std::fill(samples, samples + frames * 2, int16_t{7});
        framesAsked += frames;
    }));
    host.Sleep(2000);
    EXPECT_EQ(framesAsked, 2 * 22050);
    EXPECT_TRUE(host.AudioSamples().empty());
}

// One line at the start and one each time the virtual clock passes a whole minute, whether it
// moves by sleeping or by reads of the counter; each with a plausible resident size and the heap
// the program's allocations hold.
TEST(HeadlessMemoryLog, WritesTheResidentSizeAndHeapOncePerVirtualMinute) {
    const fs::path directory = TestDirectory();
    const fs::path log = directory / "memory.txt";
    std::string error;
    std::optional<HeadlessConfig> config =
        host::ParseHeadlessScript("memory-log " + log.string() + "\n", error);
    ASSERT_TRUE(config) << error;
    config->ticksPerRead = 1'000'000;  // a second a read
    {
        // The host lives in an inner block so that it is gone, and its log complete, before the
        // file is read below.
        HeadlessHost host(*config);
        // One millisecond short of the first minute, so no line is due yet; the next sleep of 1 ms
        // brings it.
        host.Sleep(59'999);
        host.Sleep(1);
        // Allocated after the line of minute 1 and before that of minute 4, so the difference
        // between those two lines shows it.
        const std::vector<char> held(16 << 20, 1);
        // Reaches 90 seconds, which passes no minute.
        host.Sleep(30'000);
        host.Sleep(150'000);  // passes minutes 2 and 3 at once: one line, at minute 4
        // Sixty reads of a second each carry the clock from 240 to 300 seconds, which is minute 5.
        for (int i = 0; i < 60; ++i) {
            host.CounterNow();
        }
    }
    std::ifstream in(log);
    std::vector<int64_t> minutes;
    std::vector<int64_t> heaps;
    // Each line is three numbers. Reading stops at the end or at the first thing that is not a
    // number, and a log cut short that way fails the comparison of minutes below.
    for (int64_t minute = 0, resident = 0, heap = 0; in >> minute >> resident >> heap;) {
        minutes.push_back(minute);
        EXPECT_GT(resident, 100) << "minute " << minute;
        EXPECT_LT(resident, 64 * 1024 * 1024) << "minute " << minute;
        EXPECT_GT(heap, 0) << "minute " << minute;
        heaps.push_back(heap);
    }
    // Has to stop the test on a mismatch, because the next check relies on entries 1 and 2 being
    // minutes 1 and 4.
    ASSERT_EQ(minutes, (std::vector<int64_t>{0, 1, 4, 5}));
    // The 16 megabytes held from minute 1 to the end are in the heap column.
    EXPECT_GE(heaps[2] - heaps[1], 16 * 1024 - 64);
}

}  // namespace

namespace {

TEST(HostChoice, TheHostIsNamedInAnyCaseAndAScriptMustBeAFile) {
    const fs::path directory = TestDirectory();
    ASSERT_EQ(setenv("TESMAR_HOST", "HeadLess", 1), 0);
    // A script named in the surrounding environment would otherwise have a say in how the host is
    // made.
    ASSERT_EQ(unsetenv("TESMAR_SCRIPT"), 0);
    // The pointer is only compared within this expression, while the temporary that owns the host
    // still exists.
    EXPECT_NE(dynamic_cast<HeadlessHost*>(host::CreateHostFromEnvironment().get()), nullptr);
    ASSERT_EQ(setenv("TESMAR_HOST", "headless", 1), 0);

    std::string error;
    // A folder gets a message of its own, distinct from that of a path that does not exist.
    EXPECT_FALSE(host::LoadHeadlessScript(directory.string(), error));
    EXPECT_NE(error.find("is a folder, not a file"), std::string::npos) << error;
    EXPECT_FALSE(host::LoadHeadlessScript((directory / "absent.txt").string(), error));
    EXPECT_NE(error.find("cannot open the script"), std::string::npos) << error;
}

}  // namespace
