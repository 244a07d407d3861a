// The box's layout (text wrapped to a readable width beside its icon, a row of buttons below),
// its placement over the parent inside the screen's usable area, its drawing and its keys and
// clicks: Return presses the focused button (the default one at first), Escape gives the answer
// Escape gives in Windows, Tab and the arrow keys move the focus.
#include "platform/host/sdl/sdl_message_box.h"

#include <algorithm>
#include <string_view>

#include "platform/gdi/system_font.h"
#include "platform/host/box_buttons.h"

namespace host {
namespace {

// Turns a box request into a window it paints itself, and that window's events into one answer.
// Open measures everything once into a Layout, which painting and hit testing both read, so a
// button is clickable exactly where it is drawn. Handle changes only state (the answer, the focus,
// the pressed button, the stale flag), and Refresh repaints when that flag is set, so it has to be
// called after events. Button rectangles and answers are parallel lists built from ButtonsOf, and
// the focused and pressed indexes refer to both.
constexpr int Margin = 16;
constexpr int IconSize = 32;
constexpr int IconGap = 12;
constexpr int MaxTextWidth = 480;
constexpr int ButtonHeight = 26;
// A floor, not a fixed width: Open adds 24 pixels to a label's width, so labels wider than 56
// pixels get a larger button.
constexpr int ButtonMinWidth = 80;
constexpr int ButtonGap = 8;
constexpr int LineGap = 2;

struct Colour {
    uint8_t r, g, b;
};

constexpr Colour Background{240, 240, 240};
constexpr Colour TextColour{20, 20, 20};
constexpr Colour ButtonFace{225, 225, 225};
constexpr Colour ButtonPressed{204, 228, 247};
constexpr Colour ButtonBorder{173, 173, 173};
constexpr Colour FocusBorder{0, 120, 215};

// Sums the same advances by which Write moves, so centring worked out from this width matches the
// drawn text. The cast keeps bytes above 127 from turning negative where char is signed.
int TextWidth(const gdi_internal::SystemFont& font, std::string_view text) {
    int width = 0;
    for (char c : text) {
        width += font.GlyphFor(static_cast<unsigned char>(c)).advance;
    }
    return width;
}

// Breaks each line of `text` at spaces so that no line is wider than `limit`; a word wider than
// the limit stands on a line of its own.
std::vector<std::string> WrapText(const gdi_internal::SystemFont& font, const std::string& text, int limit) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The <= lets empty text pass once and give one empty line, and text ending in a newline give
    // a last empty line, so the result always has an entry.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line;
        size_t word = start;
        while (word < end) {
            size_t wordEnd = text.find(' ', word);
            // The next space may lie beyond this line's newline, so the word is cut at the line's
            // end.
            if (wordEnd == std::string::npos || wordEnd > end) {
                wordEnd = end;
            }
            // Two spaces in a row give an empty piece, which keeps the double space inside a line;
            // spaces at the start of a line are dropped.
            const std::string piece = text.substr(word, wordEnd - word);
            const std::string joined = line.empty() ? piece : line + " " + piece;
            // With glyphs 10 wide and a limit of 80, "one two three" becomes "one two" (70) and
            // "three", as all three words need 130. The test for an empty line stops an overlong
            // first word from leaving a blank line above it.
            if (!line.empty() && TextWidth(font, joined) > limit) {
                lines.push_back(line);
                line = piece;
            } else {
                line = joined;
            }
            word = wordEnd + 1;
        }
        lines.push_back(line);
        // Steps over the newline; after the last line this is one past the text's size, which ends
        // the loop.
        start = end + 1;
    }
    return lines;
}

// Zero means no icon. Open and Draw both test for it, so a new icon kind without a case here gets
// neither space nor a drawing.
char IconSymbol(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return 'X';
        case BoxIcon::Warning:
            return '!';
        case BoxIcon::Question:
            return '?';
        case BoxIcon::Information:
            return 'i';
        default:
            return 0;
    }
}

Colour IconColour(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::Error:
            return {200, 40, 40};
        case BoxIcon::Warning:
            return {230, 160, 0};
        default:
            return {30, 100, 200};
    }
}

