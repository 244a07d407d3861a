// Print Screen in whole runs on the headless host: "screenshot.bmp" and the clipboard hold the back
// buffer, a fresh picture is drawn first only with the statistics shown, a file or clipboard that
// cannot be had leaves the other as it should, and images go onto the clipboard only when ready.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "directx_run_fixture.h"
#include "engine/media/image.h"
#include "platform/dinput/key_codes.h"
#include "platform/host/pixel_conversion.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace {

using host::EventType;
namespace fs = std::filesystem;

// Each test fills the game callback slots and a timed script, then calls Run(), which returns once
// the scripted close has ended the run. Results are judged mostly afterwards, from the BMP file,
// the emulated Win32 clipboard and the headless host's own records of frames, clipboard images and
// message boxes. Expected colours are worked out from Palette, not read back from the engine, so a
// wrong channel order or a flipped picture cannot cancel itself out. Clipboard state outlives a
// single run, so the fixture resets it around each test and between the cases of a table.
constexpr int Width = 320;
constexpr int Height = 240;

// Colours that 5-6-5 surfaces and 5-5-5 files show alike: red and blue in multiples of 8, green full
// or off. Xrgb is how a display shows them, the narrow channels widened to the full range.
struct Colour {
    // Channels are 0 to 255 before narrowing. 248 >> 3 is 31 and 255 >> 2 is 63, the top values of
    // 5 and 6 bits, while 96 >> 3 is 12 with nothing lost.
    int r, g, b;
    uint32_t Xrgb() const {
        return host::WidenChannel(static_cast<uint32_t>(r) >> 3, 5) << 16 |
               host::WidenChannel(static_cast<uint32_t>(g) >> 2, 6) << 8 |
               host::WidenChannel(static_cast<uint32_t>(b) >> 3, 5);
    }
};
// The six entries differ from one another, so four consecutive ones, wrapping at the end, give
// four distinct quadrants whatever `first` is.
constexpr Colour Palette[] = {{248, 0, 0},   {0, 255, 0},   {0, 0, 248},
                              {248, 255, 0}, {0, 255, 248}, {96, 0, 200}};

// The four quadrants in four colours from `first` on: a picture flipped or mirrored shows it.
void DrawQuadrants(int first) {
    // The low bit of q picks the column and the next bit the row: q = 3 starts at (160, 120). With
    // first = 4 it takes Palette[7 % 6], the second entry.
    for (int q = 0; q < 4; ++q) {
        const Colour& c = Palette[(first + q) % 6];
        const int x = (q % 2) * Width / 2;
        const int y = (q / 2) * Height / 2;
        Tesmar.ColorFill(c.r, c.g, c.b, x, y, x + Width / 2, y + Height / 2);
    }
}

uint32_t QuadrantColour(int first, int x, int y) {
    // Must mirror the numbering in DrawQuadrants. The middle column and row belong to the right
    // and lower quadrants, so (160, 0) is q = 1 and (0, 120) is q = 2.
    const int q = (x >= Width / 2 ? 1 : 0) + (y >= Height / 2 ? 2 : 0);
    return Palette[(first + q) % 6].Xrgb();
}

