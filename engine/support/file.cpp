// File's open rules, its transfers and the status codes they report.
#include "engine/support/file.h"

#include <cstring>
#include <string>

#include "engine/support/debug_log.h"
#include "platform/crt/crt.h"

namespace {

// Write adds no line end, so each message carries its own newline.
void Log(const char* message) {
    DebugOutput.Write(message, "");
}

bool Has(int32_t word, int32_t flag) {
    return (word & flag) != 0;
}

// A negative size would become a huge unsigned one in the stream calls: it moves nothing.
size_t ByteCount(int count) {
    return count > 0 ? static_cast<size_t>(count) : 0;
}

}  // namespace

// A File starts with a null stream and FILE_NOTOPEN set, the same state that Close restores.
File::File() : bytesWritten(0), flags(FILE_NOTOPEN), path{}, stream(nullptr) {}

// The status of Open is dropped here, so a caller has to ask IsOpen whether the file was opened.
File::File(const char* filePath, int32_t openFlags) : File() {
    Open(filePath, openFlags);
}

// A write error at this point goes unreported; call CloseChecked first when the result matters.
File::~File() {
    Close();
}

// Picks the first part of the fopen mode and leaves access untouched unless it returns
// FILE_STATUS_OK. Append is settled first because it excludes the read and write flags. Each
// refusal is logged before its status is returned.
int File::ChooseAccess(const char* filePath, int32_t openFlags, const char*& access) {
    if (Has(openFlags, FILE_APPEND)) {
        if (Has(openFlags, FILE_READ)) {
            Log("File::Open: Cannot open file in both APPEND and READ modes.\n");
            return FILE_STATUS_ERROR;
        }
        if (Has(openFlags, FILE_WRITE)) {
            Log("File::Open: Cannot open file in both APPEND and WRITE modes.\n");
            return FILE_STATUS_FAILED;
        }
        // Both append modes create a missing file, so its absence has to be detected before the
        // open.
        if (!Has(openFlags, FILE_AUTOCREATE) && !Exists(filePath)) {
            Log("File::Open: File does not exist for append. (Use FILE_AUTOCREATE if desired)\n");
            return FILE_STATUS_MISSING;
        }
        access = Has(openFlags, FILE_LEAVEEOF) ? "a" : "a+";
        return FILE_STATUS_OK;
    }
    if (Has(openFlags, FILE_LEAVEEOF)) {
        Log("File::Open: (Warning only) FILE_LEAVEEOF only has meaning with FILE_APPEND.\n");
    }
    const bool read = Has(openFlags, FILE_READ);
    const bool write = Has(openFlags, FILE_WRITE);
    const bool autoCreate = Has(openFlags, FILE_AUTOCREATE);
    if (read && write) {
        if (autoCreate) {
            // This mode empties an existing file, while "r+" below keeps its contents and needs
            // the file to exist.
            access = "w+";
            return FILE_STATUS_OK;
        }
        if (!Exists(filePath)) {
            Log("File::Open: File does not exist for read/write. (Use FILE_AUTOCREATE if desired)\n");
            return FILE_STATUS_MISSING;
        }
        access = "r+";
        return FILE_STATUS_OK;
    }
    if (read) {
        if (autoCreate) {
            Log("File::Open: (Warning only) FILE_AUTOCREATE has no meaning when using FILE_READ without "
                "FILE_APPEND or FILE_WRITE.\n");
        }
        if (!Exists(filePath)) {
            Log("File::Open: File does not exist for read.\n");
            return FILE_STATUS_MISSING;
        }
        access = "r";
        return FILE_STATUS_OK;
    }
    if (write) {
        // FILE_AUTOCREATE only decides whether a missing file is an error; an existing file is
        // emptied by "w" either way.
        if (!autoCreate && !Exists(filePath)) {
            Log("File::Open: File does not exist for write (Use FILE_AUTOCREATE is desired).\n");
            return FILE_STATUS_MISSING;
        }
        access = "w";
        return FILE_STATUS_OK;
    }
    Log("File::Open: Must open file using FILE_APPEND, FILE_READ, or FILE_WRITE.\n");
    return FILE_STATUS_ERROR;
}

