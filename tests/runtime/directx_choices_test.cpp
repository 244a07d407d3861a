// The choices the DirectX start-up makes from what the driver offers: the full-screen display mode
// from the mode list (and other depths when none fits), the desktop depth of a window, the device
// type that decides on a z-buffer, the z-buffer format, and the device actually created.
#include <new>
#include <string>
#include <vector>

#include "directx_run_fixture.h"

namespace {

// The plain tests reset engine state, feed an enumeration callback one entry at a time and stop
// when it answers cancel, so they can check what was chosen and, for modes and devices, how many
// entries were looked at. The fixture tests put such choices through a whole run: they fill config
// and profile, register the start-up, queue a close event and call Run. Everything must be set
// before Run, which copies config and profile into a new host. Engine state is sampled from the
// draw callback, while the run is still going.
struct Mode {
    int width;
    int height;
    int depth;
};

struct ModeChoiceCase {
    const char* what;
    int gameWidth;
    int gameHeight;
    std::vector<Mode> modes;
    // A chosen size of 0 x 0 means that no mode was accepted.
    int chosenWidth;
    int chosenHeight;
    int modesSeen;  // the enumeration stops at an exact match
};

TEST(DisplayModeChoice, TakesAnExactMatchOrTheSmallestModeThatHoldsTheGame) {
    // With a 700 x 500 game, 640x480 is taken first although it is too small, 800x600 then
    // replaces it because it holds the game, and 1024x768 does not, being larger than needed. None
    // of these is exact, so all three are seen.
    const std::vector<ModeChoiceCase> cases = {
        {"exact match stops the search",
         640,
         480,
         {{800, 600, 16}, {640, 480, 16}, {1024, 768, 16}},
         640,
         480,
         2},
        {"a fitting mode replaces the first",
         700,
         500,
         {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}},
         800,
         600,
         3},
        {"nothing fits: the first stays", 700, 500, {{640, 480, 16}, {512, 384, 16}}, 640, 480, 2},
        {"larger one way, smaller the other: kept",
         640,
         480,
         {{1024, 768, 16}, {800, 900, 16}},
         1024,
         768,
         2},
        {"a fitting best is never replaced by one that does not fit",
         700,
         500,
         {{800, 600, 16}, {1600, 400, 16}},
         800,
         600,
         2},
        {"other depths and invalid depths are skipped", 640, 480, {{640, 480, 32}, {640, 480, 8}}, 0, 0, 2},
    };
    for (const ModeChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Tesmar is a global, so it is destroyed and built again in place. Otherwise the view size
        // left by the previous case would count as the best mode so far.
        Tesmar.~WinDX();
        new (&Tesmar) WinDX();
        Tesmar.gameWidth = c.gameWidth;
        Tesmar.gameHeight = c.gameHeight;
        // Only modes of this depth are candidates, which is why the last case, with 32 and 8 bits,
        // chooses nothing.
        Tesmar.colorDepth = 16;
        int seen = 0;
        for (const Mode& mode : c.modes) {
            DDSURFACEDESC2 desc{};
            desc.dwWidth = static_cast<DWORD>(mode.width);
            desc.dwHeight = static_cast<DWORD>(mode.height);
            desc.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(mode.depth);
            // Counted before the call, so the mode that ends the search is included: an exact
            // match in second place gives 2.
            ++seen;
            if (ChooseDisplayModeCallback(&desc, nullptr) == DDENUMRET_CANCEL) {
                break;
            }
        }
        EXPECT_EQ(Tesmar.viewWidth, c.chosenWidth);
        EXPECT_EQ(Tesmar.viewHeight, c.chosenHeight);
        EXPECT_EQ(seen, c.modesSeen);
    }
}

struct DisplayRunCase {
    const char* what;
    uint32_t flags;
    host::DisplayMode desktop;
    std::vector<host::DisplayMode> modes;
    // The full log line, which ties size, depth, refresh rate and exclusive or nonexclusive use
    // together in one check.
    const char* chosenLine;
    int depth;
};

class DisplayModeRun : public DirectXRun {};

