// The error reporter's texts: the error line and recommendation of every engine state code that has
// one, and the two box texts they are set in.
#include "engine/runtime/error_texts.h"

#include <cstdio>

#include "engine/runtime/windx.h"

namespace {

// Turns an engine state code into the words shown to the player. Two constant tables are searched
// by code, one for the error line and one for the advice, and each search has a fixed text to fall
// back on, so a lookup never yields null. ErrorBoxText joins both results in one of two box
// formats, which differ in whether the program may go on. WinDX::ShowError uses the error line
// alone for the log and the joined text for the message box. Nothing here changes state, so the
// order of calls does not matter.
struct ErrorLine {
    int code;
    const char* text;
};

// The codes have gaps, so the table is searched by value and never indexed by code. States that
// are not errors, such as the 12 and 14 set while the display mode is changed, have no entry and
// end at UnknownErrorLine.
constexpr ErrorLine ErrorLines[] = {
    {0, "Error: NO_INIT (User did not initialize Tesmar)"},
    {1, "Error: INITCLASS_FAILED (Cannot Initialize Window Class)"},
    {3, "Error: INITWINTEMP_FAILED (Cannot Initialize Temp Window)"},
    {5, "Error: INITWINREAL_FAILED (Cannot Initialize Main Window)"},
    {7, "Error: SHOWWIN_FAILED (Unable to show Main Window)"},
    {9, "Error: DDSTART_FAILED (Unable to start DirectDraw or DirectX)"},
    {11, "Error: DDSETLEVEL_FAILED (Unable to set DirectX Cooperative Level)"},
    {13, "Error: SETMODE_FAILED (Unable to set screen mode)"},
    {15, "Error: FRONTSURFACE_FAILED (Unable to create primary surface)"},
    {17, "Error: BACKSURFACE_FAILED (Unable to create secondary surface)"},
    {20, "Error: REQSIZE_FAILED (Requested size invalid)"},
    {22, "Error: SOUNDINIT_FAILED (Unable to initialize Direct Sound)"},
    {23, "Error: SOUNDCOOP_FAILED (Unable to set Direct Sound Cooperative Level)"},
    {24, "Error: SOUNDCREATE_FAILED (Unable to create Direct Sound buffer)"},
    {25, "Error: SOUNDMATCH_FAILED (Loaded sounds do not match)"},
    {26, "Error: SOUNDCAPS_FAILED (Unable to get Sound Buffer Capabilities)"},
    {27, "Error: SOUNDBUFLEN_FAILED (Direct Sound buffer and SoundQ buffers do not match)"},
    {28, "Error: SOUNDLOST_FAIL (Direct Sound buffer was lost)"},
    {29, "Error: SOUNDINVALID_FAIL (Direct Sound Invalid Call)"},
    {30, "Error: SOUNDPARAM_FAIL (Direct Sound Invalid Parameter)"},
    {31, "Error: SOUNDPARAM_FAIL (Direct Sound needs Priority Level)"},
    {33, "Error: CLIPPER_FAILED (Failed to create or set a clipper for the back buffer)"},
    {35, "Error: D3DSTART_FAILED (Unable to start Direct3D)"},
    {36, "Error: UNINIT_IMG_DRAW_FAIL (Attempted to draw an ImageQ that was not ready to be drawn)"},
    {37,
     "Error: INVALID_DRAW_TIME_FAIL (Attempted to draw an ImageQ or other graphic to the screen from "
     "GameRun())"},
    {38,
     "Error: PIXEL_ACCESS_FAILURE (Attempted to call DrawPixel or ReadPixel without first calling "
     "AccessPixels())"},
};

// Also the answer for negative codes and codes beyond the engine's range, which ShowError passes
// on without marking them as reported.
constexpr const char* UnknownErrorLine = "Error: UNKNOWN";

// One piece of advice shared by up to six codes, so that related failures need its text only once.
struct Recommendation {
    // Unused places are filled with zeros, and zero is itself a real code, NO_INIT. The row for
    // code 20, for example, holds 20 followed by five zeros.
    int codes[6];
    // Tells how many places of codes count. It must match the number of codes listed: too small
    // and the last ones are never found, too large and the zero filling is compared as if it were
    // NO_INIT.
    int codeCount;
    const char* text;
};

// Every code in ErrorLines appears here in exactly one row, so the order of the rows does not
// affect the result. A new error code needs an entry in both tables, or its box pairs a proper
// error line with the advice for an unregistered error. The row starting with 9 already fills all
// six places.
constexpr Recommendation Recommendations[] = {
    {{0},
     1,
     "You must start Tesmar by calling:\n  Tesmar.Initialize (name, flags, xres, yres, speed)\n\nfrom the "
     "GameInit() function.\nFor example:\n  Tesmar.Initialize(\"My Game\",VIDEO_16BIT, 640, 480, 60);\n\nIf "
     "you are sure that you are making this call before anything else in GameInit(), make sure that you "
     "don't have any\nstatically constructed objects whose constructors use Tesmar in some way, such as by "
     "loading an image.\n\nSee documentation for details on starting Tesmar."},
    {{1, 3, 5, 7},
     4,
     "Are you using Windows 98/2000/NT/XP? Tesmar requires one of these. Still having trouble? Please report "
     "error and system configuration."},
    {{9, 11, 13, 15, 17, 35},
     6,
     "Have you installed DirectX 7.0 or later? Tesmar requires it. Still having trouble? Please report error "
     "and system configuration."},
    {{20},
     1,
     "The requested game size was invalid.\nThe absolute maximum size allowed is 2048x2047, and the absolute "
     "minimum allowed is 64x64.\nTry to request a reasonable size though, such as something between 320x240 "
     "and 1600x1200.\nIf you are unsure of screen size, try initializing Tesmar as "
     "follows:\nTesmar.Initialize (\"My Game\",VIDEO_16BIT, 800, 600);"},
    {{22}, 1, "Tesmar was unable to initialize sound. Is sound card installed and working?"},
    {{23},
     1,
     "Tesmar was unable to set Direct Sound cooperative level. Is sound card installed and working?"},
    {{24},
     1,
     "Tesmar was unable to play a sound, probably because it did not load correctly. Make sure to save your "
     "sounds in a standard format\n (8- or 16-bits, 11025- or 22050- or 44100- samples per second, and in "
     "PCM format)."},
    {{25},
     1,
     "You are attempting to load several sounds with different quality, resolution, and/or channel info. All "
     "sounds to be played simultaneously must have the same resolution (bits per sample), same quality "
     "(samples per second), and same number of channels (mono vs. stereo). Edit WAV files accordinging."},
    {{26},
     1,
     "Tesmar was unable to retrieve sound buffer capabilities. You may be running out of memory. Close any "
     "open applications. Make sure you have DirectX 7.0 or later."},
    {{27},
     1,
     "Direct Sound and SoundQ buffer lengths do not match. Internal error. Please report this problem and "
     "the code that generated it."},
    {{28},
     1,
     "Direct Sound buffer was lost. Make sure you are using DirectX 7.0 or later. Close any open "
     "applications. Try restarting system. If you are using a large or high quality sound file, try reducing "
     "it."},
    {{29},
     1,
     "DirectX, via Tesmar, made an invalid sound call. Make sure you are using DirectX 7.0 or later. Close "
     "any open applications. Try restarting system. If you are using a large or high quality sound file, try "
     "reducing it."},
    {{30},
     1,
     "DirectX, via Tesmar, used an invalid parameter. Make sure you are using DirectX 7.0 or later. Close "
     "any open applications. Try restarting system. If you are using a large or high quality sound file, try "
     "reducing it."},
    {{31},
     1,
     "DirectX, via Tesmar, is using an invalid priority level. Make sure you are using DirectX 7.0 or later. "
     "Close any open applications. Try restarting system. If you are using a large or high quality sound "
     "file, try reducing it."},
    {{33},
     1,
     "Are you using DirectX 7.0 or later? Tesmar requires one of these. Still having trouble? Please report "
     "error and system configuration."},
    {{36},
     1,
     "You must Load() or Create() each ImageQ before it can be drawn.\nAlso, make sure you do not delete, "
     "Destroy(), or\nallow an ImageQ to go out of scope while it is in use.\n(When an image is drawn, it can "
     "remain in use until GameDraw() returns.)"},
    {{37},
     1,
     "You cannot use the drawing functions to draw to the screen in GameRun() or in ANY functions that "
     "GameRun() calls.\n(Or in anything they in turn call, etc.)\nThese drawing functions should only be "
     "called via GameDraw(), not GameRun().\nKeep in mind that the purpose of GameRun() is to update the "
     "game state without drawing it,\nand the purpose of GameDraw() is to draw the game state without "
     "updating it."},
    {{38},
     1,
     "You must call Tesmar.AccessPixels(&image) immediately before directly drawing to or reading from an "
     "image's pixels,\nand you must call Tesmar.EndPixelAccess() when done (and before calling any other "
     "drawing functions).\n\nIf you want to draw pixels directly to the screen, the access call is "
     "Tesmar.AccessPixels(VIEWPORT).\n"},
};

constexpr const char* UnknownRecommendation =
    "Unregistered error with Tesmar. Please report. (Unless you caused this error by editing Tesmar)";

// Takes the error line first and the advice second, the order in which ErrorBoxText passes them.
// It ends without a question because ShowError gives this box only an OK button and then requests
// the exit.
constexpr const char* FatalBoxFormat =
    "Tesmar has encountered a fatal error.\n\n%s\n\n%s\n\n"
    "If restarting does not fix this problem, please (re)install DirectX and try again.";
// Takes the same two arguments in the same order as the fatal format, since one call serves both.
// Its closing question is answered by the Yes and No buttons of ShowError's box.
constexpr const char* ContinueBoxFormat =
    "Tesmar has encountered an error and may not be able to continue.\n\n%s\n\n%s\n\n"
    "Attempt to continue execution anyway?";

}  // namespace

