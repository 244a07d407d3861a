// The rules of Bramblet: the piece table, adding, falling and landing, matching runs, vanishing,
// scoring, the level and game over.
#include "samples/puzzle/puzzle_rules.h"

#include <cmath>

#include "engine/runtime/windx.h"
#include "platform/crt/crt.h"

Piece pieces[MaxPieces];
int32_t pieceCount = 0;
int32_t columnHeight[13] = {};
int32_t activeTriple[3] = {-1, -1, -1};
int32_t score = 0;
int32_t kinds = 3;
int32_t dropDelay = 38;
int32_t dropDivisor = 1;
int32_t dropTick = 0;
int32_t keyRepeatDelay = 0;
bool readyForTriple = true;
int32_t settled = 1;
bool gameOver = false;

namespace {

constexpr int FastestDropInterval = 8;
constexpr int LevelThresholds[] = {500, 4000, 10000, 18000, 28000};
constexpr int DropDelayStepPerLevel = 6;

bool IsOffBoard(int row, int col) {
    return row < 0 || row >= BoardRows || col < 0 || col >= BoardColumns;
}

// One pass of CheckMatches over every line: rows (a = row, b = column) or columns (a = column,
// b = row). Each line is read one cell further than the board holds pieces (column 6, row 13), so a
// run that reaches the line's end is closed by the empty cell there.
int MarkRuns(bool rowPass) {
    const int aMax = rowPass ? 13 : 6;
    const int bMax = rowPass ? 6 : 13;
    int total = 0;
    for (int a = 0; a <= aMax; ++a) {
        int run[BoardRows + 1];
        int listed = 0;
        int runLength = 0;
        int lastKind = -1;
        for (int b = 0; b <= bMax; ++b) {
            const int index = rowPass ? FindLandedPiece(a, b) : FindLandedPiece(b, a);
            const int kind = index == -1 ? -1 : pieces[index].kind;
            if (kind != lastKind) {
                if (runLength >= 3) {
                    total += listed;
                    for (int i = listed - 1; i >= 0; --i) {
                        MarkVanishing(run[i]);
                    }
                }
                listed = 0;
                lastKind = kind;
                runLength = 0;
            }
            if (index != -1) {
                run[listed++] = index;
            }
            ++runLength;
        }
    }
    return total;
}

bool AllPiecesLanded() {
    for (int i = 0; i < pieceCount; ++i) {
        if (!pieces[i].landed) {
            return false;
        }
    }
    return true;
}

// Lands every falling piece that can fall no further. The scan restarts after each landing, because
// a landing raises its column: the pieces of a triple stacked in one column all land in one step,
// whatever their order in the table. Returns whether any piece landed.
bool LandBlockedPieces() {
    bool anyLanded = false;
    for (int i = 0; i < pieceCount; ++i) {
        Piece& piece = pieces[i];
        if (piece.landed || !IsBlocked(piece.row, piece.col)) {
            continue;
        }
        piece.landed = true;
        piece.row = columnHeight[piece.col];
        ++columnHeight[piece.col];
        anyLanded = true;
        i = -1;
    }
    return anyLanded;
}

// Each landing step scores at least 1; a match scores by the size of its runs and by the level.
void ScoreLanding(int memberships) {
    const float power = std::pow(static_cast<float>(memberships), 1.5f);
    score += (kinds - 1) * 10 * static_cast<int>(std::trunc(power)) + 1;
}

// One level per landing step, however many thresholds the step's score crosses.
void RaiseLevel(int oldScore) {
    for (const int threshold : LevelThresholds) {
        if (oldScore < threshold && score >= threshold) {
            ++kinds;
            dropDelay -= DropDelayStepPerLevel;
            return;
        }
    }
}

void PlayLandingSound(int memberships) {
    if (memberships > 0) {
        PlayRulesSound(RulesSound::Poof, static_cast<float>(memberships / 3.0));
    } else {
        PlayRulesSound(RulesSound::Stick, settled == 1 ? 0.75f : 0.625f);
    }
}

void FallOneRow() {
    for (int i = 0; i < pieceCount; ++i) {
        Piece& piece = pieces[i];
        if (!piece.landed && piece.vanish == 0 && !IsBlocked(piece.row, piece.col)) {
            --piece.row;
        }
    }
}

// The counter is never reset; it wraps as a 32-bit counter would after about a year of play at 60
// cycles a second, instead of overflowing a signed int.
void AdvanceDropTick() {
    dropTick = static_cast<int32_t>(static_cast<uint32_t>(dropTick) + 1u);
}

void EndGame() {
    gameOver = true;
    PlayRulesSound(RulesSound::GameOver, 1.0f);
}

}  // namespace

