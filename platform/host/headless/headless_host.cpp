// The headless host's clock, desktop, scripted input, boxes, frames, audio and faults.
#include "platform/host/headless/headless_host.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/host/box_buttons.h"
#include "platform/host/pixel_conversion.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with a macro, Clang through __has_feature. The feature test has
// its own nested #if because a preprocessor without __has_feature could not parse the call on the
// same line.
#define TESMAR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESMAR_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef TESMAR_ADDRESS_SANITIZER
// The sanitizers' public allocator interface (sanitizer/allocator_interface.h, which GCC does not
// install everywhere).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace host {
namespace {

// Audio is pulled in pieces of at most this many frames, as a sound card asks for it.
constexpr int AudioChunkFrames = 1024;

// Guards the index into keysDown, which has 256 entries; the button check below does the same for
// the four of buttonsDown.
bool IsValidKey(int key) {
    return key >= 0 && key < 256;
}
bool IsValidButton(int button) {
    return button >= 0 && button < 4;
}

// The process's resident set from /proc/self/statm (its second field, in pages); 0 where unreadable.
int64_t ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    int64_t sizePages = 0;
    int64_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) {
        return 0;
    }
    // Pages to kilobytes: 500 resident pages of 4096 bytes give 2000.
    return residentPages * sysconf(_SC_PAGESIZE) / 1024;
}

// The bytes the program's allocations hold now: under AddressSanitizer its allocator's count (its
// quarantine and shadow memory are not in it), else glibc's, the small blocks and the mapped ones.
int64_t HeapKilobytes() {
#ifdef TESMAR_ADDRESS_SANITIZER
    return static_cast<int64_t>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 info = mallinfo2();
    return static_cast<int64_t>((info.uordblks + info.hblkhd) / 1024);
#endif
}

