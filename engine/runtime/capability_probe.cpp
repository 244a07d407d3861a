// The start-up capability probe: the speed of the screen blur and of stretched blits, and one
// test draw per special blend mode on a known background, read back and compared, which switches
// on the renderer's work-around for each mode the device draws wrongly.
#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/win32/win32.h"

namespace {

// Draws small test images over a plain background, compares one pixel read back with the colour
// expected, and records the outcome in the engine's work-around fields. The blur is timed first,
// while stretched blits are timed after the blend tests. Passes clears a mode's field before
// drawing, so TestCapabilities can set it only once the test has returned. The tests draw on the
// real screen, which is why the engine stays in its testing state until the screen has been
// cleared at the end.
constexpr int kTolerance = 24;

// One blend test. The setting is a pointer to a member, so the same routine can clear whichever
// work-around field belongs to the mode. The image is borrowed and must outlive the test.
struct BlendTest {
    int32_t WinDX::*setting;
    int background;
    int flags;
    bool colored;
    ImageQ* image;
    int expected[3];
};

bool Passes(WinDX& engine, const BlendTest& test) {
    engine.FillScreen(CornerColors(test.background, test.background, test.background, 255));
    // The work-around is off while the mode is tried, so the pixel shows what the device does
    // unaided. A mode that passes is left at 0.
    engine.*test.setting = 0;
    engine.SetDrawFlags(test.flags);
    if (test.colored) {
        engine.SetDrawColor(CornerColors(255, 255, 255, 128));
    }
    engine.DrawImage(test.image, 0, 0);
    int rgb[3] = {0, 0, 0};
    engine.AccessPixels(VIEWPORT);
    engine.ReadPixelRGB(0, 0, &rgb[0], &rgb[1], &rgb[2]);
    engine.EndPixelAccess();
    for (int k = 0; k < 3; ++k) {
        // Each channel may be off by 24 either way, which leaves room for rounding and for 16-bit
        // colour. An expected 192 accepts 168 to 216, so a half-transparent red drawn opaque, at
        // 255, still fails.
        if (rgb[k] < test.expected[k] - kTolerance || rgb[k] > test.expected[k] + kTolerance) {
            return false;
        }
    }
    return true;
}

double MillisecondsPerStretch(WinDX& engine, ImageQ* image, int right, int bottom, int count) {
    const int64_t start = GetTicks();
    for (int i = 0; i < count; ++i) {
        engine.DrawImageStretched(image, 0, 0, right, bottom);
    }
    // Ticks become milliseconds before the division by the count: 250000 ticks at 10000000 a
    // second are 25 ms, or 1 ms each over 25 draws.
    return static_cast<double>(GetTicks() - start) * 1000 / static_cast<double>(GetTickFrequency()) / count;
}

void TestBlurSpeed(WinDX& engine) {
    engine.blurEnabled = true;
    const int64_t start = GetTicks();
    for (int i = 0; i < 10; ++i) {
        engine.BlurScreen(0.51f);
    }
    const double perBlur =
        static_cast<double>(GetTicks() - start) / static_cast<double>(GetTickFrequency()) / 10;
    // The allowance in seconds grows with the screen area: 25 ms a blur at 800 by 600, 16 ms at
    // 640 by 480.
    const double allowed = engine.gameWidth * engine.gameHeight * 0.025 / 480000;
    if (allowed < perBlur) {
        DebugOutput.WriteLine("WinDX: Blur speed test FAILED, blurring disabled.");
        engine.blurEnabled = false;
    } else {
        engine.blurEnabled = true;
    }
}

void TestStretchSpeed(WinDX& engine, ImageQ* image) {
    // These draws are not timed; they keep first-use costs out of the small measurement that
    // follows.
    for (int i = 0; i < 50; ++i) {
        engine.DrawImageStretched(image, 0, 0, 64, 64);
    }
    const double small = MillisecondsPerStretch(engine, image, 64, 64, 25);
    const int width = engine.gameWidth < 400 ? engine.gameWidth : 400;
    const int height = engine.gameHeight < 400 ? engine.gameHeight : 400;
    const double large = MillisecondsPerStretch(engine, image, width, height, 25);
    // A 400 by 400 target has about 39 times the pixels of the 64 by 64 one, yet may take at most
    // ten times as long. With 0.1 ms for the small draw, 1.2 ms for the large one disables
    // stretching.
    if (small * 10 < large) {
        engine.stretchDisabled = 1;
        RECT client{};
        GetClientRect(engine.mainWindow, &client);
        // The unstretched picture is centred in the window: a client area 1024 wide and a game 800
        // wide give an offset of 112.
        engine.viewOffsetX = (client.right - client.left - engine.gameWidth) / 2;
        engine.viewOffsetY = (client.bottom - client.top - engine.gameHeight) / 2;
        engine.viewWidth = engine.gameWidth;
        engine.viewHeight = engine.gameHeight;
    }
}

}  // namespace