// Picks the second part of the fopen mode. Random access is binary whether or not FILE_BINARY is
// given, since offsets must match bytes; sequential access is text unless FILE_BINARY is set.
// Exactly one of the two access flags is required.
int File::ChooseType(int32_t openFlags, const char*& type) {
    const bool random = Has(openFlags, FILE_RANDOM);
    const bool sequential = Has(openFlags, FILE_SEQUENTIAL);
    if (random && sequential) {
        Log("File::Open: Cannot open in SEQUENTIAL and RANDOM access modes.\n");
        return FILE_STATUS_ERROR;
    }
    if (random) {
        type = "b";
    } else if (sequential) {
        type = Has(openFlags, FILE_BINARY) ? "b" : "t";
    } else {
        Log("File::Open: Must open in SEQUENTIAL or RANDOM access mode.\n");
        return FILE_STATUS_ERROR;
    }
    return FILE_STATUS_OK;
}

// The flags are checked before anything changes, so a refused request leaves an already open
// stream in place. Once the checks pass, the old stream is closed even if the new open then fails.
int File::Open(const char* filePath, int32_t openFlags) {
    const char* access = nullptr;
    const int accessStatus = ChooseAccess(filePath, openFlags, access);
    if (accessStatus != FILE_STATUS_OK) {
        return accessStatus;
    }
    if (Has(openFlags, FILE_NOTOPEN)) {
        Log("File::Open: Cannot open a file using FILE_NOTOPEN command!!\n");
        // Left set, the bit would mark a successfully opened file as closed in the stored flags.
        openFlags &= ~FILE_NOTOPEN;
    }
    const char* type = nullptr;
    const int typeStatus = ChooseType(openFlags, type);
    if (typeStatus != FILE_STATUS_OK) {
        return typeStatus;
    }
    // A stream still open from an earlier Open would be lost with its unwritten data: close it first.
    Close();
    std::strncpy(path, filePath, PathCapacity - 1);
    // strncpy writes no terminator when the name fills the buffer. Only this stored copy is cut;
    // the open below uses the full name.
    path[PathCapacity - 1] = '\0';
    flags = openFlags;
    // The two parts are joined: FILE_READ with FILE_RANDOM gives "rb", and FILE_APPEND with
    // FILE_AUTOCREATE and FILE_SEQUENTIAL gives "a+t".
    stream = crt::fopen(filePath, (std::string(access) + type).c_str());
    if (stream == nullptr) {
        flags |= FILE_NOTOPEN;
        return FILE_STATUS_FAILED;
    }
    return FILE_STATUS_OK;
}

// Serves a block of memory through the same read calls as a file. Only FILE_READ is set, so Write,
// WriteBytes and WriteChar report FILE_STATUS_NOTWRITE, and the path is empty because no file is
// behind the stream.
int File::OpenMemory(const void* data, int size) {
    Close();
    path[0] = '\0';
    flags = FILE_RANDOM | FILE_READ;
    stream = crt::OpenMemoryStream(data, ByteCount(size));
    if (stream == nullptr) {
        flags |= FILE_NOTOPEN;
        return FILE_STATUS_FAILED;
    }
    return FILE_STATUS_OK;
}

// Tests by opening for reading, so a file that is present but cannot be read counts as missing.
bool File::Exists(const char* filePath) {
    FILE* probe = crt::fopen(filePath, "rt");
    if (probe == nullptr) {
        return false;
    }
    std::fclose(probe);
    return true;
}

int File::Delete(const char* filePath) {
    return Exists(filePath) ? crt::remove(filePath) : -1;
}

