// File: the engine's thin file class over C standard I/O streams.
//
// A word of FILE_ flags names the access, whether a missing file may be created and the transfer type;
// Open turns it into a stream mode, refuses contradictory words with a line in the debug log, and every
// operation reports a small status code. Values move as they lie in memory: no byte-order conversion.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int32_t FILE_NOTOPEN = 0x001;
inline constexpr int32_t FILE_RANDOM = 0x002;
inline constexpr int32_t FILE_SEQUENTIAL = 0x004;
inline constexpr int32_t FILE_READ = 0x008;
inline constexpr int32_t FILE_WRITE = 0x010;
inline constexpr int32_t FILE_APPEND = 0x020;
inline constexpr int32_t FILE_AUTOCREATE = 0x040;
inline constexpr int32_t FILE_LEAVEEOF = 0x080;
inline constexpr int32_t FILE_BINARY = 0x100;

inline constexpr int FILE_STATUS_MISSING = 0;
inline constexpr int FILE_STATUS_OK = 2;
inline constexpr int FILE_STATUS_EOF = 3;
inline constexpr int FILE_STATUS_ERROR = 4;
inline constexpr int FILE_STATUS_FAILED = 5;
inline constexpr int FILE_STATUS_NOTREAD = 6;
inline constexpr int FILE_STATUS_NOTWRITE = 7;

class File {
  public:
    // The longest path kept, its terminator included.
    static constexpr int PathCapacity = 260;
    // The buffer File::ReadLine needs.
    static constexpr int LineCapacity = 500;

    File();
    File(const char* path, int32_t openFlags);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int Open(const char* path, int32_t openFlags);
    // Opens `size` bytes at `data` (kept by the caller while the File is open) as a file opened with
    // FILE_RANDOM | FILE_READ, its path empty: every transfer, seek and tell works as on that file.
    int OpenMemory(const void* data, int size);
    // True when the path opens for reading; the object is not touched.
    static bool Exists(const char* path);
    // Removes the file when it exists; the file system's result, or -1 when it does not exist.
    static int Delete(const char* path);
    File& Close();
    // Close for a writer that must know its file is whole: FILE_STATUS_OK when every write reached
    // the file, FILE_STATUS_FAILED when the stream took an error or its flush or close failed (a
    // full disk, a folder gone). On a closed File it only reports FILE_STATUS_OK.
    int CloseChecked();

    int Read(int size, void* buffer);
    int Write(int size, const void* data);
    int WriteString(const char* text);
    int ReadBytes(int count, void* buffer);
    int WriteBytes(int count, const void* data);
    int ReadChar(char& out);
    int WriteChar(char c);
    int ReadShort(int16_t& out);
    int ReadShort(uint16_t& out);
    int WriteShort(int16_t value);
    int ReadLong(int32_t& out);
    int ReadLong(uint32_t& out);
    int WriteLong(int32_t value);
    // Reads one line of at most LineCapacity - 1 characters into a buffer of LineCapacity.
    int ReadLine(char* buffer);
    int WriteText(const char* text);
    // -1: to the start; -2: to the end; any other value: that byte offset from the start.
    // The stream's result, or -1 on a closed File.
    int Seek(int offset);
    int Tell();
    int IsEof();

    int32_t GetBytesWritten() const { return bytesWritten; }
    int32_t GetFlags() const { return flags; }
    const char* GetPath() const { return path; }

  private:
    bool IsOpen() const { return (flags & FILE_NOTOPEN) == 0 && stream != nullptr; }
    // Refuses a contradictory word, or one whose file is missing, with its log line and status;
    // otherwise stores the access part of the mode and answers FILE_STATUS_OK.
    int ChooseAccess(const char* filePath, int32_t openFlags, const char*& access);
    int ChooseType(int32_t openFlags, const char*& type);

    int32_t bytesWritten;
    int32_t flags;
    char path[PathCapacity];
    FILE* stream;
};
