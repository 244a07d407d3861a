// The headless host: a deterministic machine for tests and scripted runs.
//
// Its clock is virtual: it stands still except when the program sleeps or reads it, and each read
// moves it on by a fixed small step, so a busy-wait ends and a run repeats to the tick. The
// desktop, its display modes, the input the "user" gives, the answers to message boxes and the
// faults to inject all come from a HeadlessConfig, filled in by a test or read from a script
// (ParseHeadlessScript, format in README.md). Every presented frame is kept, and chosen frames are
// written as BMP files; the audio stream is pulled on the virtual clock into memory and, when
// asked, a WAV file.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

namespace host {

// When something scripted happens: at a virtual time, or once a number of frames were presented.
struct Trigger {
    enum class Kind { AtMilliseconds, AtFrame };
    Kind kind = Kind::AtMilliseconds;
    int64_t value = 0;
};

struct ScriptedEvent {
    Trigger when;
    Event event;
};

// The `nthCall`-th call (counted from 1) of the platform call named `call` fails with `code`, and
// so do the `times` - 1 calls after it (`times` 0: every call from the nth on).
struct FaultRule {
    std::string call;
    int nthCall = 1;
    int32_t code = 0;
    int times = 1;
};

// From the trigger on, every box left without a scripted answer takes `answer` where it is one of
// its buttons (the latest due rule wins).
struct StandingAnswer {
    Trigger when;
    BoxAnswer answer = BoxAnswer::Ok;
};

// Objects of `kind` ("surfaces", "device", "sound") are lost once the trigger is met.
struct ScheduledLoss {
    std::string kind;
    Trigger when;
};

struct HeadlessConfig {
    // 1 MHz, one tick per read: a microsecond per read of the clock.
    static constexpr int64_t DefaultCounterFrequency = 1'000'000;

    DisplayMode desktop{1024, 768, 16, 60};
    std::vector<DisplayMode> displayModes = DefaultDisplayModes();
    int64_t counterFrequency = DefaultCounterFrequency;
    int64_t ticksPerRead = 1;
    // time() at the start of the run; it then follows the virtual clock.
    static constexpr int64_t DefaultWallClockStart = 1'000'000'000;
    int64_t wallClockStart = DefaultWallClockStart;

    std::vector<ScriptedEvent> events;
    std::vector<BoxAnswer> boxAnswers;            // in order; once used up, each box takes its default button
    std::vector<StandingAnswer> standingAnswers;  // for the boxes after the ordered answers
    std::string boxLogPath;                       // empty: the log is kept in memory only

    std::string captureDirectory = ".";  // where frame_NNNNN.bmp files go
    std::set<int> captureFrames;         // frame numbers (the first Present is frame 1)
    bool captureEveryFrame = false;

    std::string audioWavPath;  // empty: the audio is kept in memory only
    bool keepAudio = true;     // false: the stream is pulled on the clock and its samples dropped

    // Empty: none. Otherwise "MINUTES RESIDENT_KB HEAP_KB" lines: the process's resident memory and
    // the bytes its allocations hold, at the start and once each virtual minute.
    std::string memoryLogPath;

    std::vector<FaultRule> faults;
    std::vector<ScheduledLoss> losses;
    std::set<std::string, std::less<>> quirks;  // "blend:<SRC>/<DEST>" or "blend:<mode>" (see d3d)

    Direct3DProfile direct3D;  // the device types, z-buffer depths and texture caps Direct3D reports

    // 640x480, 800x600, 1024x768 at 16 bits, then the same at 32 bits, all at 60 Hz.
    static std::vector<DisplayMode> DefaultDisplayModes();
};

// Reads a script; on a fault returns none and says where in `error` ("line 3: ...").
std::optional<HeadlessConfig> ParseHeadlessScript(std::string_view text, std::string& error);
std::optional<HeadlessConfig> LoadHeadlessScript(const std::string& path, std::string& error);

// A presented picture as 0x00RRGGBB pixels, top row first.
struct CapturedFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Writes a frame as a 24-bit bottom-up BMP file; false when the file cannot be written.
bool WriteFrameAsBmp(const std::string& path, const CapturedFrame& frame);

class HeadlessHost : public Host {
  public:
    explicit HeadlessHost(HeadlessConfig config = {});
    ~HeadlessHost() override;

    int64_t CounterFrequency() override;
    int64_t CounterNow() override;
    int64_t WallClockSeconds() override;
    void Sleep(uint32_t milliseconds) override;

    DisplayMode DesktopMode() override;
    std::vector<DisplayMode> DisplayModes() override;

    void ShowWindow(const WindowSpec& spec) override;
    void SetTitle(std::string_view title) override;
    void HideWindow() override;
    void Present(const PixelView& clientArea) override;

