// A small host for the platform tests: a fixed desktop and mode list, a counter the test sets,
// injected failures and scheduled losses the test chooses, and a record of presented pictures.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "quiet_host.h"

namespace testing_host {

struct PresentedFrame {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint8_t> pixels;  // rows of width * bytes per pixel, top row first
};

class TestHost : public QuietHost {
  public:
    host::DisplayMode desktop{1024, 768, 32, 0};
    std::vector<host::DisplayMode> modes;
    int64_t frequency = 1'000'000;
    int64_t counter = 0;
    std::map<std::string, int32_t, std::less<>> failures;  // call -> code, on every call
    int scheduledSurfaceLosses = 0;                        // taken one per question
    std::vector<PresentedFrame> presented;

    int64_t CounterFrequency() override { return frequency; }
    int64_t CounterNow() override { return counter; }
    void Sleep(uint32_t milliseconds) override { counter += frequency * milliseconds / 1000; }
    host::DisplayMode DesktopMode() override { return desktop; }
    std::vector<host::DisplayMode> DisplayModes() override { return modes; }
    void Present(const host::PixelView& view) override;
    std::optional<int32_t> InjectedFailure(std::string_view call) override;
    bool TakeScheduledLoss(std::string_view kind) override;
};

// Installs a new test host as the current host and returns it.
TestHost& InstallTestHost();

}  // namespace testing_host
