// The engine's debug log: one global object, DebugOutput, that owns "debug.txt" for the whole run.
//
// Every line the engine logs goes through DebugLog::Write or DebugLog::WriteLine and is flushed at once,
// so the file is complete up to the last call even when the program ends abruptly. A run that writes
// nothing through Write leaves no "debug.txt" behind.
#pragma once

#include <cstdio>

class DebugLog {
  public:
    DebugLog();
    ~DebugLog();
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;

    // Closes the current stream, then creates or truncates `path`; the written mark is kept.
    void Open(const char* path);
    // Appends a then b exactly as given; a null text counts as empty.
    DebugLog& Write(const char* a, const char* b);
    DebugLog& WriteLine(const char* text);
    // Closes the stream and deletes "debug.txt" when nothing was ever written through Write.
    void Close();

  private:
    FILE* file;
    bool written;
};

extern DebugLog DebugOutput;
