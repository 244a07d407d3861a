// The debug log's file lifecycle: created with a header at start-up, truncated by a reopen, flushed on
// every write, and deleted at exit when nothing but the header was written.
#include "engine/support/debug_log.h"

#include "platform/crt/crt.h"

namespace {

constexpr const char* LogFileName = "debug.txt";

// The platform's notices (a clipboard the desktop could not share, ...) are lines of this log.
void LogPlatformNotice(const char* line);

}  // namespace

// Order of construction. The engine object must exist first, then the game's globals, then this log; at
// exit they are destroyed in reverse, so the log is closed before the game's globals and the engine
// object, and whatever they log while being destroyed is dropped. GCC's init_priority cannot place an
// object after unprioritised ones (65535, its largest value, is the default itself), so the order rests
// on the ELF rules instead: the linker lays out the constructors of unprioritised objects in link order
// and the C runtime runs them forward, and every program links its own objects (the game's globals)
// before this library, so DebugOutput, which carries no priority, is constructed after them. The engine
// object carries an early init_priority and comes before both. Each constructor registers its
// destructor as it finishes, and destructors run in reverse registration order.
DebugLog DebugOutput;

namespace {

void LogPlatformNotice(const char* line) {
    DebugOutput.WriteLine(line);
}

}  // namespace

DebugLog::DebugLog() : file(nullptr), written(false) {
    Open(LogFileName);
    if (file != nullptr) {
        std::fputs("* Debugging Output *\n", file);
        std::fflush(file);
    }
    written = false;
    if (this == &DebugOutput) {
        crt::SetNoticeSink(LogPlatformNotice);
    }
}

DebugLog::~DebugLog() {
    if (this == &DebugOutput) {
        crt::SetNoticeSink(nullptr);
    }
    Close();
    file = nullptr;
}

void DebugLog::Open(const char* path) {
    if (file != nullptr) {
        std::fclose(file);
        file = nullptr;
    }
    file = crt::fopen(path, "w+t");
    if (file == nullptr) {
        std::printf("DEBUGGER ERROR: Unable to open debug log file.\n");
        std::fflush(stdout);
    }
}

DebugLog& DebugLog::Write(const char* a, const char* b) {
    if (file == nullptr) {
        return *this;
    }
    std::fprintf(file, "%s%s", a != nullptr ? a : "", b != nullptr ? b : "");
    std::fflush(file);
    written = true;
    return *this;
}

DebugLog& DebugLog::WriteLine(const char* text) {
    return Write(text, "\n");
}

void DebugLog::Close() {
    if (file == nullptr) {
        return;
    }
    std::fclose(file);
    // The stream is gone; clearing the handle keeps a second Close from closing it again.
    file = nullptr;
    if (!written) {
        crt::remove(LogFileName);
    }
}
