// A 32-bit windowed game that shows the clipboard test's picture of coloured cells until it is ended
// from outside; CLIPBOARD_GAME_SIZE=large makes it 1024 x 768 (else 320 x 240). Print Screen puts
// the picture on the clipboard as in any game.
#include <cstdlib>
#include <cstring>

#include "clipboard_game_picture.h"
#include "engine/runtime/windx.h"

namespace {

int width = 320;
int height = 240;

}  // namespace

void GameInit() {
    const char* size = std::getenv("CLIPBOARD_GAME_SIZE");
    if (size != nullptr && std::strcmp(size, "large") == 0) {
        width = 1024;
        height = 768;
    }
    Tesmar.Initialize("Clipboard Game", VIDEO_32BIT | VIDEO_WINDOWED | RUN_NOCONFIRMQUIT | RUN_BACKGROUND,
                      width, height, 30);
}

void GameRun() {}

void GameDraw() {
    using clipboard_game::CellSize;
    for (int y = 0; y < height; y += CellSize) {
        for (int x = 0; x < width; x += CellSize) {
            const uint32_t colour = clipboard_game::ColourAt(x, y);
            Tesmar.ColorFill(static_cast<int>(colour >> 16), static_cast<int>(colour >> 8 & 0xFF),
                             static_cast<int>(colour & 0xFF), x, y, x + CellSize, y + CellSize);
        }
    }
}
