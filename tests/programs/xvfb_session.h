// A private X display for tests that run programs under the sdl host for real: Xvfb started on a
// free display number, programs started on it in the background, and X tools (xdotool, xclip) run
// against it. A test skips, saying why, where Xvfb or a tool it needs is missing or will not start.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace xvfb {

bool HasProgram(const char* name);

// What `command` (run by the shell) prints on its standard output.
std::string Output(const std::string& command);

// Starts `command` through the shell in a process group of its own and gives its process id.
pid_t Spawn(const std::string& command);
// Ends the process group at once and waits for it.
void Stop(pid_t pid);
// Whether the process has not ended yet.
bool IsRunning(pid_t pid);
// Waits for the process to end by itself; its exit code, or -1 when it did not end in time.
int WaitForExit(pid_t pid, std::chrono::milliseconds limit);

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

class Session {
  public:
    // Starts Xvfb with a 1280 x 1024 screen; `error` says why it could not.
    bool Start(std::string& error);
    ~Session();

    const std::string& Display() const { return display; }
    // `command` with DISPLAY set for this session.
    std::string OnDisplay(const std::string& command) const;
    // The ids of the visible windows whose name matches `pattern` (a regular expression).
    std::vector<std::string> Windows(const std::string& pattern) const;
    Geometry GeometryOf(const std::string& window) const;

  private:
    std::string display;
    pid_t server = -1;
};

}  // namespace xvfb
