// Windows file names on a Linux file system: one place that every file opener goes through.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/crt/crt.h"

namespace crt {
namespace {

namespace fs = std::filesystem;

// The sizes are compared first because this form of std::equal would otherwise read past a shorter
// `b`. The casts matter because tolower is undefined for negative char values.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Empty components vanish, so "a//b/" gives "a" and "b". A leading slash is lost too, which is why
// ResolvePath notes it separately.
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> components;
    std::string current;
    for (char c : path) {
        if (c == '/') {
            if (!current.empty()) {
                components.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        components.push_back(current);
    }
    return components;
}

// The entry of `directory` whose name equals `component` ignoring case, or `component` itself.
std::string MatchInDirectory(const fs::path& directory, const std::string& component) {
    std::error_code error;
    // An exact spelling wins over a match that differs in case.
    if (component == "." || component == ".." || fs::exists(directory / component, error)) {
        return component;
    }
    // An empty directory means the start of a relative path, hence ".". With the error code passed
    // in, a directory that is missing or unreadable ends the loop instead of throwing, and the
    // component keeps its spelling.
    for (fs::directory_iterator it(directory.empty() ? fs::path(".") : directory, error), end;
         !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (EqualIgnoringCase(name, component)) {
            return name;
        }
    }
    return component;
}

}  // namespace

// With images/photon.bmp on disk, "Images\Photon.BMP" becomes "images/photon.bmp".
std::string ResolvePath(std::string_view windowsName) {
    std::string slashed(windowsName);
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::error_code error;
    if (slashed.empty() || fs::exists(slashed, error)) {
        return slashed;
    }
    const bool absolute = slashed.front() == '/';
    fs::path resolved = absolute ? fs::path("/") : fs::path();
    for (const std::string& component : SplitComponents(slashed)) {
        // Each component is sought in the directory as already matched, so a corrected parent name
        // serves the ones below it.
        resolved /= MatchInDirectory(resolved, component);
    }
    return resolved.string();
}

// The mode "w+t" reaches the C library as "w+".
FILE* fopen(const char* windowsName, const char* mode) {
    std::string linuxMode;
    for (const char* c = mode; *c != '\0'; ++c) {
        if (*c != 't') {
            linuxMode += *c;
        }
    }
    return std::fopen(ResolvePath(windowsName).c_str(), linuxMode.c_str());
}

int remove(const char* windowsName) {
    return std::remove(ResolvePath(windowsName).c_str());
}

// Both names are resolved ignoring case, so a new name that differs only in case from an existing
// file counts as existing and is refused.
int rename(const char* oldWindowsName, const char* newWindowsName) {
    const std::string from = ResolvePath(oldWindowsName);
    const std::string to = ResolvePath(newWindowsName);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These two errors say that the kernel or file system lacks the flag; others are real
    // failures, such as a name already taken.
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
    // A file system without the no-replace rename: a hard link fails on an existing name just as
    // atomically, and dropping the old name then completes the move.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return -1;
    }
    ::unlink(from.c_str());
    return 0;
}

// The shared terminator ends equal texts with 0. A text that is a prefix of the other sorts first:
// "abc" against "ABCD" gives 0 - 100 = -100.
int stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int x = std::tolower(static_cast<unsigned char>(*a));
        const int y = std::tolower(static_cast<unsigned char>(*b));
        if (x != y || x == 0) {
            return x - y;
        }
    }
}

}  // namespace crt
