// The DirectX half in whole runs on the headless host: the start-up log of its steps, the loading
// screen in the presented frames, lost surfaces and a lost 3D device restored when presenting, the
// switch to full screen and back, a failing device start, and shut-down releasing everything.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "directx_run_fixture.h"
#include "platform/ddraw/layer_state.h"
#include "platform/dinput/key_codes.h"

namespace {

using host::EventType;
namespace fs = std::filesystem;

// Frames as the headless host writes them: 24-bit bottom-up BMP files.
host::CapturedFrame ReadFrame(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A path that cannot be opened gives no bytes, so it takes the same way out as a file cut
    // short: a default frame comes back, not an error.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    host::CapturedFrame frame;
    // A BMP starts with a 14-byte file header and a 40-byte info header. The reads at 10, 18 and
    // 22 need them present.
    if (bytes.size() < 54) {
        return frame;
    }
    // BMP numbers are stored low byte first, so they are put together byte by byte and need no
    // alignment.
    const auto read32 = [&bytes](size_t at) {
        return static_cast<int>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    const int offset = read32(10);
    frame.width = read32(18);
    frame.height = read32(22);
    // Each stored row is padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3)
    // & ~3 makes that 16. At 320 pixels the 960 bytes need no padding.
    const int pitch = (frame.width * 3 + 3) & ~3;
    frame.pixels.resize(static_cast<size_t>(frame.width) * frame.height);
    for (int y = 0; y < frame.height; ++y) {
        // The file holds the bottom row first. With 240 rows, y = 0 is read from stored row 239,
        // so the frame ends up top-down.
        const size_t row = static_cast<size_t>(offset) + static_cast<size_t>(frame.height - 1 - y) * pitch;
        for (int x = 0; x < frame.width; ++x) {
            const size_t at = row + static_cast<size_t>(x) * 3;
            // The three bytes are blue, green and red, giving 0x00RRGGBB. The top byte stays 0, so
            // black is exactly 0, which CountLit depends on.
            frame.pixels[static_cast<size_t>(y) * frame.width + x] =
                static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16);
        }
    }
    return frame;
}

// Lit pixels inside and outside a rectangle of the frame.
struct LitCount {
    int inside = 0;
    int outside = 0;
};

// Any pixel that is not pure black counts as lit, however dark. The right and bottom edges are
// exclusive: RECT{200, 210, 320, 240} covers x 200 to 319 and y 210 to 239.
LitCount CountLit(const host::CapturedFrame& frame, RECT area) {
    LitCount count;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            if (frame.At(x, y) == 0) {
                continue;
            }
            const bool in = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            (in ? count.inside : count.outside) += 1;
        }
    }
    return count;
}

