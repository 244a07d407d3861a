// The error reporter's texts for every engine state code.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/error_texts.h"
#include "engine/runtime/windx.h"

namespace {

// A code without a text must still give a printable line, never null. That holds for gaps between
// the named codes, for negative numbers, and for states such as STATE_EXITING that are not errors.
TEST(ErrorTexts, EveryNamedCodeHasItsOwnLineAndTheRestAreUnknown) {
    struct Case {
        int code;
        const char* line;
    };
    for (const Case& c : {
             Case{NO_INIT, "Error: NO_INIT (User did not initialize Tesmar)"},
             Case{SHOWWIN_FAILED, "Error: SHOWWIN_FAILED (Unable to show Main Window)"},
             Case{DDSTART_FAILED, "Error: DDSTART_FAILED (Unable to start DirectDraw or DirectX)"},
             Case{SOUNDPRIORITY_FAIL, "Error: SOUNDPARAM_FAIL (Direct Sound needs Priority Level)"},
             Case{PIXEL_ACCESS_FAILURE,
                  "Error: PIXEL_ACCESS_FAILURE (Attempted to call DrawPixel or ReadPixel "
                  "without first calling AccessPixels())"},
             Case{2, "Error: UNKNOWN"},
             Case{18, "Error: UNKNOWN"},
             Case{21, "Error: UNKNOWN"},
             Case{32, "Error: UNKNOWN"},
             Case{STATE_EXITING, "Error: UNKNOWN"},
             Case{STATE_TESTING, "Error: UNKNOWN"},
             Case{40, "Error: UNKNOWN"},
             Case{-1, "Error: UNKNOWN"},
         }) {
        // The characters are compared, not the pointers. The code is added to the message because
        // all cases share this one line.
        EXPECT_STREQ(ErrorLineOf(c.code), c.line) << c.code;
    }
    int named = 0;
    // This sweep complements the samples above: a text added or lost anywhere from 0 to
    // StateCodeCount - 1 changes the total. The std::string is needed, since comparing two char
    // pointers would compare addresses.
    for (int code = 0; code < StateCodeCount; ++code) {
        named += std::string(ErrorLineOf(code)) != "Error: UNKNOWN" ? 1 : 0;
    }
    EXPECT_EQ(named, 26);
}

TEST(ErrorTexts, CodesShareTheirRecommendations) {
    // Related failures give the same advice: the window codes share that of INITCLASS_FAILED, and
    // the display and 3D codes that of DDSTART_FAILED. A code moved out of its group fails here.
    for (int code : {INITWINTEMP_FAILED, INITWINREAL_FAILED, SHOWWIN_FAILED}) {
        EXPECT_STREQ(RecommendationOf(code), RecommendationOf(INITCLASS_FAILED));
    }
    for (int code :
         {DDSETLEVEL_FAILED, SETMODE_FAILED, FRONTSURFACE_FAILED, BACKSURFACE_FAILED, D3DSTART_FAILED}) {
        EXPECT_STREQ(RecommendationOf(code), RecommendationOf(DDSTART_FAILED));
    }
    EXPECT_STREQ(
        RecommendationOf(STATE_TESTING),
        "Unregistered error with Tesmar. Please report. (Unless you caused this error by editing Tesmar)");
    const std::string pixel = RecommendationOf(PIXEL_ACCESS_FAILURE);
    EXPECT_EQ(pixel.back(), '\n');
    // Only the sample call is looked for, so the words around it may change without breaking the
    // test.
    EXPECT_NE(std::string(RecommendationOf(NO_INIT))
                  .find("Tesmar.Initialize(\"My Game\",VIDEO_16BIT, 640, 480, 60);"),
              std::string::npos);
}

// The box text is built from an opening, the code's line, its recommendation and a closing, with
// blank lines between them. The code decides the opening and the closing: only the text that is
// not fatal ends in a question, which the box's answer settles.
TEST(ErrorTexts, FatalCodeEndsTheProgramAndTheOthersAskToContinue) {
    EXPECT_EQ(ErrorBoxText(DDSTART_FAILED),
              "Tesmar has encountered a fatal error.\n\n"
              "Error: DDSTART_FAILED (Unable to start DirectDraw or DirectX)\n\n"
              "Have you installed DirectX 7.0 or later? Tesmar requires it. Still having trouble? Please "
              "report error "
              "and system configuration.\n\n"
              "If restarting does not fix this problem, please (re)install DirectX and try again.");
    EXPECT_EQ(ErrorBoxText(SOUNDINIT_FAILED),
              "Tesmar has encountered an error and may not be able to continue.\n\n"
              "Error: SOUNDINIT_FAILED (Unable to initialize Direct Sound)\n\n"
              "Tesmar was unable to initialize sound. Is sound card installed and working?\n\n"
              "Attempt to continue execution anyway?");
}

}  // namespace