std::string_view LabelOf(BoxAnswer answer) {
    return answer == BoxAnswer::Ok ? std::string_view("OK") : NameOfAnswer(answer);
}

// The usable area of the screen the parent is on (or the first screen).
SDL_Rect UsableBounds(SDL_Window* parent) {
    // SDL reports a failed lookup as a negative index, which becomes the first display.
    const int display = parent != nullptr ? std::max(0, SDL_GetWindowDisplayIndex(parent)) : 0;
    SDL_Rect bounds{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0) {
        SDL_GetDisplayBounds(display, &bounds);
    }
    return bounds;
}

}  // namespace

// Measurements in window coordinates, filled by Open before the window exists. The font is
// borrowed, not owned, and the icon rectangle stays empty when the request has no icon.
struct SdlMessageBox::Layout {
    const gdi_internal::SystemFont* font = nullptr;
    std::vector<std::string> lines;
    int lineHeight = 0;
    int textLeft = Margin;
    int textTop = Margin;
    SDL_Rect icon{};
    std::vector<SDL_Rect> buttons;
    int width = 0;
    int height = 0;
};

std::unique_ptr<SdlMessageBox> SdlMessageBox::Open(const BoxRequest& request, SDL_Window* parent) {
    const gdi_internal::SystemFont* font = gdi_internal::SystemFont::Get();
    if (font == nullptr) {
        return nullptr;
    }
    auto layout = std::make_unique<Layout>();
    layout->font = font;
    const SDL_Rect screen = UsableBounds(parent);
    // A screen 1920 wide gives the full 480, one 400 wide gives 400 - 92 = 308, and the limit
    // never falls below 160. Room for the icon is taken off even when there is none.
    const int textLimit =
        std::min(MaxTextWidth, std::max(160, screen.w - 2 * Margin - IconSize - IconGap - 16));
    layout->lines = WrapText(*font, request.text, textLimit);
    layout->lineHeight = font->CellHeight() + LineGap;
    const bool hasIcon = IconSymbol(request.icon) != 0;
    if (hasIcon) {
        layout->icon = {Margin, Margin, IconSize, IconSize};
        layout->textLeft = Margin + IconSize + IconGap;
    }
    int textWidth = 0;
    for (const std::string& line : layout->lines) {
        textWidth = std::max(textWidth, TextWidth(*font, line));
    }
    const int textHeight = static_cast<int>(layout->lines.size()) * layout->lineHeight;
    const int contentHeight = std::max(textHeight, hasIcon ? IconSize : 0);
    layout->textTop = Margin + std::max(0, (contentHeight - textHeight) / 2);

    const std::vector<BoxAnswer> answers = ButtonsOf(request.buttons);
    int rowWidth = 0;
    std::vector<int> widths;
    for (BoxAnswer a : answers) {
        widths.push_back(std::max(ButtonMinWidth, TextWidth(*font, LabelOf(a)) + 24));
        // The gap is counted from the second button on, so three buttons of 80 make a row of 256.
        rowWidth += widths.back() + (widths.size() > 1 ? ButtonGap : 0);
    }
    layout->width = std::max({layout->textLeft + textWidth + Margin, rowWidth + 2 * Margin, 220});
    const int buttonTop = Margin + contentHeight + 20;
    // A lone 80 wide button in a box of the minimum width, 220, starts at 70.
    int x = (layout->width - rowWidth) / 2;
    for (int w : widths) {
        layout->buttons.push_back({x, buttonTop, w, ButtonHeight});
        x += w + ButtonGap;
    }
    layout->height = buttonTop + ButtonHeight + Margin;

    // Centred over the parent (or the screen), then moved inside the screen's usable area.
    SDL_Rect over = screen;
    // A hidden parent is no useful place to centre on, so the screen's area is kept.
    if (parent != nullptr && (SDL_GetWindowFlags(parent) & SDL_WINDOW_SHOWN) != 0) {
        SDL_GetWindowPosition(parent, &over.x, &over.y);
        SDL_GetWindowSize(parent, &over.w, &over.h);
    }
    // On a screen 1920 wide, a 300 wide box over a 200 wide parent at 1800 would start at 1750 and
    // is moved to 1620. The inner max keeps the upper bound from dropping below the lower one,
    // which std::clamp forbids; a box too wide for the screen starts at its left edge.
    const int left = std::clamp(over.x + (over.w - layout->width) / 2, screen.x,
                                std::max(screen.x, screen.x + screen.w - layout->width));
    const int top = std::clamp(over.y + (over.h - layout->height) / 2, screen.y,
                               std::max(screen.y, screen.y + screen.h - layout->height));
    SDL_Window* window = SDL_CreateWindow(request.caption.c_str(), left, top, layout->width, layout->height,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    if (window == nullptr) {
        return nullptr;
    }
    if (parent != nullptr) {
        SDL_SetWindowModalFor(window, parent);
    }
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);  // where no window manager hands the focus to a new window
    return std::unique_ptr<SdlMessageBox>(new SdlMessageBox(request, std::move(layout), window));
}

