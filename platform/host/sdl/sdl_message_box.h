// The sdl host's message box: a small window of its own, drawn with the platform's system font,
// centred over the game window and kept inside the screen. It does not block: the host runs it
// inside the program's own modal loop, so the game window keeps getting its messages, as under
// Windows' MessageBox.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace host {

class SdlMessageBox {
  public:
    // Opens the box over `parent` (or centred on the screen without one); none where no window can
    // be made (SDL's dummy video driver, say).
    static std::unique_ptr<SdlMessageBox> Open(const BoxRequest& request, SDL_Window* parent);
    ~SdlMessageBox();

    SdlMessageBox(const SdlMessageBox&) = delete;
    SdlMessageBox& operator=(const SdlMessageBox&) = delete;

    uint32_t WindowId() const { return SDL_GetWindowID(window); }
    SDL_Window* Window() const { return window; }
    // An event of the box's own window: keys, the mouse, exposure, its close button.
    void Handle(const SDL_Event& event);
    // Draws the box when its picture is out of date.
    void Refresh();
    // The button chosen, once one is.
    std::optional<BoxAnswer> Answer() const { return answer; }
    // The answer of a box closed without a button: what Escape gives, or the default.
    BoxAnswer ClosedAnswer() const;

    struct Layout;

  private:
    SdlMessageBox(const BoxRequest& request, std::unique_ptr<Layout> layout, SDL_Window* window);

    int ButtonAt(int x, int y) const;
    void Draw();

    BoxRequest request;
    std::unique_ptr<Layout> layout;
    SDL_Window* window = nullptr;
    std::vector<BoxAnswer> answers;
    int focused = 0;   // the button Return presses: the default one at first
    int pressed = -1;  // the button the mouse went down on
    bool stale = true;
    std::optional<BoxAnswer> answer;
};

}  // namespace host
