// The stand-in for the screenshot, which another part of the engine owns and has not built yet.
#include "unbuilt_services_stand_in.h"

#include <algorithm>

#include "engine/runtime/windx.h"

namespace unbuilt {

Record record;

int Count(const std::string& call) {
    return static_cast<int>(std::count(record.calls.begin(), record.calls.end(), call));
}

}  // namespace unbuilt

using unbuilt::record;

void WinDX::TakeScreenshot() {
    record.calls.push_back("TakeScreenshot");
}