// Does nothing to the stream when the File is already closed, so repeated calls are harmless.
// bytesWritten is kept, and Open does not reset it either, so it adds up over successive files.
File& File::Close() {
    if (IsOpen()) {
        std::fflush(stream);
        std::fclose(stream);
    }
    stream = nullptr;
    flags = FILE_NOTOPEN;
    return *this;
}

int File::CloseChecked() {
    bool whole = true;
    if (IsOpen()) {
        // The stream's error mark stays set after a failed transfer, so this also catches earlier
        // failures that a caller ignored.
        whole = std::fflush(stream) == 0 && std::ferror(stream) == 0;
        // fclose stands first in the condition so that it runs even when the flush has already
        // failed.
        whole = std::fclose(stream) == 0 && whole;
    }
    stream = nullptr;
    flags = FILE_NOTOPEN;
    return whole ? FILE_STATUS_OK : FILE_STATUS_FAILED;
}

// A transfer on a closed File has no stream to call: it reports what the flags of a closed File give
// (no FILE_READ, no FILE_WRITE) without touching anything.

int File::Read(int size, void* buffer) {
    if (!IsOpen()) {
        return FILE_STATUS_NOTREAD;
    }
    // The whole size is one block, so a partial read counts as a failure: asking for 10 bytes with
    // 6 left gives FILE_STATUS_EOF. A size of 0 also yields no block and never FILE_STATUS_OK.
    const size_t blocks = std::fread(buffer, ByteCount(size), 1, stream);
    // The flag is tested after the transfer, so FILE_STATUS_NOTREAD does not promise an unchanged
    // buffer or position.
    if (!Has(flags, FILE_READ)) {
        return FILE_STATUS_NOTREAD;
    }
    if (blocks == 1) {
        return FILE_STATUS_OK;
    }
    return std::feof(stream) ? FILE_STATUS_EOF : FILE_STATUS_ERROR;
}

int File::Write(int size, const void* data) {
    if (!IsOpen()) {
        return FILE_STATUS_NOTWRITE;
    }
    const size_t blocks = std::fwrite(data, ByteCount(size), 1, stream);
    if (!Has(flags, FILE_WRITE)) {
        return FILE_STATUS_NOTWRITE;
    }
    if (blocks != 1) {
        return FILE_STATUS_FAILED;
    }
    bytesWritten += size;
    return FILE_STATUS_OK;
}

// The terminating zero is not written. An empty text moves no block, so Write answers
// FILE_STATUS_FAILED for it.
int File::WriteString(const char* text) {
    return Write(static_cast<int>(std::strlen(text)), text);
}

// Unlike Read, this accepts a short transfer: asking for 4 bytes with 2 left returns
// FILE_STATUS_OK. The number of bytes obtained is not reported.
int File::ReadBytes(int count, void* buffer) {
    if (!IsOpen()) {
        return FILE_STATUS_NOTREAD;
    }
    if (count > 0) {
        // Clears the first byte so that a read that gets nothing leaves an empty string; a count
        // of 0 or less must not touch the buffer.
        static_cast<unsigned char*>(buffer)[0] = 0;
    }
    const size_t bytes = std::fread(buffer, 1, ByteCount(count), stream);
    if (!Has(flags, FILE_READ)) {
        return FILE_STATUS_NOTREAD;
    }
    if (bytes > 0) {
        return FILE_STATUS_OK;
    }
    return std::feof(stream) ? FILE_STATUS_EOF : FILE_STATUS_ERROR;
}

int File::WriteBytes(int count, const void* data) {
    if (!IsOpen()) {
        return FILE_STATUS_NOTWRITE;
    }
    const size_t bytes = std::fwrite(data, 1, ByteCount(count), stream);
    if (!Has(flags, FILE_WRITE)) {
        return FILE_STATUS_NOTWRITE;
    }
    if (bytes == 0) {
        return FILE_STATUS_FAILED;
    }
    bytesWritten += count;
    return FILE_STATUS_OK;
}

