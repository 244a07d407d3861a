// clock() as Windows gives it: milliseconds of wall-clock time since the program started.
#include <chrono>

#include "platform/crt/crt.h"

namespace crt {
namespace {

const auto programStart = std::chrono::steady_clock::now();

}  // namespace

long clock() {
    const auto elapsed = std::chrono::steady_clock::now() - programStart;
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace crt
