// What the buttons of a message box are, in order, and the names the hosts log them by.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/host.h"

namespace host {

// The buttons of a box, left to right ("Ok", then "Cancel", ...).
std::vector<BoxAnswer> ButtonsOf(BoxButtons buttons);

// The answer of the default button; a default beyond the last button means the first, as on Windows.
BoxAnswer DefaultAnswer(const BoxRequest& request);

// The answer a press of Escape or the window's close box gives, or none when the box has no way
// out but its buttons (Yes/No and Abort/Retry/Ignore).
std::optional<BoxAnswer> EscapeAnswer(BoxButtons buttons);

std::string_view NameOfAnswer(BoxAnswer answer);               // "Yes"
std::string_view NameOfButtons(BoxButtons buttons);            // "YesNoCancel"
std::string_view NameOfIcon(BoxIcon icon);                     // "Question"
std::optional<BoxAnswer> AnswerOfName(std::string_view name);  // any case

// One line for the box log:
// caption="Tesmar" text="Do you want ...?" buttons=YesNoCancel icon=Question default=2 answer=Yes
// with backslashes, quotes and line breaks in the texts written as \\, \" and \n.
std::string DescribeBox(const BoxRequest& request, BoxAnswer answer);

}  // namespace host
