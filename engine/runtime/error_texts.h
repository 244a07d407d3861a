// The error reporter's texts: each engine state code's error line and recommendation, and the box.
#pragma once

#include <string>

// "Error: NO_INIT (User did not initialize Tesmar)" and its siblings; "Error: UNKNOWN" for a code
// without a text.
const char* ErrorLineOf(int code);
// The advice for the game's author or player that follows the error line.
const char* RecommendationOf(int code);
// The whole text of the reporter's box for a code: the fatal text for DDSTART_FAILED, else the
// question whether to continue.
std::string ErrorBoxText(int code);
