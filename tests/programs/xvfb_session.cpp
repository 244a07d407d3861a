/*
 * Runs a private Xvfb server as a child process and aims shell commands at it. Session::Start
 * spawns the server and keeps its process id and display name; OnDisplay puts that name in front
 * of a command, and Windows and GeometryOf parse what xdotool then prints, read through Output.
 * Start has to succeed before the other Session calls are useful, since the display name is empty
 * until then.
 */
#include "xvfb_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace xvfb {

namespace fs = std::filesystem;

bool HasProgram(const char* name) {
    return std::system(("command -v " + std::string(name) + " > /dev/null 2>&1").c_str()) == 0;
}

std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        // Reads until end of file, so the call blocks for as long as the command, or a child that
        // inherited its output, keeps the pipe open.
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
            out.append(buffer, n);
        }
        pclose(pipe);
    }
    return out;
}

pid_t Spawn(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leads a new group whose id is its own pid, which lets Stop signal -pid and
        // reach the shell together with what it started.
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; _exit keeps the child from flushing stdio buffers copied
        // from the parent.
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid) {
    // A failed fork or an unstarted session leaves -1 here, and negating that would signal process
    // 1; 0 would signal the caller's own group.
    if (pid > 0) {
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

bool IsRunning(pid_t pid) {
    // Once the process has ended, this call reaps it and its exit code is gone, so a later
    // WaitForExit could only give -1.
    return waitpid(pid, nullptr, WNOHANG) == 0;
}

int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
    // A process ended by a signal also gives -1, as it has no exit code.
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Session::Start(std::string& error) {
    if (!HasProgram("Xvfb")) {
        error = "Xvfb is not installed";
        return false;
    }
    // Xvfb picks a free display itself and writes its number to the file: tests running side by
    // side never pick the same one.
    const fs::path numberFile =
        fs::temp_directory_path() / ("tesmar_xvfb_display_" + std::to_string(getpid()) + ".txt");
    fs::remove(numberFile);
    server = Spawn("Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> '" + numberFile.string() +
                   "' > /dev/null 2>&1");
    std::string number;
    const bool started = WaitFor(
        [&] {
            number = Output("cat '" + numberFile.string() + "' 2>/dev/null");
            // The line break shows that the number is complete: "9" might be the start of "99".
            return !number.empty() && number.back() == '\n';
        },
        std::chrono::seconds(20));
    fs::remove(numberFile);
    if (!started) {
        error = "Xvfb did not start";
        return false;
    }
    number.pop_back();
    display = ":" + number;
    return true;
}

Session::~Session() {
    Stop(server);
}

std::string Session::OnDisplay(const std::string& command) const {
    return "DISPLAY=" + display + " " + command;
}

std::vector<std::string> Session::Windows(const std::string& pattern) const {
    std::istringstream ids(
        Output(OnDisplay("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null")));
    std::vector<std::string> windows;
    for (std::string id; ids >> id;) {
        windows.push_back(id);
    }
    return windows;
}

Geometry Session::GeometryOf(const std::string& window) const {
    // "X=..", "Y=..", "WIDTH=..", "HEIGHT=.." lines.
    std::istringstream lines(
        Output(OnDisplay("xdotool getwindowgeometry --shell " + window + " 2>/dev/null")));
    Geometry geometry;
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X") {
            geometry.x = value;
        } else if (key == "Y") {
            geometry.y = value;
        } else if (key == "WIDTH") {
            geometry.width = value;
        } else if (key == "HEIGHT") {
            geometry.height = value;
        }
    }
    return geometry;
}

}  // namespace xvfb