// Little-endian, as BMP fields are stored. The caller must make sure that four bytes exist at
// `at`. The top byte is cast before its shift because 128 or more, shifted by 24, does not fit a
// signed int.
uint32_t Read32(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A BI_RGB BMP of 16 (5-5-5), 24 or 32 bits, bottom-up, as 0x00RRGGBB; none for anything else.
std::optional<host::CapturedFrame> ReadBmp(const fs::path& path) {
    // A directory of that name counts as no picture; the blocked-file case below relies on this.
    if (!fs::is_regular_file(path)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    // 54 bytes are the 14-byte file header and the 40-byte info header. The size is tested first,
    // so the header reads after it stay in range.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || Read32(bytes, 30) != 0) {
        return std::nullopt;
    }
    host::CapturedFrame frame;
    frame.width = static_cast<int>(Read32(bytes, 18));
    // A top-down BMP stores a negative height, which the range check below turns into no picture.
    frame.height = static_cast<int>(Read32(bytes, 22));
    const int bits = bytes[28] | bytes[29] << 8;
    const size_t offset = Read32(bytes, 10);
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, and (240 + 31) /
    // 32 * 4 gives 32 bytes rather than 30.
    const size_t pitch = ((static_cast<size_t>(frame.width) * bits + 31) / 32) * 4;
    if ((bits != 16 && bits != 24 && bits != 32) || frame.width <= 0 || frame.height <= 0 ||
        bytes.size() < offset + pitch * frame.height) {
        return std::nullopt;
    }
    for (int y = 0; y < frame.height; ++y) {
        // The last stored row is the top of the picture, so y = 0 reads row height - 1. The pixels
        // come out top row first, in the order of the host's captured frames they are compared
        // with.
        const unsigned char* row = bytes.data() + offset + (frame.height - 1 - y) * pitch;
        for (int x = 0; x < frame.width; ++x) {
            uint32_t pixel;
            if (bits == 16) {
                // Red is in bits 10 to 14, green in 5 to 9 and blue in 0 to 4; the top bit is
                // ignored. Full green is 31 here and 63 on a 5-6-5 surface, and both widen to 255.
                const unsigned value = row[x * 2] | row[x * 2 + 1] << 8;
                pixel = host::WidenChannel(value >> 10 & 0x1F, 5) << 16 |
                        host::WidenChannel(value >> 5 & 0x1F, 5) << 8 | host::WidenChannel(value & 0x1F, 5);
            } else {
                // Bytes are stored blue, green, red. At 32 bits the step is 4 and the fourth byte
                // is skipped.
                const unsigned char* p = row + x * (bits / 8);
                pixel = static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
            }
            frame.pixels.push_back(pixel);
        }
    }
    return frame;
}

std::vector<uint32_t> Pixels(const std::optional<win32_internal::ClipboardPicture>& picture) {
    // A missing picture becomes an empty list, which fails a comparison with a real shot instead
    // of dereferencing an empty optional.
    return picture ? picture->pixels : std::vector<uint32_t>{};
}

class Screenshot : public DirectXRun {
  protected:
    void SetUp() override {
        DirectXRun::SetUp();
        win32_internal::ResetClipboard();
    }
    void TearDown() override {
        win32_internal::ResetClipboard();
        DirectXRun::TearDown();
    }

    // Starts the next case of a table afresh: an empty directory, clipboard and script, a plain host.
    void Fresh() {
        for (const auto& entry : fs::directory_iterator(directory)) {
            // The blocked-file case leaves a directory called "screenshot.bmp", so entries are
            // removed recursively.
            fs::remove_all(entry.path());
        }
        // This also ends the hold on the clipboard that the "held open by another program" case
        // leaves behind.
        win32_internal::ResetClipboard();
        host::InstallHost(std::make_unique<host::HeadlessHost>());
        // Drops the faults and scripted events of the previous case. The box log path is lost with
        // them and has to be set again afterwards.
        config = host::HeadlessConfig{};
        config.boxLogPath = (directory / "boxes.txt").string();
        InitializeWith(VIDEO_16BIT | VIDEO_WINDOWED, Width, Height);
        // The old callbacks refer to locals of the finished case, so they must not be called
        // again.
        dxgame::run = nullptr;
        dxgame::draw = nullptr;
    }

    void PressPrintScreen(int64_t atMs) {
        At(atMs, KeyEvent(EventType::KeyDown, DIK_SYSRQ));
        At(atMs + 20, KeyEvent(EventType::KeyUp, DIK_SYSRQ));
    }

    // Print Screen sent straight to the window procedure from inside GameRun.
    static void SendPrintScreen() { SendMessageA(Tesmar.GetWindowHandle(), WM_KEYUP, VK_SNAPSHOT, 0); }
};

TEST_F(Screenshot, PrintScreenWritesTheBackBufferToTheFileAndTheClipboardAndASecondPressOverwrites) {
    // The picture changes between the two presses; the first file is read before the second press.
    dxgame::draw = [this] { DrawQuadrants(headless->ElapsedMilliseconds() < 2000 ? 0 : 2); };
    std::optional<host::CapturedFrame> firstShot;
    dxgame::run = [&firstShot] {
        // Polled on each GameRun until a readable file has been kept; after that the second press
        // cannot replace the kept copy.
        if (!firstShot && fs::exists("screenshot.bmp")) {
            firstShot = ReadBmp("screenshot.bmp");
        }
    };
    PressPrintScreen(1500);
    PressPrintScreen(2500);
    At(3000, PlainEvent(EventType::CloseRequested));
    ASSERT_EQ(Run(), 0);

    ASSERT_TRUE(firstShot.has_value());
    EXPECT_EQ(firstShot->At(10, 10), QuadrantColour(0, 10, 10));
    EXPECT_EQ(firstShot->At(Width - 1, Height - 1), QuadrantColour(0, Width - 1, Height - 1));

    const std::optional<host::CapturedFrame> shot = ReadBmp(directory / "screenshot.bmp");
    ASSERT_TRUE(shot.has_value());
    ASSERT_EQ(shot->width, Width);
    ASSERT_EQ(shot->height, Height);
    // The picture no longer changes after 2000 ms, so the last frame shown must equal the second
    // shot pixel for pixel.
    const auto& frame = headless->LastFrame();
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->width, Width);
    EXPECT_EQ(shot->pixels, frame->pixels);
    // Two opposite corners of the centre: (160, 0) must be Palette[3] and (0, 120) Palette[4]. A
    // flip or a mirroring would swap them for other entries.
    EXPECT_EQ(shot->At(Width / 2, 0), QuadrantColour(2, Width / 2, 0));
    EXPECT_EQ(shot->At(0, Height / 2), QuadrantColour(2, 0, Height / 2));

    const auto clipboard = win32_internal::ClipboardBitmap();
    ASSERT_TRUE(clipboard.has_value());
    EXPECT_EQ(clipboard->width, Width);
    EXPECT_EQ(clipboard->height, Height);
    EXPECT_EQ(clipboard->pixels, frame->pixels);
    ASSERT_TRUE(headless->ClipboardImage().has_value());
    EXPECT_EQ(headless->ClipboardImage()->pixels, frame->pixels);
    // One image for each press.
    EXPECT_EQ(headless->ClipboardImageCount(), 2);
    EXPECT_FALSE(win32_internal::IsClipboardOpen());
    // No other program can paste from the headless host's clipboard: the log says so, once.
    const std::vector<std::string> log = Log();
    EXPECT_EQ(
        std::count(log.begin(), log.end(),
                   "Clipboard: the picture stays inside this program; there is no desktop clipboard (X11) "
                   "to share it with other programs."),
        1);

    int bmpFiles = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        bmpFiles += entry.path().extension() == ".bmp" ? 1 : 0;
    }
    EXPECT_EQ(bmpFiles, 1);  // no numbering
}

