#include "samples/soak.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/dinput/key_codes.h"

namespace soak {
namespace {

// The random events of a soak, kept with their times so that the script reads in time order.
class EventTimeline {
  public:
    EventTimeline(uint32_t seed, int64_t endMs) : random(seed), endMs(endMs) {}

    // A whole number in [least, most], the same on every standard library.
    int64_t Between(int64_t least, int64_t most) {
        return least + static_cast<int64_t>(random() % static_cast<uint64_t>(most - least + 1));
    }
    bool OneIn(int n) { return Between(1, n) == 1; }

    void At(int64_t ms, const std::string& event) { events.push_back({std::min(ms, LastMs()), event}); }

    // Where paired events (a key's release, the focus coming back) must end by, so that the
    // window is plain and no key is held when it is closed.
    int64_t LastMs() const { return endMs - 1000; }

    std::string Lines() {
        std::stable_sort(events.begin(), events.end(),
                         [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
        std::ostringstream out;
        for (const Timed& timed : events) {
            out << "at " << timed.ms << ' ' << timed.event << '\n';
        }
        return out.str();
    }

  private:
    struct Timed {
        int64_t ms;
        std::string event;
    };
    std::mt19937 random;
    int64_t endMs;
    std::vector<Timed> events;
};

// In hexadecimal: a plain decimal "1" would name the key 1, not code 1 (Escape).
std::string Key(int code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

// One random thing a player (or the desktop) does at `t`; returns until when the window is busy
// with a focus change, a minimise or a mode switch (no second one starts before then).
int64_t AddAction(EventTimeline& line, const SoakOptions& options, int64_t t, bool windowFree) {
    enum Action { Tap, Hold, Move, Click, Wheel, Focus, Minimise, PrintScreen, AltEnter, Escape };
    static constexpr std::pair<Action, int> weights[] = {
        {Tap, 25},  {Hold, 10},    {Move, 25},       {Click, 10},   {Wheel, 5},
        {Focus, 3}, {Minimise, 2}, {PrintScreen, 2}, {AltEnter, 2}, {Escape, 2}};
    int total = 0;
    for (const auto& [action, weight] : weights) {
        total += weight;
    }
    int pick = static_cast<int>(line.Between(1, total));
    Action action = Tap;
    for (const auto& [candidate, weight] : weights) {
        if ((pick -= weight) <= 0) {
            action = candidate;
            break;
        }
    }
    if ((action == Tap || action == Hold) && options.keys.empty()) {
        action = Move;
    }
    if ((action == Focus || action == Minimise || action == AltEnter) && !windowFree) {
        action = Move;
    }
    if (action == Escape && !options.escape) {
        action = Tap;
    }
    switch (action) {
        case Tap:
        case Hold: {
            const int key = options.keys[static_cast<size_t>(line.Between(0, options.keys.size() - 1))];
            const int64_t held = action == Tap ? line.Between(30, 300) : line.Between(500, 4000);
            line.At(t, "key-down " + Key(key));
            line.At(t + held, "key-up " + Key(key));
            break;
        }
        case Move: {
            const bool outside = line.OneIn(10);
            const int margin = outside ? 40 : 0;
            line.At(t, "mouse-move " + std::to_string(line.Between(-margin, options.width - 1 + margin)) +
                           " " + std::to_string(line.Between(-margin, options.height - 1 + margin)));
            break;
        }
        case Click: {
            const int64_t which = line.Between(1, 10);
            const std::string button = which <= 6 ? "left" : which <= 9 ? "right" : "middle";
            line.At(t, "mouse-down " + button);
            line.At(t + line.Between(40, 600), "mouse-up " + button);
            break;
        }
        case Wheel: {
            const int64_t notches = line.Between(1, 3);
            line.At(t, "wheel " + std::to_string(line.OneIn(2) ? notches : -notches));
            break;
        }
        case Focus: {
            const int64_t away = line.Between(300, 3000);
            line.At(t, "focus-lost");
            line.At(t + away, "focus-gained");
            return t + away + 200;
        }
        case Minimise: {
            const int64_t away = line.Between(300, 3000);
            line.At(t, "minimize");
            line.At(t + away, "restore");
            return t + away + 200;
        }
        case PrintScreen:
            line.At(t, "key-down " + Key(DIK_SYSRQ));
            line.At(t + 40, "key-up " + Key(DIK_SYSRQ));
            break;
        case AltEnter:
            line.At(t, "key-down " + Key(DIK_LMENU));
            line.At(t + 40, "key-down " + Key(DIK_RETURN));
            line.At(t + 80, "key-up " + Key(DIK_RETURN));
            line.At(t + 120, "key-up " + Key(DIK_LMENU));
            return t + 600;
        case Escape:
            line.At(t, "key-down " + Key(DIK_ESCAPE));
            line.At(t + 60, "key-up " + Key(DIK_ESCAPE));
            break;
    }
    return 0;
}

std::vector<MemorySample> ReadMemoryLog(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<MemorySample> samples;
    for (MemorySample sample; in >> sample.minute >> sample.kilobytes >> sample.heapKilobytes;) {
        samples.push_back(sample);
    }
    return samples;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSanitizer = true;
#else
constexpr bool AddressSanitizer = false;
#endif
#else
constexpr bool AddressSanitizer = false;
#endif

// What a soak judges growth by: the resident size, or under AddressSanitizer the heap.
int64_t JudgedKilobytes(const MemorySample& sample) {
    return AddressSanitizer ? sample.heapKilobytes : sample.kilobytes;
}

}  // namespace

int MinutesToRun(int ciMinutes) {
    const char* wanted = std::getenv("TESMAR_SOAK_MINUTES");
    const int minutes = wanted != nullptr ? std::atoi(wanted) : 0;
    return minutes > 0 ? minutes : ciMinutes;
}

std::string SoakScript(const SoakOptions& options) {
    const int64_t endMs = static_cast<int64_t>(std::max(options.minutes, 1)) * 60'000;
    EventTimeline line(options.seed, endMs);
    int64_t windowBusyUntil = 0;
    for (int64_t t = 1000; t < line.LastMs() - 2000; t += line.Between(20, 400)) {
        windowBusyUntil = std::max(windowBusyUntil, AddAction(line, options, t, t >= windowBusyUntil));
    }
    std::ostringstream script;
    script
        << options.setup << '\n'
        << "# every box a player who goes on playing answers No (the full-screen question, the exit\n"
        << "# question after Escape), any other its default; at the end the exit question is answered Yes\n"
        << "answer-rest No\n"
        << "audio-discard\n"
        << "memory-log memory.txt\n"
        << line.Lines() << "at " << endMs << " answer-rest Yes\n"
        << "at " << endMs << " close\n";
    return script.str();
}

bool SoakRun::ExitedNormally() const {
    const std::vector<std::string> log = run.DebugLog();
    return run.exitCode == 0 &&
           std::find(log.begin(), log.end(), "WinDX: Exiting normally...") != log.end() &&
           SanitizerReport().empty();
}

std::string SoakRun::SanitizerReport() const {
    std::ifstream output(run.folder / "output.txt");
    for (std::string line; std::getline(output, line);) {
        if (line.find("Sanitizer") != std::string::npos || line.find("runtime error:") != std::string::npos) {
            return line;
        }
    }
    return {};
}

double SoakRun::GrowthSinceFirstMinutePercent() const {
    const auto first =
        std::find_if(memory.begin(), memory.end(), [](const MemorySample& s) { return s.minute == 1; });
    if (first == memory.end() || JudgedKilobytes(*first) == 0 || memory.back().minute <= 1) {
        return 0;
    }
    return 100.0 * static_cast<double>(JudgedKilobytes(memory.back()) - JudgedKilobytes(*first)) /
           static_cast<double>(JudgedKilobytes(*first));
}

int64_t SoakRun::LastMinute() const {
    return memory.empty() ? -1 : memory.back().minute;
}

std::string SoakRun::Summary() const {
    std::ostringstream out;
    out << "exit code " << run.exitCode << ", " << run.BoxLog().size()
        << " boxes, memory (minute: resident KB / heap KB)";
    for (const MemorySample& sample : memory) {
        out << ' ' << sample.minute << ": " << sample.kilobytes << '/' << sample.heapKilobytes;
    }
    out << ", growth since minute 1 (" << (AddressSanitizer ? "heap" : "resident")
        << "): " << GrowthSinceFirstMinutePercent() << " %";
    if (const std::string report = SanitizerReport(); !report.empty()) {
        out << ", sanitizer: " << report;
    }
    return out.str();
}

namespace {

// In a sanitizer build AddressSanitizer keeps freed memory in a quarantine of 256 MB to catch late
// uses, so a game that frees what it allocates grows for many minutes until the quarantine is full.
// A small quarantine (unless the person running the soak chose one) keeps the memory log about the
// program's own memory. Programs built without the sanitizers ignore the variable.
void KeepSanitizerQuarantineSmall() {
    const char* current = std::getenv("ASAN_OPTIONS");
    std::string options = current != nullptr ? current : "";
    if (options.find("quarantine_size_mb") != std::string::npos) {
        return;
    }
    options += (options.empty() ? "" : ":") + std::string("quarantine_size_mb=8");
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

}  // namespace

SoakRun RunSoak(const std::string& program, const SoakOptions& options) {
    KeepSanitizerQuarantineSmall();
    SoakRun soak;
    soak.run = game_run::RunGame(program, SoakScript(options), options.run);
    soak.memory = ReadMemoryLog(soak.run.folder / "memory.txt");
    return soak;
}

}  // namespace soak
