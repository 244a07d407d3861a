// KERNEL: the counter and Sleep on the host's clock, the last error, the current directory and
// string conversions. Global memory lives in global_memory.cpp.
#include "platform/win32/kernel.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/host/host.h"
#include "platform/win32/win32_internal.h"

namespace {

// Each thread has its own value. The functions here set it on certain failures and do not clear it
// on success, so it means something only right after a call has failed.
thread_local DWORD lastError = ERROR_SUCCESS;

// Windows-1252's characters 0x80..0x9F; the rest of the code page is Latin-1.
constexpr wchar_t windows1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Example: byte 0x80 becomes 0x20AC through the table, while 0xE9 lies outside the table's range
// and stays 0x00E9.
wchar_t WideOfAnsi(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : static_cast<wchar_t>(byte);
}

// Yields one wide character for each decoded code point, without surrogate pairs. Malformed input
// does not fail the conversion; it leaves U+FFFD in the result.
std::wstring WideOfUtf8(const char* text, int bytes) {
    std::wstring wide;
    for (int i = 0; i < bytes;) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 0 for one byte, 110 for two, 1110 for three,
        // 11110 for four. Anything else, such as a stray continuation byte, gives 0.
        int length = lead < 0x80         ? 1
                     : (lead >> 5) == 6  ? 2
                     : (lead >> 4) == 14 ? 3
                     : (lead >> 3) == 30 ? 4
                                         : 0;
        // Also catches a sequence cut off by the end of the text, so the loop below cannot read
        // past it. A trailing E2 82 yields two U+FFFD, one for each byte.
        if (length == 0 || i + length > bytes) {
            wide += L'\xFFFD';
            ++i;
            continue;
        }
        // The shifted mask strips the length bits, leaving 0x1F, 0x0F or 0x07. Example: E2 82 AC
        // starts with 2, becomes 0x82 after the second byte and 0x20AC after the third.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = valid && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        wide += valid ? static_cast<wchar_t>(code) : L'\xFFFD';
        // After a bad sequence only the lead byte is skipped, so a good character behind it
        // survives: C3 41 gives U+FFFD and then A.
        i += valid ? length : 1;
    }
    return wide;
}

}  // namespace

// The count is in ticks; divided by QueryPerformanceFrequency's value it gives seconds. The host
// can make the call fail on purpose, and then count is left untouched.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    host::Host& host = host::CurrentHost();
    if (count == nullptr || host.InjectedFailure("QueryPerformanceCounter")) {
        return FALSE;
    }
    count->QuadPart = host.CounterNow();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    host::Host& host = host::CurrentHost();
    if (frequency == nullptr || host.InjectedFailure("QueryPerformanceFrequency")) {
        return FALSE;
    }
    frequency->QuadPart = host.CounterFrequency();
    return TRUE;
}

void Sleep(DWORD milliseconds) {
    host::CurrentHost().Sleep(milliseconds);
}

DWORD GetLastError() {
    return lastError;
}
void SetLastError(DWORD error) {
    lastError = error;
}

// The result has two meanings: on success the length without the null, for a buffer too small the
// size needed with it. For the path /home, a capacity of 6 returns 5 and a capacity of 5 returns
// 6.
DWORD GetCurrentDirectoryA(DWORD capacity, LPSTR buffer) {
    if (host::CurrentHost().InjectedFailure("GetCurrentDirectoryA")) {
        return 0;
    }
    // With a null buffer and size 0, getcwd allocates the result itself, which is why it is freed
    // below.
    char* directory = getcwd(nullptr, 0);
    if (directory == nullptr) {
        return 0;
    }
    const std::string path = directory;
    std::free(directory);
    if (buffer == nullptr || capacity <= path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<DWORD>(path.size() + 1);
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

// With an explicit byte count the result gets no terminator unless the input included one; with -1
// the null is converted and counted too. The flags are ignored.
int MultiByteToWideChar(UINT codePage, DWORD, LPCSTR text, int bytes, LPWSTR wide, int capacity) {
    if (text == nullptr || capacity < 0 || bytes == 0 || bytes < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // -1: the string and its terminating null.
    const int length = bytes == -1 ? static_cast<int>(std::strlen(text)) + 1 : bytes;
    std::wstring converted;
    // Every code page other than CP_UTF8 is converted as Windows-1252.
    if (codePage == CP_UTF8) {
        converted = WideOfUtf8(text, length);
    } else {
        for (int i = 0; i < length; ++i) {
            converted += WideOfAnsi(static_cast<unsigned char>(text[i]));
        }
    }
    const int needed = static_cast<int>(converted.size());
    // Tested before the buffer, so a caller may ask for the size with a null pointer and a
    // capacity of 0.
    if (capacity == 0) {
        return needed;
    }
    if (wide == nullptr || capacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(wide, converted.data(), converted.size());
    return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int count, LPSTR text, int capacity,
                        LPCSTR defaultChar, BOOL* usedDefaultChar) {
    if (wide == nullptr || capacity < 0 || count == 0 || count < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const int length = count == -1 ? static_cast<int>(std::wcslen(wide)) + 1 : count;
    std::string converted;
    bool usedDefault = false;
    for (int i = 0; i < length; ++i) {
        const uint32_t code = static_cast<uint32_t>(wide[i]);
        // UTF-8 needs no default character, so usedDefault stays false on this path.
        if (codePage == CP_UTF8) {
            win32_internal::AppendUtf8(converted, code);
            continue;
        }
        int byte = -1;
        // Codes 0x80..0x9F must go through the table even though they would fit in a byte. Thus
        // 0x20AC is found at index 0 and becomes 0x80, while code 0x0080 is not in the table and
        // becomes the default character.
        if (code < 0x100 && !(code >= 0x80 && code < 0xA0)) {
            byte = static_cast<int>(code);
        } else {
            for (int k = 0; k < 32; ++k) {
                if (static_cast<uint32_t>(windows1252High[k]) == code) {
                    byte = 0x80 + k;
                }
            }
        }
        if (byte < 0) {
            usedDefault = true;
            converted += defaultChar != nullptr ? *defaultChar : '?';
        } else {
            converted += static_cast<char>(byte);
        }
    }
    // Reported before the capacity is looked at, so a size query or a buffer too small also gets
    // the answer.
    if (usedDefaultChar != nullptr) {
        *usedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    const int needed = static_cast<int>(converted.size());
    if (capacity == 0) {
        return needed;
    }
    if (text == nullptr || capacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(text, converted.data(), converted.size());
    return needed;
}

namespace win32_internal {

void AppendUtf8(std::string& out, uint32_t code) {
    // Limits the code to 21 bits, the most that four bytes can carry, so the lead byte below stays
    // within 0xF0..0xF7.
    code &= 0x1FFFFF;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Example: 0x20AC is written as E2 82 AC.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Utf8OfWide(const WCHAR* text, size_t limit) {
    std::string out;
    // The limit is tested before the character is read, so a fixed array without a terminator is
    // not overrun. A null text gives an empty string.
    for (size_t i = 0; text != nullptr && i < limit && text[i] != 0; ++i) {
        AppendUtf8(out, static_cast<uint32_t>(text[i]));
    }
    return out;
}

}  // namespace win32_internal
