// The key tables: virtual-key codes and the US layout's characters of every DirectInput key.
#include "platform/win32/virtual_keys.h"

#include <array>

#include "platform/dinput/key_codes.h"
#include "platform/win32/keyboard_and_cursor.h"

namespace win32_detail {
namespace {

// Describes one key of a table from which this code answers three questions: a key's virtual-key
// code, whether a virtual-key code names a key, and which character a key types. Each answer goes
// through InfoOf, which looks the DirectInput code up in an index built once from the table. Left
// and right keys have entries of their own but share a general virtual-key code, so
// VirtualKeyNames tells them apart by the DirectInput code instead.
struct KeyInfo {
    // The DirectInput code. It becomes an index into a 256-entry array without a check, so it must
    // lie in 0..255 and appear once; a second entry for the same key would replace the first.
    int key;
    int virtualKey;
    // The character without Shift. Zero marks a key that types nothing, whatever the modifiers and
    // whatever shifted holds.
    char plain;
    // The character with Shift; for a letter, Caps Lock alone selects it too.
    char shifted;
};

// clang-format off
constexpr KeyInfo keyInfos[] = {
    {DIK_ESCAPE, VK_ESCAPE, 0x1B, 0x1B},
    {DIK_1, '1', '1', '!'}, {DIK_2, '2', '2', '@'}, {DIK_3, '3', '3', '#'}, {DIK_4, '4', '4', '$'},
    {DIK_5, '5', '5', '%'}, {DIK_6, '6', '6', '^'}, {DIK_7, '7', '7', '&'}, {DIK_8, '8', '8', '*'},
    {DIK_9, '9', '9', '('}, {DIK_0, '0', '0', ')'},
    {DIK_MINUS, VK_OEM_MINUS, '-', '_'}, {DIK_EQUALS, VK_OEM_PLUS, '=', '+'},
    {DIK_BACK, VK_BACK, 0x08, 0x08}, {DIK_TAB, VK_TAB, 0x09, 0x09},
    {DIK_Q, 'Q', 'q', 'Q'}, {DIK_W, 'W', 'w', 'W'}, {DIK_E, 'E', 'e', 'E'}, {DIK_R, 'R', 'r', 'R'},
    {DIK_T, 'T', 't', 'T'}, {DIK_Y, 'Y', 'y', 'Y'}, {DIK_U, 'U', 'u', 'U'}, {DIK_I, 'I', 'i', 'I'},
    {DIK_O, 'O', 'o', 'O'}, {DIK_P, 'P', 'p', 'P'},
    {DIK_LBRACKET, VK_OEM_4, '[', '{'}, {DIK_RBRACKET, VK_OEM_6, ']', '}'},
    {DIK_RETURN, VK_RETURN, 0x0D, 0x0D}, {DIK_LCONTROL, VK_CONTROL, 0, 0},
    {DIK_A, 'A', 'a', 'A'}, {DIK_S, 'S', 's', 'S'}, {DIK_D, 'D', 'd', 'D'}, {DIK_F, 'F', 'f', 'F'},
    {DIK_G, 'G', 'g', 'G'}, {DIK_H, 'H', 'h', 'H'}, {DIK_J, 'J', 'j', 'J'}, {DIK_K, 'K', 'k', 'K'},
    {DIK_L, 'L', 'l', 'L'},
    {DIK_SEMICOLON, VK_OEM_1, ';', ':'}, {DIK_APOSTROPHE, VK_OEM_7, '\'', '"'}, {DIK_GRAVE, VK_OEM_3, '`', '~'},
    {DIK_LSHIFT, VK_SHIFT, 0, 0}, {DIK_BACKSLASH, VK_OEM_5, '\\', '|'},
    {DIK_Z, 'Z', 'z', 'Z'}, {DIK_X, 'X', 'x', 'X'}, {DIK_C, 'C', 'c', 'C'}, {DIK_V, 'V', 'v', 'V'},
    {DIK_B, 'B', 'b', 'B'}, {DIK_N, 'N', 'n', 'N'}, {DIK_M, 'M', 'm', 'M'},
    {DIK_COMMA, VK_OEM_COMMA, ',', '<'}, {DIK_PERIOD, VK_OEM_PERIOD, '.', '>'}, {DIK_SLASH, VK_OEM_2, '/', '?'},
    {DIK_RSHIFT, VK_SHIFT, 0, 0}, {DIK_MULTIPLY, VK_MULTIPLY, '*', '*'}, {DIK_LMENU, VK_MENU, 0, 0},
    {DIK_SPACE, VK_SPACE, ' ', ' '}, {DIK_CAPITAL, VK_CAPITAL, 0, 0},
    {DIK_F1, VK_F1, 0, 0}, {DIK_F2, VK_F1 + 1, 0, 0}, {DIK_F3, VK_F1 + 2, 0, 0}, {DIK_F4, VK_F1 + 3, 0, 0},
    {DIK_F5, VK_F1 + 4, 0, 0}, {DIK_F6, VK_F1 + 5, 0, 0}, {DIK_F7, VK_F1 + 6, 0, 0}, {DIK_F8, VK_F1 + 7, 0, 0},
    {DIK_F9, VK_F1 + 8, 0, 0}, {DIK_F10, VK_F10, 0, 0},
    {DIK_NUMLOCK, VK_NUMLOCK, 0, 0}, {DIK_SCROLL, VK_SCROLL, 0, 0},
    {DIK_NUMPAD7, VK_NUMPAD0 + 7, '7', '7'}, {DIK_NUMPAD8, VK_NUMPAD0 + 8, '8', '8'},
    {DIK_NUMPAD9, VK_NUMPAD0 + 9, '9', '9'}, {DIK_SUBTRACT, VK_SUBTRACT, '-', '-'},
    {DIK_NUMPAD4, VK_NUMPAD0 + 4, '4', '4'}, {DIK_NUMPAD5, VK_NUMPAD0 + 5, '5', '5'},
    {DIK_NUMPAD6, VK_NUMPAD0 + 6, '6', '6'}, {DIK_ADD, VK_ADD, '+', '+'},
    {DIK_NUMPAD1, VK_NUMPAD0 + 1, '1', '1'}, {DIK_NUMPAD2, VK_NUMPAD0 + 2, '2', '2'},
    {DIK_NUMPAD3, VK_NUMPAD0 + 3, '3', '3'}, {DIK_NUMPAD0, VK_NUMPAD0, '0', '0'},
    {DIK_DECIMAL, VK_DECIMAL, '.', '.'}, {DIK_OEM_102, VK_OEM_102, '\\', '|'},
    {DIK_F11, VK_F1 + 10, 0, 0}, {DIK_F12, VK_F1 + 11, 0, 0}, {DIK_F13, VK_F1 + 12, 0, 0},
    {DIK_F14, VK_F1 + 13, 0, 0}, {DIK_F15, VK_F1 + 14, 0, 0},
    {DIK_KANA, VK_KANA, 0, 0}, {DIK_CONVERT, VK_CONVERT, 0, 0}, {DIK_NOCONVERT, VK_NONCONVERT, 0, 0},
    {DIK_KANJI, VK_KANJI, 0, 0},
    {DIK_PREVTRACK, VK_MEDIA_PREV_TRACK, 0, 0}, {DIK_NEXTTRACK, VK_MEDIA_NEXT_TRACK, 0, 0},
    {DIK_NUMPADENTER, VK_RETURN, 0x0D, 0x0D}, {DIK_RCONTROL, VK_CONTROL, 0, 0},
    {DIK_MUTE, VK_VOLUME_MUTE, 0, 0}, {DIK_CALCULATOR, VK_LAUNCH_APP2, 0, 0},
    {DIK_PLAYPAUSE, VK_MEDIA_PLAY_PAUSE, 0, 0}, {DIK_MEDIASTOP, VK_MEDIA_STOP, 0, 0},
    {DIK_VOLUMEDOWN, VK_VOLUME_DOWN, 0, 0}, {DIK_VOLUMEUP, VK_VOLUME_UP, 0, 0},
    {DIK_WEBHOME, VK_BROWSER_HOME, 0, 0}, {DIK_DIVIDE, VK_DIVIDE, '/', '/'},
    {DIK_SYSRQ, VK_SNAPSHOT, 0, 0}, {DIK_RMENU, VK_MENU, 0, 0}, {DIK_PAUSE, VK_PAUSE, 0, 0},
    {DIK_HOME, VK_HOME, 0, 0}, {DIK_UP, VK_UP, 0, 0}, {DIK_PRIOR, VK_PRIOR, 0, 0},
    {DIK_LEFT, VK_LEFT, 0, 0}, {DIK_RIGHT, VK_RIGHT, 0, 0}, {DIK_END, VK_END, 0, 0},
    {DIK_DOWN, VK_DOWN, 0, 0}, {DIK_NEXT, VK_NEXT, 0, 0}, {DIK_INSERT, VK_INSERT, 0, 0},
    {DIK_DELETE, VK_DELETE, 0, 0}, {DIK_LWIN, VK_LWIN, 0, 0}, {DIK_RWIN, VK_RWIN, 0, 0},
    {DIK_APPS, VK_APPS, 0, 0}, {DIK_SLEEP, VK_SLEEP, 0, 0},
    {DIK_WEBSEARCH, VK_BROWSER_SEARCH, 0, 0}, {DIK_WEBFAVORITES, VK_BROWSER_FAVORITES, 0, 0},
    {DIK_WEBREFRESH, VK_BROWSER_REFRESH, 0, 0}, {DIK_WEBSTOP, VK_BROWSER_STOP, 0, 0},
    {DIK_WEBFORWARD, VK_BROWSER_FORWARD, 0, 0}, {DIK_WEBBACK, VK_BROWSER_BACK, 0, 0},
    {DIK_MYCOMPUTER, VK_LAUNCH_APP1, 0, 0}, {DIK_MAIL, VK_LAUNCH_MAIL, 0, 0},
    {DIK_MEDIASELECT, VK_LAUNCH_MEDIA_SELECT, 0, 0},
};
// clang-format on

const KeyInfo* InfoOf(int key) {
    // Built on the first call and kept for the whole run. The stored pointers stay valid because
    // keyInfos has static storage.
    static const auto table = [] {
        // The braces set every slot to null, which is how a code missing from the table is
        // recognised later.
        std::array<const KeyInfo*, 256> byKey{};
        for (const KeyInfo& info : keyInfos) {
            byKey[info.key] = &info;
        }
        return byKey;
    }();
    // The range test comes first, so a negative code or one above 255 gives null instead of
    // reading outside the array.
    return key >= 0 && key < 256 ? table[key] : nullptr;
}

}  // namespace

// Several keys may share a result: DIK_RETURN and DIK_NUMPADENTER both give VK_RETURN, so the key
// cannot be recovered from the code.
int VirtualKeyOfDirectInputKey(int key) {
    const KeyInfo* info = InfoOf(key);
    return info != nullptr ? info->virtualKey : 0;
}

// The side-specific codes need cases of their own because the table holds only VK_SHIFT,
// VK_CONTROL and VK_MENU for those keys; a comparison with the table would never match them.
bool VirtualKeyNames(int virtualKey, int key) {
    switch (virtualKey) {
        case VK_LSHIFT:
            return key == DIK_LSHIFT;
        case VK_RSHIFT:
            return key == DIK_RSHIFT;
        case VK_LCONTROL:
            return key == DIK_LCONTROL;
        case VK_RCONTROL:
            return key == DIK_RCONTROL;
        case VK_LMENU:
            return key == DIK_LMENU;
        case VK_RMENU:
            return key == DIK_RMENU;
        default:
            // The general codes match both sides here: VK_SHIFT names DIK_LSHIFT and DIK_RSHIFT.
            // Zero is refused first, since a key missing from the table also yields 0 and would
            // otherwise count as a match.
            return virtualKey != 0 && VirtualKeyOfDirectInputKey(key) == virtualKey;
    }
}

char CharacterOfKey(int key, KeyModifiers modifiers) {
    const KeyInfo* info = InfoOf(key);
    if (info == nullptr || info->plain == 0) {
        return 0;
    }
    // Judged by the unshifted character, so the test holds whatever Shift and Caps Lock are doing.
    const bool letter = info->plain >= 'a' && info->plain <= 'z';
    // Control is settled before Shift and Caps Lock, which therefore make no difference while it
    // is held.
    if (modifiers.control) {
        if (letter) {
            // Gives the letter's place in the alphabet: for C, 'c' - 'a' + 1 = 3.
            return static_cast<char>(info->plain - 'a' + 1);
        }
        // Switches on the key rather than on its character, because different keys can share one:
        // the backslash key and DIK_OEM_102 both type a backslash, but only the first gives 0x1C.
        switch (key) {
            case DIK_LBRACKET:
                return 0x1B;
            case DIK_BACKSLASH:
                return 0x1C;
            case DIK_RBRACKET:
                return 0x1D;
            case DIK_BACK:
                return 0x7F;
            case DIK_RETURN:
            case DIK_NUMPADENTER:
                return 0x0A;
            case DIK_ESCAPE:
                return 0x1B;
            case DIK_SPACE:
                return ' ';
            default:
                // Other keys type nothing with Control held, digits and Tab included.
                return 0;
        }
    }
    // For letters Shift and Caps Lock cancel out: with both on, A types 'a', with just one 'A'.
    // Other keys ignore Caps Lock, so 1 types '!' only with Shift.
    const bool upper = letter ? modifiers.shift != modifiers.capsLock : modifiers.shift;
    return upper ? info->shifted : info->plain;
}

}  // namespace win32_detail
