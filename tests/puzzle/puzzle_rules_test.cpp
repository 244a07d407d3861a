// The puzzle rules on board pictures: matches in rows and columns, chains, landing, scoring, levels,
// speeds, vanishing, spawning, game over and the full piece table.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "board_picture.h"
#include "engine/runtime/windx.h"
#include "platform/crt/crt.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/host.h"
#include "samples/puzzle/puzzle_rules.h"

using namespace puzzle_test;

// Counted by the backdrop stand-in: each engine box darkens the picture once.
extern int backdropsDrawn;

namespace {

// What GameRun asks of the rules each cycle, without the player's input.
void RunRulesCycle() {
    UpdateVanishing();
    DropStep();
    SpawnTriple();
}

int CountVanishing() {
    int count = 0;
    for (int i = 0; i < pieceCount; ++i) {
        count += pieces[i].vanish != 0 ? 1 : 0;
    }
    return count;
}

struct LandingCase {
    const char* name;
    std::initializer_list<const char*> before;
    std::initializer_list<const char*> after;
    int score;
    float poofFrequency;  // 0: no match, the stick sound
};

TEST(PuzzleRules, OneLandingMarksItsRunsAndScoresByTheirSize) {
    const LandingCase cases[] = {
        {"no match scores one", {"AaB..."}, {"AAB..."}, 1, 0.0f},
        {"horizontal three", {"AAaB.."}, {"***B.."}, 101, 1.0f},
        {"vertical three", {"a.....", "A.....", "A....."}, {"*.....", "*.....", "*....."}, 101, 1.0f},
        {"four in a row", {"AaAAB."}, {"****B."}, 161, 4.0f / 3.0f},
        {"five closed by the wall", {".AAaAA"}, {".*****"}, 221, 5.0f / 3.0f},
        {"a run of two is no match", {"BAaCC."}, {"BAACC."}, 1, 0.0f},
        // The corner piece belongs to both runs and counts twice: 6 memberships.
        {"corner shared by a row and a column",
         {"aAA...", "ABC...", "ACB..."},
         {"***...", "*BC...", "*CB..."},
         281,
         2.0f},
    };
    for (const LandingCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoard(c.before);
        DropStepNow();
        EXPECT_EQ(Board(static_cast<int>(c.after.size())), Picture(c.after));
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(kinds, 3);
        EXPECT_EQ(settled, 1);
        EXPECT_TRUE(readyForTriple);
        ASSERT_EQ(playedSounds.size(), 1u);
        if (c.poofFrequency == 0.0f) {
            EXPECT_EQ(playedSounds[0], std::make_pair(RulesSound::Stick, 0.75f));
        } else {
            EXPECT_EQ(playedSounds[0].first, RulesSound::Poof);
            EXPECT_FLOAT_EQ(playedSounds[0].second, c.poofFrequency);
        }
    }
}

TEST(PuzzleRules, AMatchLowersItsColumnsAndThePiecesAboveChainIntoANewMatch) {
    // The triple b-c-a lands in column 2 and completes a row of B and a row of C at once; its top
    // piece falls onto the floor beside two A and matches again.
    SetBoard({"..a...", "CCc...", "BBbAA."});
    DropStepNow();
    // Its top piece is no longer held up, so it falls a row in the same step.
    EXPECT_EQ(Board(3), Picture({"......", "**a...", "***AA."}));
    EXPECT_EQ(score, 281);
    EXPECT_EQ(columnHeight[0], 0);
    EXPECT_EQ(columnHeight[2], 0);
    EXPECT_EQ(columnHeight[3], 1);
    EXPECT_EQ(settled, 0);
    EXPECT_FALSE(readyForTriple);
    ASSERT_EQ(playedSounds.size(), 1u);
    EXPECT_EQ(playedSounds[0], std::make_pair(RulesSound::Poof, 2.0f));

    // While the cascade runs no triple is added. The piece reaches the floor in the next step and
    // lands in the one after; by then the first match has vanished.
    for (int cycle = 1; cycle < 2 * 38; ++cycle) {
        RunRulesCycle();
    }
    EXPECT_EQ(Board(3), Picture({"......", "......", "..aAA."}));
    EXPECT_EQ(score, 281);
    EXPECT_EQ(pieceCount, 3);
    RunRulesCycle();
    EXPECT_EQ(Board(3), Picture({"......", "......", "..***."}));
    EXPECT_EQ(score, 281 + 101);
    EXPECT_EQ(settled, 1);
    ASSERT_EQ(playedSounds.size(), 2u);
    EXPECT_EQ(playedSounds[1], std::make_pair(RulesSound::Poof, 1.0f));
    // The board rests again, so the next triple came in the same cycle.
    EXPECT_EQ(pieceCount, 6);
    EXPECT_EQ(pieces[activeTriple[0]].row, 10);
}

TEST(PuzzleRules, ATripleLandsWholeInOneStepWhateverItsTableOrder) {
    SetBoard({"......", "......", "......", "......", "A.....", "B.....", "A....."});
    // Added top first, so the scan meets the top piece before the one it rests on.
    for (int row = 5; row >= 3; --row) {
        pieces[pieceCount++] = Piece{row, 0, 1 + row % 2, false, 0};
    }
    readyForTriple = false;
    DropStepNow();
    EXPECT_EQ(Board(7), Picture({"......", "C.....", "B.....", "C.....", "A.....", "B.....", "A....."}));
    for (int i = 0; i < pieceCount; ++i) {
        EXPECT_TRUE(pieces[i].landed);
    }
    EXPECT_EQ(columnHeight[0], 6);
    EXPECT_EQ(score, 1);
    EXPECT_TRUE(readyForTriple);
}

TEST(PuzzleRules, IsBlockedAtTheWallsTheFloorAndEveryTakenCell) {
    SetBoard({"......", "A.....", "A....B", "A.C..B"});
    // A falling piece at (row, col) asks for its own cell; the input asks one row higher for the
    // cell beside it.
    EXPECT_TRUE(IsBlocked(0, 1));  // the floor
    EXPECT_FALSE(IsBlocked(1, 1));
    EXPECT_TRUE(IsBlocked(3, 0));  // resting on column 0
    EXPECT_FALSE(IsBlocked(4, 0));
    EXPECT_TRUE(IsBlocked(4, -1));  // the left wall
    EXPECT_TRUE(IsBlocked(4, 6));   // the right wall
    EXPECT_TRUE(IsBlocked(-1, 1));
    EXPECT_TRUE(IsBlocked(14, 1));
    EXPECT_FALSE(IsBlocked(13, 1));
    // A triple whose bottom is at row 2 in column 1 may move right over C, not left into column 0,
    // nor into column 5 from column 4 while B reaches its bottom row.
    EXPECT_TRUE(IsBlocked(2 + 1, 1 - 1));
    EXPECT_FALSE(IsBlocked(2 + 1, 1 + 1));
    EXPECT_TRUE(IsBlocked(1 + 1, 4 + 1));
    EXPECT_FALSE(IsBlocked(2 + 1, 4 + 1));
}

TEST(PuzzleRules, StickSoundTellsWhetherOtherPiecesStillFall) {
    // One piece lands while another is in the air: the board is not settled and the other falls
    // in the same step.
    SetBoard({"....c.", "......", "......", "Ab...."});
    DropStepNow();
    EXPECT_EQ(Board(4), Picture({"......", "....c.", "......", "AB...."}));
    EXPECT_EQ(settled, 0);
    EXPECT_FALSE(readyForTriple);
    EXPECT_EQ(score, 1);
    ASSERT_EQ(playedSounds.size(), 1u);
    EXPECT_EQ(playedSounds[0], std::make_pair(RulesSound::Stick, 0.625f));

    DropStepNow();  // nothing lands: no score, no sound
    EXPECT_EQ(Board(4), Picture({"......", "......", "....c.", "AB...."}));
    EXPECT_EQ(score, 1);
    EXPECT_EQ(playedSounds.size(), 1u);
}

TEST(PuzzleRules, FallStepsComeAtTheIntervalOfDelayAndDivisorButNoFasterThanEight) {
    struct Case {
        int delay, divisor, interval;
    };
    for (const Case c : {Case{38, 1, 38}, Case{32, 1, 32}, Case{14, 1, 14}, Case{8, 1, 8}, Case{2, 1, 8},
                         Case{-4, 1, 8}, Case{38, 8, 8}, Case{20, 2, 10}}) {
        SCOPED_TRACE(c.delay);
        SetBoard({"a.....", "......", "......", "......", "......", "......"});
        dropDelay = c.delay;
        dropDivisor = c.divisor;
        std::vector<int> moves;
        for (int cycle = 1; cycle <= 2 * c.interval; ++cycle) {
            const int row = pieces[0].row;
            DropStep();
            if (pieces[0].row != row) {
                moves.push_back(cycle);
            }
        }
        EXPECT_EQ(moves, (std::vector<int>{c.interval, 2 * c.interval}));
    }
}

TEST(PuzzleRules, CrossingAScoreThresholdAddsAKindAndSpeedsTheFall) {
    struct Case {
        const char* name;
        int scoreBefore;
        int kindsBefore;
        int kindsAfter;
        int delayAfter;
    };
    // A landing without a match scores 1.
    const Case cases[] = {
        {"just below", 498, 3, 3, 38},       {"reaching 500", 499, 3, 4, 32},
        {"already past", 500, 3, 3, 38},     {"reaching 4000", 3999, 4, 5, 32},
        {"reaching 10000", 9999, 3, 4, 32},  {"reaching 18000", 17999, 3, 4, 32},
        {"reaching 28000", 27999, 3, 4, 32}, {"beyond the last", 28000, 3, 3, 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoard({"Aa...."});
        score = c.scoreBefore;
        kinds = c.kindsBefore;
        DropStepNow();
        EXPECT_EQ(score, c.scoreBefore + 1);
        EXPECT_EQ(kinds, c.kindsAfter);
        EXPECT_EQ(dropDelay, c.delayAfter);
    }
}

TEST(PuzzleRules, OneLandingThatCrossesTwoThresholdsRaisesTheLevelOnce) {
    // Five rows of five A: 25 memberships in rows and 25 in columns, 50 ^ 1.5 = 353.55.
    SetBoard({"AAAAa.", "AAAAA.", "AAAAA.", "AAAAA.", "AAAAA."});
    score = 3990;
    DropStepNow();
    EXPECT_EQ(score, 3990 + 2 * 10 * 353 + 1);
    EXPECT_EQ(kinds, 4);
    EXPECT_EQ(dropDelay, 32);
    EXPECT_EQ(CountVanishing(), 25);
}

TEST(PuzzleRules, AMatchScoresByTheKindsInPlay) {
    SetBoard({"AAaB.."});
    kinds = 5;
    DropStepNow();
    EXPECT_EQ(score, 4 * 10 * 5 + 1);
}

TEST(PuzzleRules, NewPiecesTakeTheirKindFromTheEnginesGeneratorOverTheKindsInPlay) {
    for (const int level : {3, 4, 9}) {
        SetBoard({"......"});
        kinds = level;
        Tesmar.SetRandomSeed(1234);
        const int expected = crt::rand() % level;
        Tesmar.SetRandomSeed(1234);
        const int index = AddPiece(5, 2);
        ASSERT_EQ(index, 0);
        EXPECT_EQ(pieces[index].kind, expected);
        EXPECT_FALSE(pieces[index].landed);

        std::set<int> seen;
        for (int n = 0; n < 400; ++n) {
            pieceCount = 0;
            seen.insert(pieces[AddPiece(5, 2)].kind);
        }
        EXPECT_EQ(seen.size(), static_cast<size_t>(level));
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), level - 1);
    }
}