TEST_F(Screenshot, AFreshPictureIsDrawnOutsideGameRunOnlyWithTheStatisticsShown) {
    struct Case {
        bool showStats;
        int drawsDuringPress;
        int shotColourOffset;  // from the draws made before the press: -1 the last one, 0 the next
    };
    for (const Case c : {Case{false, 0, -1}, Case{true, 1, 0}}) {
        SCOPED_TRACE(c.showStats ? "statistics shown" : "statistics hidden");
        Fresh();
        // Replaces the flags that Fresh() has just set, so it must come after it.
        InitializeWith(VIDEO_16BIT | VIDEO_WINDOWED | (c.showStats ? RUN_SHOWSTATS : 0), Width, Height);
        int draws = 0;
        bool drawnInsideGameRun = false;
        dxgame::draw = [&] {
            drawnInsideGameRun = drawnInsideGameRun || Tesmar.inGameRun;
            // Consecutive draws use different colours, so the colour of a shot tells which draw it
            // holds.
            const Colour& colour = Palette[draws % 6];
            ++draws;
            Tesmar.ColorFill(colour.r, colour.g, colour.b, 0, 0, Width, Height);
        };
        int drawsBefore = -1;
        int drawsDuring = -1;
        dxgame::run = [&] {
            if (drawsBefore < 0 && draws >= 10) {
                // Set before the message is sent, because sending it may itself draw. It also
                // limits the run to one press.
                drawsBefore = draws;
                SendPrintScreen();
                drawsDuring = draws - drawsBefore;
            }
        };
        At(2000, PlainEvent(EventType::CloseRequested));
        ASSERT_EQ(Run(), 0);

        EXPECT_EQ(drawsDuring, c.drawsDuringPress);
        EXPECT_FALSE(drawnInsideGameRun);
        const std::optional<host::CapturedFrame> shot = ReadBmp(directory / "screenshot.bmp");
        ASSERT_TRUE(shot.has_value());
        // Draw number n, counted from 0, uses Palette[n % 6]. With 10 draws before the press, the
        // last one used entry 9 % 6 = 3 and a fresh one uses entry 10 % 6 = 4.
        const uint32_t expected = Palette[(drawsBefore + c.shotColourOffset) % 6].Xrgb();
        EXPECT_EQ(shot->At(0, 0), expected);
        EXPECT_EQ(shot->At(Width - 1, Height - 1), expected);
        EXPECT_EQ(Pixels(win32_internal::ClipboardBitmap()), shot->pixels);
    }
}

