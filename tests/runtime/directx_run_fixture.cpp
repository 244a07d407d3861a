// The whole-run fixture of the DirectX half's tests and the game callbacks it drives.
#include "directx_run_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <new>

#include "engine/support/debug_log.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace fs = std::filesystem;

// Gives each test an empty working directory and each Run a new engine, host and window manager.
// At, AtFrame and InitializeWith only record what is to happen; Run carries it out through
// WinMain. The game callbacks are global, so those left by an earlier test are cleared here.
void DirectXRun::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    directory = fs::temp_directory_path() /
                ("tesmar_dx_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    previousDirectory = fs::current_path();
    fs::current_path(directory);
    config.boxLogPath = (directory / "boxes.txt").string();
    InitializeWith(VIDEO_16BIT | VIDEO_WINDOWED, 320, 240);
    dxgame::run = nullptr;
    dxgame::draw = nullptr;
}

void DirectXRun::TearDown() {
    // The directory is left before it is deleted, so the process does not stay in a removed one.
    fs::current_path(previousDirectory);
    fs::remove_all(directory);
}

void DirectXRun::At(int64_t milliseconds, const host::Event& event) {
    config.events.push_back({{host::Trigger::Kind::AtMilliseconds, milliseconds}, event});
}

void DirectXRun::AtFrame(int64_t frame, const host::Event& event) {
    config.events.push_back({{host::Trigger::Kind::AtFrame, frame}, event});
}

void DirectXRun::InitializeWith(uint32_t flags, int width, int height) {
    // Captured by value, since the callback runs later, inside Run.
    dxgame::init = [flags, width, height] {
        Tesmar.Initialize("DX Game", flags | RUN_NOCONFIRMQUIT, width, height, 60);
    };
}

int DirectXRun::Run() {
    Tesmar.~WinDX();
    new (&Tesmar) WinDX();
    DebugOutput.Open("debug.txt");
    auto created = std::make_unique<ProfiledHost>(config, profile);
    // Taken before the move empties the pointer; the installed host owns the object.
    headless = created.get();
    host::InstallHost(std::move(created));
    win32_internal::ResetWindowManager();
    // An earlier run may have switched the display's depth; this one starts on the desktop's.
    gdi_internal::SetDisplayDepth(0);
    // Only its address matters, as a non-null instance handle.
    static char programInstance;
    static char commandLine[1] = {'\0'};
    return WinMain(reinterpret_cast<HINSTANCE>(&programInstance), nullptr, commandLine, SW_SHOWNORMAL);
}