TEST(PuzzleRules, ATripleIsAddedAtTheTopOfColumnThreeOnlyWhenAskedFor) {
    SetBoard({"......"});
    Tesmar.SetRandomSeed(99);
    SpawnTriple();
    ASSERT_EQ(pieceCount, 3);
    for (int i = 0; i < 3; ++i) {
        const Piece& piece = pieces[activeTriple[i]];
        EXPECT_EQ(piece.row, 10 + i);
        EXPECT_EQ(piece.col, 3);
        EXPECT_FALSE(piece.landed);
        EXPECT_EQ(piece.vanish, 0);
    }
    EXPECT_FALSE(readyForTriple);
    SpawnTriple();
    EXPECT_EQ(pieceCount, 3);

    // It falls a row every 38 cycles and lands on the floor; the next one follows in that cycle.
    for (int cycle = 0; cycle < 38 * 11; ++cycle) {
        RunRulesCycle();
    }
    // Whether or not the three happened to match, they rest on the floor.
    EXPECT_EQ(pieceCount, 6);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pieces[i].row, i);
        EXPECT_EQ(pieces[i].col, 3);
        EXPECT_TRUE(pieces[i].landed);
    }
    EXPECT_EQ(pieces[activeTriple[0]].row, 10);
    EXPECT_FALSE(pieces[activeTriple[0]].landed);
}

