// How long a sample game takes to show its first frame on the headless host: the game's program
// started as a child process (so the dynamic linker's loading and relocation of its libraries, and
// their constructors, are counted), timed from the fork until it has presented the first frame after
// its loading screen. BM_ProgramStart times the part before the engine runs: the same program given
// a script it cannot read, which stops it before it starts.
//
// The loading screen's fixed waits (750 ms after 90% and again after 100%, 120 ms after a picture
// that failed to load, 60 ms in the draw submission) are Sleep calls, and on the headless host Sleep
// only moves the virtual clock on (mixing the sound due meanwhile): they are left out by
// construction, and what is timed is the work the program does.
//
// The end is seen through the box log. The loading screen presents 11 frames (a cleared screen, then
// 10% to 100%), so the script closes the window once frame 12 was presented; the engine then asks
// "Are you sure you want to exit?", and the host writes that box's line to the box log, which here is
// a FIFO the benchmark reads. The box is answered No and the child killed; its exit is not timed.
//
// TESMAR_BASELINE_SAMPLES=<another build>/samples adds the same runs of that build's programs, for a
// before and after in one run (--benchmark_enable_random_interleaving=true alternates them).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FirstGameFrame = 12;
constexpr const char* ExitQuestion = "Are you sure you want to exit?";
constexpr auto GiveUpAfter = std::chrono::seconds(60);

struct Game {
    const char* program;  // the program's name, built in samples/<folder>/
    const char* folder;
    std::vector<const char*> media;  // media folders copied from the built media tree
};

const std::vector<Game>& Games() {
    static const std::vector<Game> games = {
        {"BrambletQ", "puzzle", {"BrambletImages", "BrambletSounds"}},
        {"SkyrendQ", "missile", {"SkyrendImages"}},
        {"FyrnolQ", "particles", {"Images"}},
        {"Tilwen", "tilemap", {"Images", "Maps"}},
        {"NavrelQ", "ships", {"Images", "Sounds"}},
        {"OrbiskQ", "camera", {}},
    };
    return games;
}

// A game's run folder, made once: its media, a script, and the FIFO the box log is written into.
struct RunFolder {
    fs::path folder;
    std::string program;
    std::string script;  // path
    int boxLog = -1;     // the FIFO, held open for reading and writing so that reads wait for lines

    bool Prepare(const std::string& label, const Game& game, const fs::path& samples, bool stopAtOnce,
                 std::string& error) {
        program = (samples / game.folder / game.program).string();
        if (!fs::exists(program)) {
            error = program + " is not built";
            return false;
        }
        folder = fs::temp_directory_path() / ("tesmar_first_frame_" + std::to_string(getpid()) + "_" +
                                              game.program + "_" + label + (stopAtOnce ? "_start" : ""));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const char* media : game.media) {
            fs::copy(fs::path(TESMAR_MEDIA_DIR) / media, folder / media, fs::copy_options::recursive);
        }
        const fs::path fifo = folder / "boxes.fifo";
        if (mkfifo(fifo.c_str(), 0600) != 0) {
            error = "could not make the box log's FIFO";
            return false;
        }
        boxLog = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (boxLog < 0) {
            error = "could not open the box log's FIFO";
            return false;
        }
        script = (folder / "script.txt").string();
        std::ofstream(script) << (stopAtOnce ? "this line stops the program\n"
                                             : "desktop 1280 1024 16 60\n"
                                               "answer-rest No\n"
                                               "box-log " +
                                                   fifo.string() + "\nframe " +
                                                   std::to_string(FirstGameFrame) + " close\n");
        return true;
    }

    ~RunFolder() {
        if (boxLog >= 0) {
            close(boxLog);
        }
        if (!folder.empty()) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
};

// What an earlier run left in the FIFO.
void Drain(int fd) {
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

// Starts the program in its run folder on the headless host, its output thrown away.
pid_t Start(const RunFolder& run) {
    const std::string scriptSetting = "TESMAR_SCRIPT=" + run.script;
    std::vector<std::string> environment = {"TESMAR_HOST=headless", scriptSetting, "SDL_VIDEODRIVER=dummy",
                                            "SDL_AUDIODRIVER=dummy"};
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view setting(*entry);
        if (!setting.starts_with("TESMAR_HOST=") && !setting.starts_with("TESMAR_SCRIPT=")) {
            environment.emplace_back(setting);
        }
    }
    std::vector<char*> envp;
    for (std::string& setting : environment) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    std::string program = run.program;
    char* argv[] = {program.data(), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        if (chdir(run.folder.c_str()) != 0 || quiet < 0) {
            _exit(126);
        }
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    return child;
}

// Waits for the exit question's line in the box log; false (and why) when the child ended first or
// took too long.
bool WaitForExitQuestion(int boxLog, pid_t child, std::string& error) {
    std::string received;
    const Clock::time_point giveUp = Clock::now() + GiveUpAfter;
    while (received.find(ExitQuestion) == std::string::npos) {
        pollfd waiting{boxLog, POLLIN, 0};
        if (poll(&waiting, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t got = read(boxLog, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<size_t>(got));
            }
            continue;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            error = "the game ended before its first frame";
            return false;
        }
        if (Clock::now() > giveUp) {
            error = "no first frame within a minute";
            return false;
        }
    }
    return true;
}

void Stop(pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

void BM_FirstFrame(benchmark::State& state, const std::string& label, const Game& game, fs::path samples) {
    RunFolder run;
    std::string error;
    if (!run.Prepare(label, game, samples, false, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        Drain(run.boxLog);
        const Clock::time_point start = Clock::now();
        const pid_t child = Start(run);
        const bool shown = child > 0 && WaitForExitQuestion(run.boxLog, child, error);
        const Clock::time_point end = Clock::now();
        if (child > 0) {
            Stop(child);
        }
        if (!shown) {
            state.SkipWithError(child > 0 ? error.c_str() : "could not start the game");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_ProgramStart(benchmark::State& state, const std::string& label, const Game& game, fs::path samples) {
    RunFolder run;
    std::string error;
    if (!run.Prepare(label, game, samples, true, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const pid_t child = Start(run);
        int status = 0;
        while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        const Clock::time_point end = Clock::now();
        if (child <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) >= 126) {
            state.SkipWithError("the program could not be started");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void RegisterBuild(const std::string& label, const fs::path& samples) {
    for (const Game& game : Games()) {
        benchmark::RegisterBenchmark(("BM_FirstFrame/" + std::string(game.program) + "/" + label).c_str(),
                                     BM_FirstFrame, label, game, samples)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(("BM_ProgramStart/BrambletQ/" + label).c_str(), BM_ProgramStart, label,
                                 Games().front(), samples)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    RegisterBuild("this_build", TESMAR_SAMPLES_DIR);
    if (const char* baseline = std::getenv("TESMAR_BASELINE_SAMPLES");
        baseline != nullptr && *baseline != 0) {
        RegisterBuild("baseline", baseline);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