// Inside the body, layout names the parameter, already emptied by the move, and not the member.
SdlMessageBox::SdlMessageBox(const BoxRequest& request, std::unique_ptr<Layout> layout, SDL_Window* window)
    : request(request), layout(std::move(layout)), window(window), answers(ButtonsOf(request.buttons)) {
    const BoxAnswer preferred = DefaultAnswer(request);
    const auto it = std::find(answers.begin(), answers.end(), preferred);
    // Falls back to the first button when the default answer is not among those shown.
    focused = it != answers.end() ? static_cast<int>(it - answers.begin()) : 0;
}

SdlMessageBox::~SdlMessageBox() {
    SDL_DestroyWindow(window);
}

// Closing the window must always give an answer, so the default one stands in where the buttons
// have no escape answer. The Escape key does nothing in that case.
BoxAnswer SdlMessageBox::ClosedAnswer() const {
    return EscapeAnswer(request.buttons).value_or(DefaultAnswer(request));
}

// Gives -1 outside all buttons. Right and bottom edges do not count: a button at 70 with width 80
// covers 70 to 149.
int SdlMessageBox::ButtonAt(int x, int y) const {
    const SDL_Point point{x, y};
    for (size_t i = 0; i < layout->buttons.size(); ++i) {
        if (SDL_PointInRect(&point, &layout->buttons[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Does not check which window an event belongs to, so the caller must pass only this box's events.
void SdlMessageBox::Handle(const SDL_Event& event) {
    const int count = static_cast<int>(answers.size());
    switch (event.type) {
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                case SDLK_SPACE:
                    answer = answers[static_cast<size_t>(focused)];
                    break;
                case SDLK_ESCAPE:
                    if (const std::optional<BoxAnswer> escape = EscapeAnswer(request.buttons)) {
                        answer = *escape;
                    }
                    break;
                case SDLK_TAB:
                case SDLK_RIGHT:
                case SDLK_LEFT: {
                    const bool back =
                        event.key.keysym.sym == SDLK_LEFT ||
                        (event.key.keysym.sym == SDLK_TAB && (event.key.keysym.mod & KMOD_SHIFT));
                    // Adds count - 1 rather than subtracting 1, since % of a negative number is
                    // negative in C++. With three buttons, back from 0 gives 2 and forward from 2
                    // gives 0.
                    focused = (focused + (back ? count - 1 : 1)) % count;
                    stale = true;
                    break;
                }
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // Pressing only arms a button and moves the focus to it; a press elsewhere stores
                // -1 and leaves the focus alone.
                pressed = ButtonAt(event.button.x, event.button.y);
                if (pressed >= 0) {
                    focused = pressed;
                }
                stale = true;
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) {
                // The answer needs the release over the button that was pressed, so dragging off
                // it cancels the click.
                if (pressed >= 0 && ButtonAt(event.button.x, event.button.y) == pressed) {
                    answer = answers[static_cast<size_t>(pressed)];
                }
                pressed = -1;
                stale = true;
            }
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                answer = ClosedAnswer();
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                       event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                stale = true;
            }
            break;
        default:
            break;
    }
}

// Several events handled before one call cost a single redraw.
void SdlMessageBox::Refresh() {
    if (stale) {
        Draw();
        stale = false;
    }
}

namespace {

void Fill(SDL_Surface* surface, const SDL_Rect& rect, Colour c) {
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, c.r, c.g, c.b));
}

// The strips lie inside the rectangle, so the thicker focus frame does not make a button larger.
void Frame(SDL_Surface* surface, const SDL_Rect& rect, Colour c, int thickness) {
    Fill(surface, {rect.x, rect.y, rect.w, thickness}, c);
    Fill(surface, {rect.x, rect.y + rect.h - thickness, rect.w, thickness}, c);
    Fill(surface, {rect.x, rect.y, thickness, rect.h}, c);
    Fill(surface, {rect.x + rect.w - thickness, rect.y, thickness, rect.h}, c);
}

// The position is the top left of the first character's cell; each glyph's own left and top
// offsets are added to it.
void Write(SDL_Surface* surface, const gdi_internal::SystemFont& font, int x, int y, std::string_view text,
           Colour c) {
    const uint32_t pixel = SDL_MapRGB(surface->format, c.r, c.g, c.b);
    for (char ch : text) {
        const gdi_internal::Glyph& glyph = font.GlyphFor(static_cast<unsigned char>(ch));
        for (int row = 0; row < glyph.height; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                // Coverage is stored row by row. Any value but zero paints a solid pixel, with no
                // blending.
                if (glyph.coverage[static_cast<size_t>(row) * glyph.width + column] != 0) {
                    const SDL_Rect dot{x + glyph.left + column, y + glyph.top + row, 1, 1};
                    SDL_FillRect(surface, &dot, pixel);
                }
            }
        }
        x += glyph.advance;
    }
}

void DrawIcon(SDL_Surface* surface, const gdi_internal::SystemFont& font, const SDL_Rect& area,
              BoxIcon icon) {
    const Colour colour = IconColour(icon);
    const float radius = area.w / 2.0f;
    for (int y = 0; y < area.h; ++y) {
        for (int x = 0; x < area.w; ++x) {
            // Measures from pixel centres. With radius 16, the corner pixel gives 15.5² + 15.5² =
            // 480.5, above 256, and stays background.
            const float dx = x + 0.5f - radius, dy = y + 0.5f - radius;
            if (dx * dx + dy * dy <= radius * radius) {
                Fill(surface, {area.x + x, area.y + y, 1, 1}, colour);
            }
        }
    }
    // The closing zero makes this a one character string for the string_view parameters.
    const char symbol[2] = {IconSymbol(icon), 0};
    Write(surface, font, area.x + (area.w - TextWidth(font, symbol)) / 2,
          area.y + (area.h - font.CellHeight()) / 2, symbol, {255, 255, 255});
}

}  // namespace

