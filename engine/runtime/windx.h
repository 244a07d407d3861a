// The engine object: WinDX, its one global instance Tesmar, the game's three callbacks, the engine
// state codes, the Initialize flags and the tick timer.
//
// WinDX is a plain class: no base, no virtual functions, members public so that every part of the
// engine reads and writes the state it shares directly. Its methods live in the .cpp files of
// engine/runtime/ named after what they do (main_loop.cpp, initialize.cpp, window.cpp, input.cpp,
// errors.cpp, directx_errors.cpp, statistics.cpp, ...). Tesmar has static storage duration, so every
// member that neither the constructor nor Initialize sets starts at zero, null or false; the members'
// own initialisers give any other engine object (a test's) the same start.
#pragma once

#include <cstdint>

#include "engine/drawing/draw_state.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"
#include "platform/dinput/dinput.h"
#include "platform/dinput/key_codes.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/windows_types.h"

// The game's callbacks: set up (must call Tesmar.Initialize first), one game cycle, one picture.
void GameInit();
void GameRun();
void GameDraw();

// The engine's entry point; the platform's main calls it. Returns the quit message's exit code.
int WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

// The tick timer: the high-resolution counter, or clock() at 1000 ticks a second without one.
int64_t GetTicks();
int64_t GetTickFrequency();
// Waits until `ticks` ticks have passed: whole milliseconds asleep (counted as idle), then a spin.
void WaitTicks(int64_t ticks, int granularity);

// Engine state codes. The even codes 2 to 18 mark a start-up step that passed; the codes that name
// failures double as error codes.
inline constexpr int NO_INIT = 0;
inline constexpr int INITCLASS_FAILED = 1;
inline constexpr int INITWINTEMP_FAILED = 3;
inline constexpr int INITWINREAL_FAILED = 5;
inline constexpr int SHOWWIN_FAILED = 7;
inline constexpr int DDSTART_FAILED = 9;
inline constexpr int DDSETLEVEL_FAILED = 11;
inline constexpr int SETMODE_FAILED = 13;
inline constexpr int FRONTSURFACE_FAILED = 15;
inline constexpr int BACKSURFACE_FAILED = 17;
inline constexpr int STATE_RUNNING = 19;
inline constexpr int REQSIZE_FAILED = 20;
inline constexpr int SOUNDINIT_FAILED = 22;
inline constexpr int SOUNDCOOP_FAILED = 23;
inline constexpr int SOUNDCREATE_FAILED = 24;
inline constexpr int SOUNDMATCH_FAILED = 25;
inline constexpr int SOUNDCAPS_FAILED = 26;
inline constexpr int SOUNDBUFLEN_FAILED = 27;
inline constexpr int SOUNDLOST_FAIL = 28;
inline constexpr int SOUNDINVALID_FAIL = 29;
inline constexpr int SOUNDPARAM_FAIL = 30;
inline constexpr int SOUNDPRIORITY_FAIL = 31;
inline constexpr int CLIPPER_FAILED = 33;
inline constexpr int STATE_EXITING = 34;
inline constexpr int D3DSTART_FAILED = 35;
inline constexpr int UNINIT_IMG_DRAW_FAIL = 36;
inline constexpr int INVALID_DRAW_TIME_FAIL = 37;
inline constexpr int PIXEL_ACCESS_FAILURE = 38;
inline constexpr int STATE_TESTING = 39;
inline constexpr int StateCodeCount = 40;

// The flags of Initialize: one 32-bit word; bits not listed are ignored.
inline constexpr uint32_t VIDEO_FULLSCREEN = 0x1;
inline constexpr uint32_t VIDEO_WINDOWED = 0x2;
inline constexpr uint32_t VIDEO_LOWRESTEXTURES = 0x4;
inline constexpr uint32_t VIDEO_NORESIZE = 0x8;
inline constexpr uint32_t VIDEO_REFRESHSYNC = 0x10;
inline constexpr uint32_t VIDEO_SLOWDEBUGDRAWING = 0x100;
inline constexpr uint32_t VIDEO_SOFTWAREONLY = 0x200;
inline constexpr uint32_t VIDEO_16BIT = 0x2000;
inline constexpr uint32_t VIDEO_24BIT = 0x4000;
inline constexpr uint32_t VIDEO_32BIT = 0x8000;
inline constexpr uint32_t AUDIO_NOSOUND = 0x10000;
inline constexpr uint32_t RUN_NOESCAPEQUIT = 0x1000000;
inline constexpr uint32_t RUN_SHOWSTATS = 0x2000000;
inline constexpr uint32_t RUN_ALWAYSKEEPCURSOR = 0x4000000;
inline constexpr uint32_t RUN_ALWAYSHIDECURSOR = 0x8000000;
inline constexpr uint32_t RUN_NOCONFIRMQUIT = 0x10000000;
inline constexpr uint32_t RUN_NODIRECTMOUSE = 0x20000000;
inline constexpr uint32_t RUN_BACKGROUND = 0x40000000;
inline constexpr uint32_t RUN_NOALTENTER = 0x80000000;

