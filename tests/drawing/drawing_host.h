// The screen the drawing tests draw on: a DirectDraw object on a fresh headless host, a back buffer
// of a chosen size and format with an optional z-buffer, and the Direct3D device on it, set into a
// fresh Tesmar as the DirectX start-up would. The DirectX half's own methods (back-buffer lock,
// scenes, blits, fills, presentation) are answered by a small stand-in that does what they do.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/drawing/draw_state.h"
#include "engine/media/image.h"
#include "engine/runtime/windx.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"

namespace drawing_test {

struct ScreenOptions {
    int width = 64;
    int height = 64;
    int depth = 16;  // 16 (565, or 555 with rgb555) or 32
    bool rgb555 = false;
    bool zBuffer = false;
    bool direct3D = true;
    std::set<std::string, std::less<>> quirks;
    host::Direct3DProfile textureRules;
};

// Builds the screen into Tesmar; Release undoes it. Images made in between must be destroyed first.
void SetUpScreen(const ScreenOptions& options);
void ReleaseScreen();
host::HeadlessHost& Host();

// The back buffer's pixel at (x, y), read through the engine's pixel access.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb ScreenPixel(int x, int y);
// Ends the open scene as presentation would, so that the back buffer can be read.
void FinishScene();

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { SetUpScreen(options); }
    void TearDown() override { ReleaseScreen(); }
    ScreenOptions options;
};

inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

}  // namespace drawing_test
