// The basic Windows types, handles and result codes that every platform interface shares.
//
// Written from what the engine uses: the names and sizes the engine's code expects, nothing more.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = unsigned int;
using INT = int;
using SHORT = int16_t;
using USHORT = uint16_t;
using CHAR = char;
using WCHAR = wchar_t;
using FLOAT = float;
using LONGLONG = int64_t;
using HRESULT = int32_t;
using ATOM = WORD;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LPVOID = void*;
using LPCVOID = const void*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = wchar_t*;
using LPCWSTR = const wchar_t*;
using COLORREF = DWORD;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// Handles are opaque pointers to the platform layer's own records.
using HANDLE = void*;
// Each record is its own type, so the compiler rejects an HWND where an HDC is expected. The GDI
// handles below share one record type, so it can't tell a brush from a font.
struct WindowRecord;
struct InstanceRecord;
struct DeviceContextRecord;
struct GdiObjectRecord;
struct GlobalMemoryRecord;
struct IconRecord;
struct CursorRecord;
struct MenuRecord;
using HWND = WindowRecord*;
using HINSTANCE = InstanceRecord*;
using HDC = DeviceContextRecord*;
using HGDIOBJ = GdiObjectRecord*;
using HBITMAP = GdiObjectRecord*;
using HBRUSH = GdiObjectRecord*;
using HFONT = GdiObjectRecord*;
using HPALETTE = GdiObjectRecord*;
using HGLOBAL = GlobalMemoryRecord*;
using HICON = IconRecord*;
using HCURSOR = CursorRecord*;
using HMENU = MenuRecord*;

// The right and bottom edges lie just outside the area, so the width is right - left with no 1
// added.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

struct POINT {
    LONG x;
    LONG y;
};
using LPPOINT = POINT*;

struct SIZE {
    LONG cx;
    LONG cy;
};

struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// The halves overlay QuadPart on a little-endian machine: 0x100000002 reads as LowPart 2 and
// HighPart 1. HighPart is signed because it carries the sign.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    uint64_t QuadPart;
};

struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Compared field by field, and Data4 byte by byte, since arrays have no comparison by value.
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    return true;
}

// Result codes shared by COM and every DirectX interface.
constexpr HRESULT S_OK = 0;
// A success code despite its name: SUCCEEDED(S_FALSE) is true, so test for S_OK itself where the
// difference matters.
constexpr HRESULT S_FALSE = 1;
// The top bit marks failure; the cast to a signed type makes these codes negative, which SUCCEEDED
// and FAILED rely on.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

constexpr bool SUCCEEDED(HRESULT result) {
    return result >= 0;
}
constexpr bool FAILED(HRESULT result) {
    return result < 0;
}

// Undoes MAKELPARAM's packing: 0x01E00280 gives 640 here and 480 from HIWORD. The result is
// unsigned, so a coordinate of -1 reads as 65535 unless cast to SHORT.
constexpr WORD LOWORD(uintptr_t value) {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t value) {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF. Channels are masked, not clamped,
// so 256 becomes 0.
constexpr COLORREF RGB(int red, int green, int blue) {
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr BYTE GetRValue(COLORREF color) {
    return static_cast<BYTE>(color & 0xFF);
}
constexpr BYTE GetGValue(COLORREF color) {
    return static_cast<BYTE>((color >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF color) {
    return static_cast<BYTE>((color >> 16) & 0xFF);
}

// Calling conventions mean nothing on this platform; the names keep declarations as written.
#define WINAPI
#define CALLBACK
#define APIENTRY