class DrawState;
class SoundQ;
class MusicQ;
class ImageQ;
class Camera;
class IDirect3D7;
class IDirect3DDevice7;

// The enumeration callbacks of the display-mode, device and z-buffer choice; they ignore their
// context and work on Tesmar.
HRESULT ChooseDisplayModeCallback(LPDDSURFACEDESC2 mode, LPVOID context);
HRESULT ChooseDeviceCallback(char* description, char* name, D3DDEVICEDESC7* desc, void* context);
HRESULT ChooseZBufferFormatCallback(DDPIXELFORMAT* format, void* context);

class WinDX {
  public:
    WinDX();
    ~WinDX();
    WinDX(const WinDX&) = delete;
    WinDX& operator=(const WinDX&) = delete;

    // ---- Engine object, program entry and the main loop (engine_object.cpp, main_loop.cpp) ----
    void SetInstance(HINSTANCE programInstance, int32_t command);
    void RequestExit(bool immediately);
    void SetCps(int32_t n);
    void SetMaxCyclesPerFrame(int32_t n);
    void SetFps(int32_t n);
    void ResetFps();
    int32_t GetTotalCycles() const { return totalCycles; }

    int GetWidth() const { return gameWidth; }
    int GetHeight() const { return gameHeight; }
    bool IsFullScreen() const { return fullScreen; }
    HWND GetWindowHandle() const { return mainWindow; }
    bool PausesWhenInactive() const { return !runInBackground; }
    bool HidesCursor() const;
    bool ShowsStatistics() const { return showStats; }
    bool IsReadyToDraw();
    bool IsClosing() const { return closing; }
    bool IsStretchDisabled() const { return stretchDisabled != 0; }
    const char* GetTitle() const { return title; }
    int GetState() const { return state; }
    void SetState(int code) { state = code; }
    void SetActive(bool isActive) { active = isActive; }
    void SetInGameRun(bool isInGameRun) { inGameRun = isInGameRun; }
    void SetMouseIgnoreCycles(int32_t polls) { mouseIgnorePolls = polls; }
    void SetClick(int button);
    void SetDoubleClick(int button);
    int GetMemoryInUse() const { return memoryInUseKB; }

    HINSTANCE instance{};
    int32_t showCommand{};
    int32_t state{};
    bool initialized{};
    bool active{};
    int32_t totalCycles{};
    int32_t totalFrames{};
    int32_t cyclesPerSecond{};
    int32_t frameRateLimit{};
    int32_t maxCyclesPerFrame{};
    uint16_t measuredFrameRate{};
    uint16_t measuredCycleRate{};
    int32_t idlePercent{};
    int64_t idleTicks{};
    bool frameParity{};
    bool inGameRun{};
    bool closing{};
    char title[64]{};
    DrawState* drawState{};

    // ---- Initialize and the loading screen (initialize.cpp) ----
    bool Initialize(const char* gameTitle, uint32_t flags, int width, int height,
                    int cyclesPerSecondWanted = 60);
    void ShowLoading(int percent);

    int32_t requestedWidth{};
    int32_t requestedHeight{};
    int32_t requestedDepth{};
    int32_t displayRequest{};
    bool resizable{};
    bool lowResTextures{};
    int32_t refreshSyncWanted{};
    bool softwareOnly{};
    bool slowDebugDrawing{};
    bool discardImagePixels{};
    bool noSound{};
    bool noEscapeQuit{};
    bool showStats{};
    bool keepCursor{};
    bool hideCursor{};
    bool noConfirmQuit{};
    bool noDirectMouse{};
    bool runInBackground{};
    bool noAltEnter{};

