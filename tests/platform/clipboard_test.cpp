// The clipboard: who may open it, what it accepts, that it owns the bitmap handed over until it is
// emptied, and that the host sees the picture when the clipboard is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/host/headless/headless_host.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace {

// Turns a number into a handle without creating a window; the tests need it only to tell one
// clipboard holder from another.
HWND Window(uintptr_t n) {
    return reinterpret_cast<HWND>(n);
}

class Clipboard : public ::testing::Test {
  protected:
    void SetUp() override {
        auto created = std::make_unique<host::HeadlessHost>();
        // The plain pointer is taken before ownership moves to InstallHost, and the tests read
        // through it what the host was shown.
        headless = created.get();
        host::InstallHost(std::move(created));
        // The clipboard's state outlives a test, so it is reset here and again in TearDown.
        win32_internal::ResetClipboard();
    }
    void TearDown() override { win32_internal::ResetClipboard(); }

    // A 3 x 2 top-down 32-bit DIB section with distinct pixels.
    HBITMAP MakePicture() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = 3;
        // The negative height makes the rows top-down, so Pixels can be copied in reading order.
        // Three 32-bit pixels fill a 12-byte row without padding, and two rows are exactly the 24
        // bytes of the array.
        info.bmiHeader.biHeight = -2;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        std::memcpy(bits, Pixels, sizeof Pixels);
        return bitmap;
    }

    static constexpr uint32_t Pixels[6] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0x000001};
    host::HeadlessHost* headless = nullptr;
};

TEST_F(Clipboard, OneWindowAtATimeAndOnlyBitmapsWhileOpen) {
    HBITMAP picture = MakePicture();
    EXPECT_EQ(SetClipboardData(CF_BITMAP, picture), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(Window(1)));
    EXPECT_TRUE(OpenClipboard(Window(1)));  // its holder may open it again
    EXPECT_FALSE(OpenClipboard(Window(2)));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(EmptyClipboard());
    // Three refusals with the clipboard open: a bitmap under another format, a handle that is no
    // GDI object, and a GDI object that is a brush.
    EXPECT_EQ(SetClipboardData(CF_DIB, picture), nullptr);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, Window(7)), nullptr);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, GetStockObject(BLACK_BRUSH)), nullptr);
    EXPECT_FALSE(win32_internal::ClipboardBitmap().has_value());
    EXPECT_TRUE(CloseClipboard());
    // Closing without an accepted bitmap shows the host nothing.
    EXPECT_EQ(headless->ClipboardImageCount(), 0);
    // Refused, so still the caller's.
    EXPECT_TRUE(DeleteObject(picture));
}

TEST_F(Clipboard, TheBitmapBelongsToTheClipboardUntilEmptiedAndTheHostSeesItOnClose) {
    HBITMAP picture = MakePicture();
    ASSERT_TRUE(OpenClipboard(Window(1)));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_EQ(SetClipboardData(CF_BITMAP, picture), picture);
    EXPECT_EQ(headless->ClipboardImageCount(), 0);  // not before it is closed
    ASSERT_TRUE(CloseClipboard());

    ASSERT_EQ(headless->ClipboardImageCount(), 1);
    const auto& shown = headless->ClipboardImage();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->width, 3);
    EXPECT_EQ(shown->height, 2);
    EXPECT_EQ(shown->pixels, std::vector<uint32_t>(std::begin(Pixels), std::end(Pixels)));
    const auto held = win32_internal::ClipboardBitmap();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->pixels, shown->pixels);
    EXPECT_EQ(win32_internal::ClipboardBitmapHandle(), picture);
    BITMAP description{};
    EXPECT_NE(GetObjectA(picture, sizeof description, &description), 0);  // alive on the clipboard

    // Another window empties it: the old bitmap is deleted, the host is told nothing new.
    ASSERT_TRUE(OpenClipboard(Window(2)));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(win32_internal::ClipboardBitmap().has_value());
    // GetObjectA returns 0 once the handle is dead, so emptying has deleted the bitmap. The test
    // must not delete it itself after handing it over.
    EXPECT_EQ(GetObjectA(picture, sizeof description, &description), 0);
    EXPECT_EQ(headless->ClipboardImageCount(), 1);
}

TEST_F(Clipboard, AnInjectedFailureRefusesTheCall) {
    for (const char* call : {"OpenClipboard", "EmptyClipboard", "SetClipboardData", "CloseClipboard"}) {
        SCOPED_TRACE(call);
        host::HeadlessConfig config;
        config.faults = {{call, 1, 0, 1}};
        // The faults are part of the host's configuration, so each round installs a new host, and
        // the reset below drops whatever the round before left open or held.
        auto created = std::make_unique<host::HeadlessHost>(config);
        headless = created.get();
        host::InstallHost(std::move(created));
        win32_internal::ResetClipboard();
        HBITMAP picture = MakePicture();
        // All four calls run even when an earlier one fails, so the results also show what a
        // failure does to the calls after it.
        const bool opened = OpenClipboard(Window(1)) != FALSE;
        const bool emptied = EmptyClipboard() != FALSE;
        const bool taken = SetClipboardData(CF_BITMAP, picture) != nullptr;
        const bool closed = CloseClipboard() != FALSE;
        EXPECT_EQ(opened, std::strcmp(call, "OpenClipboard") != 0);
        // When opening fails, the three later calls fail with it. A failure in one of the others
        // stays its own: after a refused EmptyClipboard the bitmap is still taken and the
        // clipboard still closes.
        EXPECT_EQ(emptied, opened && std::strcmp(call, "EmptyClipboard") != 0);
        EXPECT_EQ(taken, opened && std::strcmp(call, "SetClipboardData") != 0);
        EXPECT_EQ(closed, opened && std::strcmp(call, "CloseClipboard") != 0);
        // Ownership passes only with a successful SetClipboardData; a refused picture is still the
        // caller's to delete, and the deletion succeeding proves that it is.
        if (!taken) {
            EXPECT_TRUE(DeleteObject(picture));
        }
    }
}

}  // namespace
