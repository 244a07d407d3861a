// Button sets, names and the box log line, shared by both hosts.
#include "platform/host/box_buttons.h"

#include <algorithm>
#include <cctype>

namespace host {

// The order matters, since DefaultAnswer uses a button's position as its index. The result is
// never empty: a value outside the enumeration falls through to a lone Ok.
std::vector<BoxAnswer> ButtonsOf(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return {BoxAnswer::Ok};
        case BoxButtons::OkCancel:
            return {BoxAnswer::Ok, BoxAnswer::Cancel};
        case BoxButtons::AbortRetryIgnore:
            return {BoxAnswer::Abort, BoxAnswer::Retry, BoxAnswer::Ignore};
        case BoxButtons::YesNoCancel:
            return {BoxAnswer::Yes, BoxAnswer::No, BoxAnswer::Cancel};
        case BoxButtons::YesNo:
            return {BoxAnswer::Yes, BoxAnswer::No};
        case BoxButtons::RetryCancel:
            return {BoxAnswer::Retry, BoxAnswer::Cancel};
    }
    return {BoxAnswer::Ok};
}

// The default counts from zero: for YesNo, 1 means No, while 2 or -1 falls back to Yes. Index 0 is
// always valid because ButtonsOf returns at least one button.
BoxAnswer DefaultAnswer(const BoxRequest& request) {
    const std::vector<BoxAnswer> buttons = ButtonsOf(request.buttons);
    const bool inRange =
        request.defaultButton >= 0 && request.defaultButton < static_cast<int>(buttons.size());
    return buttons[inRange ? request.defaultButton : 0];
}

// A box with only Ok answers Ok, although it has no Cancel. Values outside the enumeration get no
// answer, like the sets without a way out.
std::optional<BoxAnswer> EscapeAnswer(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return BoxAnswer::Ok;
        case BoxButtons::OkCancel:
        case BoxButtons::YesNoCancel:
        case BoxButtons::RetryCancel:
            return BoxAnswer::Cancel;
        default:
            return std::nullopt;
    }
}

// The views refer to string literals, so they stay valid for the whole run. AnswerOfName compares
// against these spellings, so changing one changes both the log and the names accepted.
std::string_view NameOfAnswer(BoxAnswer answer) {
    switch (answer) {
        case BoxAnswer::Ok:
            return "Ok";
        case BoxAnswer::Cancel:
            return "Cancel";
        case BoxAnswer::Abort:
            return "Abort";
        case BoxAnswer::Retry:
            return "Retry";
        case BoxAnswer::Ignore:
            return "Ignore";
        case BoxAnswer::Yes:
            return "Yes";
        case BoxAnswer::No:
            return "No";
    }
    return "Ok";
}

// An unknown value is named Ok, in line with the single button ButtonsOf gives for it.
std::string_view NameOfButtons(BoxButtons buttons) {
    switch (buttons) {
        case BoxButtons::Ok:
            return "Ok";
        case BoxButtons::OkCancel:
            return "OkCancel";
        case BoxButtons::AbortRetryIgnore:
            return "AbortRetryIgnore";
        case BoxButtons::YesNoCancel:
            return "YesNoCancel";
        case BoxButtons::YesNo:
            return "YesNo";
        case BoxButtons::RetryCancel:
            return "RetryCancel";
    }
    return "Ok";
}

// An unknown value is reported as None, the same as a box without an icon.
std::string_view NameOfIcon(BoxIcon icon) {
    switch (icon) {
        case BoxIcon::None:
            return "None";
        case BoxIcon::Error:
            return "Error";
        case BoxIcon::Question:
            return "Question";
        case BoxIcon::Warning:
            return "Warning";
        case BoxIcon::Information:
            return "Information";
    }
    return "None";
}

// Matches the whole name without regard to case: "yes" and "YES" give Yes, while "Ye" and an empty
// name give none.
std::optional<BoxAnswer> AnswerOfName(std::string_view name) {
    // A new answer must be added here as well as in NameOfAnswer, or its name will not be
    // recognised.
    constexpr BoxAnswer all[] = {BoxAnswer::Ok,     BoxAnswer::Cancel, BoxAnswer::Abort, BoxAnswer::Retry,
                                 BoxAnswer::Ignore, BoxAnswer::Yes,    BoxAnswer::No};
    for (BoxAnswer answer : all) {
        const std::string_view known = NameOfAnswer(answer);
        // The sizes are compared first because std::equal reads as many characters from name as
        // known has, and would run past a shorter one.
        if (known.size() == name.size() &&
            std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                // The casts are needed because tolower is undefined for negative values, which a
                // plain char may hold.
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return answer;
        }
    }
    return std::nullopt;
}

namespace {

// Keeps any text on one log line. Backslashes are doubled so that a backslash followed by n in the
// text stays distinct from an escaped line break. Other characters, tabs included, pass unchanged.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') {
            quoted += '\\';
            quoted += c;
        } else if (c == '\n') {
            quoted += "\\n";
        } else if (c == '\r') {
            quoted += "\\r";
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

// Both texts go through Quoted, so a quote or line break in them cannot end the field or the line
// early.
std::string DescribeBox(const BoxRequest& request, BoxAnswer answer) {
    std::string line = "caption=" + Quoted(request.caption) + " text=" + Quoted(request.text);
    line += " buttons=" + std::string(NameOfButtons(request.buttons));
    line += " icon=" + std::string(NameOfIcon(request.icon));
    // Logged counting from one, so index 1 appears as default=2. The number is the one requested,
    // even if DefaultAnswer would fall back to the first button.
    line += " default=" + std::to_string(request.defaultButton + 1);
    line += " answer=" + std::string(NameOfAnswer(answer));
    return line;
}

}  // namespace host
