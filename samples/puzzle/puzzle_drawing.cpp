// Draws the puzzle game: the star background turning about the screen's centre, the well and the
// score box in corner-coloured rectangles edged by animated lightning, the pieces (the falling triple
// pulsing, vanishing pieces growing and fading), the score, and over a darkened board the flickering
// game-over text.
#include "samples/puzzle/puzzle_drawing.h"

#include <cmath>
#include <cstdio>

#include "engine/drawing/draw_state.h"
#include "engine/runtime/windx.h"
#include "samples/puzzle/bitmap_font.h"
#include "samples/puzzle/puzzle_assets.h"
#include "samples/puzzle/puzzle_rules.h"

namespace {

constexpr int CellPixels = 64;
constexpr int EdgeFrameWidth = 32;
constexpr int EdgeFrameHeight = 128;
constexpr int EdgeFrames = 4;
constexpr float EdgeWidth = 10.0f;
constexpr float UnsetCentre = -99999.0f;  // the tiling turns about the engine's default centre

struct Edge {
    int x1, y1, x2, y2, period;
};

// The well: open at the top; the right edge ends at x 517.
constexpr Edge WellEdges[] = {
    {120, 20, 120, 836, 6},
    {520, 20, 517, 836, 7},
    {120, 836, 520, 836, 8},
};
// The score box; its right edge ends at x 967.
constexpr Edge ScoreBoxEdges[] = {
    {630, 100, 970, 100, 6},
    {630, 100, 630, 270, 7},
    {970, 100, 967, 270, 8},
    {630, 270, 970, 270, 9},
};

void DrawEdges(const Edge* edges, int count) {
    for (int i = 0; i < count; ++i) {
        const Edge& e = edges[i];
        DrawZapLine(e.x1, e.y1, e.x2, e.y2, EdgeWidth, DRAW_BURN, e.period);
    }
}

bool IsFallingTriplePiece(int index) {
    if (pieces[index].landed) {
        return false;
    }
    for (const int32_t member : activeTriple) {
        if (member == index) {
            return true;
        }
    }
    return false;
}

void DrawScore() {
    char text[32];
    std::snprintf(text, sizeof text, "Score: %d", score);
    font.DrawText(DRAW_ADDITIVE, 24.0f, text, 705, 175, CornerColors(), 0.0f, 1.0f, true, false);
}

void DrawGameOver() {
    Tesmar.FillScreen(CornerColors(0, 0, 0, 128));
    const int green = Tesmar.GetRandomInt(0, 255);
    font.DrawText(DRAW_BRIGHTEN | DRAW_GHOST, 36.0f, "GAME OVER", 210, 440, CornerColors(255, green, 0), 0.0f,
                  1.0f, true, false);
}

}  // namespace

float BackgroundAngle(int cycles) {
    return static_cast<float>(-cycles / 100.0);
}

void DrawGame() {
    // Nothing clears the screen: the tiling covers all of it.
    DrawBackground();
    DrawBoard();
    DrawPieces();
    if (gameOver) {
        DrawGameOver();
    }
}

void DrawBackground() {
    Tesmar.SetDrawAngle(BackgroundAngle(Tesmar.GetTotalCycles()));
    Tesmar.DrawImageTiled(&assets.stars, 0.0f, 0.0f, UnsetCentre, UnsetCentre);
}

void DrawBoard() {
    // The well: clear at the top, half-transparent light blue at the bottom.
    Tesmar.DrawRect(CornerColors(0, 0, 255, 0, 0, 0, 255, 0, 96, 128, 255, 128, 96, 128, 255, 128), 120, 20,
                    520, 836);
    DrawEdges(WellEdges, 3);
    Tesmar.DrawRect(CornerColors(255, 0, 0, 0, 0, 128, 128, 128, 128, 128, 0, 128, 0, 0, 255, 255), 630, 100,
                    970, 270);
    DrawEdges(ScoreBoxEdges, 4);
    DrawScore();
}

void DrawZapLine(int x1, int y1, int x2, int y2, float width, int flags, int period) {
    const int frame = (Tesmar.GetTotalCycles() / period) % EdgeFrames;
    Tesmar.SetSourceRect(frame * EdgeFrameWidth, 0, frame * EdgeFrameWidth + EdgeFrameWidth, EdgeFrameHeight);
    Tesmar.SetDrawScale(width);
    Tesmar.SetDrawFlags(flags);
    Tesmar.DrawImageLine(&assets.zap, x1, y1, x2, y2, true);
}

void DrawPieces() {
    // Vanishing pieces lie under the others.
    for (int i = 0; i < pieceCount; ++i) {
        if (pieces[i].vanish != 0) {
            DrawPiece(i);
        }
    }
    for (int i = 0; i < pieceCount; ++i) {
        if (pieces[i].vanish == 0) {
            DrawPiece(i);
        }
    }
}

void DrawPiece(int index) {
    const Piece& piece = pieces[index];
    // Kinds from 8 up look like kinds 4 to 7.
    const int cellX = piece.kind < 4 ? 0 : 2 * CellPixels;
    const int cellY = (piece.kind % 4) * CellPixels;
    Tesmar.SetSourceRect(cellX, cellY, cellX + CellPixels, cellY + CellPixels);
    int flags = DRAW_CENTERED;
    if (piece.vanish != 0) {
        // Fades from alpha 251 to 3 while growing from 1.375 to about 3.98 times its size.
        flags |= DRAW_ADDITIVE;
        Tesmar.SetDrawColor(CornerColors(255, 255, 255, 255 - 4 * piece.vanish));
        Tesmar.SetDrawScale(std::sqrt(static_cast<float>(piece.vanish * 9) / 64.0f) + 1.0f);
    } else if (IsFallingTriplePiece(index)) {
        // Pulses between 128 and 255 (doubled by brightening), once every 90 cycles.
        flags |= DRAW_BRIGHTEN;
        const int v = static_cast<int>(std::trunc(Tesmar.Oscillate(128, 255, 4, 0)));
        Tesmar.SetDrawColor(CornerColors(v, v, v));
    }
    Tesmar.SetDrawFlags(flags);
    Tesmar.DrawImage(&assets.aliens, piece.col * CellPixels + 158, 804 - piece.row * CellPixels);
}
