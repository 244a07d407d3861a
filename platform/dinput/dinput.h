// DirectInput 7 for the engine: the system keyboard and mouse as devices that are read by polling.
//
// The keyboard reads the host's live key state; the mouse reads the movement, wheel and presses
// that reached the message queue since the previous read. Foreground devices work only while
// their window has the focus: in the background Acquire and GetDeviceState fail.
#pragma once

#include "platform/com/unknown.h"
#include "platform/dinput/key_codes.h"
#include "platform/win32/windows_types.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0700;

constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
constexpr DWORD DISCL_FOREGROUND = 0x00000004;
constexpr DWORD DISCL_BACKGROUND = 0x00000008;
constexpr DWORD DISCL_NOWINKEY = 0x00000010;

constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AA);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047E);

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const IID IID_IDirectInput7A;
extern const IID IID_IDirectInputDevice7A;

// A data format names what GetDeviceState fills: only the two standard ones exist here.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const void* rgodf;
};
extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 bytes by key code, 0x80 while down
extern const DIDATAFORMAT c_dfDIMouse;     // DIMOUSESTATE

struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};

class IDirectInputDevice7 : public IUnknown {
  public:
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD bytes, LPVOID data) = 0;
};

class IDirectInput7 : public IUnknown {
  public:
    virtual HRESULT CreateDevice(REFGUID device, IDirectInputDevice7** created, IUnknown* outer) = 0;
};

using IDirectInput = IDirectInput7;
using IDirectInputDevice = IDirectInputDevice7;
using LPDIRECTINPUT = IDirectInput7*;
using LPDIRECTINPUTDEVICE = IDirectInputDevice7*;

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInput7** created, IUnknown* outer);
HRESULT DirectInputCreateEx(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* created, IUnknown* outer);