int File::ReadChar(char& out) {
    if (!IsOpen()) {
        return FILE_STATUS_NOTREAD;
    }
    // At the end of the file fgetc returns EOF, which is stored like a character, so out is
    // meaningful only with FILE_STATUS_OK. The last real character still returns FILE_STATUS_OK,
    // because the end mark is set only by reading past it.
    out = static_cast<char>(std::fgetc(stream));
    if (!Has(flags, FILE_READ)) {
        return FILE_STATUS_NOTREAD;
    }
    if (std::feof(stream)) {
        return FILE_STATUS_EOF;
    }
    return std::ferror(stream) ? FILE_STATUS_ERROR : FILE_STATUS_OK;
}

int File::WriteChar(char c) {
    if (!IsOpen()) {
        return FILE_STATUS_NOTWRITE;
    }
    std::fputc(static_cast<unsigned char>(c), stream);
    if (!Has(flags, FILE_WRITE)) {
        return FILE_STATUS_NOTWRITE;
    }
    // The error mark is not cleared here, so an earlier failure on the stream makes this write
    // report failure too.
    if (std::ferror(stream)) {
        return FILE_STATUS_FAILED;
    }
    bytesWritten += 1;
    return FILE_STATUS_OK;
}

// The bytes go straight into the value in the machine's own order; data in another order has to be
// converted by the caller.
int File::ReadShort(int16_t& out) {
    return ReadBytes(2, &out);
}
int File::ReadShort(uint16_t& out) {
    return ReadBytes(2, &out);
}
int File::WriteShort(int16_t value) {
    return WriteBytes(2, &value);
}
int File::ReadLong(int32_t& out) {
    return ReadBytes(4, &out);
}
int File::ReadLong(uint32_t& out) {
    return ReadBytes(4, &out);
}
// Writes the four bytes as they lie in memory, matching what ReadLong reads back on the same
// machine.
int File::WriteLong(int32_t value) {
    return WriteBytes(4, &value);
}

// The buffer must hold LineCapacity characters. The newline is kept, and a longer line continues
// in the next call. A last line without a newline arrives together with FILE_STATUS_EOF: "ab\ncd"
// gives "ab\n" with FILE_STATUS_OK, then "cd" with FILE_STATUS_EOF, so use the buffer before
// stopping.
int File::ReadLine(char* buffer) {
    if (!IsOpen()) {
        buffer[0] = '\0';
        return FILE_STATUS_EOF;
    }
    if (std::fgets(buffer, LineCapacity, stream) == nullptr) {
        buffer[0] = '\0';
    }
    return std::feof(stream) ? FILE_STATUS_EOF : FILE_STATUS_OK;
}

// Neither checks FILE_WRITE nor adds to bytesWritten, and the result of fputs is not passed on;
// CloseChecked is where a failure shows up.
int File::WriteText(const char* text) {
    if (!IsOpen()) {
        return FILE_STATUS_NOTWRITE;
    }
    std::fputs(text, stream);
    return FILE_STATUS_OK;
}

// Offset -1 means the start and -2 the end; other values count from the start. Returns fseek's
// result, 0 on success. On a stream open for both reading and writing, C requires a reposition
// such as this when switching from reading to writing, unless the read hit the end.
int File::Seek(int offset) {
    if (!IsOpen()) {
        return -1;
    }
    if (offset == -1) {
        return std::fseek(stream, 0, SEEK_SET);
    }
    if (offset == -2) {
        return std::fseek(stream, 0, SEEK_END);
    }
    return std::fseek(stream, offset, SEEK_SET);
}

int File::Tell() {
    return IsOpen() ? static_cast<int>(std::ftell(stream)) : -1;
}

// A closed File counts as ended, so a loop that waits for the end stops. On an open one the answer
// turns nonzero only after a read has hit the end, so a newly opened empty file still gives 0.
int File::IsEof() {
    return IsOpen() ? std::feof(stream) : 1;
}