TEST_F(DisplayModeRun, SetsTheChosenModeOrTheDesktopDepth) {
    // In the first case 16 bits are asked for but only 32-bit modes exist. At 32 bits, 640x480
    // cannot hold 700 x 500, so 800x600 is expected. The window cases keep the desktop's size and
    // refresh rate, and differ in whether VIDEO_16BIT asks for another depth.
    const std::vector<DisplayRunCase> cases = {
        {"full screen, only 32-bit modes: 24 then 32 are tried",
         VIDEO_FULLSCREEN | VIDEO_16BIT,
         {1024, 768, 16, 60},
         {{640, 480, 32, 60}, {800, 600, 32, 60}},
         "WinDX: Chosen display mode: 800x600 32-bit 60Hz exclusive.",
         32},
        {"full screen, 700 x 500 on the default list",
         VIDEO_FULLSCREEN | VIDEO_16BIT,
         {1024, 768, 16, 60},
         host::HeadlessConfig::DefaultDisplayModes(),
         "WinDX: Chosen display mode: 800x600 16-bit 60Hz exclusive.",
         16},
        {"window at 16 bits on a 32-bit desktop: the desktop is switched",
         VIDEO_WINDOWED | VIDEO_16BIT,
         {1024, 768, 32, 75},
         {{1024, 768, 16, 75}, {1024, 768, 32, 75}},
         "WinDX: Chosen display mode: 1024x768 16-bit 75Hz nonexclusive.",
         16},
        {"window at the desktop's depth: nothing changes",
         VIDEO_WINDOWED,
         {1024, 768, 32, 60},
         {{1024, 768, 16, 60}, {1024, 768, 32, 60}},
         "WinDX: Chosen display mode: 1024x768 32-bit 60Hz nonexclusive.",
         32},
    };
    for (const DisplayRunCase& c : cases) {
        SCOPED_TRACE(c.what);
        // This also empties the event list. At appends to it, so the close events of earlier cases
        // would otherwise pile up.
        config = {};
        config.desktop = c.desktop;
        config.displayModes = c.modes;
        InitializeWith(c.flags, 700, 500);
        At(2000, PlainEvent(host::EventType::CloseRequested));
        int depthWhileRunning = 0;
        // The depth is read while the game draws, not after Run has returned. It starts at 0, so a
        // run that never draws fails the check. The callback holds a reference to a local of this
        // loop pass and must not be called once the pass is over.
        dxgame::draw = [&depthWhileRunning] { depthWhileRunning = Tesmar.GetDepth(); };
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(Contains(Log(), c.chosenLine)) << ::testing::PrintToString(Log());
        EXPECT_EQ(depthWhileRunning, c.depth);
    }
}

TEST_F(DisplayModeRun, NoModeOfAnyDepthFailsTheStart) {
    // The mode is large enough for 700 x 500, so its depth of 8 bits is the only reason to refuse
    // it.
    config.displayModes = {{1024, 768, 8, 60}};
    config.boxAnswers = {host::BoxAnswer::Yes, host::BoxAnswer::Yes};
    InitializeWith(VIDEO_FULLSCREEN | VIDEO_16BIT, 700, 500);
    At(2000, PlainEvent(host::EventType::CloseRequested));
    Run();
    const std::vector<std::string> log = Log();
    EXPECT_TRUE(Contains(log, "Tesmar Error: SETMODE_FAILED (Unable to set screen mode)"));
    EXPECT_TRUE(Contains(log, "WinDX: DirectDraw init failed."));
    // Without surfaces the Direct3D and input steps still run and fail or pass on their own.
    EXPECT_TRUE(Contains(log, "WinDX: Direct3D init failed."));
}

struct DeviceCase {
    const char* what;
    std::vector<std::string> offered;
    bool softwareOnly;
    const GUID* chosen;  // null: none
    // Includes the device at which the callback cancelled, if it did.
    int devicesSeen;
};

// Builds a descriptor with nothing but the device GUID filled in. A name outside the table leaves
// the GUID zeroed.
D3DDEVICEDESC7 DescribeType(const std::string& name) {
    D3DDEVICEDESC7 desc{};
    const std::pair<const char*, const GUID*> types[] = {{"RGB", &IID_IDirect3DRGBDevice},
                                                         {"HAL", &IID_IDirect3DHALDevice},
                                                         {"TnLHAL", &IID_IDirect3DTnLHalDevice},
                                                         {"MMX", &IID_IDirect3DMMXDevice},
                                                         {"Null", &IID_IDirect3DNullDevice}};
    for (const auto& [typeName, guid] : types) {
        if (name == typeName) {
            desc.deviceGUID = *guid;
        }
    }
    return desc;
}

TEST(DeviceChoice, EndsAtTnLHalAndTakesSoftwareOnlyWhenAsked) {
    // In the first case TnLHAL cancels the search at the third device, so MMX is not offered. With
    // software only, TnLHAL is passed over without cancelling and RGB stays chosen. The third case
    // shows that the order of the offers matters: an RGB device listed after HAL wins even when
    // software was not asked for.
    const std::vector<DeviceCase> cases = {
        {"RGB, HAL, TnL HAL", {"RGB", "HAL", "TnLHAL", "MMX"}, false, &IID_IDirect3DTnLHalDevice, 3},
        {"software only", {"RGB", "HAL", "TnLHAL"}, true, &IID_IDirect3DRGBDevice, 3},
        {"a later RGB replaces HAL", {"HAL", "RGB"}, false, &IID_IDirect3DRGBDevice, 2},
        {"MMX and the null device are never chosen", {"Null", "MMX"}, false, nullptr, 2},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tesmar.~WinDX();
        new (&Tesmar) WinDX();
        Tesmar.softwareOnly = c.softwareOnly;
        int seen = 0;
        for (const std::string& name : c.offered) {
            D3DDEVICEDESC7 desc = DescribeType(name);
            ++seen;
            if (ChooseDeviceCallback(nullptr, nullptr, &desc, nullptr) == D3DENUMRET_CANCEL) {
                break;
            }
        }
        // A null entry is compared as an empty GUID, so the pointer is not followed.
        EXPECT_EQ(Tesmar.chosenDeviceGuid, c.chosen != nullptr ? *c.chosen : GUID{});
        EXPECT_EQ(seen, c.devicesSeen);
    }
}

