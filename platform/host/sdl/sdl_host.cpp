// The sdl host: the visible engine window's client area in an SDL window, SDL events as host
// events, SDL message boxes and SDL's audio device.
//
// The picture goes through a streaming texture; the renderer's logical size is the client size,
// so in desktop full screen the renderer scales it to the display, letterboxed, and SDL reports
// mouse positions in client pixels. Presents do not wait for vertical sync: the engine paces
// itself. Without a GPU (OpenGL only emulated) SDL's software renderer draws, being far cheaper,
// and a picture the same as the last one is not drawn again.
#include "platform/host/sdl/sdl_host.h"

#include <SDL2/SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/box_buttons.h"
#include "platform/host/pixel_conversion.h"
#include "platform/host/sdl/sdl_key_map.h"
#include "platform/host/sdl/sdl_message_box.h"
#include "platform/host/sdl/x11_clipboard.h"

namespace host {
namespace {

// Polls of the live key state pump SDL's events at most this often.
constexpr uint64_t KeyStatePumpIntervalMs = 1;

int ButtonOfSdlButton(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_X1:
            return 3;
        default:
            return -1;
    }
}

// Every scancode of each DirectInput key code: a poll of the whole keyboard asks for all 256 keys.
const std::vector<SDL_Scancode>& ScancodesOfKey(int key) {
    static const auto table = [] {
        std::array<std::vector<SDL_Scancode>, 256> scancodes;
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
            const int of = sdl::DirectInputKeyOfScancode(static_cast<SDL_Scancode>(scancode));
            if (of > 0 && of < 256) {
                scancodes[static_cast<size_t>(of)].push_back(static_cast<SDL_Scancode>(scancode));
            }
        }
        return scancodes;
    }();
    static const std::vector<SDL_Scancode> none;
    return key > 0 && key < 256 ? table[static_cast<size_t>(key)] : none;
}

// Without a device node of a graphics card there is nothing to accelerate OpenGL: it would be
// emulated, at the price of loading the emulator.
bool HasGraphicsDevice() {
#ifdef __linux__
    std::error_code error;
    if (std::filesystem::exists("/dev/dri", error)) {
        return true;
    }
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        if (entry.path().filename().string().starts_with("nvidia")) {
            return true;
        }
    }
    return false;
#else
    return true;
#endif
}