// Compares the entries one by one and returns the first match. The result points to a constant
// string that lives as long as the program, so callers may keep it and must not free it.
const char* ErrorLineOf(int code) {
    for (const ErrorLine& line : ErrorLines) {
        if (line.code == code) {
            return line.text;
        }
    }
    return UnknownErrorLine;
}

// Searches the codes of each row in turn; code 13, for example, is the third place of the DirectX
// row and gets the same advice as 9. The result is a constant string, as with ErrorLineOf.
const char* RecommendationOf(int code) {
    for (const Recommendation& recommendation : Recommendations) {
        // Stops at codeCount rather than at the array's end, which keeps the zero filling out of
        // the comparison.
        for (int i = 0; i < recommendation.codeCount; ++i) {
            if (recommendation.codes[i] == code) {
                return recommendation.text;
            }
        }
    }
    return UnknownRecommendation;
}

std::string ErrorBoxText(int code) {
    // ShowError makes the same test to choose its buttons, so the two must change together or the
    // text would not fit the answers offered.
    const char* format = code == DDSTART_FAILED ? FatalBoxFormat : ContinueBoxFormat;
    // With no buffer and size zero, snprintf writes nothing and returns the length the whole text
    // needs, without the terminator. The advice varies from one line to several paragraphs, so no
    // fixed buffer size is assumed.
    const int length = std::snprintf(nullptr, 0, format, ErrorLineOf(code), RecommendationOf(code));
    // One more character leaves room for the terminator that the second call writes. For a text of
    // 300 characters the buffer holds 301; with only 300, the last character would be cut off.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, ErrorLineOf(code), RecommendationOf(code));
    // Drops the terminator again, so that the string's size counts the text alone.
    text.resize(static_cast<size_t>(length));
    return text;
}
