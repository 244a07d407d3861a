// The base of the tests' own hosts: a host with no window, no input, no sound device and no
// faults, whose boxes answer Ok. A test double overrides only what its tests look at.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

namespace testing_host {

class QuietHost : public host::Host {
  public:
    int64_t CounterFrequency() override { return 1000; }
    int64_t CounterNow() override { return 0; }
    void Sleep(uint32_t) override {}
    int64_t WallClockSeconds() override { return 0; }
    host::DisplayMode DesktopMode() override { return {}; }
    std::vector<host::DisplayMode> DisplayModes() override { return {}; }
    void ShowWindow(const host::WindowSpec&) override {}
    void SetTitle(std::string_view) override {}
    void HideWindow() override {}
    void Present(const host::PixelView&) override {}
    std::optional<host::Event> PollEvent() override { return std::nullopt; }
    bool IsKeyDown(int) override { return false; }
    bool IsMouseButtonDown(int) override { return false; }
    void MousePosition(int& x, int& y) override { x = y = 0; }
    void WarpMouse(int, int) override {}
    void SetCursorVisible(bool) override {}
    host::BoxAnswer ShowMessageBox(const host::BoxRequest&) override { return host::BoxAnswer::Ok; }
    bool OpenAudio(int, host::AudioSource) override { return false; }
    void CloseAudio() override {}
    std::optional<int32_t> InjectedFailure(std::string_view) override { return std::nullopt; }
    bool TakeScheduledLoss(std::string_view) override { return false; }
    bool IsQuirkEnabled(std::string_view) override { return false; }
};

}  // namespace testing_host