    // ---- Window, window procedure and message boxes (window.cpp, message_boxes.cpp) ----
    bool CreateGameWindow();
    bool RegisterWindowClass();
    bool CreateMainWindow();
    bool ShowMainWindow();
    bool ConfirmExit();
    void RedrawPausedPicture();
    int NoticeBox(const char* text);
    void WarningBox(const char* text);
    int QueryBox(const char* text, bool withCancel, int defaultButton);
    int ErrorBox(const char* text);
    int ErrorQueryBox(const char* text, int defaultChoice);

    HWND mainWindow{};
    int32_t gameWidth{};
    int32_t gameHeight{};
    bool cursorHidden{};

    // ---- Keyboard and mouse input (input.cpp) ----
    bool InitDirectInput();
    bool PollInput();
    void PollKeyboard();
    void PollMouse();
    bool IsKeyDown(int key) const { return (rawKeys[key & 0xFF] & 0x80) != 0; }
    bool IsKeyPressedNow(int key) const { return (keyState[key & 0xFF] & 0x80) != 0; }
    bool IsAltDown() const;
    bool IsCtrlDown() const;
    bool AnyKeyPressed() const;
    bool EscQuitsEnabled() const { return !noEscapeQuit; }
    bool AltEnterEnabled() const { return !noAltEnter; }
    int GetMouseX() const;
    int GetMouseY() const;
    int GetMouseDX() const;
    int GetMouseDY() const;
    int GetMouseDZ() const;
    bool IsMouseButtonDown(int button) const;
    bool IsMouseButtonPressedNow(int button) const;
    void SetMousePosition(int x, int y);
    void UpdateMousePosition(int x, int y);
    void HideMouseCursor();
    void ShowMouseCursor();
    void AddTypedChar(char c);

    IDirectInput* directInput{};
    IDirectInputDevice* keyboardDevice{};
    IDirectInputDevice* mouseDevice{};
    uint8_t rawKeys[256]{};
    uint8_t keyState[256]{};
    DIMOUSESTATE mouseState{};
    uint8_t buttonState[4]{};
    int32_t clickState[4]{};
    int32_t mouseIgnorePolls{};
    int32_t mouseX{};
    int32_t mouseY{};
    int32_t typedCount{};
    char typedChars[1024]{};

    // ---- Engine state codes and the error reporter (errors.cpp, error_texts.cpp) ----
    void ReportError(int code);
    void ShowError();

    bool errorReported[StateCodeCount]{};

    // ---- DirectX error texts (directx_errors.cpp) ----
    void ReportDirectDrawError(HRESULT code);
    void ReportDirect3DError(HRESULT code);

    int32_t lastDirectXError{};

    // ---- Frame statistics, random numbers and small utilities (statistics.cpp, random_numbers.cpp) ----
    void ShowStats(bool force);
    bool StatsRefreshDue(bool force) const;
    void FormatStats(char* text, int size) const;
    int GetFrameRate() const { return measuredFrameRate; }
    int GetTargetFrameRate() const;
    int GetCycleRate() const { return measuredCycleRate; }
    int GetTargetCycleRate() const { return cyclesPerSecond; }
    int GetIdlePercent() const { return idlePercent; }
    int GetRandomInt(int a, int b);
    float GetRandomFloat(float a, float b);
    float Oscillate(float lo, float hi, float speed, float phase) const;
    void SeedRandom();
    void SetRandomSeed(int seed);
    int LowestBitIndex(int mask) const;
    int BitCount(int mask) const;

    int32_t statsMouseX{};
    int32_t statsMouseY{};

    // ---- DirectX start-up, screen surfaces, presentation and shut-down ----
    // Defined with the DirectDraw and Direct3D set-up; the runtime above calls them.
    bool InitDirectX();
    bool Present();
    bool CleanUp();
    void SetViewport(int left, int top, int right, int bottom);
    void FitViewToWindow();
    void SetWindowOrigin(int x, int y);
    bool ToggleFullScreen();
    void TestCapabilities();

    IDirectDraw7* directDraw{};
    IDirectDrawSurface7* primarySurface{};
    IDirectDrawSurface7* backBuffer{};
    RECT viewport{};
    bool fullScreen{};
    int32_t colorDepth{};
    int32_t screenWidth{};
    int32_t screenHeight{};
    int32_t viewWidth{};
    int32_t viewHeight{};
    int32_t viewOffsetX{};
    int32_t viewOffsetY{};
    int32_t clientOriginX{};
    int32_t clientOriginY{};
    int32_t refreshRate{};
    bool refreshSyncOn{};
    int32_t stretchDisabled{};
    bool backBufferLocked{};
    int32_t memoryInUseKB{};

