// The shared pieces of the whole-run tests.
#include "run_records.h"

#include <algorithm>
#include <fstream>

// Fields other than the type keep the defaults host::Event gives them, so callers set just the
// ones their event needs.
host::Event PlainEvent(host::EventType type) {
    host::Event event;
    event.type = type;
    return event;
}

host::Event KeyEvent(host::EventType type, int key) {
    host::Event event = PlainEvent(type);
    event.key = key;
    return event;
}

// A file that cannot be opened gives an empty vector rather than an error, so a missing file and
// an empty one look the same to the caller.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Matches whole lines, not parts of them.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> WithoutMemoryFigures(std::vector<std::string> lines) {
    for (std::string& line : lines) {
        // rfind with position 0 can match only at the start, so this tests for a prefix. The text
        // is then cut after its last colon: "-- Maximum Graphic/Sound memory in use: 512 KB"
        // becomes "-- Maximum Graphic/Sound memory in use: N KB".
        if (line.rfind("-- ", 0) == 0) {
            line = line.substr(0, line.rfind(':') + 1) + " N KB";
        }
    }
    return lines;
}

const std::vector<std::string>& NormalRunLog() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> log{
        "WindowsDX: Initialization started.",
        "WinDX: Video memory available: 64 megabytes.",
        "WinDX: Chosen display mode: 1024x768 16-bit 60Hz nonexclusive.",
        "WinDX: Front buffer is in video memory.",
        "WinDX: Back buffer is in video memory.",
        "WinDX: DirectDraw init succeeded.",
        "WinDX: Direct3D init succeeded.",
        "WinDX: DirectInput init succeeded.",
        "WinDX: DirectSound init succeeded.",
        "WinDX: DirectMusic init succeeded.",
        "WinDX: DirectShow init succeeded.",
        "WinDX: Timer resolution: 1000000 ticks per second.",
        "WinDX: Refresh synchronization OFF.",
        "WindowsDX: Initialization finished OK.",
        "-- Graphic/Sound memory in use after GameInit(): N KB",
        "WinDX: Running Game...",
        "WinDX: Exiting normally...",
        "-- Maximum Graphic/Sound memory in use: N KB",
        "-- Graphic/Sound memory in use on exit: N KB",
    };
    return log;
}
