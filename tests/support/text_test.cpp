// The text grid's typing, wrapping, scrolling and backspace, and the word splitter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/support/text.h"

namespace {

// Each line is read as a C string starting at i * lineLength, so it relies on the terminator in
// every line and shows nothing that lies behind the first zero byte.
std::vector<std::string> Lines(const TextBuffer& grid) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(grid.lineCount));
    for (int i = 0; i < grid.lineCount; ++i) {
        lines.emplace_back(grid.text + i * grid.lineLength);
    }
    return lines;
}

void Type(TextBuffer& grid, const std::string& keys) {
    for (char c : keys) {
        grid.PutChar(c);
    }
}

// The cursor is held twice, as row and column and as a pointer into the text. Both forms must name
// the same byte after every operation.
void ExpectCursor(TextBuffer& grid, int row, int column) {
    EXPECT_EQ(grid.cursorRow, row);
    EXPECT_EQ(grid.cursorColumn, column);
    EXPECT_EQ(grid.cursor, grid.text + row * grid.lineLength + column);
}

TEST(TextBuffer, TypingWrapsAtTheLineEndAndScrollsAtTheBottom) {
    TextBuffer grid;
    // Lines of 4 bytes hold three characters and a terminator, so the d of the typed text is the
    // first character to wrap.
    grid.Create(3, 4);
    Type(grid, "abcde");
    EXPECT_EQ(Lines(grid), (std::vector<std::string>{"abc", "de", ""}));
    ExpectCursor(grid, 1, 2);

    // The f fills its line and leaves the cursor on the terminator; the wrap waits for the next
    // character. The return therefore moves down one line, not two.
    Type(grid, "f\rghi");
    EXPECT_EQ(Lines(grid), (std::vector<std::string>{"abc", "def", "ghi"}));
    ExpectCursor(grid, 2, 3);
    // The bottom line is full, so this character first scrolls the grid up and then starts the
    // emptied last line.
    grid.PutChar('j');
    EXPECT_EQ(Lines(grid), (std::vector<std::string>{"def", "ghi", "j"}));
    ExpectCursor(grid, 2, 1);
    // The last byte of every line stays its terminator.
    for (int i = 0; i < grid.lineCount; ++i) {
        EXPECT_EQ(grid.text[i * grid.lineLength + grid.lineLength - 1], 0);
    }
}

TEST(TextBuffer, Backspace) {
    TextBuffer grid;
    grid.Create(2, 5);
    grid.PutChar(8);
    ExpectCursor(grid, 0, 0);
    Type(grid, "xy\b");
    EXPECT_EQ(Lines(grid)[0], "x");
    ExpectCursor(grid, 0, 1);
    // One character is left for three backspaces. The two extra ones must stop at column 0 and not
    // step in front of the text.
    Type(grid, "\b\b\b");
    EXPECT_EQ(Lines(grid)[0], "");
    ExpectCursor(grid, 0, 0);
}

TEST(TextBuffer, NewLineCopiesAtMostALineAndClearsTheRest) {
    TextBuffer grid;
    grid.Create(2, 5);
    Type(grid, "1234");
    // A 5-byte line has room for four characters, so the text is cut to "tool" and the last byte
    // stays zero.
    grid.NewLine("toolong");
    EXPECT_EQ(Lines(grid), (std::vector<std::string>{"1234", "tool"}));
    ExpectCursor(grid, 1, 4);
    // The cursor is already on the bottom line, so each further NewLine scrolls. The shorter text
    // must not leave the end of an older one behind it.
    grid.NewLine("ab");
    EXPECT_EQ(Lines(grid), (std::vector<std::string>{"tool", "ab"}));
    ExpectCursor(grid, 1, 2);
    grid.NewLine(nullptr);
    EXPECT_EQ(Lines(grid), (std::vector<std::string>{"ab", ""}));
    ExpectCursor(grid, 1, 0);
}

TEST(TextBuffer, LineBackAndCurrentLine) {
    TextBuffer grid;
    grid.Create(3, 4);
    EXPECT_EQ(grid.LineBack(0), grid.CurrentLine());
    EXPECT_EQ(grid.LineBack(1), nullptr);
    grid.NewLine("a");
    grid.NewLine("b");
    // The cursor is on row 2 now, so two lines back is row 0, which was never typed into. The
    // current row is the furthest step back that gives a line; one more gives null.
    EXPECT_EQ(std::string(grid.LineBack(2)), "");
    EXPECT_EQ(std::string(grid.LineBack(1)), "a");
    EXPECT_EQ(grid.LineBack(3), nullptr);
    EXPECT_EQ(grid.LineBack(-1), nullptr);
}

TEST(TextBuffer, AGridWithoutStorageIsNeverWritten) {
    TextBuffer never;
    Type(never, "abc\r\b");
    never.NewLine("x").Scroll();
    EXPECT_EQ(never.text, nullptr);
    EXPECT_EQ(never.CurrentLine(), nullptr);

    TextBuffer narrow;
    // A line of one byte has room for its terminator alone, so typed characters must be dropped
    // and not written over it.
    narrow.Create(2, 1);
    Type(narrow, "abc");
    EXPECT_EQ(Lines(narrow), (std::vector<std::string>{"", ""}));

    TextBuffer reused;
    reused.Create(2, 3);
    Type(reused, "abcd");
    // The cursor stood on row 1, which the new one-line grid does not have, so Create must reset
    // the cursor as well as the text.
    reused.Create(1, 8);
    EXPECT_EQ(Lines(reused), (std::vector<std::string>{""}));
    ExpectCursor(reused, 0, 0);
}

TEST(NextWord, CutsTheFirstWordOffTheLine) {
    struct Case {
        const char* line;
        char separator;
        bool found;
        const char* word;
        const char* rest;
    };
    // A tab ends a word whatever the separator is. Just one separator is removed after the word,
    // so "x   y  z" leaves two spaces in front of y. A newline ends the search and the text after
    // it is dropped, but when no word is found the line stays as it was.
    const Case cases[] = {
        {"  alpha beta", ' ', true, "alpha", "beta"},
        {"beta", ' ', true, "beta", ""},
        {"   \t ", ' ', false, "", "   \t "},
        {"", ' ', false, "", ""},
        {"a,b c", ',', true, "a", "b c"},
        {"one\ttwo", ',', true, "one", "two"},
        {"x   y  z", ' ', true, "x", "  y  z"},
        {"first second\nthird", ' ', true, "first", "second"},
        {"word\nnext", ' ', true, "word", ""},
        {"  \nafter", ' ', false, "", "  \nafter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        char line[64];
        std::snprintf(line, sizeof line, "%s", c.line);
        // The old content shows that a failed search empties the word and does not leave it
        // untouched.
        char word[64] = "stale";
        EXPECT_EQ(NextWord(line, word, c.separator), c.found);
        EXPECT_STREQ(word, c.word);
        EXPECT_STREQ(line, c.rest);
    }
    char line[] = "gamma";
    char word[16];
    EXPECT_TRUE(NextWord(line, word));
    EXPECT_STREQ(word, "gamma");
    EXPECT_STREQ(line, "");
}

}  // namespace
