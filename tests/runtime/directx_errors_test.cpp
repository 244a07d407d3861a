// The DirectX error reporters: one log line per failure, repeats and success codes left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"

namespace {

namespace fs = std::filesystem;

// Each test calls the error reporters of its own WinDX object and compares the lines that reach a
// log file. SetUp points the global DebugOutput at a temporary file, and Lines reads that file
// while the log still has it open, so a message must be on disk by the time its reporter returns.
// The engine is new for each test and starts without a remembered error. DebugOutput is shared by
// the whole process, so TearDown moves it to another file before deleting this one.
class DirectXErrors : public ::testing::Test {
  protected:
    void SetUp() override {
        path = fs::temp_directory_path() /
               ("tesmar_dxerrors_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
        DebugOutput.Open(path.string().c_str());
    }
    void TearDown() override {
        DebugOutput.Open("debug.txt");
        fs::remove(path);
    }
    // Splits at line ends, so one report can give two entries, as DDERR_SURFACEBUSY does. A file
    // that cannot be opened gives an empty list.
    std::vector<std::string> Lines() const {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    fs::path path;
    // Default-built and never initialized: the reporters need no window or DirectX objects.
    WinDX engine;
};

TEST_F(DirectXErrors, RepeatedFailureIsLoggedOnceAndSuccessChangesNothing) {
    for (int i = 0; i < 100; ++i) {
        engine.ReportDirectDrawError(DDERR_SURFACELOST);
    }
    // Success neither logs nor clears the remembered code, so the next DDERR_SURFACELOST still
    // counts as a repeat.
    engine.ReportDirectDrawError(DD_OK);
    engine.ReportDirectDrawError(DDERR_SURFACELOST);
    engine.ReportDirectDrawError(DDERR_INVALIDPARAMS);
    // Only the latest code is remembered. DDERR_INVALIDPARAMS came in between, so this one is
    // logged again: 104 calls leave three lines.
    engine.ReportDirectDrawError(DDERR_SURFACELOST);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "DirectDraw: Access to this surface is being refused because the surface memory is gone. "
                  "The DirectDrawSurface object representing this surface should have Restore called on it.",
                  "DirectDraw: One or more of the parameters passed to the function are incorrect.",
                  "DirectDraw: Access to this surface is being refused because the surface memory is gone. "
                  "The DirectDrawSurface object representing this surface should have Restore called on it.",
              }));
    EXPECT_EQ(engine.lastDirectXError, DDERR_SURFACELOST);
}

TEST_F(DirectXErrors, UnknownCodesAreLoggedEveryTime) {
    const HRESULT unknown = static_cast<HRESULT>(0x88760001);
    engine.ReportDirectDrawError(unknown);
    engine.ReportDirectDrawError(unknown);
    engine.ReportDirect3DError(unknown);
    EXPECT_EQ(Lines(), (std::vector<std::string>{"DirectDraw: Unknown Error.", "DirectDraw: Unknown Error.",
                                                 "Direct3D: Unknown Error."}));
    // An unknown code is not stored, and so a second one in a row is not recognized as a repeat.
    EXPECT_EQ(engine.lastDirectXError, 0);
}

TEST_F(DirectXErrors, BothReportersShareTheLastCode) {
    // Nine calls give eight lines: the second and fourth are dropped as repeats, and the last one
    // writes two lines.
    engine.ReportDirect3DError(D3DERR_CONFLICTINGRENDERSTATE);
    engine.ReportDirect3DError(D3DERR_CONFLICTINGRENDERSTATE);
    engine.ReportDirect3DError(E_NOINTERFACE);
    engine.ReportDirectDrawError(E_NOINTERFACE);                   // not DirectDraw's, but just logged
    engine.ReportDirect3DError(static_cast<HRESULT>(0x8876081F));  // a gap in the Direct3D table
    engine.ReportDirectDrawError(DDERR_OUTOFVIDEOMEMORY);
    // The text is the same as for DDERR_OUTOFVIDEOMEMORY but the code differs, so it is logged
    // too. Repeats are judged by code, not by message.
    engine.ReportDirectDrawError(DDERR_OUTOFMEMORY);
    engine.ReportDirectDrawError(DDERR_NOTAOVERLAYSURFACE);
    engine.ReportDirectDrawError(DDERR_SURFACEBUSY);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "Direct3D: D3DERR_CONFLICTINGRENDERSTATE.",
                  "Direct3D: E_NOINTERFACE.",
                  "Direct3D: Unknown Error.",
                  "DirectDraw: DirectDraw does not have enough memory to perform the operation.",
                  "DirectDraw: DirectDraw does not have enough memory to perform the operation.",
                  "DirctX: Returned when an overlay member is called for a non-overlay surface.",
                  "DirectDraw: Access to this surface is being refused because the surface is locked.",
                  "If the problem is with the back buffer, try calling Tesmar.UnlockBackBuffer() first.",
              }));
}

TEST_F(DirectXErrors, EveryDirectDrawCodeHasItsOwnText) {
    // No code appears twice, so none is held back as a repeat and line i belongs to code i.
    const HRESULT codes[] = {DDERR_UNSUPPORTED, DDERR_GENERIC,      DDERR_NOMIRRORHW,    DDERR_TOOBIGSIZE,
                             DDERR_NOCOLORKEY,  DDERR_CANTCREATEDC, DDERR_NOTPALETTIZED, DDERR_WRONGMODE};
    for (HRESULT code : codes) {
        engine.ReportDirectDrawError(code);
    }
    const std::vector<std::string> lines = Lines();
    // An assertion that ends the test, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "DirectDraw: Action not supported.");
    EXPECT_EQ(
        lines[3],
        "DirectDraw: Size requested by DirectDraw is too large --\tthe individual height and width are OK.");
    EXPECT_EQ(lines[4], "DirectDraw: Surface doesn't currently have a color key");
    EXPECT_EQ(lines[5], "DirectDraw: Windows can not create any more DCs");
    for (const std::string& line : lines) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. It covers the codes whose full text is not compared above.
        EXPECT_EQ(line.rfind("DirectDraw: ", 0), 0u) << line;
        EXPECT_NE(line, "DirectDraw: Unknown Error.");
    }
}

}  // namespace