TEST(ZBufferChoice, TakesTheFirst16BitFormatOrElseTheLast) {
    // From 24, 16, 32 the search stops at 16. From 24, 32 no entry stops it, and the last one, 32,
    // remains.
    const std::vector<std::pair<std::vector<DWORD>, DWORD>> cases = {
        {{24, 16, 32}, 16}, {{24, 32}, 32}, {{16}, 16}};
    for (const auto& [depths, chosen] : cases) {
        // Only the format is reset here, not the whole engine, so that a depth found by the
        // previous case cannot pass for this one's result.
        Tesmar.zBufferFormat = {};
        for (const DWORD depth : depths) {
            DDPIXELFORMAT format{};
            format.dwZBufferBitDepth = depth;
            if (ChooseZBufferFormatCallback(&format, nullptr) == D3DENUMRET_CANCEL) {
                break;
            }
        }
        EXPECT_EQ(Tesmar.zBufferFormat.dwZBufferBitDepth, chosen);
    }
}

struct DeviceRunCase {
    const char* what;
    std::vector<std::string> deviceTypes;
    std::vector<int> zBufferDepths;
    uint32_t flags;
    // Must not be null, unlike the chosen GUID of DeviceCase, because the check follows it
    // directly.
    const GUID* created;
    bool zBuffer;
    DWORD zBufferDepth;
};

class DeviceRun : public DirectXRun {};

TEST_F(DeviceRun, CreatesTheMostCapableDeviceWithAZBufferUnlessRgbWasChosen) {
    // The device created can differ from the one the callback picks: MMX is never chosen during
    // enumeration, yet it is the one created for software only when it is offered. Both software
    // cases offer a 16-bit z-buffer and still expect none.
    const std::vector<DeviceRunCase> cases = {
        {"hardware", {"RGB", "HAL", "TnLHAL"}, {24, 16, 32}, 0, &IID_IDirect3DTnLHalDevice, true, 16},
        {"HAL only, z-buffers of 24 and 32 bits", {"HAL"}, {24, 32}, 0, &IID_IDirect3DHALDevice, true, 32},
        {"software only: MMX, no z-buffer",
         {"RGB", "HAL", "TnLHAL", "MMX"},
         {16},
         VIDEO_SOFTWAREONLY,
         &IID_IDirect3DMMXDevice,
         false,
         0},
        {"software only without MMX: RGB",
         {"RGB", "HAL", "TnLHAL"},
         {16},
         VIDEO_SOFTWAREONLY,
         &IID_IDirect3DRGBDevice,
         false,
         0},
    };
    for (const DeviceRunCase& c : cases) {
        SCOPED_TRACE(c.what);
        config = {};
        // Settings a case does not name return to their defaults, so no device list or depth
        // carries over.
        profile = {};
        profile.deviceTypes = c.deviceTypes;
        profile.zBufferDepths = c.zBufferDepths;
        InitializeWith(VIDEO_WINDOWED | VIDEO_16BIT | c.flags, 320, 240);
        At(2000, PlainEvent(host::EventType::CloseRequested));
        GUID created{};
        bool zBuffer = false;
        DWORD zBufferDepth = 0;
        int maxTexture = 0;
        dxgame::draw = [&] {
            D3DDEVICEDESC7 desc{};
            // The device itself is asked for its GUID, since the chosen GUID would not show that
            // MMX was created in place of RGB.
            if (Tesmar.device3D != nullptr && SUCCEEDED(Tesmar.device3D->GetCaps(&desc))) {
                created = desc.deviceGUID;
            }
            zBuffer = Tesmar.zBufferAttached;
            // A format alone does not prove that a buffer exists, so its depth counts only when
            // there is a z-buffer surface. Otherwise 0 is reported, as the software cases expect.
            zBufferDepth = Tesmar.zBuffer != nullptr ? Tesmar.zBufferFormat.dwZBufferBitDepth : 0;
            maxTexture = Tesmar.maxTextureWidth;
        };
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(created, *c.created);
        EXPECT_EQ(zBuffer, c.zBuffer);
        EXPECT_EQ(zBufferDepth, c.zBufferDepth);
        // The same limit is expected for hardware and software devices, as no case changes it in
        // the profile.
        EXPECT_EQ(maxTexture, 1024);
    }
}

}  // namespace
