// A host that only has a desktop, for platform tests that need the display depth and nothing else.
#pragma once

#include <memory>

#include "platform/host/host.h"
#include "platform/quiet_host.h"

namespace test_support {

class DesktopOnlyHost : public testing_host::QuietHost {
  public:
    explicit DesktopOnlyHost(host::DisplayMode desktop) : desktop(desktop) {}

    host::DisplayMode DesktopMode() override { return desktop; }
    std::vector<host::DisplayMode> DisplayModes() override { return {desktop}; }

  private:
    host::DisplayMode desktop;
};

// Installs a desktop of this depth as the current host.
inline void InstallDesktop(int bitsPerPixel) {
    host::InstallHost(std::make_unique<DesktopOnlyHost>(host::DisplayMode{800, 600, bitsPerPixel, 60}));
}

}  // namespace test_support