bool IsBlocked(int row, int col) {
    if (IsOffBoard(row, col)) {
        return true;
    }
    return row <= columnHeight[col];
}

int FindLandedPiece(int row, int col) {
    for (int i = 0; i < pieceCount; ++i) {
        const Piece& piece = pieces[i];
        if (piece.row == row && piece.col == col && piece.landed && piece.vanish <= 1) {
            return i;
        }
    }
    return -1;
}

int AddPiece(int row, int col) {
    if (FindLandedPiece(row, col) != -1) {
        return -1;
    }
    const int kind = crt::rand() % kinds;
    pieces[pieceCount] = Piece{row, col, kind, false, 0};
    return pieceCount++;
}

void MarkVanishing(int index) {
    Piece& piece = pieces[index];
    if (piece.vanish != 0) {
        return;
    }
    piece.vanish = 1;
    if (piece.row < columnHeight[piece.col]) {
        columnHeight[piece.col] = piece.row;
    }
}

int CheckMatches() {
    int total = MarkRuns(true);
    total += MarkRuns(false);
    // What stood above a vanishing piece falls again; vanishing pieces stay landed where they are.
    for (int i = 0; i < pieceCount; ++i) {
        Piece& piece = pieces[i];
        if (piece.row > columnHeight[piece.col] && piece.vanish == 0) {
            piece.landed = false;
        }
    }
    readyForTriple = AllPiecesLanded();
    settled = readyForTriple ? 1 : 0;
    return total;
}

void UpdateVanishing() {
    for (int i = 0; i < pieceCount; ++i) {
        if (pieces[i].vanish == 0) {
            continue;
        }
        ++pieces[i].vanish;
        if (pieces[i].vanish <= LastVanishFrame) {
            continue;
        }
        --pieceCount;
        pieces[i] = pieces[pieceCount];
        for (int32_t& member : activeTriple) {
            if (member == pieceCount) {
                member = i;
            }
        }
        // From the start again: the pieces in lower slots advance once more this cycle.
        i = -1;
    }
}

void DropStep() {
    int interval = dropDelay / dropDivisor;
    if (interval < FastestDropInterval) {
        interval = FastestDropInterval;
    }
    AdvanceDropTick();
    if (dropTick % interval != 0) {
        return;
    }
    const bool anyLanded = LandBlockedPieces();
    if (anyLanded) {
        const int memberships = CheckMatches();
        const int oldScore = score;
        ScoreLanding(memberships);
        RaiseLevel(oldScore);
        PlayLandingSound(memberships);
        if (settled == 1) {
            return;
        }
    }
    FallOneRow();
}

void SpawnTriple() {
    if (!readyForTriple) {
        return;
    }
    readyForTriple = false;
    if (pieceCount + 3 > MaxPieces) {
        Tesmar.ErrorBox("Piece-adding failed -- too many pieces.");
        // Nothing is falling (a triple is asked for only then), so no landing would ever ask again:
        // without an end here the game would stand still for good.
        EndGame();
        return;
    }
    for (int i = 0; i < 3; ++i) {
        activeTriple[i] = AddPiece(TripleBottomRow + i, TripleColumn);
        if (activeTriple[i] == -1) {
            EndGame();
            return;
        }
    }
}

void ResetGame() {
    for (int32_t& height : columnHeight) {
        height = 0;
    }
    for (int32_t& member : activeTriple) {
        member = -1;
    }
    pieceCount = 0;
    readyForTriple = true;
    score = 0;
    gameOver = false;
}
