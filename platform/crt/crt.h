// The Windows C runtime services whose behaviour the engine relies on.
//
// The engine calls these as crt::rand, crt::clock, crt::fopen, ... in place of the C library's
// own: glibc's rand has another range and generator, its clock counts processor time, and its
// fopen knows nothing of Windows names. Nothing here replaces a C library symbol for the process.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace crt {

// rand() yields 0 to RandMax with the classic Windows generator, so a seeded sequence repeats.
inline constexpr int RandMax = 32767;
int rand();
void srand(unsigned int seed);

// Notices of the platform's own for the program's user (what the desktop could not do for it) go to
// the program's log once it names one, and to the standard error stream before that.
using NoticeSink = void (*)(const char* line);
void SetNoticeSink(NoticeSink sink);
void Notice(const char* line);

// clock() counts wall-clock milliseconds, ClocksPerSecond of them a second.
inline constexpr long ClocksPerSecond = 1000;
long clock();

// time() as the host's calendar clock gives it: real on the sdl host, repeatable on the headless one.
long long time(long long* out);

// Windows file names ("Images\photon.bmp") become Linux paths: backslashes turn into slashes and a
// name that does not exist as spelt is matched ignoring case, component by component, as Windows
// would. A component that matches nothing keeps its spelling, so new files are created as named.
std::string ResolvePath(std::string_view windowsName);

// fopen with a Windows name and a Windows mode ("w+t", "rb"); the text flag 't' has no meaning here.
FILE* fopen(const char* windowsName, const char* mode);
int remove(const char* windowsName);

// _stricmp: compares two texts ignoring the case of ASCII letters, as strcmp would compare their
// lower-case forms (Windows compares file extensions and names this way).
int stricmp(const char* a, const char* b);
// rename as Windows has it: the new name must not exist yet (an existing file is never replaced, so
// a file written under a temporary name can take its final name without a race). 0 on success, -1
// when the old name is missing, the new one exists or the file system refuses.
int rename(const char* oldWindowsName, const char* newWindowsName);

// A read-only stream over `size` bytes at `data` (which must outlive it), with seeks and tells as on a
// file; null when none can be made. Closed with fclose.
FILE* OpenMemoryStream(const void* data, size_t size);

}  // namespace crt