TEST_F(DirectXRun, StartUpLogsEachStepAndEndsReleasingEverything) {
    At(3000, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    // The memory figures are the image and sound accounting's (the capability tests' images).
    EXPECT_EQ(WithoutMemoryFigures(Log()), NormalRunLog());
    EXPECT_EQ(Tesmar.frameRateLimit, 60);  // the refresh rate replaced -1
    // These follow from 5-6-5 colour: red begins at bit 11, green has 6 bits, and 6 bits spread
    // over 256 levels make a step of 256 / 64 = 4.
    EXPECT_EQ(Tesmar.redShift, 11);
    EXPECT_EQ(Tesmar.greenBits, 6);
    EXPECT_EQ(Tesmar.greenStep, 4);
    // Row offsets are counted in pixels, not bytes, and use the surface's pitch, which may be
    // larger than the game's width.
    EXPECT_EQ(Tesmar.rowOffsets[3], 3 * Tesmar.pitchPixels);
    // Shut-down released every interface, and with them every surface the platform held.
    EXPECT_EQ(Tesmar.directDraw, nullptr);
    EXPECT_EQ(Tesmar.primarySurface, nullptr);
    EXPECT_EQ(Tesmar.backBuffer, nullptr);
    EXPECT_EQ(Tesmar.device3D, nullptr);
    EXPECT_EQ(Tesmar.direct3D, nullptr);
    EXPECT_EQ(Tesmar.zBuffer, nullptr);
    EXPECT_EQ(Tesmar.directInput, nullptr);
    EXPECT_EQ(Tesmar.keyboardDevice, nullptr);
    EXPECT_EQ(Tesmar.mouseDevice, nullptr);
    EXPECT_TRUE(ddraw_internal::State().surfaces.empty());
}

TEST_F(DirectXRun, LoadingScreenCountsUpInThePresentedFrames) {
    config.captureDirectory = directory.string();
    // Forty is only an upper bound. The reading loop below stops at the first number without a
    // file, so a run that presents fewer frames still works.
    for (int frame = 1; frame <= 40; ++frame) {
        config.captureFrames.insert(frame);
    }
    At(1700, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    // The pictures in the order shown, each once however often it was presented: the cleared
    // screen, then 10% to 100% (the empty game draws nothing, so 100% stays).
    std::vector<host::CapturedFrame> pictures;
    for (int frame = 1; frame <= 40; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05d.bmp", frame);
        if (!fs::exists(directory / name)) {
            break;
        }
        host::CapturedFrame picture = ReadFrame(directory / name);
        // Only the picture before is compared, so repeats in a row fold into one. A picture that
        // came back later would be added again and upset the count of 11.
        if (pictures.empty() || pictures.back().pixels != picture.pixels) {
            pictures.push_back(std::move(picture));
        }
    }
    // One cleared screen and ten steps of 10% make 11. This has to be an ASSERT, because the
    // checks below index up to pictures[10].
    ASSERT_EQ(pictures.size(), 11u);
    ASSERT_EQ(pictures[0].width, 320);
    EXPECT_EQ(CountLit(pictures[0], RECT{0, 0, 320, 240}).inside, 0);
    for (size_t i = 1; i < pictures.size(); ++i) {
        // The index gives the percentage for the failure message: picture 3 is traced as 30.
        SCOPED_TRACE(i * 10);
        // "Loading N%..." in white, in the bottom right corner only.
        const LitCount lit = CountLit(pictures[i], RECT{200, 210, 320, 240});
        EXPECT_GT(lit.inside, 100);
        EXPECT_EQ(lit.outside, 0);
        // Neighbours already differ through the folding above. This loop also catches two
        // percentages further apart that were drawn alike.
        for (size_t earlier = 1; earlier < i; ++earlier) {
            EXPECT_NE(pictures[earlier].pixels, pictures[i].pixels);
        }
    }
    // 100% has one digit more than 90%.
    EXPECT_GT(CountLit(pictures[10], RECT{200, 210, 320, 240}).inside,
              CountLit(pictures[9], RECT{200, 210, 320, 240}).inside);
}

// One way a surface loss can end: the faults to inject, the log line that must appear, and whether
// a 3D device exists in the frames drawn afterwards.
struct LossCase {
    const char* what;
    std::vector<host::FaultRule> faults;
    const char* deviceLine;
    bool deviceAfter;
};

TEST_F(DirectXRun, LostSurfacesAndTheirDeviceAreRestoredWhenPresenting) {
    const std::vector<LossCase> cases = {
        {"device made anew",
         {},
         "WinDX: The 3D rendering device has been lost and is now properly restored.",
         true},
        // The start-up device is the first CreateDevice; every later one fails.
        {"device not made",
         {{"IDirect3D7::CreateDevice", 2, static_cast<int32_t>(0x80004005), 0}},
         "WinDX: The 3D rendering device has been lost and could NOT be restored.",
         false},
    };
    for (const LossCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one fixture object, so the settings are cleared first. Otherwise the
        // faults of one case would carry over into the next.
        config = {};
        config.faults = c.faults;
        // The times leave room on both sides: surfaces are lost at 2500, frames are counted only
        // after 3000, and the close request comes at 3500.
        config.losses = {{"surfaces", {host::Trigger::Kind::AtMilliseconds, 2500}}};
        At(3500, PlainEvent(EventType::CloseRequested));
        int framesAfterLoss = 0;
        bool deviceAfterLoss = false;
        dxgame::draw = [&] {
            if (headless->ElapsedMilliseconds() > 3000) {
                ++framesAfterLoss;
                // The device is looked at while drawing, because shut-down leaves device3D null.
                // Read after Run, it would be null in both cases and tell nothing.
                deviceAfterLoss = Tesmar.device3D != nullptr;
            }
        };
        EXPECT_EQ(Run(), 0);
        const std::vector<std::string> log = Log();
        EXPECT_TRUE(Contains(log, "WinDX: DirectX surfaces were lost, but have now been properly restored."));
        EXPECT_TRUE(Contains(log, c.deviceLine));
        // About half a second is counted, which at 60 frames a second is some 30 frames, so 20
        // leaves a margin.
        EXPECT_GT(framesAfterLoss, 20);  // the game draws on after the restore
        EXPECT_EQ(deviceAfterLoss, c.deviceAfter);
    }
}

TEST_F(DirectXRun, PresentBeforeTheEngineRunsCopiesNothing) {
    // Destroying the global and constructing it again at the same address brings back its start
    // state, whatever ran before. Present must then refuse by returning false and leave the state
    // at NO_INIT.
    Tesmar.~WinDX();
    new (&Tesmar) WinDX();
    EXPECT_FALSE(Tesmar.Present());
    EXPECT_EQ(Tesmar.state, NO_INIT);
}

TEST_F(DirectXRun, AltEnterSwitchesToFullScreenAndBack) {
    // Each round presses Alt, then Enter 50 later, and lets go in reverse order, so Alt is down
    // for the whole Enter press. The first round enters full screen and the second leaves it.
    for (const int64_t at : {2000, 3000}) {
        At(at, KeyEvent(EventType::KeyDown, DIK_LMENU));
        At(at + 50, KeyEvent(EventType::KeyDown, DIK_RETURN));
        At(at + 100, KeyEvent(EventType::KeyUp, DIK_RETURN));
        At(at + 150, KeyEvent(EventType::KeyUp, DIK_LMENU));
    }
    At(4000, PlainEvent(EventType::CloseRequested));
    std::vector<bool> fullScreenAtDraw;
    // Only changes are recorded, not every frame. The expected false, true, false therefore means
    // one switch each way, with frames drawn in each of the three phases.
    dxgame::draw = [&fullScreenAtDraw] {
        if (fullScreenAtDraw.empty() || fullScreenAtDraw.back() != Tesmar.IsFullScreen()) {
            fullScreenAtDraw.push_back(Tesmar.IsFullScreen());
        }
    };
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(fullScreenAtDraw, (std::vector<bool>{false, true, false}));
    const std::vector<std::string> log = Log();
    int toggles = 0;
    for (const std::string& line : log) {
        toggles += line == "WindowsDX: Toggling full-screen mode..." ? 1 : 0;
    }
    EXPECT_EQ(toggles, 2);
    // No 320x240 mode: the smallest that holds the game.
    EXPECT_TRUE(Contains(log, "WinDX: Chosen display mode: 640x480 16-bit 60Hz exclusive."));
    EXPECT_FALSE(headless->ShownWindow().fullScreen);
    EXPECT_EQ(Tesmar.GetState(), STATE_EXITING);
}

TEST_F(DirectXRun, FailingDeviceIsReportedAndTheGameGoesOn) {
    // The rule starts at call 1, where the lost-device case above starts at 2, so here the device
    // of start-up itself fails. The cast keeps the failure code's top bit, which makes it negative
    // as an HRESULT.
    config.faults = {{"IDirect3D7::CreateDevice", 1, static_cast<int32_t>(0x80004005), 0}};
    // The error box for this code asks whether to continue. Yes lets start-up carry on to
    // DirectInput, and the box log below must hold exactly this one box.
    config.boxAnswers = {host::BoxAnswer::Yes};
    At(2500, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Contains(log, "Direct3D: Device create failed."));
    EXPECT_TRUE(Contains(log, "Tesmar Error: D3DSTART_FAILED (Unable to start Direct3D)")) << log.size();
    EXPECT_TRUE(Contains(log, "WinDX: Direct3D init failed."));
    EXPECT_TRUE(Contains(log, "WinDX: DirectInput init succeeded."));
    EXPECT_TRUE(Contains(log, "WindowsDX: Initialization had problems."));
    ASSERT_EQ(headless->BoxLog().size(), 1u);
    EXPECT_NE(headless->BoxLog()[0].find("D3DSTART_FAILED"), std::string::npos);
}

}  // namespace

namespace {

// One request for refresh synchronisation. The result line is matched as a prefix, because the
// line for "on" continues with a measured number; syncOn is compared with what the frames saw,
// syncWanted with the engine after the run.
struct RefreshCase {
    const char* what;
    uint32_t flags;
    std::vector<host::FaultRule> faults;
    const char* resultLine;
    bool syncOn;
    int syncWanted;
};

TEST_F(DirectXRun, RefreshSynchronisationIsMeasuredOnlyWhenAsked) {
    const std::vector<RefreshCase> cases = {
        // 768 lines and the blanking at 60 Hz: about 48 lines a millisecond; 768 / 48 x 60 = 960.
        {"asked", VIDEO_REFRESHSYNC, {}, "WinDX: Refresh synchronization on, ", true, 1},
        {"raster unreadable",
         VIDEO_REFRESHSYNC,
         {{"IDirectDraw7::GetScanLine", 1, static_cast<int32_t>(0x80004005), 0}},
         "WinDX: Refresh synchronization OFF.",
         false,
         0},
        {"not asked", 0, {}, "WinDX: Refresh synchronization OFF.", false, 0},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.what);
        config = {};
        config.faults = c.faults;
        // The case's flag is added to the same windowed 16-bit request each time, so the cases
        // differ only in synchronisation and faults.
        InitializeWith(VIDEO_WINDOWED | VIDEO_16BIT | c.flags, 320, 240);
        At(2000, PlainEvent(EventType::CloseRequested));
        bool syncOn = false;
        int frames = 0;
        dxgame::draw = [&] {
            syncOn = Tesmar.refreshSyncOn;
            ++frames;
        };
        EXPECT_EQ(Run(), 0);
        const std::vector<std::string> log = Log();
        // Searching backwards from position 0 can only match at position 0, so this tests whether
        // a line begins with the expected text.
        const bool logged = std::any_of(log.begin(), log.end(), [&c](const std::string& line) {
            return line.rfind(c.resultLine, 0) == 0;
        });
        EXPECT_TRUE(logged) << ::testing::PrintToString(log);
        if (c.syncOn) {
            // The figure is measured, so 46 to 50 pass. The log check that follows uses the
            // measured number itself, which ties the line to the field.
            EXPECT_NEAR(Tesmar.scanlinesPerMs, 48, 2);
            EXPECT_TRUE(Contains(log, "WinDX: Refresh synchronization on, " +
                                          std::to_string(Tesmar.scanlinesPerMs) +
                                          " scanlines per millisecond."));
        }
        EXPECT_EQ(syncOn, c.syncOn);
        // An unreadable raster withdraws the wish as well: the flag was given, yet the field ends
        // at 0, as if it had not been asked for.
        EXPECT_EQ(Tesmar.refreshSyncWanted, c.syncWanted);
        EXPECT_EQ(Tesmar.frameRateLimit, 60);
        EXPECT_GT(frames, 20);  // waiting for the raster keeps the frames coming
        // Without the flag the raster must not be read even once, so start-up does no measuring.
        if (c.flags == 0) {
            EXPECT_EQ(headless->CallCount("IDirectDraw7::GetScanLine"), 0);
        }
    }
}

TEST_F(DirectXRun, SetGameSizeRebuildsOnlyForANewSize) {
    bool sameSize = false;
    bool newSize = false;
    int widthAfter = 0;
    int framesAfter = 0;
    dxgame::draw = [&] {
        // widthAfter is also the marker that the resize has been done: it is 0 until then and 400
        // afterwards. Waiting for more than 10 cycles makes the change happen in a running game,
        // from inside its own draw call.
        if (Tesmar.GetTotalCycles() > 10 && widthAfter == 0) {
            // Asking for the current size succeeds but must not rebuild. If it did, the log would
            // show three chosen display modes in place of the two counted below.
            sameSize = Tesmar.SetGameSize(320, 240);
            newSize = Tesmar.SetGameSize(400, 300);
            widthAfter = Tesmar.GetWidth();
        } else if (widthAfter != 0) {
            ++framesAfter;
        }
    };
    At(2500, PlainEvent(EventType::CloseRequested));
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(sameSize);
    EXPECT_TRUE(newSize);
    EXPECT_EQ(widthAfter, 400);
    EXPECT_GT(framesAfter, 10);
    int chosenLines = 0;
    for (const std::string& line : Log()) {
        chosenLines += line.rfind("WinDX: Chosen display mode:", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(chosenLines, 2);  // start-up and the one rebuild
    EXPECT_EQ(headless->ShownWindow().clientWidth, 400);
}

// The view is the largest 4:3 area that fits, centred. For 1000x600 the height decides: 600 x 640
// / 480 = 800, and the 200 left over give an offset of 100. For 320x100 the width 133.3 is cut to
// 133, and half of the remaining 187 is cut to 93.
TEST(ViewPlacement, FitsTheGameIntoTheClientKeepingItsShape) {
    struct Case {
        int clientWidth, clientHeight;
        int viewWidth, viewHeight, offsetX, offsetY;
    };
    const std::vector<Case> cases = {{1000, 600, 800, 600, 100, 0},
                                     {800, 800, 800, 600, 0, 100},
                                     {640, 480, 640, 480, 0, 0},
                                     {320, 100, 133, 100, 93, 0}};
    for (const Case& c : cases) {
        Tesmar.gameWidth = 640;
        Tesmar.gameHeight = 480;
        // viewWidth and viewHeight go in as the client size and come out as the fitted size, so
        // they must be filled again before each call.
        Tesmar.viewWidth = c.clientWidth;
        Tesmar.viewHeight = c.clientHeight;
        Tesmar.FitViewToWindow();
        EXPECT_EQ(
            std::vector<int>({Tesmar.viewWidth, Tesmar.viewHeight, Tesmar.viewOffsetX, Tesmar.viewOffsetY}),
            std::vector<int>({c.viewWidth, c.viewHeight, c.offsetX, c.offsetY}));
    }
}

// Window positions arrive as unsigned 16-bit numbers, so one left of or above the screen looks
// huge. Past the screen size, 65536 is taken off: 65535 becomes -1 and 65500 becomes -36. A value
// equal to the screen width, 1024, is kept.
TEST(ViewPlacement, WindowOriginPastTheScreenIsNegative) {
    Tesmar.screenWidth = 1024;
    Tesmar.screenHeight = 768;
    Tesmar.SetWindowOrigin(65535, 100);
    EXPECT_EQ(Tesmar.clientOriginX, -1);
    EXPECT_EQ(Tesmar.clientOriginY, 100);
    Tesmar.SetWindowOrigin(1024, 65500);
    EXPECT_EQ(Tesmar.clientOriginX, 1024);
    EXPECT_EQ(Tesmar.clientOriginY, -36);
}

TEST_F(DirectXRun, BackBufferLockIsLazy) {
    At(2000, PlainEvent(EventType::CloseRequested));
    bool probed = false;
    dxgame::draw = [&] {
        if (probed) {
            return;
        }
        // Set before the checks, so they run in the first drawn frame only and the later frames
        // leave the lock counts alone.
        probed = true;
        // This brings the buffer to a known unlocked state. The counts are read after it, because
        // the counters may already hold calls from earlier in the run.
        Tesmar.UnlockBackBuffer();
        const int locks = headless->CallCount("IDirectDrawSurface7::Lock");
        const int unlocks = headless->CallCount("IDirectDrawSurface7::Unlock");
        Tesmar.UnlockBackBuffer();  // not locked: nothing
        EXPECT_EQ(headless->CallCount("IDirectDrawSurface7::Unlock"), unlocks);
        EXPECT_TRUE(Tesmar.LockBackBuffer());
        // The second lock reports success without another call to the surface, so the count rises
        // by one for both. A single unlock then ends it; locks are not nested.
        EXPECT_TRUE(Tesmar.LockBackBuffer());
        EXPECT_EQ(headless->CallCount("IDirectDrawSurface7::Lock"), locks + 1);
        EXPECT_NE(Tesmar.lockedPixels, nullptr);
        Tesmar.UnlockBackBuffer();
        EXPECT_FALSE(Tesmar.backBufferLocked);
        EXPECT_EQ(headless->CallCount("IDirectDrawSurface7::Unlock"), unlocks + 1);
    };
    EXPECT_EQ(Run(), 0);
    // The checks sit inside the draw callback. Without this line the test would pass even if no
    // frame were ever drawn.
    EXPECT_TRUE(probed);
}

TEST_F(DirectXRun, EscapeHeldAtStartEndsTheProgramBeforeDirectDraw) {
    At(0, KeyEvent(EventType::KeyDown, DIK_ESCAPE));
    // EXPECT_EXIT runs the statement in a child process and wants exit code 255. Changes made to
    // objects in memory there do not reach this process, so only the log is examined afterwards.
    EXPECT_EXIT(Run(), ::testing::ExitedWithCode(255), "");
    const std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "WindowsDX: Initialization started.");
    EXPECT_EQ(log[1], "WinDX: Exiting immediately...");
    EXPECT_FALSE(Contains(log, "WinDX: DirectDraw init succeeded."));
}

}  // namespace
