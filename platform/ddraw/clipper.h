// A DirectDraw clipper: a list of rectangles, or a window whose client area limits blits.
#pragma once

#include <vector>

#include "platform/ddraw/ddraw.h"

namespace ddraw_internal {

class Clipper final : public IDirectDrawClipper {
  public:
    Clipper() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT SetClipList(LPRGNDATA clipList, DWORD flags) override;
    HRESULT GetClipList(LPRECT clipTo, LPRGNDATA clipList, LPDWORD size) override;
    HRESULT SetHWnd(DWORD flags, HWND window) override;
    HRESULT GetHWnd(HWND* window) override;

    // The rectangles of a surface of the given bounds that a blit may write: the clip list, or
    // the client area of the window, each cut to the bounds. Null when there is nothing to clip by.
    bool ClipRects(const RECT& bounds, std::vector<RECT>& rects) const;
    HWND Window() const { return window; }

  private:
    ~Clipper() override = default;

    std::vector<RECT> list;
    bool hasList = false;
    HWND window = nullptr;
};

}  // namespace ddraw_internal
