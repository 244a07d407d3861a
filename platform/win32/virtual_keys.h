// From DirectInput key codes to Windows' virtual-key codes and the characters typed (a US layout).
#pragma once

namespace win32_detail {

// The virtual-key code a key's WM_KEYDOWN carries (both Shift keys give VK_SHIFT), 0 for none.
int VirtualKeyOfDirectInputKey(int key);

// Whether `virtualKey` names `key`: its own code, or the left/right specific codes of the
// Shift, Ctrl and Alt keys (VK_RSHIFT names only the right Shift key).
bool VirtualKeyNames(int virtualKey, int key);

struct KeyModifiers {
    bool shift = false;
    bool control = false;
    bool capsLock = false;
};

// The character the key types, control characters included (Enter 0x0D, Backspace 0x08, Esc 0x1B,
// Ctrl+letter 1..26), or 0 when it types none. Num Lock is taken as on.
char CharacterOfKey(int key, KeyModifiers modifiers);

}  // namespace win32_detail