TEST(PuzzleRules, TheGameEndsWhenANewTripleMeetsACountingPiece) {
    struct Case {
        const char* name;
        int blockedRow;
        int vanish;
        bool over;
        int added;
    };
    const Case cases[] = {
        {"bottom cell taken", 10, 0, true, 0},
        {"top cell taken", 12, 0, true, 2},
        {"marked this cycle", 10, 1, true, 0},
        {"in its second vanishing frame", 10, 2, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetBoard({"......"});
        pieces[pieceCount++] = Piece{c.blockedRow, 3, 0, true, c.vanish};
        SpawnTriple();
        EXPECT_EQ(gameOver, c.over);
        EXPECT_EQ(pieceCount, 1 + c.added);
        EXPECT_FALSE(readyForTriple);
        if (c.over) {
            ASSERT_EQ(playedSounds.size(), 1u);
            EXPECT_EQ(playedSounds[0], std::make_pair(RulesSound::GameOver, 1.0f));
            EXPECT_EQ(activeTriple[c.added], -1);
        } else {
            EXPECT_TRUE(playedSounds.empty());
        }
    }
}

TEST(PuzzleRules, ANewGameKeepsTheLevelTheLastOneReached) {
    SetBoard({"......"});
    pieces[pieceCount++] = Piece{10, 3, 0, true, 0};
    kinds = 5;
    dropDelay = 26;
    score = 4321;
    columnHeight[12] = 7;
    SpawnTriple();
    ASSERT_TRUE(gameOver);
    ResetGame();
    EXPECT_FALSE(gameOver);
    EXPECT_EQ(pieceCount, 0);
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(readyForTriple);
    EXPECT_EQ(columnHeight[12], 0);
    EXPECT_EQ(activeTriple[0], -1);
    EXPECT_EQ(kinds, 5);
    EXPECT_EQ(dropDelay, 26);
}

TEST(PuzzleRules, AVanishingPieceLeavesTheTableAfterSixtyThreeFrames) {
    SetBoard({"AAaB.."});
    DropStepNow();  // marks three pieces in frame 1
    for (int frame = 2; frame <= 63; ++frame) {
        UpdateVanishing();
    }
    EXPECT_EQ(pieceCount, 4);
    EXPECT_EQ(CountVanishing(), 3);
    UpdateVanishing();
    EXPECT_EQ(pieceCount, 1);
    EXPECT_EQ(Board(1), Picture({"...B.."}));
}

TEST(PuzzleRules, RemovingAPieceMovesTheLastEntryAndTheTripleFollowsIt) {
    SetBoard({"......"});
    pieces[pieceCount++] = Piece{0, 0, 0, true, 10};  // slot 0, vanishing
    pieces[pieceCount++] = Piece{0, 1, 1, true, 63};  // slot 1, in its last frame
    for (int row = 10; row <= 12; ++row) {
        pieces[pieceCount++] = Piece{row, 3, 2, false, 0};  // slots 2 to 4: the triple
    }
    activeTriple[0] = 2;
    activeTriple[1] = 3;
    activeTriple[2] = 4;
    UpdateVanishing();
    ASSERT_EQ(pieceCount, 4);
    // The top of the triple took slot 1; the scan restarted, so slot 0 advanced twice.
    EXPECT_EQ(activeTriple[2], 1);
    EXPECT_EQ(pieces[1].row, 12);
    EXPECT_EQ(pieces[0].vanish, 12);
    EXPECT_EQ(activeTriple[0], 2);
    EXPECT_EQ(activeTriple[1], 3);
}

TEST(PuzzleRules, AFullPieceTableShowsTheErrorBoxAddsNothingAndEndsTheGame) {
    auto created = std::make_unique<host::HeadlessHost>(host::HeadlessConfig{});
    host::HeadlessHost* headless = created.get();
    host::InstallHost(std::move(created));

    for (const int live : {91, 92, 94}) {
        SCOPED_TRACE(live);
        SetBoard({"......"});
        for (int i = 0; i < live; ++i) {
            // Low rows, with vanishing pieces among them: all take a slot.
            pieces[pieceCount++] = Piece{i % 8, i % 3, 0, true, i % 5 == 0 ? 3 : 0};
        }
        const size_t boxesBefore = headless->BoxLog().size();
        const int backdropsBefore = backdropsDrawn;
        SpawnTriple();
        EXPECT_FALSE(readyForTriple);
        // With nothing falling no landing would ask for a triple again: the game ends.
        EXPECT_EQ(gameOver, live != 91);
        if (live == 91) {
            EXPECT_EQ(pieceCount, 94);
            EXPECT_EQ(headless->BoxLog().size(), boxesBefore);
            EXPECT_TRUE(playedSounds.empty());
        } else {
            ASSERT_EQ(playedSounds.size(), 1u);
            EXPECT_EQ(playedSounds[0], std::make_pair(RulesSound::GameOver, 1.0f));
            EXPECT_EQ(pieceCount, live);
            ASSERT_EQ(headless->BoxLog().size(), boxesBefore + 1);
            EXPECT_EQ(headless->BoxLog().back().rfind(
                          "caption=\"Error\" text=\"Piece-adding failed -- too many pieces.\" buttons=Ok", 0),
                      0u)
                << headless->BoxLog().back();
            EXPECT_EQ(backdropsDrawn, backdropsBefore + 1);
            SpawnTriple();  // readyForTriple stays clear: no second box
            EXPECT_EQ(headless->BoxLog().size(), boxesBefore + 1);
        }
    }
}

}  // namespace
