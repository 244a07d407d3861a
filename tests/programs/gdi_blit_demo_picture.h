// The picture gdi_blit_demo draws, shared with the test that checks its captured frames.
#pragma once

#include "platform/win32/windows_types.h"

namespace gdi_blit_demo {

constexpr int ClientWidth = 320;
constexpr int ClientHeight = 240;

// Eight colour bars across the top, a footer below them with a line of text on it.
constexpr int BarHeight = 160;
constexpr COLORREF BarColours[] = {RGB(255, 255, 255), RGB(200, 40, 40), RGB(40, 200, 40), RGB(40, 40, 200),
                                   RGB(255, 128, 0),   RGB(0, 128, 128), RGB(128, 0, 255), RGB(0, 0, 0)};
constexpr int Bars = sizeof BarColours / sizeof BarColours[0];
constexpr COLORREF FooterColour = RGB(16, 32, 64);

constexpr COLORREF TextColour = RGB(255, 255, 0);
constexpr int TextX = 16;
constexpr int TextY = 196;
constexpr const char* Text = "Hello from Tesmar";

// The bar's left edge: bar i covers [BarLeft(i), BarLeft(i + 1)).
constexpr int BarLeft(int bar) {
    return bar * ClientWidth / Bars;
}

// The colour the fills give the point (x, y), the text aside.
constexpr COLORREF FilledColourAt(int x, int y) {
    if (y >= BarHeight) {
        return FooterColour;
    }
    for (int bar = Bars - 1; bar >= 0; --bar) {
        if (x >= BarLeft(bar)) {
            return BarColours[bar];
        }
    }
    return BarColours[0];
}

}  // namespace gdi_blit_demo