// True for an OpenGL renderer whose driver is one of Mesa's software rasterisers.
bool RasterisesOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) {
        return false;
    }
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) {
        return true;
    }
    if (std::string_view(info.name).substr(0, 6) != "opengl") {
        return false;
    }
    // The renderer's context is current on this thread once it is made.
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GlRenderer = 0x1F01;
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString != nullptr ? getString(GlRenderer) : nullptr;
    if (name == nullptr) {
        return false;
    }
    const std::string_view driver(reinterpret_cast<const char*>(name));
    for (const std::string_view software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (driver.find(software) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// SIGTERM and SIGINT (a logout, Ctrl-C in a terminal) end the program through its normal shut-down:
// the handler only raises a flag that the next poll of events turns into a termination event.
// A second signal ends the program at once, for one that no longer polls.
std::atomic<bool> terminationRequested{false};

void RequestTermination(int) {
    terminationRequested = true;
}

void CatchTerminationSignals() {
    struct sigaction action {};
    action.sa_handler = RequestTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The audio drivers SDL tries write their own complaints to the standard error stream (ALSA's
// "cannot find card", ...) before SDL gives its one line: they are held back while the device
// opens, and the host says in one line of its own what failed.
class QuietStandardError {
  public:
    QuietStandardError() {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int sink = open("/dev/null", O_WRONLY);
        if (saved >= 0 && sink >= 0) {
            dup2(sink, STDERR_FILENO);
        }
        if (sink >= 0) {
            close(sink);
        }
    }
    ~QuietStandardError() {
        std::fflush(stderr);
        if (saved >= 0) {
            dup2(saved, STDERR_FILENO);
            close(saved);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved = -1;
};

uint32_t SdlButtonMask(int button) {
    constexpr uint32_t masks[] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
    return button >= 0 && button < 4 ? masks[button] : 0;
}

class SdlHost : public Host {
  public:
    ~SdlHost() override {
        CloseAudio();
        DestroyWindow();
        SDL_Quit();
    }

    int64_t CounterFrequency() override { return static_cast<int64_t>(SDL_GetPerformanceFrequency()); }
    int64_t CounterNow() override { return static_cast<int64_t>(SDL_GetPerformanceCounter()); }
    void Sleep(uint32_t milliseconds) override { SDL_Delay(milliseconds); }
    int64_t WallClockSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }

    DisplayMode DesktopMode() override {
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
            return {1024, 768, 32, 60};
        }
        // The desktop's 24-bit colour is stored 32 bits a pixel.
        const int bits = SDL_BITSPERPIXEL(mode.format) >= 24 ? 32 : 16;
        return {mode.w, mode.h, bits, mode.refresh_rate};
    }

    // Any size can be shown, since full screen scales the picture; the list is the classic one,
    // capped at the desktop, at 16 and 32 bits.
    std::vector<DisplayMode> DisplayModes() override {
        const DisplayMode desktop = DesktopMode();
        const int refresh = desktop.refreshRate > 0 ? desktop.refreshRate : 60;
        constexpr int sizes[][2] = {{640, 480},  {800, 600},   {1024, 768}, {1152, 864},
                                    {1280, 960}, {1280, 1024}, {1600, 1200}};
        std::vector<DisplayMode> modes;
        for (int bits : {16, 32}) {
            for (const auto& size : sizes) {
                if (size[0] <= desktop.width && size[1] <= desktop.height) {
                    modes.push_back({size[0], size[1], bits, refresh});
                }
            }
        }
        return modes;
    }

    void ShowWindow(const WindowSpec& spec) override {
        const int width = std::max(1, spec.clientWidth);
        const int height = std::max(1, spec.clientHeight);
        if (window == nullptr && !CreateWindow(spec.title, width, height)) {
            return;
        }
        SDL_SetWindowTitle(window, spec.title.c_str());
        SDL_SetWindowFullscreen(window, spec.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!spec.fullScreen) {
            SDL_SetWindowSize(window, width, height);
            SDL_SetWindowPosition(window, spec.x, spec.y);
        }
        SDL_SetWindowResizable(window, spec.resizable ? SDL_TRUE : SDL_FALSE);
        SDL_RenderSetLogicalSize(renderer, width, height);
        clientWidth = width;
        clientHeight = height;
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        RepaintLastFrame();
    }

    void SetTitle(std::string_view title) override {
        if (window != nullptr) {
            SDL_SetWindowTitle(window, std::string(title).c_str());
        }
    }

    void HideWindow() override {
        if (window != nullptr) {
            SDL_HideWindow(window);
        }
    }

    void Present(const PixelView& clientArea) override {
        if (renderer == nullptr || clientArea.pixels == nullptr || clientArea.width <= 0 ||
            clientArea.height <= 0) {
            return;
        }
        if (!EnsureTexture(clientArea.width, clientArea.height)) {
            return;
        }
        // A game that redraws the same picture costs no upload and no render; exposes and window
        // changes repaint from the texture.
        if (!RememberFrame(clientArea) && !textureStale) {
            return;
        }
        void* texturePixels = nullptr;
        int texturePitch = 0;
        if (SDL_LockTexture(texture, nullptr, &texturePixels, &texturePitch) != 0) {
            return;
        }
        for (int y = 0; y < clientArea.height; ++y) {
            ConvertRowToXrgb(clientArea, y,
                             reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texturePixels) +
                                                         static_cast<ptrdiff_t>(y) * texturePitch));
        }
        SDL_UnlockTexture(texture);
        textureStale = false;
        ShowTexture();
    }

    std::optional<Event> PollEvent() override {
        if (terminationRequested.exchange(false)) {
            return Event{EventType::TerminationRequested};
        }
        SDL_Event sdlEvent;
        while (SDL_PollEvent(&sdlEvent)) {
            if (IsFocusEvent(sdlEvent)) {
                if (std::optional<Event> change = ProgramFocusChange(sdlEvent)) {
                    return change;
                }
                continue;
            }
            if (SdlMessageBox* box = BoxOfEvent(sdlEvent)) {
                box->Handle(sdlEvent);
                continue;
            }
            if (!openBoxes.empty() && IsInput(sdlEvent)) {
                continue;  // the window under a modal box takes no input, as under Windows
            }
            if (std::optional<Event> event = Translate(sdlEvent)) {
                return event;
            }
        }
        return std::nullopt;
    }

    bool IsKeyDown(int key) override {
        PumpForLiveState();
        int count = 0;
        const uint8_t* state = SDL_GetKeyboardState(&count);
        for (const SDL_Scancode scancode : ScancodesOfKey(key)) {
            if (scancode < count && state[scancode]) {
                return true;
            }
        }
        return false;
    }

    bool IsMouseButtonDown(int button) override {
        PumpForLiveState();
        return (SDL_GetMouseState(nullptr, nullptr) & SdlButtonMask(button)) != 0;
    }

    void MousePosition(int& x, int& y) override {
        if (warpPending) {
            x = warpX;
            y = warpY;
            return;
        }
        PumpForLiveState();
        int windowX = 0, windowY = 0;
        SDL_GetMouseState(&windowX, &windowY);
        if (renderer == nullptr) {
            x = windowX;
            y = windowY;
            return;
        }
        float logicalX = 0, logicalY = 0;
        SDL_RenderWindowToLogical(renderer, windowX, windowY, &logicalX, &logicalY);
        x = static_cast<int>(logicalX);
        y = static_cast<int>(logicalY);
    }

    void WarpMouse(int x, int y) override {
        // Only the window with the focus may move the pointer: the player may be working elsewhere.
        if (window == nullptr || (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) == 0) {
            return;
        }
        int windowX = x, windowY = y;
        if (renderer != nullptr) {
            SDL_RenderLogicalToWindow(renderer, static_cast<float>(x), static_cast<float>(y), &windowX,
                                      &windowY);
        }
        SDL_WarpMouseInWindow(window, windowX, windowY);
        // SDL learns of the new position only from the motion event the warp causes.
        warpPending = true;
        warpX = x;
        warpY = y;
    }

    void SetCursorVisible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    BoxAnswer ShowMessageBox(const BoxRequest& request) override { return ShowModalBox(request, {}); }

    // The box is a window of the host's own, answered while `pump` keeps the game window's messages
    // flowing; the events of the box's window go to the box (see PollEvent).
    BoxAnswer ShowModalBox(const BoxRequest& request, const BoxPump& pump) override {
        const bool parentShown = window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
        std::unique_ptr<SdlMessageBox> box = SdlMessageBox::Open(request, parentShown ? window : nullptr);
        if (!box) {
            const BoxAnswer defaultAnswer = DefaultAnswer(request);
            std::fprintf(stderr, "%s: %s\n(no message box could be shown: %s; answered %s)\n",
                         request.caption.c_str(), request.text.c_str(), SDL_GetError(),
                         std::string(NameOfAnswer(defaultAnswer)).c_str());
            return defaultAnswer;
        }
        openBoxes.push_back(box.get());
        BoxAnswer answer = box->ClosedAnswer();
        for (;;) {
            if (pump ? !pump() : !DrainEventsUnderBox()) {
                break;  // the program is ending: the box closes as its close button would
            }
            if (const std::optional<BoxAnswer> chosen = box->Answer()) {
                answer = *chosen;
                break;
            }
            box->Refresh();
            SDL_Delay(10);
        }
        openBoxes.pop_back();
        box.reset();
        if (parentShown && openBoxes.empty()) {
            SDL_RaiseWindow(window);
            SDL_SetWindowInputFocus(window);
        }
        return answer;
    }

    bool OpenAudio(int sampleRate, AudioSource source) override {
        CloseAudio();
        if (!InitAudioQuietly()) {
            std::fprintf(stderr, "sdl host: no audio: %s\n", SDL_GetError());
            return false;
        }
        {
            std::lock_guard lock(audioMutex);
            audioSource = std::move(source);
        }
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = 2;
        wanted.samples = 1024;
        wanted.callback = &SdlHost::FillAudio;
        wanted.userdata = this;
        {
            QuietStandardError quiet;
            audioDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        }
        if (audioDevice == 0) {
            std::fprintf(stderr, "sdl host: the audio device did not open: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        SDL_PauseAudioDevice(audioDevice, 0);
        return true;
    }

    void CloseAudio() override {
        if (audioDevice != 0) {
            SDL_CloseAudioDevice(audioDevice);
            audioDevice = 0;
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        std::lock_guard lock(audioMutex);
        audioSource = nullptr;
    }

    std::optional<int32_t> InjectedFailure(std::string_view) override { return std::nullopt; }
    bool TakeScheduledLoss(std::string_view) override { return false; }
    bool IsQuirkEnabled(std::string_view) override { return false; }
    // SDL2's clipboard carries text only: on X11 the picture is served by an X connection of its
    // own; elsewhere (Wayland without XWayland) it stays inside the program.
    bool PublishClipboardImage(const PixelView& picture) override {
        if (!desktopClipboard && !desktopClipboardTried && window != nullptr) {
            desktopClipboardTried = true;
            desktopClipboard = X11Clipboard::ForWindow(window);
        }
        if (!desktopClipboard) {
            return false;
        }
        desktopClipboard->Offer(picture);
        return true;
    }

  private:
    SDL_Window* window = nullptr;
    std::unique_ptr<X11Clipboard> desktopClipboard;  // owns the selection with `window`
    bool desktopClipboardTried = false;
    std::vector<SdlMessageBox*> openBoxes;  // the modal boxes open now, the innermost last
    bool applicationFocused = false;        // the game window or one of its boxes has the keyboard
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    bool textureStale = true;  // the texture does not hold the last frame presented
    PixelView lastFrameFormat;
    std::vector<uint8_t> lastFrame;
    int clientWidth = 0;
    int clientHeight = 0;
    uint64_t lastPump = 0;
    bool warpPending = false;
    int warpX = 0;
    int warpY = 0;

    SDL_AudioDeviceID audioDevice = 0;
    std::mutex audioMutex;
    AudioSource audioSource;

    static std::string_view ButtonLabel(BoxAnswer answer) {
        return answer == BoxAnswer::Ok ? std::string_view("OK") : NameOfAnswer(answer);
    }

    static bool InitAudioQuietly() {
        QuietStandardError quiet;
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }

    static void FillAudio(void* userdata, uint8_t* stream, int bytes) {
        auto* self = static_cast<SdlHost*>(userdata);
        std::lock_guard lock(self->audioMutex);
        if (self->audioSource) {
            self->audioSource(reinterpret_cast<int16_t*>(stream), bytes / 4);
        } else {
            std::fill(stream, stream + bytes, 0);
        }
    }

    bool CreateWindow(const std::string& title, int width, int height) {
        window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_HIDDEN);
        if (window == nullptr) {
            std::fprintf(stderr, "sdl host: the window did not open: %s\n", SDL_GetError());
            return false;
        }
        const bool driverChosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
        if (driverChosen || HasGraphicsDevice()) {
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        }
        if (renderer != nullptr && !driverChosen && RasterisesOnTheProcessor(renderer)) {
            // OpenGL emulated on the processor (a virtual display, no GPU) spends several times
            // the time of SDL's own renderer on every present, on a dozen threads.
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (renderer == nullptr) {
            // The software renderer's picture goes straight to the window (X11 shared memory),
            // not through yet another OpenGL texture.
            if (SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION) == nullptr) {
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            }
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (renderer == nullptr) {
            std::fprintf(stderr, "sdl host: no renderer: %s\n", SDL_GetError());
            DestroyWindow();
            return false;
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        return true;
    }

    void DestroyWindow() {
        desktopClipboard.reset();
        desktopClipboardTried = false;
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
            texture = nullptr;
        }
        if (renderer != nullptr) {
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (window != nullptr) {
            SDL_DestroyWindow(window);
            window = nullptr;
        }
    }

    bool EnsureTexture(int width, int height) {
        if (texture != nullptr && textureWidth == width && textureHeight == height) {
            return true;
        }
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
        texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        textureWidth = width;
        textureHeight = height;
        textureStale = true;
        if (width != clientWidth || height != clientHeight) {
            SDL_RenderSetLogicalSize(renderer, width, height);
            clientWidth = width;
            clientHeight = height;
        }
        return texture != nullptr;
    }

    // Keeps a copy of the picture's bytes; true when they differ from the last frame's.
    bool RememberFrame(const PixelView& view) {
        const size_t rowBytes = static_cast<size_t>(view.width) * ((view.bitsPerPixel + 7) / 8);
        const bool sameFormat =
            lastFrameFormat.bitsPerPixel == view.bitsPerPixel && lastFrameFormat.width == view.width &&
            lastFrameFormat.height == view.height && lastFrameFormat.redMask == view.redMask &&
            lastFrameFormat.greenMask == view.greenMask && lastFrameFormat.blueMask == view.blueMask;
        if (!sameFormat) {
            lastFrameFormat = view;
            lastFrame.resize(rowBytes * static_cast<size_t>(view.height));
        }
        bool changed = !sameFormat;
        for (int y = 0; y < view.height; ++y) {
            uint8_t* kept = lastFrame.data() + rowBytes * static_cast<size_t>(y);
            const uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
            if (changed || std::memcmp(kept, row, rowBytes) != 0) {
                std::memcpy(kept, row, rowBytes);
                changed = true;
            }
        }
        return changed;
    }

    void ShowTexture() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    void RepaintLastFrame() {
        if (renderer != nullptr && texture != nullptr && !textureStale) {
            ShowTexture();
        }
    }

    void PumpForLiveState() {
        const uint64_t now = SDL_GetTicks64();
        if (now - lastPump >= KeyStatePumpIntervalMs) {
            SDL_PumpEvents();
            lastPump = now;
        }
    }

    std::optional<Event> Translate(const SDL_Event& sdlEvent) {
        Event event;
        switch (sdlEvent.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                event.key = sdl::DirectInputKeyOfScancode(sdlEvent.key.keysym.scancode);
                if (event.key == 0) {
                    return std::nullopt;
                }
                event.type = sdlEvent.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
                event.repeat = sdlEvent.key.repeat != 0;
                return event;
            case SDL_MOUSEMOTION:
                warpPending = false;
                event.type = EventType::MouseMove;
                event.x = sdlEvent.motion.x;
                event.y = sdlEvent.motion.y;
                event.dx = sdlEvent.motion.xrel;
                event.dy = sdlEvent.motion.yrel;
                return event;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                event.button = ButtonOfSdlButton(sdlEvent.button.button);
                if (event.button < 0) {
                    return std::nullopt;
                }
                event.type = sdlEvent.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseButtonDown
                                                                  : EventType::MouseButtonUp;
                event.x = sdlEvent.button.x;
                event.y = sdlEvent.button.y;
                return event;
            case SDL_MOUSEWHEEL: {
                const int notches =
                    sdlEvent.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdlEvent.wheel.y : sdlEvent.wheel.y;
                if (notches == 0) {
                    return std::nullopt;
                }
                event.type = EventType::MouseWheel;
                event.wheel = notches * 120;
                return event;
            }
            case SDL_QUIT:
                event.type = EventType::CloseRequested;
                return event;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                textureStale = true;
                return std::nullopt;
            case SDL_WINDOWEVENT:
                return TranslateWindowEvent(sdlEvent.window);
            default:
                return std::nullopt;
        }
    }

    static bool IsFocusEvent(const SDL_Event& sdlEvent) {
        return sdlEvent.type == SDL_WINDOWEVENT && (sdlEvent.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                                    sdlEvent.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
    }

    // Focus belongs to the program, not to one window: moving between the game window and its box
    // is no loss of focus. FocusGained or FocusLost when the program's focus changes, else none.
    std::optional<Event> ProgramFocusChange(const SDL_Event& sdlEvent) {
        const bool focused =
            sdlEvent.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || SDL_GetKeyboardFocus() != nullptr;
        if (focused == applicationFocused) {
            return std::nullopt;
        }
        applicationFocused = focused;
        if (focused && !openBoxes.empty()) {
            SDL_RaiseWindow(openBoxes.back()->Window());  // back to the program: its box on top
        }
        return Event{focused ? EventType::FocusGained : EventType::FocusLost};
    }

    SdlMessageBox* BoxOfEvent(const SDL_Event& sdlEvent) const {
        uint32_t windowId = 0;
        switch (sdlEvent.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                windowId = sdlEvent.key.windowID;
                break;
            case SDL_MOUSEMOTION:
                windowId = sdlEvent.motion.windowID;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                windowId = sdlEvent.button.windowID;
                break;
            case SDL_WINDOWEVENT:
                windowId = sdlEvent.window.windowID;
                break;
            default:
                return nullptr;
        }
        for (SdlMessageBox* box : openBoxes) {
            if (box->WindowId() == windowId) {
                return box;
            }
        }
        return nullptr;
    }

    static bool IsInput(const SDL_Event& sdlEvent) {
        switch (sdlEvent.type) {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEWHEEL:
                return true;
            case SDL_WINDOWEVENT:
                return sdlEvent.window.event == SDL_WINDOWEVENT_CLOSE;  // the close button too
            default:
                return false;
        }
    }

    // A box shown without the platform's pump still hears its own window.
    bool DrainEventsUnderBox() {
        while (std::optional<Event> event = PollEvent()) {
            if (event->type == EventType::TerminationRequested) {
                return false;
            }
        }
        return true;
    }

    std::optional<Event> TranslateWindowEvent(const SDL_WindowEvent& windowEvent) {
        Event event;
        switch (windowEvent.event) {
            case SDL_WINDOWEVENT_MINIMIZED:
                event.type = EventType::Minimized;
                return event;
            case SDL_WINDOWEVENT_RESTORED:
                event.type = EventType::Restored;
                return event;
            case SDL_WINDOWEVENT_CLOSE:
                event.type = EventType::CloseRequested;
                return event;
            case SDL_WINDOWEVENT_EXPOSED:
                RepaintLastFrame();
                event.type = EventType::Exposed;
                return event;
            case SDL_WINDOWEVENT_MOVED:
                event.type = EventType::Moved;
                event.x = windowEvent.data1;
                event.y = windowEvent.data2;
                return event;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                RepaintLastFrame();
                if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                        SDL_WINDOW_FULLSCREEN_DESKTOP ||
                    (windowEvent.data1 == clientWidth && windowEvent.data2 == clientHeight)) {
                    return std::nullopt;
                }
                event.type = EventType::Resized;
                event.width = windowEvent.data1;
                event.height = windowEvent.data2;
                return event;
            default:
                return std::nullopt;
        }
    }
};

}  // namespace

}  // namespace host

// In a LeakSanitizer build the program's exit reports what the desktop's libraries keep for the
// life of the process (D-Bus, which SDL's video start-up opens, never frees its connection): not
// the program's leaks, so they are left out of the report. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace host {

std::unique_ptr<Host> CreateSdlHost() {
    // SDL's own handlers would turn the signals into a quit event, which the game answers with its
    // exit question.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    CatchTerminationSignals();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "sdl host: SDL did not start: %s\n", SDL_GetError());
        return nullptr;
    }
    // The program pumps its own messages in a busy loop: no screensaver, no compositor bypass flicker.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    return std::make_unique<SdlHost>();
}

}  // namespace host
