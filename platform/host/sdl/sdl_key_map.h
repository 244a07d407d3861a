// SDL's scancodes (USB HID usages) and the DirectInput key codes of the same physical keys.
//
// Pure tables, so tests can check them without a display.
#pragma once

#include <SDL2/SDL_scancode.h>

namespace host::sdl {

// The DirectInput key code of a scancode, 0 for a key a PC keyboard does not have.
int DirectInputKeyOfScancode(SDL_Scancode scancode);

// The scancode of a DirectInput key code, SDL_SCANCODE_UNKNOWN when none maps to it.
SDL_Scancode ScancodeOfDirectInputKey(int key);

}  // namespace host::sdl
