// clock() as Windows gives it: milliseconds of wall-clock time since the program first asked,
// read from the host's counter, so on the headless host it follows the virtual clock.
#include <cstdint>
#include <optional>

#include "platform/crt/crt.h"
#include "platform/host/host.h"

namespace crt {
namespace {

// Taken at the first call, not at start-up: the host must not be created by static initialisation.
std::optional<int64_t> startCount;

}  // namespace

long clock() {
    host::Host& host = host::CurrentHost();
    const int64_t frequency = host.CounterFrequency();
    const int64_t now = host.CounterNow();
    if (!startCount) {
        startCount = now;
    }
    const int64_t elapsed = now - *startCount;
    return static_cast<long>(elapsed / frequency * 1000 + elapsed % frequency * 1000 / frequency);
}

long long time(long long* out) {
    const long long seconds = host::CurrentHost().WallClockSeconds();
    if (out != nullptr) {
        *out = seconds;
    }
    return seconds;
}

}  // namespace crt
