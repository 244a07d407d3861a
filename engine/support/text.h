// Two small text utilities: TextBuffer, a console-like grid of lines with a typing cursor (wrapping at
// the line end, scrolling at the bottom), and NextWord, which cuts the first word off a line in place.
#pragma once

#include <cstdint>

struct TextBuffer {
    int32_t lineCount = 0;
    // Bytes per line, the terminating zero included: a line holds lineLength - 1 characters.
    int32_t lineLength = 0;
    int32_t cursorRow = 0;
    int32_t cursorColumn = 0;
    char* text = nullptr;
    char* cursor = nullptr;

    TextBuffer() = default;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer();

    // Frees an earlier grid, allocates lines x length zeroed bytes and puts the cursor at the top left.
    TextBuffer& Create(int32_t lines, int32_t length);
    char* CurrentLine();
    // The start of the line n lines above the cursor's, or null when there is no such line.
    char* LineBack(int32_t n);
    // Carriage return (13) starts a new line, backspace (8) erases the character before the cursor.
    TextBuffer& PutChar(char c);
    // Moves to the start of the next line (scrolling on the last one), then types text if given.
    TextBuffer& NewLine(const char* line);
    // Moves every line up by one and clears the last; the cursor stays where it is.
    TextBuffer& Scroll();

  private:
    char* LineStart(int32_t row) { return text + static_cast<int64_t>(row) * lineLength; }
    void MoveToNextLine();
};

// Cuts the first word, up to `separator`, a tab, a line feed or the end, off `line` into `word`; the
// rest of the line (up to a line feed) moves to its start. False, with an empty word and the line
// unchanged, when the line holds only blanks. `word` must hold the longest word.
bool NextWord(char* line, char* word, char separator);
bool NextWord(char* line, char* word);