void WriteLittleEndian(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

std::vector<DisplayMode> HeadlessConfig::DefaultDisplayModes() {
    std::vector<DisplayMode> modes;
    for (int bits : {16, 32}) {
        modes.push_back({640, 480, bits, 60});
        modes.push_back({800, 600, bits, 60});
        modes.push_back({1024, 768, bits, 60});
    }
    return modes;
}

// The members after config are built from config, not from the parameter, which has been moved
// from by then. This relies on config being declared before them in the class, since members are
// initialized in declaration order.
HeadlessHost::HeadlessHost(HeadlessConfig configuration)
    : config(std::move(configuration)),
      scheduled(config.events),
      pendingAnswers(config.boxAnswers.begin(), config.boxAnswers.end()),
      lossTaken(config.losses.size(), false) {
    // At least 1000 ticks a second makes a millisecond at least one tick, and keeps the divisions
    // by the frequency away from zero.
    if (config.counterFrequency < 1000) {
        config.counterFrequency = 1000;
    }
    // A negative step would run the clock backwards, while the triggers and the audio count on
    // time that only grows.
    if (config.ticksPerRead < 0) {
        config.ticksPerRead = 0;
    }
    if (!config.boxLogPath.empty()) {
        // Opening with trunc empties the log of an earlier run; the lines of this one are appended
        // later, one open per line.
        std::ofstream truncate(config.boxLogPath, std::ios::trunc);
    }
    OrderScheduledEvents();
    if (!config.memoryLogPath.empty()) {
        std::ofstream truncate(config.memoryLogPath, std::ios::trunc);
        LogResidentMemory(0);
        // The first line is for minute 0 and the next is due after 60 virtual seconds. A value
        // other than 0 here is also what switches the logging in ClockMoved on.
        nextMemoryLogTicks = 60 * config.counterFrequency;
    }
}

HeadlessHost::~HeadlessHost() {
    // A program that ends without closing its audio still gets the last samples pulled and its WAV
    // file written.
    CloseAudio();
}

// ---- time ----

int64_t HeadlessHost::CounterFrequency() {
    return config.counterFrequency;
}

int64_t HeadlessHost::CounterNow() {
    // The step is added before the value is returned, so with one tick per read the first reading
    // of a fresh host is 1. With a step of 0, a loop that only reads the clock sees it stand
    // still.
    ticks += config.ticksPerRead;
    ClockMoved();
    return ticks;
}

int64_t HeadlessHost::WallClockSeconds() {
    return config.wallClockStart + ticks / config.counterFrequency;
}

void HeadlessHost::Sleep(uint32_t milliseconds) {
    // No real time passes. The clock moves first, so the pull that follows covers the audio of the
    // time just slept.
    AdvanceMilliseconds(milliseconds);
    PullAudio();
}

void HeadlessHost::AdvanceMilliseconds(int64_t milliseconds) {
    if (milliseconds > 0) {
        // Multiplying first keeps the fraction until the end: 3 ms at 1500 ticks a second is 4500
        // / 1000, so 4 ticks, where dividing first would give 3.
        ticks += milliseconds * config.counterFrequency / 1000;
        ClockMoved();
    }
}

// Called whenever the clock moved: a comparison, and the log line once a virtual minute has passed.
void HeadlessHost::ClockMoved() {
    if (nextMemoryLogTicks == 0 || ticks < nextMemoryLogTicks) {
        return;
    }
    const int64_t ticksPerMinute = 60 * config.counterFrequency;
    LogResidentMemory(ticks / ticksPerMinute);
    // A long jump writes one line, not one for each minute skipped. At 1 MHz, a sleep from second
    // 30 to second 200 logs minute 3 and sets the next line for second 240.
    nextMemoryLogTicks = (ticks / ticksPerMinute + 1) * ticksPerMinute;
}

void HeadlessHost::LogResidentMemory(int64_t minute) {
    std::ofstream out(config.memoryLogPath, std::ios::app);
    out << minute << ' ' << ResidentKilobytes() << ' ' << HeapKilobytes() << '\n';
}

// ---- desktop and window ----

DisplayMode HeadlessHost::DesktopMode() {
    return config.desktop;
}

std::vector<DisplayMode> HeadlessHost::DisplayModes() {
    return config.displayModes;
}

void HeadlessHost::ShowWindow(const WindowSpec& spec) {
    windowShown = true;
    shownWindow = spec;
}

void HeadlessHost::SetTitle(std::string_view title) {
    shownWindow.title = std::string(title);
}

void HeadlessHost::HideWindow() {
    windowShown = false;
}

void HeadlessHost::Present(const PixelView& clientArea) {
    // Counted before the capture test, so the first picture is frame 1 in captureFrames, in the
    // file names and for frame triggers.
    ++presentedFrames;
    if (config.captureEveryFrame || config.captureFrames.contains(presentedFrames)) {
        // A captured frame is converted now because the file needs its pixels; the result also
        // serves LastFrame, so the stale mark is cleared. Other frames only have their raw bytes
        // copied.
        lastFrame = Converted(clientArea);
        lastFrameStale = false;
        CaptureIfWanted(presentedFrames, *lastFrame);
    } else {
        KeepPicture(clientArea);
    }
    PullAudio();
}

void HeadlessHost::KeepPicture(const PixelView& clientArea) {
    // The view's fields are copied, then its pointer and pitch are redirected to the host's own
    // buffer, because LastFrame may convert the picture long after the caller has drawn over its
    // pixels.
    lastPicture = clientArea;
    lastFrameStale = true;
    const int rowBytes = clientArea.width * clientArea.bitsPerPixel / 8;
    if (clientArea.pixels == nullptr || rowBytes <= 0 || clientArea.height <= 0) {
        // A view without pixels or area drops the earlier bytes and the pointer to them, so the
        // bytes of an older frame can't be taken for this one.
        lastPictureBytes.clear();
        lastPicture.pixels = nullptr;
        return;
    }
    lastPictureBytes.resize(static_cast<size_t>(rowBytes) * clientArea.height);
    // Rows are copied one by one because the source steps by its pitch, which can be more than the
    // visible bytes, while the copy is packed: 640 pixels at 16 bits take 1280 bytes a row.
    for (int y = 0; y < clientArea.height; ++y) {
        std::memcpy(lastPictureBytes.data() + static_cast<size_t>(y) * rowBytes,
                    clientArea.pixels + static_cast<ptrdiff_t>(y) * clientArea.pitch, rowBytes);
    }
    // Set only after the resize above, which may have moved the buffer.
    lastPicture.pixels = lastPictureBytes.data();
    lastPicture.pitch = rowBytes;
}

CapturedFrame HeadlessHost::Converted(const PixelView& picture) {
    CapturedFrame frame;
    frame.width = picture.width;
    frame.height = picture.height;
    frame.pixels = ConvertToXrgb(picture);
    // With no pixels from the conversion the size becomes 0 by 0, so width and height agree with
    // the pixel vector and loops over the frame do not index into it.
    if (frame.pixels.empty()) {
        frame.width = frame.height = 0;
    }
    return frame;
}

const std::optional<CapturedFrame>& HeadlessHost::LastFrame() const {
    // Converts at most once per presented picture, which is why the frame and its mark are mutable
    // in a const method. Before the first Present the mark is false and the optional is still
    // empty, so callers must be ready for no frame.
    if (lastFrameStale) {
        lastFrame = Converted(lastPicture);
        lastFrameStale = false;
    }
    return lastFrame;
}

bool HeadlessHost::PublishClipboardImage(const PixelView& picture) {
    CapturedFrame image;
    image.width = picture.width;
    image.height = picture.height;
    image.pixels = ConvertToXrgb(picture);
    if (image.pixels.empty()) {
        image.width = image.height = 0;
    }
    // A picture that converts to nothing still counts and replaces the last one; ClipboardImage()
    // then holds a 0 by 0 image rather than none.
    ++clipboardImages;
    clipboardImage = std::move(image);
    return false;
}

void HeadlessHost::CaptureIfWanted(int frameNumber, const CapturedFrame& frame) {
    if (!config.captureEveryFrame && !config.captureFrames.contains(frameNumber)) {
        return;
    }
    char name[32];
    // Padded to five digits, so files sort in frame order: frame 7 becomes frame_00007.bmp. The
    // largest int takes ten digits and still fits the 32 characters.
    std::snprintf(name, sizeof name, "frame_%05d.bmp", frameNumber);
    const std::string path = config.captureDirectory.empty() ? name : config.captureDirectory + "/" + name;
    // A failed capture is reported on stderr and the run goes on.
    if (!WriteFrameAsBmp(path, frame)) {
        std::fprintf(stderr, "headless host: could not write the frame capture %s\n", path.c_str());
    }
}

// ---- input ----

bool HeadlessHost::IsDue(const Trigger& trigger) const {
    // Compared with >= because the clock moves in jumps and may pass the exact value. Neither the
    // clock nor the frame count goes back, so a trigger once met stays met. Frame 0 is due before
    // the first Present.
    if (trigger.kind == Trigger::Kind::AtFrame) {
        return presentedFrames >= trigger.value;
    }
    return ElapsedMilliseconds() >= trigger.value;
}

void HeadlessHost::OrderScheduledEvents() {
    for (size_t i = 0; i < scheduled.size(); ++i) {
        (scheduled[i].when.kind == Trigger::Kind::AtFrame ? byFrame : byMilliseconds).push_back(i);
    }
    const auto earlier = [this](size_t a, size_t b) {
        return scheduled[a].when.value < scheduled[b].when.value;
    };
    // The stable sort keeps script order among events with the same value; a key press and its
    // release at one time depend on that.
    std::stable_sort(byMilliseconds.begin(), byMilliseconds.end(), earlier);
    std::stable_sort(byFrame.begin(), byFrame.end(), earlier);
}

// Due events change the live key and mouse state at once, as a real keyboard does whether or not
// anybody reads its events yet. Events that fall due together come in the script's order.
void HeadlessHost::ReleaseDueEvents() {
    std::vector<size_t> due;
    for (auto [order, next] :
         {std::pair{&byMilliseconds, &nextByMilliseconds}, std::pair{&byFrame, &nextByFrame}}) {
        // Each list is sorted, so the loop can stop at the first event not yet due. The cursors
        // only move forward, so an event is released once.
        while (*next < order->size() && IsDue(scheduled[(*order)[*next]].when)) {
            due.push_back((*order)[(*next)++]);
        }
    }
    // The indexes are script positions, so sorting them merges the two lists back into script
    // order. That order also holds for events with different times that one call finds due: if the
    // script lists one for 200 ms and then one for 100 ms, and the first poll comes at 300 ms, the
    // 200 ms event is handed out first.
    std::sort(due.begin(), due.end());
    for (size_t index : due) {
        // Works on a copy, since ApplyToInputState fills in fields and the script's own event
        // should stay as written.
        Event event = scheduled[index].event;
        ApplyToInputState(event);
        ready.push_back(event);
    }
}

// Updates the live state and also completes the event with what depends on that state: the repeat
// mark, the relative movement and the position of a click. It must therefore run once per event,
// in the order the events are handed out.
void HeadlessHost::ApplyToInputState(Event& event) {
    switch (event.type) {
        case EventType::KeyDown:
            if (IsValidKey(event.key)) {
                // Read before the key is marked down: a second key-down without a key-up between
                // them counts as a repeat.
                event.repeat = keysDown[event.key];
                keysDown[event.key] = true;
            }
            break;
        case EventType::KeyUp:
            if (IsValidKey(event.key)) {
                keysDown[event.key] = false;
            }
            break;
        case EventType::MouseMove:
            // Without a given movement it is worked out from the last position: from (10, 10) to
            // (15, 8) gives 5 and -2. Both values at zero count as not given.
            if (event.dx == 0 && event.dy == 0) {
                event.dx = event.x - mouseX;
                event.dy = event.y - mouseY;
            }
            mouseX = event.x;
            mouseY = event.y;
            break;
        case EventType::MouseButtonDown:
        case EventType::MouseButtonUp:
            if (IsValidButton(event.button)) {
                buttonsDown[event.button] = event.type == EventType::MouseButtonDown;
            }
            // Clicks happen where the pointer is, so a position set in the event is overwritten.
            event.x = mouseX;
            event.y = mouseY;
            break;
        case EventType::FocusLost:
        case EventType::Minimized:
            // A window without the focus gets no key-up events: the keys read as released.
            std::fill(std::begin(keysDown), std::end(keysDown), false);
            std::fill(std::begin(buttonsDown), std::end(buttonsDown), false);
            break;
        default:
            break;
    }
}

void HeadlessHost::QueueEvent(const Event& event) {
    // Scripted events already due go first, so the queued one lands behind them in the queue and
    // its state change comes after theirs.
    ReleaseDueEvents();
    Event now = event;
    ApplyToInputState(now);
    ready.push_back(now);
}

std::optional<Event> HeadlessHost::PollEvent() {
    ReleaseDueEvents();
    if (ready.empty()) {
        return std::nullopt;
    }
    Event event = ready.front();
    ready.pop_front();
    return event;
}

bool HeadlessHost::IsKeyDown(int key) {
    // A program that reads key state without polling events still sees the scripted input. The
    // released events stay in the queue for a later PollEvent.
    ReleaseDueEvents();
    return IsValidKey(key) && keysDown[key];
}

bool HeadlessHost::IsMouseButtonDown(int button) {
    ReleaseDueEvents();
    return IsValidButton(button) && buttonsDown[button];
}

void HeadlessHost::MousePosition(int& x, int& y) {
    ReleaseDueEvents();
    x = mouseX;
    y = mouseY;
}

void HeadlessHost::WarpMouse(int x, int y) {
    // Puts no event in the queue, but the next mouse move measures its dx and dy from here.
    mouseX = x;
    mouseY = y;
}

void HeadlessHost::SetCursorVisible(bool visible) {
    cursorVisible = visible;
}

// ---- message boxes ----

BoxAnswer HeadlessHost::ShowMessageBox(const BoxRequest& request) {
    const std::vector<BoxAnswer> buttons = ButtonsOf(request.buttons);
    const auto isButton = [&](BoxAnswer answer) {
        return std::find(buttons.begin(), buttons.end(), answer) != buttons.end();
    };
    BoxAnswer answer = DefaultAnswer(request);
    if (!pendingAnswers.empty()) {
        const BoxAnswer scripted = pendingAnswers.front();
        // Removed even when the box has no such button. That box then takes its default without a
        // look at the standing answers, and the following box gets the following scripted answer.
        pendingAnswers.pop_front();
        if (isButton(scripted)) {
            answer = scripted;
        }
    } else {
        const StandingAnswer* standing = nullptr;
        // Runs through the whole list, so the last due rule in list order wins, whatever the
        // trigger values: with rules for 500 ms and then 100 ms, the second one still answers at
        // 600 ms.
        for (const StandingAnswer& rule : config.standingAnswers) {
            if (IsDue(rule.when)) {
                standing = &rule;
            }
        }
        if (standing != nullptr && isButton(standing->answer)) {
            answer = standing->answer;
        }
    }
    AppendBoxLog(DescribeBox(request, answer));
    return answer;
}

void HeadlessHost::AppendBoxLog(const std::string& line) {
    boxLog.push_back(line);
    if (!config.boxLogPath.empty()) {
        std::ofstream out(config.boxLogPath, std::ios::app);
        out << line << '\n';
    }
}

// ---- audio ----

bool HeadlessHost::OpenAudio(int sampleRate, AudioSource source) {
    // Checked before the running stream is closed, so a refused call leaves that stream playing.
    if (sampleRate <= 0 || !source) {
        return false;
    }
    // Finishes the previous stream first, while its rate, start time and samples are still in
    // place; the lines below overwrite them.
    CloseAudio();
    audioSource = std::move(source);
    audioRate = sampleRate;
    // Audio is owed from this moment, not from the start of the run.
    audioStartTicks = ticks;
    audioFramesPulled = 0;
    audioSamples.clear();
    return true;
}

void HeadlessHost::PullAudio() {
    // The source is outside code and may itself sleep or present, which would pull again; the flag
    // ends such a nested call at once.
    if (!audioSource || pullingAudio) {
        return;
    }
    pullingAudio = true;
    const int64_t elapsed = ticks - audioStartTicks;
    // Whole seconds and the rest are converted apart, which keeps the products small on long runs.
    // At 1 MHz and 22050 Hz, 2,500,000 ticks give 2 * 22050 + 500000 * 22050 / 1000000 = 55125
    // frames.
    const int64_t due = elapsed / config.counterFrequency * audioRate +
                        elapsed % config.counterFrequency * audioRate / config.counterFrequency;
    while (audioFramesPulled < due) {
        // 2500 frames due are asked for as 1024, 1024 and 452.
        const int frames = static_cast<int>(std::min<int64_t>(AudioChunkFrames, due - audioFramesPulled));
        if (config.keepAudio) {
            const size_t start = audioSamples.size();
            // Two samples per frame, left and right. They start at zero, so whatever the source
            // leaves unwritten is silence. The pointer is taken after the resize, which may move
            // the buffer.
            audioSamples.resize(start + static_cast<size_t>(frames) * 2, 0);
            audioSource(audioSamples.data() + start, frames);
        } else {
            droppedAudio.assign(static_cast<size_t>(frames) * 2, 0);
            audioSource(droppedAudio.data(), frames);
        }
        audioFramesPulled += frames;
    }
    pullingAudio = false;
}

void HeadlessHost::CloseAudio() {
    if (!audioSource) {
        return;
    }
    // The order matters: the pull still needs the source, the file needs the pulled samples, and
    // clearing the source makes a second close, such as the destructor's, do nothing. The samples
    // stay readable until the next OpenAudio.
    PullAudio();
    WriteAudioFile();
    audioSource = nullptr;
}

void HeadlessHost::WriteAudioFile() {
    if (config.audioWavPath.empty()) {
        return;
    }
    std::ofstream out(config.audioWavPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::fprintf(stderr, "headless host: could not write %s\n", config.audioWavPath.c_str());
        return;
    }
    // Two bytes per sample. When the audio is not kept, the vector is empty and the file holds
    // just its header.
    const uint32_t dataBytes = static_cast<uint32_t>(audioSamples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk, 8 for the
    // data chunk's header, then the samples.
    WriteLittleEndian(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    WriteLittleEndian(out, 16, 4);
    WriteLittleEndian(out, 1, 2);  // PCM
    WriteLittleEndian(out, 2, 2);  // stereo
    WriteLittleEndian(out, static_cast<uint32_t>(audioRate), 4);
    // Bytes per second, at 4 bytes per stereo frame: 22050 Hz gives 88200.
    WriteLittleEndian(out, static_cast<uint32_t>(audioRate) * 4, 4);
    WriteLittleEndian(out, 4, 2);
    WriteLittleEndian(out, 16, 2);
    out.write("data", 4);
    WriteLittleEndian(out, dataBytes, 4);
    for (int16_t sample : audioSamples) {
        WriteLittleEndian(out, static_cast<uint16_t>(sample), 2);
    }
}

// ---- faults ----

std::optional<int32_t> HeadlessHost::InjectedFailure(std::string_view call) {
    // Searched by the view itself, which the map's transparent comparison allows; a string is
    // built only for a name not seen before.
    auto it = callCounts.find(call);
    if (it == callCounts.end()) {
        it = callCounts.emplace(std::string(call), 0).first;
    }
    // Counted whether or not a rule names the call, so CallCount answers for calls that succeed
    // too.
    const int count = ++it->second;
    for (const FaultRule& rule : config.faults) {
        if (rule.call != call || count < rule.nthCall) {
            continue;
        }
        // With nthCall 3 and times 2, calls 3 and 4 fail because they are below 5, and call 5
        // passes this rule. The first rule in the list that fits gives the code.
        if (rule.times == 0 || count < rule.nthCall + rule.times) {
            return rule.code;
        }
    }
    return std::nullopt;
}

int HeadlessHost::CallCount(std::string_view call) const {
    const auto it = callCounts.find(call);
    return it == callCounts.end() ? 0 : it->second;
}

bool HeadlessHost::TakeScheduledLoss(std::string_view kind) {
    for (size_t i = 0; i < config.losses.size(); ++i) {
        if (!lossTaken[i] && config.losses[i].kind == kind && IsDue(config.losses[i].when)) {
            // lossTaken runs parallel to config.losses and makes each loss happen once. One call
            // takes one loss, so two due losses of the same kind need two calls.
            lossTaken[i] = true;
            return true;
        }
    }
    return false;
}

bool HeadlessHost::IsQuirkEnabled(std::string_view quirk) {
    return config.quirks.contains(quirk);
}

}  // namespace host