void SdlMessageBox::Draw() {
    // Fetched anew for each drawing, because SDL invalidates a window's surface when its size
    // changes.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) {
        return;
    }
    const gdi_internal::SystemFont& font = *layout->font;
    Fill(surface, {0, 0, surface->w, surface->h}, Background);
    if (IconSymbol(request.icon) != 0) {
        DrawIcon(surface, font, layout->icon, request.icon);
    }
    for (size_t i = 0; i < layout->lines.size(); ++i) {
        Write(surface, font, layout->textLeft, layout->textTop + static_cast<int>(i) * layout->lineHeight,
              layout->lines[i], TextColour);
    }
    for (size_t i = 0; i < layout->buttons.size(); ++i) {
        const SDL_Rect& button = layout->buttons[i];
        const bool isFocused = static_cast<int>(i) == focused;
        // The shade follows the armed button until the release, even while the pointer is
        // elsewhere.
        Fill(surface, button, static_cast<int>(i) == pressed ? ButtonPressed : ButtonFace);
        Frame(surface, button, isFocused ? FocusBorder : ButtonBorder, isFocused ? 2 : 1);
        const std::string_view label = LabelOf(answers[i]);
        Write(surface, font, button.x + (button.w - TextWidth(font, label)) / 2,
              button.y + (button.h - font.CellHeight()) / 2, label, TextColour);
    }
    // Nothing painted above reaches the screen before this call.
    SDL_UpdateWindowSurface(window);
}

}  // namespace host
