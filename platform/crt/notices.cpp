// Where the platform's notices for the program's user go: the sink the program's log installed, or
// the standard error stream.
#include <cstdio>

#include "platform/crt/crt.h"

namespace crt {
namespace {

NoticeSink currentSink = nullptr;

}  // namespace

void SetNoticeSink(NoticeSink sink) {
    currentSink = sink;
}

void Notice(const char* line) {
    if (currentSink != nullptr) {
        currentSink(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace crt
