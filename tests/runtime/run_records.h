// What whole-run tests share: host events to script, the run's log read back, and the log of a
// normal windowed 16-bit start-up and exit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/host.h"

host::Event PlainEvent(host::EventType type);
host::Event KeyEvent(host::EventType type, int key);
std::vector<std::string> ReadLines(const std::filesystem::path& path);
bool Contains(const std::vector<std::string>& lines, const std::string& line);

// The memory figures are the image and sound accounting's, not the runtime's: "N KB" stands for them.
std::vector<std::string> WithoutMemoryFigures(std::vector<std::string> lines);

// The log of a run that starts in a 16-bit window on the default headless desktop and ends normally,
// memory figures as "N KB".
const std::vector<std::string>& NormalRunLog();
