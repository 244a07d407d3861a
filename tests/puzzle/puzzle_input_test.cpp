// The player's keys on board pictures: cycling and moving the falling triple, the key repeat, the
// fast fall, and the keys doing nothing when no live triple is falling.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board_picture.h"
#include "engine/runtime/windx.h"
#include "platform/dinput/key_codes.h"
#include "samples/puzzle/puzzle_input.h"
#include "samples/puzzle/puzzle_rules.h"

using namespace puzzle_test;

namespace {

// Held keys (DirectInput's state) and keys pressed this cycle, as the engine's input poll leaves them.
void SetKeys(std::initializer_list<int> held, std::initializer_list<int> pressed = {}) {
    // Both tables are cleared first, so a call replaces the whole key picture and a key left out
    // of it counts as released.
    std::memset(Tesmar.rawKeys, 0, sizeof Tesmar.rawKeys);
    std::memset(Tesmar.keyState, 0, sizeof Tesmar.keyState);
    for (const int key : held) {
        Tesmar.rawKeys[key] = 0x80;
    }
    // A pressed key goes into both tables, since a key that went down this cycle is also held.
    for (const int key : pressed) {
        Tesmar.rawKeys[key] = 0x80;
        Tesmar.keyState[key] = 0x80;
    }
}

// The board with its falling pieces (bottom to top) named as the triple.
void SetTripleBoard(std::initializer_list<const char*> rows) {
    SetBoard(rows);
    int member = 0;
    // Scanning from the last entry back and skipping landed pieces gives slot 0 the bottom piece.
    // The member limit keeps the index inside the three slots.
    for (int i = pieceCount - 1; i >= 0 && member < 3; --i) {
        if (!pieces[i].landed) {
            activeTriple[member++] = i;
        }
    }
    // Keys from an earlier case are released here, so a test has to call SetKeys after this
    // function, not before it.
    SetKeys({});
}

// Counts the Spin sounds played at normal frequency; a Spin at another pitch would not be counted.
int SpinsPlayed() {
    int spins = 0;
    for (const auto& [sound, frequency] : playedSounds) {
        spins += sound == RulesSound::Spin && frequency == 1.0f ? 1 : 0;
    }
    return spins;
}

// The bottom piece c is at row 1, so one empty row lies below the triple.
const std::initializer_list<const char*> TripleInColumnOne = {
    ".a....",
    ".b....",
    ".c....",
    "......",
};

TEST(PuzzleInput, UpAndDownCycleTheKindsOfTheTriple) {
    struct Case {
        const char* name;
        std::initializer_list<int> pressed;
        const char* top3;
        int spins;
        int delay;
    };
    const Case cases[] = {
        {"Up moves each kind up, the top one to the bottom", {DIK_UP}, ".b....\n.c....\n.a....", 1, 13},
        {"Down the other way", {DIK_DOWN}, ".c....\n.a....\n.b....", 1, 13},
        {"both cancel: no sound, no delay", {DIK_UP, DIK_DOWN}, ".a....\n.b....\n.c....", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTripleBoard(TripleInColumnOne);
        SetKeys({}, c.pressed);
        HandleInput();
        // The top three rows are 3 x 6 cells plus two line breaks, 20 characters; the empty fourth
        // row is left out.
        EXPECT_EQ(Board(4).substr(0, 20), c.top3);
        EXPECT_EQ(SpinsPlayed(), c.spins);
        EXPECT_EQ(keyRepeatDelay, c.delay);
    }
}

TEST(PuzzleInput, AHeldKeyActsAgainOnceTheRepeatDelayHasRunOut) {
    SetTripleBoard(TripleInColumnOne);
    SetKeys({}, {DIK_RIGHT});
    HandleInput();
    EXPECT_EQ(pieces[activeTriple[0]].col, 2);
    SetKeys({DIK_RIGHT});
    int moves = 1;
    int lastMoveCycle = 0;
    // The press leaves a delay of 13. Thirteen calls with the key held use it up, and the 14th
    // moves the triple from column 2 to 3.
    for (int cycle = 1; cycle <= 14; ++cycle) {
        const int before = pieces[activeTriple[0]].col;
        HandleInput();
        if (pieces[activeTriple[0]].col != before) {
            ++moves;
            lastMoveCycle = cycle;
        }
    }
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(lastMoveCycle, 14);
    // Pressed again this cycle, a key acts at once whatever the delay.
    SetKeys({}, {DIK_LEFT});
    // The repeat at cycle 14 has just started a new delay, so this move back to column 2 shows
    // that a fresh press does not wait for it.
    HandleInput();
    EXPECT_EQ(pieces[activeTriple[0]].col, 2);
}

TEST(PuzzleInput, AMoveIntoAWallOrAColumnIsRefusedWithoutSettingTheDelay) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> board;
        int key;
        int col;
    };
    // In the third case column 0 is filled up to row 1, level with c, and blocks the move. In the
    // fourth it is filled only at row 0, so c passes above it.
    const Case cases[] = {
        {"the left wall", {"a.....", "b.....", "c.....", "......"}, DIK_LEFT, 0},
        {"the right wall", {".....a", ".....b", ".....c", "......"}, DIK_RIGHT, 5},
        {"a column reaching the bottom piece's row", {".a....", ".b....", "Ac....", "B....."}, DIK_LEFT, 1},
        {"a column just below it lets it pass", {".a....", ".b....", ".c....", "A....."}, DIK_LEFT, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTripleBoard(c.board);
        SetKeys({}, {c.key});
        HandleInput();
        // All three members are checked, because the triple must move or stay as a whole.
        for (const int32_t member : activeTriple) {
            EXPECT_EQ(pieces[member].col, c.col);
        }
        // The one case that moves is recognised by its name, so renaming it in the table means
        // changing this string too.
        const bool moved = std::strcmp(c.name, "a column just below it lets it pass") == 0;
        EXPECT_EQ(keyRepeatDelay, moved ? 13 : 0);
    }
}

TEST(PuzzleInput, SpaceOrACascadeFallsFastAndACascadeTakesTheKeys) {
    SetTripleBoard(TripleInColumnOne);
    HandleInput();
    EXPECT_EQ(dropDivisor, 1);
    SetKeys({DIK_SPACE});
    HandleInput();
    EXPECT_EQ(dropDivisor, 8);

    SetTripleBoard(TripleInColumnOne);
    // A settled value of 0 stands for a running cascade. Either key pressed below would otherwise
    // change the picture.
    settled = 0;
    SetKeys({}, {DIK_LEFT, DIK_UP});
    HandleInput();
    EXPECT_EQ(dropDivisor, 8);
    EXPECT_EQ(Board(4), Picture(TripleInColumnOne));
    EXPECT_EQ(SpinsPlayed(), 0);
}

TEST(PuzzleInput, TheKeysMoveNothingButALiveFallingTriple) {
    struct Case {
        const char* name;
        // Each function breaks one condition for a live triple. It runs after the board is set up,
        // which would otherwise overwrite the change.
        void (*spoil)();
    };
    const Case cases[] = {
        {"the game is over", [] { gameOver = true; }},
        {"the triple has landed",
         [] {
             for (const int32_t member : activeTriple) {
                 pieces[member].landed = true;
             }
         }},
        {"no triple", [] { activeTriple[0] = activeTriple[1] = activeTriple[2] = -1; }},
        {"a slot past the live entries", [] { activeTriple[2] = pieceCount; }},
        {"a slot now holding a vanishing piece", [] { pieces[activeTriple[1]].vanish = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTripleBoard(TripleInColumnOne);
        c.spoil();
        // Taken after the spoiling step, since marking the pieces as landed can itself change the
        // picture.
        const std::string before = Board(4);
        SetKeys({}, {DIK_RIGHT, DIK_UP});
        HandleInput();
        EXPECT_EQ(Board(4), before);
        EXPECT_EQ(SpinsPlayed(), 0);
        // A delay still at 0 shows that the ignored keys did not start the repeat either.
        EXPECT_EQ(keyRepeatDelay, 0);
    }
}

TEST(PuzzleInput, TheRepeatDelayCountsDownEveryCycle) {
    SetTripleBoard(TripleInColumnOne);
    keyRepeatDelay = 3;
    // With the game over the keys are ignored, yet the countdown still has to run.
    gameOver = true;
    HandleInput();
    EXPECT_EQ(keyRepeatDelay, 2);
    // At zero the countdown stops and does not go negative.
    keyRepeatDelay = 0;
    HandleInput();
    EXPECT_EQ(keyRepeatDelay, 0);
}

}  // namespace
