// The platform tests' host.
#include "test_host.h"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace testing_host {

// Keeps a packed copy of the picture, so the record outlives the caller's buffer.
void TestHost::Present(const host::PixelView& view) {
    PresentedFrame frame;
    frame.width = view.width;
    frame.height = view.height;
    frame.bitsPerPixel = view.bitsPerPixel;
    // The bits are rounded up to whole bytes: a 15-bit pixel takes (15 + 7) / 8 = 2.
    const int rowBytes = view.width * ((view.bitsPerPixel + 7) / 8);
    frame.pixels.resize(static_cast<size_t>(rowBytes) * view.height);
    for (int y = 0; y < view.height; ++y) {
        // Source rows lie pitch bytes apart and stored rows rowBytes apart, so one copy of the
        // whole block would also take in any padding.
        std::memcpy(frame.pixels.data() + y * rowBytes, view.pixels + y * view.pitch, rowBytes);
    }
    presented.push_back(std::move(frame));
}

std::optional<int32_t> TestHost::InjectedFailure(std::string_view call) {
    const auto found = failures.find(call);
    if (found == failures.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool TestHost::TakeScheduledLoss(std::string_view kind) {
    if (kind != "surfaces" || scheduledSurfaceLosses == 0) {
        return false;
    }
    --scheduledSurfaceLosses;
    return true;
}

TestHost& InstallTestHost() {
    auto owned = std::make_unique<TestHost>();
    // The reference is taken before the move empties owned; the object itself stays where it is.
    TestHost& result = *owned;
    host::InstallHost(std::move(owned));
    return result;
}

}  // namespace testing_host
