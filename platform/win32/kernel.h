// Windows KERNEL for the engine: the performance counter, Sleep, global memory (global_memory.h),
// the current directory and the conversion of ANSI strings to wide ones.
#pragma once

#include "platform/win32/global_memory.h"
#include "platform/win32/windows_types.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MAX_PATH = 260;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
void Sleep(DWORD milliseconds);

DWORD GetLastError();
void SetLastError(DWORD error);

DWORD GetCurrentDirectoryA(DWORD capacity, LPSTR buffer);

// The ANSI code page is Windows-1252 (Latin-1 with the printable 0x80..0x9F of Western Windows).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int capacity);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int count, LPSTR text, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);