    // ---- DirectDraw set-up, display modes, screen surfaces, Direct3D device, presentation,
    // video reset and shut-down (directx_startup.cpp, display_modes.cpp, screen_surfaces.cpp,
    // direct3d_device.cpp, present.cpp, refresh_sync.cpp, video_reset.cpp, cleanup.cpp) ----
    bool InitDirectDraw();
    bool SetDisplayMode();
    int GetDepth() const { return colorDepth; }
    bool IsValidDepth(int bits) const { return bits == 16 || bits == 24 || bits == 32; }
    bool IsSoftwareOnly() const { return softwareOnly; }
    bool CreateSurfaces();
    bool LockBackBuffer();
    void UnlockBackBuffer();
    void ResetViewport();
    void GetViewport(int* left, int* top, int* right, int* bottom) const;
    bool InitDirect3D();
    bool CreateDevice3D(IDirect3DDevice7** device, IDirectDrawSurface7** surface);
    void SetMaxTextureSize(int size);
    void EndScene();
    void WaitForRaster();
    void MeasureRefresh();
    bool SetGameSize(int width, int height);
    bool ResetVideo();
    bool ShutDownDirectX();

    // The back buffer's layout and colour format, read when the surfaces are made.
    int32_t rowOffsets[4128]{};
    int32_t pitchBytes{};
    int32_t pitchPixels{};
    int32_t redMask{};
    int32_t greenMask{};
    int32_t blueMask{};
    int32_t redShift{};
    int32_t greenShift{};
    int32_t blueShift{};
    int32_t redBits{};
    int32_t greenBits{};
    int32_t blueBits{};
    int32_t redStep{};
    int32_t greenStep{};
    int32_t blueStep{};
    uint8_t* lockedPixels{};
    // The Direct3D object, the device drawing into the back buffer and its z-buffer.
    IDirect3D7* direct3D{};
    IDirect3DDevice7* device3D{};
    IDirectDrawSurface7* zBuffer{};
    bool zBufferAttached{};
    DDPIXELFORMAT zBufferFormat{};
    GUID chosenDeviceGuid{};
    int32_t maxTextureWidth{};
    int32_t maxTextureHeight{};
    // The raster wait and the open scene.
    int32_t scanlinesPerMs{};
    bool sceneOpen{};
    IDirect3DDevice7* sceneDevice{};
    // The highest memoryInUseKB reached, kept by the image and sound memory accounting.
    int32_t memoryPeakKB{};

    // ---- DirectDraw blits, colour fill, blur and GDI text (drawing/directdraw_blits.cpp, blur_and_text.cpp)
    // ----
    void ColorFill(int r, int g, int b, int x1, int y1, int x2, int y2);
    int BlitSurface(IDirectDrawSurface7* source, IDirectDrawSurface7* destination, RECT* sourceRect,
                    RECT* destinationRect, int opaque);
    int ClipBlitRects(RECT* a, RECT* b, RECT* boundsA, RECT* boundsB);
    void BlurRect(float amount, int x1, int y1, int x2, int y2);

    // ---- Drawing services the runtime uses (defined with the drawing layer) ----
    void ClearScreen();
    void DrawPlainText(int x, int y, const char* text, int r, int g, int b);
    void DrawOutlinedText(int x, int y, const char* text, int r, int g, int b, int outlineR, int outlineG,
                          int outlineB);
    void DrawMessageBackdrop(float blur1, float blur2, int redMin, int redMax, int greenMin, int greenMax,
                             int blueMin, int blueMax, int alpha);

    // ---- Screenshot and clipboard (screenshot.cpp) ----
    // Print Screen: a fresh picture when the statistics are shown, "screenshot.bmp" and the clipboard.
    void TakeScreenshot();
    // The screen (VIEWPORT) or a ready image onto the clipboard as a bitmap; false when the image
    // is not ready, has no surface, or the clipboard cannot take it.
    bool CopyToClipboard(ImageQ* target);
    bool CopySurfaceToClipboard(IDirectDrawSurface7* surface);

    // ---- Sound and music (defined with the sound and music playback) ----
    void PauseMusic();
    void ResumeMusic();
    void HandleMusicEvents();

    bool soundReady{};

