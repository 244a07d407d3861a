// The stand-in for the services other parts of the engine own. The screen clear is the colour fill
// of the viewport with black: what the engine's own clear does where no Direct3D fill is made.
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

void WinDX::ClearScreen() {
    record.calls.push_back("ClearScreen");
    ColorFill(0, 0, 0, viewport.left, viewport.top, viewport.right, viewport.bottom);
}

void WinDX::DrawMessageBackdrop(float, float, int, int, int, int, int, int, int) {
    record.calls.push_back("Backdrop");
}

void WinDX::TestCapabilities() {
    record.calls.push_back("TestCapabilities");
}

void WinDX::TakeScreenshot() {
    record.calls.push_back("TakeScreenshot");
}
