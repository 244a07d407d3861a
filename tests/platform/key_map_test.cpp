// The key tables: SDL scancodes to DirectInput codes, DirectInput codes to virtual keys and
// typed characters, and the names scripts use.
#include <gtest/gtest.h>

#include "platform/dinput/key_codes.h"
#include "platform/host/sdl/sdl_key_map.h"
#include "platform/win32/keyboard_and_cursor.h"
#include "platform/win32/virtual_keys.h"

namespace {

// The codes are written as numbers and not as DIK_ names, so a wrong constant in the header could
// not agree with itself here. Keys that share a base code differ by 0x80: Return is 0x1C and the
// keypad's Enter 0x9C, left Ctrl 0x1D and right Ctrl 0x9D.
TEST(KeyMap, ScancodesGiveTheDirectInputCodesOfTheSameKeys) {
    const struct {
        SDL_Scancode scancode;
        int key;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},   {SDL_SCANCODE_1, 0x02},     {SDL_SCANCODE_Q, 0x10},
        {SDL_SCANCODE_W, 0x11},        {SDL_SCANCODE_T, 0x14},     {SDL_SCANCODE_P, 0x19},
        {SDL_SCANCODE_RETURN, 0x1C},   {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E},
        {SDL_SCANCODE_L, 0x26},        {SDL_SCANCODE_X, 0x2D},     {SDL_SCANCODE_B, 0x30},
        {SDL_SCANCODE_RSHIFT, 0x36},   {SDL_SCANCODE_LALT, 0x38},  {SDL_SCANCODE_SPACE, 0x39},
        {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F4, 0x3E},    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
        {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_PRINTSCREEN, 0xB7},
        {SDL_SCANCODE_RALT, 0xB8},     {SDL_SCANCODE_UP, 0xC8},    {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},    {SDL_SCANCODE_DOWN, 0xD0},  {SDL_SCANCODE_KP_DIVIDE, 0xB5},
        {SDL_SCANCODE_DELETE, 0xD3},   {SDL_SCANCODE_LGUI, 0xDB},  {SDL_SCANCODE_AUDIONEXT, 0x99},
        {SDL_SCANCODE_VOLUMEUP, 0xB0}, {SDL_SCANCODE_POWER, 0xDE}, {SDL_SCANCODE_MAIL, 0xEC},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::sdl::DirectInputKeyOfScancode(c.scancode), c.key) << "scancode " << c.scancode;
    }
    EXPECT_EQ(host::sdl::DirectInputKeyOfScancode(SDL_SCANCODE_UNKNOWN), 0);
    // A value beyond SDL's range must give 0, the same as an unknown key, and not index past a
    // table.
    EXPECT_EQ(host::sdl::DirectInputKeyOfScancode(static_cast<SDL_Scancode>(9999)), 0);
}

// Walks the codes from 1 to 255. A code without a name must have no scancode; a named one must
// survive the trip to a scancode and back, which fails if two keys share a scancode, as that can
// return only one of them.
TEST(KeyMap, EveryDirectInputKeyOfAPcKeyboardHasAScancodeAndComesBack) {
    int mapped = 0;
    for (int key = 1; key < 256; ++key) {
        if (dinput_keys::NameOfKeyCode(key).empty()) {
            EXPECT_EQ(host::sdl::ScancodeOfDirectInputKey(key), SDL_SCANCODE_UNKNOWN) << key;
            continue;
        }
        const SDL_Scancode scancode = host::sdl::ScancodeOfDirectInputKey(key);
        // Keys that no USB keyboard reports apart from others of the table.
        const bool japaneseOrBrazilianOnly = key == DIK_ABNT_C2 || key == DIK_AT || key == DIK_COLON ||
                                             key == DIK_UNDERLINE || key == DIK_AX || key == DIK_UNLABELED ||
                                             key == DIK_WAKE || key == DIK_KANJI;
        if (japaneseOrBrazilianOnly) {
            continue;
        }
        ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << dinput_keys::NameOfKeyCode(key);
        EXPECT_EQ(host::sdl::DirectInputKeyOfScancode(scancode), key);
        ++mapped;
    }
    // Keeps the loop from passing on a nearly empty name table, where almost every code would take
    // the first branch.
    EXPECT_GT(mapped, 130);
}

TEST(KeyMap, VirtualKeysOfTheKeysTheEngineAsksFor) {
    using win32_detail::VirtualKeyNames;
    using win32_detail::VirtualKeyOfDirectInputKey;
    EXPECT_EQ(VirtualKeyOfDirectInputKey(DIK_ESCAPE), VK_ESCAPE);
    EXPECT_EQ(VirtualKeyOfDirectInputKey(DIK_SYSRQ), VK_SNAPSHOT);
    EXPECT_EQ(VirtualKeyOfDirectInputKey(DIK_LMENU), VK_MENU);
    // The mapping drops the side of the key: right Shift gives the general VK_SHIFT.
    EXPECT_EQ(VirtualKeyOfDirectInputKey(DIK_RSHIFT), VK_SHIFT);
    EXPECT_EQ(VirtualKeyOfDirectInputKey(DIK_Q), 'Q');
    EXPECT_EQ(VirtualKeyOfDirectInputKey(DIK_UP), VK_UP);
    // This check does tell the sides apart: VK_RSHIFT matches the right key alone, while VK_SHIFT
    // and VK_MENU match a key of either side.
    EXPECT_TRUE(VirtualKeyNames(VK_RSHIFT, DIK_RSHIFT));
    EXPECT_FALSE(VirtualKeyNames(VK_RSHIFT, DIK_LSHIFT));
    EXPECT_TRUE(VirtualKeyNames(VK_SHIFT, DIK_LSHIFT));
    EXPECT_TRUE(VirtualKeyNames(VK_MENU, DIK_RMENU));
    EXPECT_FALSE(VirtualKeyNames(0, 0x54));

    win32_detail::KeyModifiers caps;
    caps.capsLock = true;
    EXPECT_EQ(win32_detail::CharacterOfKey(DIK_A, caps), 'A');
    // Shift and Caps Lock together cancel out for letters, giving a small a. Digits ignore Caps
    // Lock, so the 1 key still gives its shifted character.
    caps.shift = true;
    EXPECT_EQ(win32_detail::CharacterOfKey(DIK_A, caps), 'a');
    EXPECT_EQ(win32_detail::CharacterOfKey(DIK_1, caps), '!');
    // A key that types nothing gives 0.
    EXPECT_EQ(win32_detail::CharacterOfKey(DIK_F1, {}), 0);
}

// Names are matched in any case and with or without the DIK_ prefix. The name "1" means the key
// with that digit, code 0x02, and not code 1. An unknown name gives no value at all.
TEST(KeyMap, ScriptNamesOfKeys) {
    EXPECT_EQ(dinput_keys::CodeOfKeyName("RETURN"), 0x1C);
    EXPECT_EQ(dinput_keys::CodeOfKeyName("dik_space"), 0x39);
    EXPECT_EQ(dinput_keys::CodeOfKeyName("1"), 0x02);
    EXPECT_FALSE(dinput_keys::CodeOfKeyName("NOSUCHKEY"));
    // The reverse lookup returns the bare name, without the prefix.
    EXPECT_EQ(dinput_keys::NameOfKeyCode(0xB7), "SYSRQ");
}

}  // namespace