    // ---- Sound effects (sound_playback.cpp) ----
    bool InitDirectSound();
    IDirectSound* GetDirectSound() const { return directSound; }
    void PlaySoundEffect(SoundQ* sound, unsigned flags, float volume = 1.0f, float pan = 0.0f,
                         float frequencyFactor = 1.0f);
    void UploadSound(SoundQ* sound);
    bool IsSoundPlaying(SoundQ* sound);
    void RewindSound(SoundQ* sound);
    void StopSound(SoundQ* sound);
    int32_t VolumeToDecibels(float volume) const;
    // Releases DirectSound (every buffer it made goes with it) at shut-down.
    void ShutDownDirectSound();

    IDirectSound* directSound{};

    // ---- Image and sound memory accounting (memory_use.cpp) ----
    // Adds to the kilobytes of image surfaces and sound buffers in use (memoryInUseKB) and keeps the
    // peak (memoryPeakKB).
    void AddMemoryUse(int kilobytes);

    // ---- Music (music_playback.cpp; the focus and event handlers in music_events.cpp) ----
    bool InitDirectMusic();
    bool InitDirectShow();
    void PlayMusic(MusicQ* music, int repeats = 0, float volume = 1.0f, float fade = 0.0f, float tempo = 1.0f,
                   float pitch = 1.0f);
    void StopMusic(MusicQ* music = nullptr, float fade = 0.0f);
    void SetMusicVolume(MusicQ* music, float volume, float fade = 0.0f);
    void SetMusicPitch(MusicQ* music, float pitch, float fade = 0.0f);
    void SetMusicTempo(float tempo);
    void SetMusicMasterVolume(float volume);
    bool IsMusicPlaying(MusicQ* music);
    void RegisterMusic(MusicQ* music);
    // Takes a destroyed music object out of the register, so that shut-down does not touch it.
    void UnregisterMusic(MusicQ* music);
    IDirectMusicPerformance2* GetMusicPerformance() const { return musicPerformance; }
    IDirectMusicLoader* GetMusicLoader() const { return musicLoader; }
    bool HasDirectShow() const { return directShowAvailable; }
    // Unloads the registered MIDI music, closes the performance and releases it and the loader.
    void ShutDownDirectMusic();

    static constexpr int MusicRegisterSize = 256;
    float musicMasterTempo{};
    float musicMasterVolume{};
    MusicQ* currentMusic{};
    bool directShowAvailable{};
    IDirectMusicPerformance2* musicPerformance{};
    IDirectMusicLoader* musicLoader{};
    MusicQ* registeredMusic[MusicRegisterSize]{};
    int32_t registeredMusicCount{};
    // ---- Drawing: the draw state, draw functions, geometry, submission, the Direct3D renderer, the
    // depth-sorted 3D queue, pixel access, image surfaces and the capability tests
    // (engine/drawing/, engine/media/) ----
    void CreateDrawState();
    void SetDrawAngle(float degrees);
    void SetDrawFlags(int newFlags);
    void SetSourceRect(int left, int top, int right, int bottom);
    void SetDrawScale(float s);
    void SetDrawScaleXY(float sx, float sy);
    void SetDrawColor(const CornerColors& colors);
    void SetDrawTarget(ImageQ* target);
    void UseCamera(Camera* camera);
    void SetColorOperation(int value);
    void ResetDrawState();

    void DrawPoint(const CornerColors& colors, int x, int y);
    void DrawLine(const CornerColors& colors, int x1, int y1, int x2, int y2);
    void DrawRect(const CornerColors& colors, int left, int top, int right, int bottom);
    void DrawQuad(const CornerColors& colors, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3);
    void DrawImage(ImageQ* image, int x, int y);
    void DrawImageRotated(ImageQ* image, int x, int y, float angle, float scale);
    void DrawImageLine(ImageQ* image, int x1, int y1, int x2, int y2, bool fixedWidth);
    void DrawImageStretched(ImageQ* image, int left, int top, int right, int bottom);
    void DrawImageQuad(ImageQ* image, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3);
    void DrawPoint3D(const CornerColors& colors, const Vector3F& point);
    void DrawLine3D(const CornerColors& colors, const Vector3F& a, const Vector3F& b);
    void DrawQuad3D(const CornerColors& colors, const Vector3F& p0, const Vector3F& p1, const Vector3F& p2,
                    const Vector3F& p3);
    void DrawImage3D(ImageQ* image, const Vector3F& point, bool worldSize);
    void DrawImageLine3D(ImageQ* image, const Vector3F& a, const Vector3F& b, bool fixedWidth);
    void DrawImageQuad3D(ImageQ* image, const Vector3F& p0, const Vector3F& p1, const Vector3F& p2,
                         const Vector3F& p3);
    void FillScreen(const CornerColors& colors);
    void BlurScreen(float amount);
    void DrawImageTiled(ImageQ* image, float scrollX, float scrollY, float centreX, float centreY);
    void DrawTurnedLattice(ImageQ* image, int columns, int rows, float tileW, float tileH, float scrollX,
                           float scrollY, float centreX, float centreY, double cs, double sn);
    void SplitTileCoordinate(int x, int y, int tileWidth, int tileHeight, int* tileX, int* tileY,
                             int* offsetX, int* offsetY);

