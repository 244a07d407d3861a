// Whole runs of the engine with its real DirectX half on the headless host: each run gets its own
// working directory (for debug.txt), a fresh engine object, window manager and host, and the game's
// three callbacks as the test sets them.
#pragma once

#include "run_records.h"
#include "scripted_game.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/windx.h"
#include "platform/host/headless/headless_host.h"

namespace dxgame = scripted_game;

// A headless host that reports the Direct3D devices and z-buffer depths a test chooses.
class ProfiledHost : public host::HeadlessHost {
  public:
    ProfiledHost(host::HeadlessConfig config, host::Direct3DProfile profile)
        : HeadlessHost(std::move(config)), profile(std::move(profile)) {}
    host::Direct3DProfile Direct3D() override { return profile; }

  private:
    host::Direct3DProfile profile;
};

class DirectXRun : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    void At(int64_t milliseconds, const host::Event& event);
    void AtFrame(int64_t frame, const host::Event& event);
    // Initialize with these arguments, then the loop until the window is closed at `closeAtMs`
    // (RUN_NOCONFIRMQUIT is added, so the close needs no answer).
    void InitializeWith(uint32_t flags, int width, int height);
    int Run();

    std::vector<std::string> Log() const { return ReadLines(directory / "debug.txt"); }

    std::filesystem::path directory;
    std::filesystem::path previousDirectory;
    host::HeadlessConfig config;
    host::Direct3DProfile profile;
    host::HeadlessHost* headless = nullptr;
};
