// The player's keys: the fall speed, and the cycling and moving of the falling triple, read from the
// engine's key state once per cycle.
#include "samples/puzzle/puzzle_input.h"

#include "engine/runtime/windx.h"
#include "platform/dinput/key_codes.h"
#include "samples/puzzle/puzzle_rules.h"

namespace {

constexpr int FastDivisor = 8;

// A key acts when pressed this cycle, and while held once the repeat delay has run out.
bool KeyActs(int key) {
    return (keyRepeatDelay == 0 && Tesmar.IsKeyDown(key)) || Tesmar.IsKeyPressedNow(key);
}

// Whether activeTriple names three live pieces that are still falling. It may not: after a landing
// with nothing added yet it names landed pieces, and after removals slots that others now hold.
bool TripleIsFalling() {
    for (const int32_t member : activeTriple) {
        if (member < 0 || member >= pieceCount) {
            return false;
        }
        const Piece& piece = pieces[member];
        if (piece.landed || piece.vanish != 0) {
            return false;
        }
    }
    return true;
}

// Up moves each kind one place up the column (the top one to the bottom), Down the other way: the
// pieces keep their kinds and columns and trade rows.
void CycleTriple(int rot) {
    PlayRulesSound(RulesSound::Spin, 1.0f);
    int32_t saved[3];
    for (int i = 0; i < 3; ++i) {
        saved[i] = pieces[activeTriple[i]].row;
    }
    for (int i = 0; i < 3; ++i) {
        pieces[activeTriple[i]].row = saved[(i + rot + 3) % 3];
    }
}

// Moves the triple one column unless a wall or a piece beside any of its pieces is in the way;
// returns whether it moved.
bool MoveTriple(int dx) {
    for (const int32_t member : activeTriple) {
        const Piece& piece = pieces[member];
        if (IsBlocked(piece.row + 1, piece.col + dx)) {
            return false;
        }
    }
    for (const int32_t member : activeTriple) {
        pieces[member].col += dx;
    }
    return true;
}

void SteerTriple() {
    int rot = 0;
    rot += KeyActs(DIK_UP) ? 1 : 0;
    rot -= KeyActs(DIK_DOWN) ? 1 : 0;
    if (rot != 0) {
        CycleTriple(rot);
    }
    int dx = 0;
    dx -= KeyActs(DIK_LEFT) ? 1 : 0;
    dx += KeyActs(DIK_RIGHT) ? 1 : 0;
    if (dx != 0 && !MoveTriple(dx)) {
        dx = 0;
    }
    if (dx != 0 || rot != 0) {
        keyRepeatDelay = KeyRepeatCycles;
    }
}

}  // namespace

void HandleInput() {
    dropDivisor = settled == 0 || Tesmar.IsKeyDown(DIK_SPACE) ? FastDivisor : 1;
    if (settled == 1 && !gameOver && TripleIsFalling()) {
        SteerTriple();
    }
    if (keyRepeatDelay > 0) {
        --keyRepeatDelay;
    }
}
