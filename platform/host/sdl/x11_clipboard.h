// The desktop's clipboard for pictures on X11 (XWayland included): the window's program owns the
// CLIPBOARD selection with the last picture put on it and serves it as image/png and image/bmp to
// any program that asks, large pictures through the INCR protocol, until another program takes the
// selection.
//
// It answers on an X connection and thread of its own, so a paste never waits for the game loop and
// the game loop never waits for a paste. SDL2's own clipboard carries text only.
#pragma once

#include <memory>

#include "platform/host/host.h"

struct SDL_Window;

namespace host {

class X11Clipboard {
  public:
    // Serves on the display of `window`; none when SDL does not run the window on X11.
    static std::unique_ptr<X11Clipboard> ForWindow(SDL_Window* window);
    ~X11Clipboard();

    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // Takes the selection with this picture (encoded at once; the view need not outlive the call).
    void Offer(const PixelView& picture);

    struct Connection;

  private:
    explicit X11Clipboard(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection;
};

}  // namespace host