TEST_F(Screenshot, AFileOrClipboardThatCannotBeHadLeavesTheOtherAsTheyShouldBe) {
    struct Case {
        const char* name;
        bool fileBlocked;
        std::optional<host::FaultRule> fault;
        bool clipboardHeldElsewhere;
    };
    const Case cases[] = {
        {"file cannot be written", true, std::nullopt, false},
        {"clipboard cannot be opened", false, host::FaultRule{"OpenClipboard", 1, 0, 0}, false},
        {"clipboard held open by another program", false, std::nullopt, true},
        {"clipboard refuses the bitmap", false, host::FaultRule{"SetClipboardData", 1, 0, 0}, false},
    };
    HWND otherProgram = reinterpret_cast<HWND>(0x5150);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        if (c.fault) {
            // Has to follow Fresh(), which resets the configuration, and precede Run().
            config.faults = {*c.fault};
        }
        if (c.fileBlocked) {
            // A directory of the same name keeps the file from being created.
            fs::create_directory(directory / "screenshot.bmp");
        }
        if (c.clipboardHeldElsewhere) {
            // Opened before the run and not closed here, so the hold lasts through the key press.
            ASSERT_TRUE(OpenClipboard(otherProgram));
        }
        dxgame::draw = [] { DrawQuadrants(1); };
        PressPrintScreen(2000);
        At(2500, PlainEvent(EventType::CloseRequested));
        ASSERT_EQ(Run(), 0);

        const std::vector<std::string> log = Log();
        EXPECT_EQ(Contains(log, "ImageExt::SaveBmp: Unable to Create Bitmap File"), c.fileBlocked);
        const std::optional<host::CapturedFrame> shot = ReadBmp(directory / "screenshot.bmp");
        EXPECT_EQ(shot.has_value(), !c.fileBlocked);
        // A failed file must not stop the clipboard copy, so the blocked-file case is the one that
        // expects a picture there; the other three expect the file alone.
        const bool onClipboard = !c.fault && !c.clipboardHeldElsewhere;
        ASSERT_EQ(win32_internal::ClipboardBitmap().has_value(), onClipboard);
        EXPECT_EQ(headless->ClipboardImageCount(), onClipboard ? 1 : 0);
        if (onClipboard) {
            EXPECT_EQ(win32_internal::ClipboardBitmap()->At(Width - 1, 0), QuadrantColour(1, Width - 1, 0));
        }
        EXPECT_EQ(win32_internal::IsClipboardOpen(), c.clipboardHeldElsewhere);  // never left open by us
        EXPECT_TRUE(headless->BoxLog().empty());                                 // no message
    }
}

