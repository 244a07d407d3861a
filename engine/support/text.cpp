// The text grid's typing, wrapping and scrolling, and the in-place word splitter.
#include "engine/support/text.h"

#include <cstring>
#include <new>

namespace {

// Keeps a grid of zero-terminated lines in one block with a typing cursor, and cuts words off a
// line within its own buffer. Create has to succeed first: without storage, typing does nothing
// and the line lookups answer null. PutChar and NewLine both advance through MoveToNextLine, which
// scrolls when the cursor is on the last row. The cursor pointer and its row and column describe
// one position and must change together. NextWord does not use the grid; repeated calls on one
// buffer consume it word by word.
constexpr char CarriageReturn = 13;
constexpr char Backspace = 8;

}  // namespace

TextBuffer::~TextBuffer() {
    delete[] text;
}

// Every field is reset before the sizes are checked, so a refused or failed call leaves an empty
// grid and no stale dimensions.
TextBuffer& TextBuffer::Create(int32_t lines, int32_t length) {
    delete[] text;
    text = nullptr;
    cursor = nullptr;
    cursorRow = 0;
    cursorColumn = 0;
    lineCount = 0;
    lineLength = 0;
    // A grid without storage is never written to; sizes below one line of one byte have none.
    if (lines < 1 || length < 1) {
        return *this;
    }
    // The trailing parentheses zero the block, which makes each line an empty string.
    text = new (std::nothrow) char[static_cast<size_t>(lines) * static_cast<size_t>(length)]();
    if (text == nullptr) {
        return *this;
    }
    lineCount = lines;
    lineLength = length;
    cursor = text;
    return *this;
}

char* TextBuffer::CurrentLine() {
    return text == nullptr ? nullptr : LineStart(cursorRow);
}

char* TextBuffer::LineBack(int32_t n) {
    // A negative n looks below the cursor. With the cursor on row 2 of 5, n = 2 gives row 0, n =
    // -2 gives row 4 and n = 3 gives null. The 64-bit subtraction keeps extreme values of n from
    // overflowing.
    const int64_t row = static_cast<int64_t>(cursorRow) - n;
    if (text == nullptr || row < 0 || row >= lineCount) {
        return nullptr;
    }
    return LineStart(static_cast<int32_t>(row));
}

void TextBuffer::MoveToNextLine() {
    // On the last row the row number stays, since the scroll brings a cleared line under it.
    if (cursorRow == lineCount - 1) {
        Scroll();
    } else {
        ++cursorRow;
    }
    cursor = LineStart(cursorRow);
    cursorColumn = 0;
}

TextBuffer& TextBuffer::PutChar(char c) {
    if (text == nullptr) {
        return *this;
    }
    if (c == CarriageReturn) {
        return NewLine(nullptr);
    }
    if (c == Backspace) {
        // Erasing stops at column 0 and does not go back to the line above.
        if (cursorColumn > 0) {
            --cursor;
            --cursorColumn;
            *cursor = 0;
        }
        return *this;
    }
    // A line of one byte holds only its terminator: there is nowhere to type.
    if (lineLength < 2) {
        return *this;
    }
    // The wrap waits for the next character: with a lineLength of 80, 79 characters fill columns 0
    // to 78 and the 80th starts a new line. The last byte is thus left as the terminator.
    if (cursorColumn >= lineLength - 1) {
        MoveToNextLine();
    }
    *cursor++ = c;
    ++cursorColumn;
    return *this;
}

TextBuffer& TextBuffer::NewLine(const char* line) {
    if (text == nullptr) {
        return *this;
    }
    MoveToNextLine();
    if (line != nullptr) {
        char* start = LineStart(cursorRow);
        // Longer text is cut, not wrapped. Clearing the remainder of the line both terminates the
        // text and removes what stood there.
        const size_t copied = strnlen(line, static_cast<size_t>(lineLength - 1));
        std::memcpy(start, line, copied);
        std::memset(start + copied, 0, static_cast<size_t>(lineLength) - copied);
        cursor = start + copied;
        cursorColumn = static_cast<int32_t>(copied);
    }
    return *this;
}

TextBuffer& TextBuffer::Scroll() {
    if (text == nullptr) {
        return *this;
    }
    const size_t lineBytes = static_cast<size_t>(lineLength);
    // Source and destination overlap, hence memmove; a grid of one line moves 0 bytes and is just
    // cleared.
    std::memmove(text, text + lineBytes, static_cast<size_t>(lineCount - 1) * lineBytes);
    std::memset(LineStart(lineCount - 1), 0, lineBytes);
    return *this;
}

// Leading spaces and tabs are skipped whatever the separator is. With ',' the line "  ab,cd" gives
// the word "ab" and leaves "cd". A line that begins with the separator gives an empty word and
// true, so the result, not the word, tells when the line is used up.
bool NextWord(char* line, char* word, char separator) {
    char* start = line;
    while (*start == ' ' || *start == '\t') {
        ++start;
    }
    if (*start == '\n' || *start == '\0') {
        word[0] = '\0';
        return false;
    }
    char* end = start;
    while (*end != '\0' && *end != separator && *end != '\t' && *end != '\n') {
        ++end;
    }
    // A word that runs to a line feed stops there: the line feed and what follows it are not the word's.
    const size_t wordLength = static_cast<size_t>(end - start);
    // The word is copied out before the line is shifted, because the shift overwrites its
    // characters.
    std::memmove(word, start, wordLength);
    word[wordLength] = '\0';
    if (*end == '\0' || *end == '\n') {
        line[0] = '\0';
        return true;
    }
    // One separator is dropped; further blanks stay and are skipped by the next call.
    const char* rest = end + 1;
    const size_t restLength = std::strcspn(rest, "\n");
    std::memmove(line, rest, restLength);
    line[restLength] = '\0';
    return true;
}

bool NextWord(char* line, char* word) {
    return NextWord(line, word, ' ');
}
