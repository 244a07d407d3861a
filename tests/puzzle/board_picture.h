// Board positions as small text pictures, one string per board row, the top row first and row 0
// last: '.' an empty cell, 'A' to 'Z' a landed piece of kind 0 to 25, 'a' to 'z' a falling piece of
// that kind, '*' a vanishing piece (only in pictures read back from the table).
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "samples/puzzle/puzzle_rules.h"

namespace puzzle_test {

// Every rules global back to its value at program start, then the board from the picture: the
// pieces in table order from the top row down, each column's height one above its highest landed
// piece, and a triple asked for only when nothing is falling.
void SetBoard(std::initializer_list<const char*> rows);

// The picture in the same notation (the rows' strings joined by line breaks), for comparisons
// with a readable difference.
std::string Picture(std::initializer_list<const char*> rows);

// The lowest `rows` rows of the board as a picture. A cell shows its piece in play before a
// vanishing one that shares it.
std::string Board(int rows);

// The next DropStep call takes a fall step whatever the interval.
void DropStepNow();

// The sounds the rules asked for, in order, with their frequency factors.
extern std::vector<std::pair<RulesSound, float>> playedSounds;

}  // namespace puzzle_test