// A 24-bit bottom-up BMP of a w x h picture whose left half is `left` and right half `right`.
void WriteTwoColourBmp(const fs::path& path, int w, int h, Colour left, Colour right) {
    const int pitch = (w * 3 + 3) & ~3;
    // The buffer starts zeroed, so header fields not set below stay 0, among them the compression
    // field, where 0 means BI_RGB.
    std::vector<unsigned char> bytes(54 + static_cast<size_t>(pitch) * h);
    const auto put32 = [&bytes](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<unsigned char>(v >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    bytes[26] = 1;
    bytes[28] = 24;
    // Rows are not flipped for the bottom-up order, because all of them are alike.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Colour& c = x < w / 2 ? left : right;
            unsigned char* p = bytes.data() + 54 + static_cast<size_t>(y) * pitch + x * 3;
            p[0] = static_cast<unsigned char>(c.b);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.r);
        }
    }
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is loaded.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(Screenshot, AnImageGoesOntoTheClipboardOnlyWhenReady) {
    WriteTwoColourBmp(directory / "pair.bmp", 24, 10, Palette[0], Palette[2]);
    // Each flag starts as the opposite of what is expected, so the checks fail if init does not
    // run or its ASSERT_TRUE returns early, which leaves the lambda but not the test.
    bool loadedCopied = false;
    bool unpreparedCopied = true;
    bool nullCopied = true;
    bool noSurfaceCopied = true;
    std::optional<win32_internal::ClipboardPicture> afterLoaded;
    std::optional<win32_internal::ClipboardPicture> afterRefusals;
    int surfaceWidth = 0;
    int surfaceHeight = 0;
    // Images are loaded after Initialize and are destroyed when this lambda returns, so the sizes
    // and clipboard pictures are copied out for the checks after the run.
    dxgame::init = [&] {
        Tesmar.Initialize("DX Game", VIDEO_16BIT | VIDEO_WINDOWED | RUN_NOCONFIRMQUIT, Width, Height, 60);
        ImageQ loaded;
        ASSERT_TRUE(loaded.Load("pair.bmp", false));
        surfaceWidth = loaded.surfaceWidth;
        surfaceHeight = loaded.surfaceHeight;
        loadedCopied = loaded.CopyToClipboard();
        afterLoaded = win32_internal::ClipboardBitmap();
        ImageQ unprepared;
        unpreparedCopied = unprepared.CopyToClipboard();
        nullCopied = Tesmar.CopyToClipboard(nullptr);
        noSurfaceCopied = Tesmar.CopySurfaceToClipboard(nullptr);
        // Read after all three refusals, so a refusal that emptied or replaced the clipboard would
        // show.
        afterRefusals = win32_internal::ClipboardBitmap();
    };
    At(1000, PlainEvent(EventType::CloseRequested));
    ASSERT_EQ(Run(), 0);

    EXPECT_TRUE(loadedCopied);
    ASSERT_TRUE(afterLoaded.has_value());
    EXPECT_EQ(afterLoaded->width, surfaceWidth);  // the surface's size, which may exceed the picture's
    EXPECT_EQ(afterLoaded->height, surfaceHeight);
    EXPECT_EQ(afterLoaded->At(0, 0), Palette[0].Xrgb());
    // (23, 9) is the last pixel of the 24 x 10 picture, in its right half.
    EXPECT_EQ(afterLoaded->At(23, 9), Palette[2].Xrgb());
    EXPECT_FALSE(unpreparedCopied);
    EXPECT_FALSE(nullCopied);
    EXPECT_FALSE(noSurfaceCopied);
    ASSERT_TRUE(afterRefusals.has_value());
    EXPECT_EQ(afterRefusals->pixels, afterLoaded->pixels);  // unchanged by the refusals
}

}  // namespace