    bool ComputeDrawQuad(float* x, float* y, float* z);
    void SubmitDraw(ImageQ* source);
    void PremultiplyColorAlpha(CornerColors& colors);
    bool RenderQuadD3D(IDirect3DDevice7* device, IDirectDrawSurface7* sourceSurface, const int* sourceRect,
                       const int* sourceBounds, const float* x, const float* y, const float* z,
                       int textureWidth, int textureHeight, int textureMode);

    void Begin3D();
    void End3D();
    bool QueueDraw(ImageQ* source, bool opaque);
    DrawState* MergeDrawQueue(DrawState* after, DrawState* first, int firstCount, DrawState* second,
                              int secondCount);

    void AccessPixels(ImageQ* target);
    // Before the screen surfaces exist no routine is installed: that counts as no access.
    void DrawPixel(int x, int y, int r, int g, int b, int a) {
        (drawPixelRoutine != nullptr ? drawPixelRoutine : DrawPixelWithoutAccess)(x, y, r, g, b, a);
    }
    void ReadPixel(int x, int y, int* r, int* g, int* b, int* a) {
        (readPixelRoutine != nullptr ? readPixelRoutine : ReadPixelWithoutAccess)(x, y, r, g, b, a);
    }
    void EndPixelAccess();
    void ReadPixelRGB(int x, int y, int* r, int* g, int* b);
    static void DrawPixel16(int x, int y, int r, int g, int b, int a);
    static void ReadPixel16(int x, int y, int* r, int* g, int* b, int* a);
    static void DrawPixel32(int x, int y, int r, int g, int b, int a);
    static void ReadPixel32(int x, int y, int* r, int* g, int* b, int* a);
    static void DrawPixelScaled16(int x, int y, int r, int g, int b, int a);
    static void ReadPixelScaled16(int x, int y, int* r, int* g, int* b, int* a);
    static void DrawPixelScaled32(int x, int y, int r, int g, int b, int a);
    static void ReadPixelScaled32(int x, int y, int* r, int* g, int* b, int* a);
    static void DrawPixelWithoutAccess(int x, int y, int r, int g, int b, int a);
    static void ReadPixelWithoutAccess(int x, int y, int* r, int* g, int* b, int* a);

    IDirectDrawSurface7* CreateImageSurface(int width, int height, bool texture, int alpha,
                                            bool renderTarget);
    IDirectDraw7* GetDirectDraw() const { return directDraw; }
    IDirectDrawSurface7* GetBackBuffer() const { return backBuffer; }
    bool GetDiscardImagePixels() const { return discardImagePixels; }

    IDirectDrawSurface7* lastTexture{};
    int32_t queueMode{};
    int32_t flags3D{};
    DrawState* queueHead{};
    DrawState* queueTail{};
    int32_t queueCount{};
    uint8_t* pixelMemory{};
    int32_t* pixelRowOffsets{};
    float pixelScaleX{};
    float pixelScaleY{};
    void (*drawPixelRoutine)(int, int, int, int, int, int){};
    void (*readPixelRoutine)(int, int, int*, int*, int*, int*){};
    IDirectDrawSurface7* accessedSurface{};
    bool blurEnabled{};
    int32_t subtractiveWorkaround{};
    int32_t intensifyWorkaround{};
    int32_t softAdditiveWorkaround{};
    int32_t sharpAdditiveWorkaround{};
    int32_t ghostWorkaround{};
    int32_t burnWorkaround{};
    int32_t alphaShadingWorkaround{};

    // Resolves a draw's source rectangle against its source, in surface pixels.
    int* GetSourceRect(int* out, const int* requested, ImageQ* source);
};

extern WinDX Tesmar;
