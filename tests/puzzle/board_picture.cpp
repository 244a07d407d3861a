// Reads and writes board pictures for the rules' tests, and records the sounds the rules ask for.
#include "board_picture.h"

namespace puzzle_test {

std::vector<std::pair<RulesSound, float>> playedSounds;

namespace {

void RestoreProgramStart() {
    // These rules globals are set before ResetGame; the sounds are cleared after it, so none
    // recorded during the reset reach a test.
    kinds = 3;
    dropDelay = 38;
    dropDivisor = 1;
    dropTick = 0;
    keyRepeatDelay = 0;
    settled = 1;
    ResetGame();
    playedSounds.clear();
}

char CellSymbol(const Piece& piece) {
    // Vanishing hides both kind and state. Otherwise the kind is an offset from the letter: kind 2
    // is 'C' landed and 'c' falling.
    if (piece.vanish != 0) {
        return '*';
    }
    return static_cast<char>((piece.landed ? 'A' : 'a') + piece.kind);
}

}  // namespace

void SetBoard(std::initializer_list<const char*> rows) {
    RestoreProgramStart();
    // The first string is the highest row: three strings fill rows 2, 1 and 0.
    int row = static_cast<int>(rows.size()) - 1;
    for (const char* line : rows) {
        for (int col = 0; line[col] != '\0'; ++col) {
            const char symbol = line[col];
            if (symbol == '.') {
                continue;
            }
            const bool landed = symbol >= 'A' && symbol <= 'Z';
            const int kind = landed ? symbol - 'A' : symbol - 'a';
            pieces[pieceCount++] = Piece{row, col, kind, landed, 0};
            // The height only grows. A landed piece in row 2 sets 3, and one met later in row 0 of
            // that column, which would give 1, leaves it.
            if (landed && columnHeight[col] < row + 1) {
                columnHeight[col] = row + 1;
            }
            if (!landed) {
                readyForTriple = false;
            }
        }
        --row;
    }
}

std::string Picture(std::initializer_list<const char*> rows) {
    std::string picture;
    for (const char* line : rows) {
        if (!picture.empty()) {
            picture += '\n';
        }
        picture += line;
    }
    return picture;
}

std::string Board(int rows) {
    std::vector<std::string> lines(rows, std::string(BoardColumns, '.'));
    for (int i = 0; i < pieceCount; ++i) {
        const Piece& piece = pieces[i];
        // Pieces outside the asked-for rows are left out rather than reported: with 4 rows, a
        // piece in row 4 does not show.
        if (piece.row < 0 || piece.row >= rows || piece.col < 0 || piece.col >= BoardColumns) {
            continue;
        }
        // Row 0 belongs in the last string, so with 4 rows it goes to lines[3].
        char& cell = lines[rows - 1 - piece.row][piece.col];
        // The first piece in play keeps the cell whatever the table order: it replaces a '*' drawn
        // earlier, and a vanishing piece that comes later cannot cover it.
        if (cell == '.' || cell == '*') {
            cell = CellSymbol(piece);
        }
    }
    std::string picture;
    for (const std::string& line : lines) {
        if (!picture.empty()) {
            picture += '\n';
        }
        picture += line;
    }
    return picture;
}

void DropStepNow() {
    // Every interval divides 0, which the counter reaches next.
    dropTick = -1;
    DropStep();
}

}  // namespace puzzle_test

// Stands in for the game's sounds: the rules' tests hear what is asked for, not DirectSound.
void PlayRulesSound(RulesSound sound, float frequency) {
    puzzle_test::playedSounds.emplace_back(sound, frequency);
}
