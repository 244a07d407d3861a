// Keyboard and mouse through DirectInput, read once before every game cycle: per key and button
// whether it went down in this poll or is held, the engine's exit and full-screen keys, clicks and
// double-clicks, the pointer in game pixels, the cursor over the game, and typed characters.
#include "engine/runtime/windx.h"
#include "platform/dinput/dinput.h"
#include "platform/win32/win32.h"

namespace {

constexpr uint8_t PressedNow = 0x80;
constexpr uint8_t Held = 0x20;
constexpr uint8_t DoubleClicked = 0x01;

// Sets the cooperative level and data format and acquires, each only if the step before worked.
bool PrepareDevice(IDirectInputDevice* device, DWORD cooperation, const DIDATAFORMAT* format) {
    return SUCCEEDED(device->SetCooperativeLevel(Tesmar.mainWindow, cooperation)) &&
           SUCCEEDED(device->SetDataFormat(format)) && SUCCEEDED(device->Acquire());
}

// In the foreground unless the game runs in the background; in the background when that fails.
bool PrepareForegroundOrBackground(IDirectInputDevice* device, DWORD foreground, const DIDATAFORMAT* format) {
    if (!Tesmar.runInBackground && PrepareDevice(device, foreground, format)) {
        return true;
    }
    return PrepareDevice(device, DISCL_BACKGROUND | DISCL_NONEXCLUSIVE, format);
}

// One read with one retry after acquiring again. False only when the retry failed too; a failed
// acquire keeps the previous state and counts as read.
bool ReadDevice(IDirectInputDevice* device, DWORD size, void* data) {
    if (SUCCEEDED(device->GetDeviceState(size, data))) {
        return true;
    }
    if (FAILED(device->Acquire())) {
        return true;
    }
    return SUCCEEDED(device->GetDeviceState(size, data));
}

// pressed now (0x80) becomes held (0x20) at the next poll.
void AgePresses(uint8_t* states, int count) {
    for (int i = 0; i < count; ++i) {
        if ((states[i] & PressedNow) != 0) {
            states[i] ^= PressedNow | Held;
        }
    }
}

bool IsLockPowerOrMediaKey(int key) {
    switch (key) {
        case DIK_CAPITAL:
        case DIK_NUMLOCK:
        case DIK_SCROLL:
        case DIK_NEXTTRACK:
        case DIK_MUTE:
        case DIK_CALCULATOR:
        case DIK_PLAYPAUSE:
        case DIK_MEDIASTOP:
        case DIK_VOLUMEDOWN:
        case DIK_VOLUMEUP:
        case DIK_WEBHOME:
        case DIK_SYSRQ:
        case DIK_POWER:
        case DIK_SLEEP:
        case DIK_WAKE:
            return true;
        default:
            return key >= DIK_WEBSEARCH && key <= DIK_MEDIASELECT;
    }
}

}  // namespace

bool WinDX::InitDirectInput() {
    if (FAILED(DirectInputCreateA(instance, 0x0700, &directInput, nullptr))) {
        return false;
    }
    bool result = true;
    if (FAILED(directInput->CreateDevice(GUID_SysKeyboard, &keyboardDevice, nullptr))) {
        result = false;
    } else if (!PrepareForegroundOrBackground(
                   keyboardDevice, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE | DISCL_NOWINKEY, &c_dfDIKeyboard)) {
        result = false;
    } else {
        for (int key = 0; key < 255; ++key) {
            keyState[key] = 0;
            rawKeys[key] = 0;
        }
    }
    if (!noDirectMouse) {
        if (FAILED(directInput->CreateDevice(GUID_SysMouse, &mouseDevice, nullptr))) {
            noDirectMouse = true;
            result = false;
        } else if (!PrepareForegroundOrBackground(mouseDevice, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE,
                                                  &c_dfDIMouse)) {
            result = false;
        }
    }
    PollInput();
    return result;
}

void WinDX::PollKeyboard() {
    if (!ReadDevice(keyboardDevice, sizeof rawKeys, rawKeys)) {
        return;
    }
    AgePresses(keyState, 255);
    // DirectInput can miss the right Shift key; the Windows key state does not.
    if ((rawKeys[DIK_RSHIFT] & 0x80) == 0 && (GetAsyncKeyState(VK_RSHIFT) & 0x8000) != 0) {
        rawKeys[DIK_RSHIFT] |= 0x80;
    }
    for (int key = 0; key < 255; ++key) {
        if ((keyState[key] & Held) != 0) {
            if (rawKeys[key] == 0) {
                keyState[key] = 0;
            }
        } else {
            keyState[key] = rawKeys[key];
        }
    }
    if ((EscQuitsEnabled() && IsKeyPressedNow(DIK_ESCAPE)) || (IsCtrlDown() && IsKeyPressedNow(DIK_Q)) ||
        (IsAltDown() && IsKeyPressedNow(DIK_F4))) {
        RequestExit(false);
    }
    if (AltEnterEnabled() && IsKeyPressedNow(DIK_RETURN) && IsAltDown()) {
        ToggleFullScreen();
    }
}