    std::optional<Event> PollEvent() override;
    bool IsKeyDown(int key) override;
    bool IsMouseButtonDown(int button) override;
    void MousePosition(int& x, int& y) override;
    void WarpMouse(int x, int y) override;
    void SetCursorVisible(bool visible) override;

    BoxAnswer ShowMessageBox(const BoxRequest& request) override;

    bool OpenAudio(int sampleRate, AudioSource source) override;
    void CloseAudio() override;

    std::optional<int32_t> InjectedFailure(std::string_view call) override;
    bool TakeScheduledLoss(std::string_view kind) override;
    bool IsQuirkEnabled(std::string_view quirk) override;
    Direct3DProfile Direct3D() override { return config.direct3D; }
    // Kept as the last clipboard picture; nothing is written anywhere.
    // Kept as ClipboardImage(); no other program can paste it, so the answer is false.
    bool PublishClipboardImage(const PixelView& picture) override;

    // For tests: what the program did, and input given now rather than at a scripted time.
    const HeadlessConfig& Config() const { return config; }
    int64_t Ticks() const { return ticks; }
    int64_t ElapsedMilliseconds() const { return ticks * 1000 / config.counterFrequency; }
    void AdvanceMilliseconds(int64_t milliseconds);
    void QueueEvent(const Event& event);
    void AddBoxAnswer(BoxAnswer answer) { pendingAnswers.push_back(answer); }

    const std::vector<std::string>& BoxLog() const { return boxLog; }
    // Forgets the boxes shown so far (a fuzz harness shows boxes without end).
    void ClearBoxLog() { boxLog.clear(); }
    int PresentedFrames() const { return presentedFrames; }
    const std::optional<CapturedFrame>& LastFrame() const;
    // The last picture put on the clipboard, and how many were put there.
    const std::optional<CapturedFrame>& ClipboardImage() const { return clipboardImage; }
    int ClipboardImageCount() const { return clipboardImages; }
    bool IsWindowShown() const { return windowShown; }
    const WindowSpec& ShownWindow() const { return shownWindow; }
    bool IsCursorVisible() const { return cursorVisible; }
    int CallCount(std::string_view call) const;

    // Pulls the audio due up to the present virtual time (Sleep and Present do it on their own).
    void PullAudio();
    const std::vector<int16_t>& AudioSamples() const { return audioSamples; }

  private:
    bool IsDue(const Trigger& trigger) const;
    void ReleaseDueEvents();
    void ApplyToInputState(Event& event);
    void CaptureIfWanted(int frameNumber, const CapturedFrame& frame);
    void KeepPicture(const PixelView& clientArea);
    static CapturedFrame Converted(const PixelView& picture);
    void AppendBoxLog(const std::string& line);
    void WriteAudioFile();
    void ClockMoved();
    void OrderScheduledEvents();
    void LogResidentMemory(int64_t minute);

    HeadlessConfig config;
    int64_t ticks = 0;

    // The script's events, and their positions ordered by when they are due (time and frame apart),
    // so that a poll looks only at the next ones: a soak script holds tens of thousands.
    std::vector<ScriptedEvent> scheduled;
    std::vector<size_t> byMilliseconds;
    std::vector<size_t> byFrame;
    size_t nextByMilliseconds = 0;
    size_t nextByFrame = 0;
    std::deque<Event> ready;  // due, waiting for PollEvent
    bool keysDown[256] = {};
    bool buttonsDown[4] = {};
    int mouseX = 0;
    int mouseY = 0;

    std::deque<BoxAnswer> pendingAnswers;
    std::vector<std::string> boxLog;

    bool windowShown = false;
    WindowSpec shownWindow;
    bool cursorVisible = true;
    int presentedFrames = 0;
    // The last presented picture, converted only when it is asked for or captured: converting every
    // frame would cost a long run more than its drawing does.
    mutable std::optional<CapturedFrame> lastFrame;
    mutable bool lastFrameStale = false;
    std::vector<uint8_t> lastPictureBytes;  // rows packed, in the picture's own format
    PixelView lastPicture;
    std::optional<CapturedFrame> clipboardImage;
    int clipboardImages = 0;

    AudioSource audioSource;
    int audioRate = 0;
    int64_t audioStartTicks = 0;
    int64_t audioFramesPulled = 0;
    bool pullingAudio = false;
    std::vector<int16_t> audioSamples;
    std::vector<int16_t> droppedAudio;  // where the samples go when they are not kept

    int64_t nextMemoryLogTicks = 0;  // 0: no memory log

    std::map<std::string, int, std::less<>> callCounts;
    std::vector<bool> lossTaken;
};

}  // namespace host
