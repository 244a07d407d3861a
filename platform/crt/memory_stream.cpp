// Read-only streams over bytes in memory, so readers written for stdio files can take a buffer
// (the fuzz harnesses feed them thousands of inputs a second this way).
#include <cstdio>

#include "platform/crt/crt.h"

namespace crt {

FILE* OpenMemoryStream(const void* data, size_t size) {
    // fmemopen wants a buffer even for an empty stream.
    static char empty[1] = {0};
    void* buffer = data != nullptr ? const_cast<void*>(data) : empty;
    return fmemopen(buffer, size, "rb");
}

}  // namespace crt