void WinDX::PollMouse() {
    if (!ReadDevice(mouseDevice, sizeof mouseState, &mouseState)) {
        return;
    }
    AgePresses(buttonState, 4);
    // A held button stays held while the pointer is outside the picture, until it comes back.
    const bool overPicture = mouseX > 0 && mouseY > 0 && GetMouseX() < gameWidth && GetMouseY() < gameHeight;
    if (fullScreen || overPicture) {
        for (int button = 0; button < 4; ++button) {
            uint8_t raw = mouseState.rgbButtons[button];
            if (raw == 0) {
                clickState[button] = 0;
            } else if (clickState[button] == 2) {
                raw |= DoubleClicked;
            }
            if ((buttonState[button] & Held) != 0) {
                if (raw == 0) {
                    buttonState[button] = 0;
                }
            } else {
                buttonState[button] = raw;
            }
        }
    }
    if (mouseIgnorePolls != 0) {
        mouseState.lX = 0;
        mouseState.lY = 0;
        mouseState.lZ = 0;
        if (active) {
            --mouseIgnorePolls;
        }
        for (int button = 0; button < 4; ++button) {
            clickState[button] = 0;
            buttonState[button] = 0;
        }
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    UpdateMousePosition(cursor.x - (clientOriginX + viewOffsetX), cursor.y - (clientOriginY + viewOffsetY));
}

bool WinDX::PollInput() {
    if (keyboardDevice != nullptr) {
        PollKeyboard();
    }
    if (mouseDevice != nullptr && !noDirectMouse) {
        PollMouse();
    }
    return true;
}

bool WinDX::IsAltDown() const {
    return IsKeyDown(DIK_LMENU) || IsKeyDown(DIK_RMENU);
}

bool WinDX::IsCtrlDown() const {
    return IsKeyDown(DIK_LCONTROL) || IsKeyDown(DIK_RCONTROL);
}

bool WinDX::AnyKeyPressed() const {
    for (int key = 0; key < 256; ++key) {
        if (IsKeyPressedNow(key) && !IsLockPowerOrMediaKey(key)) {
            return true;
        }
    }
    return false;
}

int WinDX::GetMouseX() const {
    return viewWidth != 0 ? mouseX * gameWidth / viewWidth : 0;
}

int WinDX::GetMouseY() const {
    return viewHeight != 0 ? mouseY * gameHeight / viewHeight : 0;
}

int WinDX::GetMouseDX() const {
    return mouseState.lX;
}

int WinDX::GetMouseDY() const {
    return mouseState.lY;
}

int WinDX::GetMouseDZ() const {
    return mouseState.lZ;
}

bool WinDX::IsMouseButtonDown(int button) const {
    return (mouseState.rgbButtons[button & 3] & 0x80) != 0;
}

bool WinDX::IsMouseButtonPressedNow(int button) const {
    return (buttonState[button & 3] & PressedNow) != 0;
}

void WinDX::SetMousePosition(int x, int y) {
    if (mouseIgnorePolls != 0 || gameWidth == 0 || gameHeight == 0) {
        return;
    }
    mouseX = x * viewWidth / gameWidth;
    mouseY = y * viewHeight / gameHeight;
    SetCursorPos(clientOriginX + viewOffsetX + mouseX, clientOriginY + viewOffsetY + mouseY);
}

void WinDX::UpdateMousePosition(int x, int y) {
    mouseX = x;
    mouseY = y;
    // On a full screen the focus handling alone hides and shows the cursor.
    if (fullScreen || !active || !HidesCursor()) {
        return;
    }
    if (x < 0 || y < 0 || x >= viewWidth || y >= viewHeight) {
        ShowMouseCursor();
    } else {
        HideMouseCursor();
    }
}

void WinDX::HideMouseCursor() {
    if (!cursorHidden) {
        ShowCursor(FALSE);
        cursorHidden = true;
    }
}

void WinDX::ShowMouseCursor() {
    if (cursorHidden) {
        ShowCursor(TRUE);
        cursorHidden = false;
    }
}

void WinDX::AddTypedChar(char c) {
    if (typedCount < 1024) {
        typedChars[typedCount] = c;
        ++typedCount;
    }
}
