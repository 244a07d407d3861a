// The host: where the platform layer's pixels, keys, boxes, time and sound really go.
//
// The Windows and DirectX stand-ins talk to the machine only through this interface, the way
// SDL's video drivers sit behind one table of functions. Two hosts implement it: sdl (a real
// window, keyboard, mouse, message boxes and audio device) and headless (a virtual clock and
// desktop, scripted input, answered boxes, frame captures and fault injection, for tests).
// Which one runs is chosen by the environment variable TESMAR_HOST ("sdl" or "headless").
//
// Coordinates are client-area pixels of the visible window; keys are DirectInput key codes
// (the PC keyboard's scan codes, 0x80 added for the extended keys).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz, 0 when unknown
};

// A picture in memory: rows of `pitch` bytes, top row first, pixels of the given masks.
struct PixelView {
    const uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
};

struct WindowSpec {
    std::string title;
    int clientWidth = 0;
    int clientHeight = 0;
    bool fullScreen = false;  // full screen shows the client area scaled to the whole display
    bool resizable = false;   // the user may drag the frame (then Resized events come)
    int x = 0;                // where the client area's top-left corner asks to be on the screen
    int y = 0;
};

enum class EventType {
    KeyDown,          // key: DirectInput key code; repeat: auto-repeat of a held key
    KeyUp,            // key
    MouseMove,        // x, y: new position; dx, dy: raw movement
    MouseButtonDown,  // button 0 left, 1 right, 2 middle, 3 fourth; x, y
    MouseButtonUp,    // button; x, y
    MouseWheel,       // wheel: +120 per notch away from the user
    FocusGained,
    FocusLost,
    Minimized,
    Restored,
    CloseRequested,        // the window's close button
    Moved,                 // x, y: the client area's new top-left corner on the screen
    Resized,               // width, height: the client area's new size (the user dragged the frame)
    Exposed,               // the window's picture was uncovered or spoilt and wants painting again
    TerminationRequested,  // the program was told to end (SIGTERM, SIGINT): it ends asking nothing
};

struct Event {
    EventType type = EventType::KeyDown;
    int key = 0;
    bool repeat = false;
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    int button = 0;
    int wheel = 0;
    int width = 0;
    int height = 0;
};

// What Direct3D reports on this machine: the device types EnumDevices lists, in order ("RGB",
// "HAL", "TnLHAL", "MMX", "Null"), the z-buffer depths EnumZBufferFormats lists, and the texture
// rules and limits of GetCaps. Every listed type is served by the software rasteriser.
struct Direct3DProfile {
    std::vector<std::string> deviceTypes{"RGB", "HAL", "TnLHAL"};
    std::vector<int> zBufferDepths{16, 24, 32};
    bool texturesPowerOfTwo = false;
    bool texturesSquareOnly = false;
    int minTextureSize = 1;
    int maxTextureSize = 2048;
};

enum class BoxButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class BoxIcon { None, Error, Question, Warning, Information };
enum class BoxAnswer { Ok, Cancel, Abort, Retry, Ignore, Yes, No };

struct BoxRequest {
    std::string caption;
    std::string text;
    BoxButtons buttons = BoxButtons::Ok;
    BoxIcon icon = BoxIcon::None;
    int defaultButton = 0;  // index into the buttons, left to right
};

// Fills `frames` stereo frames of interleaved 16-bit samples at the rate the stream was opened with.
using AudioSource = std::function<void(int16_t* samples, int frames)>;

// Keeps the program's windows alive while one of its modal boxes is open: the platform's message
// pump, run by the host while it waits for the answer; false once the program must end, which
// closes the box as its close button would.
using BoxPump = std::function<bool()>;

class Host {
  public:
    virtual ~Host() = default;

    // Time: a high-resolution counter and a sleep that advances it.
    virtual int64_t CounterFrequency() = 0;
    virtual int64_t CounterNow() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    // Calendar time in seconds since 1970, what time() reports (games seed their random numbers
    // from it, so the headless host makes it repeat).
    virtual int64_t WallClockSeconds() = 0;

    // The desktop the program starts on and the display modes it may switch to.
    virtual DisplayMode DesktopMode() = 0;
    virtual std::vector<DisplayMode> DisplayModes() = 0;

    // The one visible window: shown, retitled, given a new client area, hidden.
    virtual void ShowWindow(const WindowSpec& spec) = 0;
    virtual void SetTitle(std::string_view title) = 0;
    virtual void HideWindow() = 0;
    // Shows a client-area picture in the window (scaled to the display in full screen).
    virtual void Present(const PixelView& clientArea) = 0;

    // Input: the next event, or none; the live state of keys and the mouse.
    virtual std::optional<Event> PollEvent() = 0;
    virtual bool IsKeyDown(int key) = 0;
    virtual bool IsMouseButtonDown(int button) = 0;
    virtual void MousePosition(int& x, int& y) = 0;
    virtual void WarpMouse(int x, int y) = 0;
    virtual void SetCursorVisible(bool visible) = 0;

    // A modal message box; the answer is one of its buttons.
    virtual BoxAnswer ShowMessageBox(const BoxRequest& request) = 0;
    // The same box, modal the Windows way: `pump` runs while the host waits for the answer. A host
    // whose boxes answer at once has no wait to fill.
    virtual BoxAnswer ShowModalBox(const BoxRequest& request, const BoxPump& pump) {
        (void)pump;
        return ShowMessageBox(request);
    }

    // Sound: one stereo 16-bit stream out, pulled from `source`.
    virtual bool OpenAudio(int sampleRate, AudioSource source) = 0;
    virtual void CloseAudio() = 0;

    // Fault injection (headless only; the sdl host never injects anything).
    // A platform call asks before it acts whether it must fail, and with which result code.
    virtual std::optional<int32_t> InjectedFailure(std::string_view call) = 0;
    // Whether a scheduled loss of objects of this kind ("surfaces", "device", "sound") is due now;
    // a due loss is taken once.
    virtual bool TakeScheduledLoss(std::string_view kind) = 0;
    // Whether a named deliberate rendering fault is switched on.
    virtual bool IsQuirkEnabled(std::string_view quirk) = 0;
    // The Direct3D devices and caps to report (the headless host lets a test choose).
    virtual Direct3DProfile Direct3D() { return Direct3DProfile{}; }

    // The picture a program put on the clipboard, offered to the desktop's clipboard for other
    // programs to paste; false where the host has no desktop clipboard to share it on.
    virtual bool PublishClipboardImage(const PixelView& picture) {
        (void)picture;
        return false;
    }
};

// The current host: the one installed, or else the one TESMAR_HOST names ("sdl" by default),
// created on first use and kept for the life of the program.
Host& CurrentHost();

// Makes `host` the current host from now on (tests install a headless host set up their way).
void InstallHost(std::unique_ptr<Host> host);

// Creates the host that TESMAR_HOST names; defined beside the hosts themselves.
std::unique_ptr<Host> CreateHostFromEnvironment();

}  // namespace host
