// The rules of Bramblet: a well six columns wide and fourteen rows high into which vertical triples of
// coloured pieces fall; runs of three or more of a kind vanish, the pieces above fall again, landings
// score, the score raises the level, and the game ends when a new triple does not fit.
//
// The game keeps its state in plain globals that the callbacks, the input and the drawing read and
// write directly. Everything here runs inside GameRun, once per game cycle, and draws nothing.
#pragma once

#include <cstdint>

// Board geometry: columns 0 to 5 from the left, rows 0 to 13 from the bottom.
inline constexpr int BoardColumns = 6;
inline constexpr int BoardRows = 14;
inline constexpr int MaxPieces = 94;

// Rows at which a new triple's three pieces start, bottom to top, and its column.
inline constexpr int TripleBottomRow = 10;
inline constexpr int TripleColumn = 3;

// The last frame of a piece's vanishing animation; past it the piece leaves the table.
inline constexpr int LastVanishFrame = 63;

// One falling, resting or vanishing piece.
struct Piece {
    int32_t row;     // 0 at the bottom
    int32_t col;     // 0 to 5
    int32_t kind;    // 0 to kinds - 1; equal kinds match
    bool landed;     // resting on the floor or on its column
    int32_t vanish;  // 0 in play, else the frame of its vanishing animation (1 to 63)
};

// Live entries are 0 to pieceCount - 1, in no particular order. Removing a piece moves the last live
// entry into its slot, so indices hold only between removals.
extern Piece pieces[MaxPieces];
extern int32_t pieceCount;
// Entries 0 to 5: the row at which the next piece landing in that column comes to rest. The rest of
// the 13 entries are never read; ResetGame clears them all.
extern int32_t columnHeight[13];
// Table indices of the triple under the player's control, bottom to top; -1 for none.
extern int32_t activeTriple[3];
extern int32_t score;
extern int32_t kinds;           // piece kinds in play: the level
extern int32_t dropDelay;       // cycles between fall steps at normal speed
extern int32_t dropDivisor;     // 1 at normal speed, 8 while falling fast (set by the input)
extern int32_t dropTick;        // the fall step's cycle counter; never reset
extern int32_t keyRepeatDelay;  // the input's key-repeat countdown
extern bool readyForTriple;     // the next SpawnTriple may add a triple
extern int32_t settled;         // 1: every piece had landed at the last check; the player has control
extern bool gameOver;           // the last triple did not fit

// A new falling piece of a random kind at (row, col): its index, or -1 when a counting landed piece
// already holds the cell. There is no capacity test: SpawnTriple makes the room sure.
int AddPiece(int row, int col);
// Whether a falling piece at (row, col) can fall no further; off the board counts as blocked.
bool IsBlocked(int row, int col);
// The counting landed piece in the cell, or -1. A piece stops counting from its second vanishing frame.
int FindLandedPiece(int row, int col);
// Marks every run of three or more, lets the pieces above fall again, updates settled and
// readyForTriple; returns the number of run memberships (a piece in two runs counts twice).
int CheckMatches();
// Starts one piece's vanishing and lowers its column to it.
void MarkVanishing(int index);
// Advances the vanishing animations and removes the pieces that have finished.
void UpdateVanishing();
// The timed fall step: landing, matching, scoring, the level and the sounds.
void DropStep();
// Adds a new triple at the top of column 3, or ends the game when it does not fit or when the piece
// table has no room for it.
void SpawnTriple();
// Starts a new game at the level the last one reached.
void ResetGame();

// The sounds the rules and the input play: game over (without restart), a match (poof), a landing
// without a match (stick) and the triple cycled (spin), these three restarted from the beginning;
// all centred, at full volume but spin at 0.4.
enum class RulesSound { GameOver, Poof, Stick, Spin };
// Plays one of these sounds through the engine at a frequency factor (1 plays at the recorded rate).
// The rules and the input make every sound through this one call (puzzle_sounds.cpp), so that their
// tests can hear what is asked for without starting DirectSound.
void PlayRulesSound(RulesSound sound, float frequency);
