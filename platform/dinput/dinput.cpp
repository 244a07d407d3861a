// The DirectInput object and its keyboard and mouse devices.
#include "platform/dinput/dinput.h"

#include <cstring>

#include "platform/host/host.h"
#include "platform/win32/win32_internal.h"

// Gives a program a DirectInput object whose keyboard and mouse devices are polled, not event
// driven. Both creation functions end in the same object, and its CreateDevice makes one device
// class that serves as either kind. A device needs a data format before it can be acquired, and
// must be acquired before its state can be read. One set to foreground also needs its window to
// have the focus, both when acquired and at each read. Key and button states come from the host,
// mouse movement from the win32 layer.
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput7A = {0x9A4CB684, 0x236D, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
const IID IID_IDirectInputDevice7A = {
    0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};

// The object lists are empty; what counts is the address, which SetDataFormat compares, and the
// data size, which GetDeviceState demands. The keyboard's 256 bytes are one per key.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), 0, 0, sizeof(DIMOUSESTATE), 0, nullptr};

namespace {

// Writes the result only when it returns true, so callers may read their uninitialised variable
// only then.
bool Fails(const char* call, HRESULT& result) {
    if (const std::optional<int32_t> code = host::CurrentHost().InjectedFailure(call)) {
        result = *code;
        return true;
    }
    return false;
}

class SystemDevice : public IDirectInputDevice7 {
  public:
    explicit SystemDevice(bool isKeyboard) : keyboard(isKeyboard) {}

    HRESULT SetCooperativeLevel(HWND newWindow, DWORD flags) override {
        HRESULT injected;
        if (Fails("IDirectInputDevice7::SetCooperativeLevel", injected)) {
            return injected;
        }
        // Comparing the two tests with != demands exactly one flag of each pair: foreground with
        // nonexclusive passes, while foreground with background, or neither, is refused.
        const bool foregroundOrBackground =
            ((flags & DISCL_FOREGROUND) != 0) != ((flags & DISCL_BACKGROUND) != 0);
        const bool exclusiveOrNot = ((flags & DISCL_EXCLUSIVE) != 0) != ((flags & DISCL_NONEXCLUSIVE) != 0);
        if (!foregroundOrBackground || !exclusiveOrNot ||
            ((flags & DISCL_FOREGROUND) != 0 && newWindow == nullptr)) {
            return DIERR_INVALIDPARAM;
        }
        window = newWindow;
        // The exclusive choice is checked but not kept, so it makes no difference to later calls.
        // Until this method is called a device behaves as a background one.
        foreground = (flags & DISCL_FOREGROUND) != 0;
        return DI_OK;
    }

    HRESULT SetDataFormat(const DIDATAFORMAT* newFormat) override {
        HRESULT injected;
        if (Fails("IDirectInputDevice7::SetDataFormat", injected)) {
            return injected;
        }
        // The format cannot change under an acquired device; Unacquire has to come first.
        if (acquired) {
            return DIERR_ACQUIRED;
        }
        // Compares addresses, not contents: a copy of the right format is refused, and so is the
        // other device's format.
        if (newFormat != (keyboard ? &c_dfDIKeyboard : &c_dfDIMouse)) {
            return DIERR_INVALIDPARAM;
        }
        format = newFormat;
        return DI_OK;
    }

    HRESULT Acquire() override {
        HRESULT injected;
        if (Fails("IDirectInputDevice7::Acquire", injected)) {
            return injected;
        }
        if (format == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        if (foreground && !win32_internal::HasFocus(window)) {
            return DIERR_OTHERAPPHASPRIO;
        }
        // Only a fresh acquisition discards movement. Acquiring again while already acquired keeps
        // what has gathered since the last read.
        if (!acquired && !keyboard) {
            win32_internal::TakeMouseMotion();  // movement from before the acquisition is not this device's
        }
        acquired = true;
        return DI_OK;
    }

    // Releasing a device that is not acquired is harmless and gives S_FALSE, which still counts as
    // success.
    HRESULT Unacquire() override {
        const bool was = acquired;
        acquired = false;
        return was ? DI_OK : S_FALSE;
    }

    HRESULT GetDeviceState(DWORD bytes, LPVOID data) override {
        HRESULT injected;
        if (Fails("IDirectInputDevice7::GetDeviceState", injected)) {
            return injected;
        }
        // The buffer size must match the format exactly, which protects the writes below: the
        // keyboard fills all 256 bytes.
        if (data == nullptr || format == nullptr || bytes != format->dwDataSize) {
            return DIERR_INVALIDPARAM;
        }
        if (!acquired) {
            return DIERR_NOTACQUIRED;
        }
        // Losing the focus also ends the acquisition. This read reports the lost input, later ones
        // report a device not acquired, until Acquire succeeds again.
        if (foreground && !win32_internal::HasFocus(window)) {
            acquired = false;
            return DIERR_INPUTLOST;
        }
        if (keyboard) {
            ReadKeyboard(static_cast<BYTE*>(data));
        } else {
            ReadMouse(static_cast<DIMOUSESTATE*>(data));
        }
        return DI_OK;
    }

  private:
    static void ReadKeyboard(BYTE* keys) {
        host::Host& host = host::CurrentHost();
        for (int key = 0; key < 256; ++key) {
            // The index goes to the host unchanged, so byte n is the host's key n; the high bit
            // marks a key as down.
            keys[key] = host.IsKeyDown(key) ? 0x80 : 0;
        }
    }

    // A press since the previous read counts as down even when the button is already up again.
    static void ReadMouse(DIMOUSESTATE* state) {
        // Taken once per read, so movement, wheel and presses belong to the same interval. The
        // axes are movement since the motion was last taken, not positions.
        const win32_internal::MouseMotion motion = win32_internal::TakeMouseMotion();
        host::Host& host = host::CurrentHost();
        state->lX = motion.dx;
        state->lY = motion.dy;
        state->lZ = motion.wheel;
        for (int button = 0; button < 4; ++button) {
            state->rgbButtons[button] = motion.pressed[button] || host.IsMouseButtonDown(button) ? 0x80 : 0;
        }
    }

    const bool keyboard;
    HWND window = nullptr;
    bool foreground = false;
    bool acquired = false;
    const DIDATAFORMAT* format = nullptr;
};

class DirectInput : public IDirectInput7 {
  public:
    HRESULT CreateDevice(REFGUID device, IDirectInputDevice7** created, IUnknown*) override {
        if (created == nullptr) {
            return DIERR_INVALIDPARAM;
        }
        *created = nullptr;
        // The output is already null by now, so each failure from here on leaves the caller a null
        // pointer.
        HRESULT injected;
        if (Fails("IDirectInput7::CreateDevice", injected)) {
            return injected;
        }
        if (device == GUID_SysKeyboard || device == GUID_SysMouse) {
            *created = new SystemDevice(device == GUID_SysKeyboard);
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }
};

}  // namespace

HRESULT DirectInputCreateA(HINSTANCE instance, DWORD version, IDirectInput7** created, IUnknown*) {
    if (created == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *created = nullptr;
    HRESULT injected;
    if (Fails("DirectInputCreate", injected)) {
        return injected;
    }
    if (instance == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    // A program built for a newer version than this one is refused; older versions are accepted.
    if (version > DIRECTINPUT_VERSION) {
        return DIERR_OLDDIRECTINPUTVERSION;
    }
    *created = new DirectInput();
    return DI_OK;
}

HRESULT DirectInputCreateEx(HINSTANCE instance, DWORD version, REFIID iid, LPVOID* created, IUnknown* outer) {
    if (created == nullptr) {
        return DIERR_INVALIDPARAM;
    }
    *created = nullptr;
    // Checked before forwarding, so a request for another interface creates no object.
    if (!(iid == IID_IDirectInput7A)) {
        return E_NOINTERFACE;
    }
    IDirectInput7* directInput = nullptr;
    // The typed local is needed because the caller's pointer is untyped. It stays null if creation
    // fails, and is then passed on as null.
    const HRESULT result = DirectInputCreateA(instance, version, &directInput, outer);
    *created = directInput;
    return result;
}
