// The engine audio tests' fixture and the small file and signal helpers they share.
#include "engine_audio_fixture.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <new>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/com.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

// The engine's game callbacks: these tests drive the engine object directly.
void GameInit() {}
void GameRun() {}
void GameDraw() {}

namespace engine_audio {

namespace fs = std::filesystem;

// Creates missing parent directories first, and replaces a file that already exists.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

double Rms(const std::vector<int16_t>& mix, int channel, size_t begin, size_t end) {
    // Limits the range to the frames there are, so a caller may pass an end beyond the mix. An
    // empty range gives 0 instead of a division by zero.
    end = std::min(end, mix.size() / 2);
    if (end <= begin) {
        return 0.0;
    }
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double value = mix[2 * i + static_cast<size_t>(channel)];
        sum += value * value;
    }
    return std::sqrt(sum / static_cast<double>(end - begin));
}

// Counts sign changes between neighbouring frames, with 0 counted as positive: -3, 0, 5 is one
// crossing. A steady tone gives about twice its frequency per second.
int ZeroCrossings(const std::vector<int16_t>& mix, int channel, size_t begin, size_t end) {
    end = std::min(end, mix.size() / 2);
    int crossings = 0;
    for (size_t i = begin + 1; i < end; ++i) {
        const int16_t before = mix[2 * (i - 1) + static_cast<size_t>(channel)];
        const int16_t now = mix[2 * i + static_cast<size_t>(channel)];
        crossings += (before < 0) != (now < 0) ? 1 : 0;
    }
    return crossings;
}

void EngineAudioTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Suite, test and process id keep test processes that run side by side out of each other's
    // files.
    directory = fs::temp_directory_path() / ("tesmar_engine_audio_" + std::string(info->test_suite_name()) +
                                             "_" + info->name() + "_" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    previousDirectory = fs::current_path();
    fs::current_path(directory);
}

void EngineAudioTest::TearDown() {
    // The engine is shut down while the log is still open and the working directory still exists.
    if (started) {
        Tesmar.PlayMusic(nullptr);
        Tesmar.CleanUp();
    }
    DebugOutput.Close();
    // Leaves the directory before deleting it, so the process does not keep a working directory
    // that is gone.
    fs::current_path(previousDirectory);
    fs::remove_all(directory);
}

void EngineAudioTest::Start(uint32_t flags) {
    // The engine is one global object. It is destroyed and built again in the same place, so no
    // state carries over from an earlier test while its address stays valid.
    Tesmar.~WinDX();
    new (&Tesmar) WinDX();
    DebugOutput.Open("debug.txt");
    auto made = std::make_unique<host::HeadlessHost>(config);
    // The plain pointer is taken before ownership moves to the installed host; the fixture only
    // borrows it.
    headless = made.get();
    host::InstallHost(std::move(made));
    win32_internal::ResetWindowManager();
    // Only the address matters: it serves as a program handle that is not null.
    static char programInstance;
    Tesmar.SetInstance(reinterpret_cast<HINSTANCE>(&programInstance), SW_SHOWNORMAL);
    // The answer is stored, not asserted, so a test can examine a failed start. TearDown cleans up
    // in either case, because `started` is set regardless.
    initialized = Tesmar.Initialize("Audio Test", VIDEO_16BIT | VIDEO_WINDOWED | flags, 320, 240, 60);
    started = true;
    PumpMessages();
}

void EngineAudioTest::PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void EngineAudioTest::Advance(int milliseconds) {
    // In steps, so that the music's events reach the window while the piece goes on.
    for (int left = milliseconds; left > 0; left -= 20) {
        // 50 milliseconds pass as 20, 20 and 10, with the messages handled after each step.
        Sleep(static_cast<DWORD>(std::min(left, 20)));
        PumpMessages();
    }
}

size_t EngineAudioTest::FramesSoFar() const {
    return headless->AudioSamples().size() / 2;
}

// Returns a copy, so later pulls do not change it. `fromFrame` must not be greater than
// FramesSoFar.
std::vector<int16_t> EngineAudioTest::MixSince(size_t fromFrame) const {
    const auto& all = headless->AudioSamples();
    return std::vector<int16_t>(all.begin() + static_cast<std::ptrdiff_t>(2 * fromFrame), all.end());
}

std::vector<int16_t> EngineAudioTest::Listen(int milliseconds) {
    const size_t from = FramesSoFar();
    Advance(milliseconds);
    return MixSince(from);
}

std::vector<std::string> EngineAudioTest::Log() const {
    std::ifstream file(directory / "debug.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool EngineAudioTest::LogHas(const std::string& part) const {
    for (const std::string& line : Log()) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Counts the entries that contain the text, so an entry that has it twice counts once.
int EngineAudioTest::BoxesContaining(const std::string& part) const {
    int count = 0;
    for (const std::string& line : headless->BoxLog()) {
        count += line.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

}  // namespace engine_audio