void WinDX::TestCapabilities() {
    state = STATE_TESTING;
    TestBlurSpeed(*this);
    ImageQ testImage, testImage2, testAlphaImage, testDDImage;
    testImage.Create(16, 16, false);
    testImage.Fill(255, 0, 0, 255);
    testImage2.Create(16, 16, false);
    testImage2.Fill(192, 128, 64, 255);
    testAlphaImage.Create(16, 16, true);
    testAlphaImage.Fill(255, 0, 0, 255);
    testDDImage.Create(64, 64, false);
    testDDImage.SetOptions(IMGOPT_PLAINSURFACE);
    testDDImage.Fill(255, 0, 0, 255);
    // SetOptions leaves the engine running; the tests still count as testing.
    state = STATE_TESTING;

    // Red is 128 minus 255, held at 0, while green and blue have nothing taken away and stay 128.
    const BlendTest subtractive{
        &WinDX::subtractiveWorkaround, 128, DRAW_SUBTRACTIVE, false, &testImage, {0, 128, 128}};
    const BlendTest others[] = {
        {&WinDX::intensifyWorkaround, 128, DRAW_INTENSIFY, false, &testImage, {255, 128, 128}},
        {&WinDX::ghostWorkaround, 128, DRAW_GHOST, false, &testImage2, {192, 128, 112}},
        {&WinDX::burnWorkaround, 128, DRAW_BURN, false, &testImage2, {64, 128, 144}},
        {&WinDX::softAdditiveWorkaround, 128, DRAW_SOFTADDITIVE, false, &testImage2, {224, 192, 160}},
        {&WinDX::sharpAdditiveWorkaround, 0, DRAW_SHARPADDITIVE, false, &testImage2, {255, 255, 64}},
    };
    const char* failureLines[] = {
        "WinDX: Intensify drawing test FAILED, additive work-around enabled.",
        "WinDX: Ghost drawing test FAILED, alpha work-around enabled.",
        "WinDX: Burn drawing test FAILED, invert+subtract work-around enabled.",
        "WinDX: Soft additive drawing test FAILED, regular addition work-around enabled.",
        "WinDX: Sharp additive drawing test FAILED, regular addition work-around enabled.",
    };
    // White at alpha 128 draws the red image half transparent: 255 and 128 average to about 192, 0
    // and 128 to 64.
    const BlendTest shading{
        &WinDX::alphaShadingWorkaround, 128, DRAW_NORMAL, true, &testImage, {192, 64, 64}};

    if (!Passes(*this, subtractive)) {
        if (fullScreen) {
            ToggleFullScreen();
        }
        // The same test is repeated with an image that has an alpha channel. If that passes the
        // field becomes 1, otherwise 2.
        BlendTest second = subtractive;
        second.image = &testAlphaImage;
        if (!Passes(*this, second)) {
            DebugOutput.WriteLine("WinDX: Subtractive drawing test FAILED, black-alpha work-around enabled.");
            subtractiveWorkaround = 2;
        } else {
            DebugOutput.WriteLine("WinDX: Subtractive drawing test FAILED, 32-bit work-around enabled.");
            subtractiveWorkaround = 1;
        }
    }
    // The tests and their failure lines are matched by index, so a new mode needs a row in both
    // arrays, in the same place, and a higher loop limit.
    for (int i = 0; i < 5; ++i) {
        if (!Passes(*this, others[i])) {
            DebugOutput.WriteLine(failureLines[i]);
            this->*others[i].setting = 1;
        }
    }
    if (!Passes(*this, shading)) {
        BlendTest second = shading;
        second.image = &testAlphaImage;
        if (Passes(*this, second)) {
            DebugOutput.WriteLine("WinDX: Alpha-blend shading test FAILED, 32-bit work-around enabled.");
            alphaShadingWorkaround = 1;
        } else {
            DebugOutput.WriteLine("WinDX: Alpha-blend shading test FAILED, some alpha shading disabled.");
        }
    }
    TestStretchSpeed(*this, &testDDImage);
    ClearScreen();
    state = STATE_RUNNING;
    testImage.Destroy();
    testImage2.Destroy();
    testAlphaImage.Destroy();
    testDDImage.Destroy();
}
