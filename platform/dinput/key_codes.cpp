// The name table of the DirectInput key codes.
#include "platform/dinput/key_codes.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dinput_keys {
namespace {

// Translates key names to codes and back through one constant table that the preprocessor builds
// from the TESMAR_DIRECTINPUT_KEYS list. Both lookups scan it from the start and return the first
// match.
struct NamedKey {
    std::string_view name;
    int code;
};

#define TESMAR_NAMED_KEY(name, code) NamedKey{#name, code},
constexpr NamedKey namedKeys[] = {TESMAR_DIRECTINPUT_KEYS(TESMAR_NAMED_KEY)};
#undef TESMAR_NAMED_KEY

std::string Upper(std::string_view text) {
    std::string upper(text);
    // std::toupper is undefined for negative values, hence the unsigned char parameter.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

}  // namespace

std::optional<int> CodeOfKeyName(std::string_view name) {
    std::string upper = Upper(name);
    // "dik_a" becomes "DIK_A" and is looked up as "A".
    if (upper.starts_with("DIK_")) {
        upper.erase(0, 4);
    }
    for (const NamedKey& key : namedKeys) {
        if (key.name == upper) {
            return key.code;
        }
    }
    return std::nullopt;
}

std::string_view NameOfKeyCode(int code) {
    for (const NamedKey& key : namedKeys) {
        if (key.code == code) {
            return key.name;
        }
    }
    // An unknown code gives an empty view.
    return {};
}

}  // namespace dinput_keys
