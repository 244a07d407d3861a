// A host that only has a desktop, for platform tests that need the display depth and nothing else.
#pragma once

#include <memory>

#include "platform/host/host.h"

namespace test_support {

class DesktopOnlyHost : public host::Host {
  public:
    explicit DesktopOnlyHost(host::DisplayMode desktop) : desktop(desktop) {}

    int64_t CounterFrequency() override { return 1000; }
    int64_t CounterNow() override { return 0; }
    void Sleep(uint32_t) override {}
    host::DisplayMode DesktopMode() override { return desktop; }
    std::vector<host::DisplayMode> DisplayModes() override { return {desktop}; }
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

  private:
    host::DisplayMode desktop;
};

// Installs a desktop of this depth as the current host.
inline void InstallDesktop(int bitsPerPixel) {
    host::InstallHost(std::make_unique<DesktopOnlyHost>(host::DisplayMode{800, 600, bitsPerPixel, 60}));
}

}  // namespace test_support
