// Surfaces: formats and memory placement, Lock and its pitch, loss and restore, the attached
// z-buffer, device contexts and fault injection.
#include <algorithm>

#include "ddraw_fixture.h"
#include "platform/gdi/gdi_internal.h"

namespace ddraw_test {
namespace {

// Checks how surfaces are created, placed, locked, lost, attached and lent to device contexts. A
// table of formats drives one parameterised test, in which a row holds both the request and the
// answer the surface must give. The other tests take surfaces through changes of state and often
// compare the public interface with what ddraw_internal reports. Losses and creation failures are
// set up as fields of the test host just before the call that should meet them.
struct FormatRow {
    const char* name;
    // When false, DDSD_PIXELFORMAT is left out of the request, so the format field is not to be
    // used and the display's format applies.
    bool withFormat;
    DDPIXELFORMAT format;
    DWORD caps;
    DWORD bits;
    // Bytes that a pixel takes up in memory, which is not always bits / 8: the 24-bit depth row
    // expects 4.
    DWORD bytes;
    DWORD flags;
    DWORD red, green, blue, alpha;
};

// Test names and failure messages show the row by its name.
void PrintTo(const FormatRow& row, std::ostream* out) {
    *out << row.name;
}

// DirectDrawTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second Test base.
class SurfaceFormatTest : public DirectDrawTest, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(SurfaceFormatTest, ReportsItsFormatAndAWholePixelPitch) {
    const FormatRow& row = GetParam();
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (row.withFormat ? DDSD_PIXELFORMAT : 0);
    // An odd width makes the pitch checks below tell more: 13 pixels of 2 bytes are 26 and of 3
    // bytes are 39, neither of which is a multiple of 4.
    desc.dwWidth = 13;
    desc.dwHeight = 3;
    desc.ddpfPixelFormat = row.format;
    desc.ddsCaps.dwCaps = row.caps;
    IDirectDrawSurface7* surface = Make(desc);
    ASSERT_NE(surface, nullptr);

    DDPIXELFORMAT format{};
    format.dwSize = sizeof(format);
    ASSERT_EQ(surface->GetPixelFormat(&format), DD_OK);
    EXPECT_EQ(format.dwFlags, row.flags);
    EXPECT_EQ(format.dwRGBBitCount, row.bits);
    EXPECT_EQ(format.dwRBitMask, row.red);
    EXPECT_EQ(format.dwGBitMask, row.green);
    EXPECT_EQ(format.dwBBitMask, row.blue);
    EXPECT_EQ(format.dwRGBAlphaBitMask, row.alpha);

    DDSURFACEDESC2 info = EmptyDesc();
    info.dwFlags = DDSD_PIXELFORMAT | DDSD_PITCH | DDSD_WIDTH | DDSD_HEIGHT;
    ASSERT_EQ(surface->GetSurfaceDesc(&info), DD_OK);
    EXPECT_EQ(info.dwWidth, 13u);
    EXPECT_EQ(info.dwHeight, 3u);
    EXPECT_GE(info.lPitch, static_cast<LONG>(13 * row.bytes));
    // The pitch must be a whole number of pixels, so that code which counts rows in pixels can
    // step through the surface. For the 24-bit format it must be at least 39 and divisible by 3.
    EXPECT_EQ(info.lPitch % row.bytes, 0);
    EXPECT_EQ(ddraw_internal::MemoryOf(surface).pitch, info.lPitch);
}

// The depth rows state their mask in the green column because DDPIXELFORMAT keeps dwZBitMask in
// the same storage as dwGBitMask. The depth in bits likewise shares storage with dwRGBBitCount, so
// one set of checks serves colour and depth.
const FormatRow FormatRows[] = {
    {"Rgb565", true, Format565(), DDSCAPS_OFFSCREENPLAIN, 16, 2, DDPF_RGB, 0xF800, 0x07E0, 0x001F, 0},
    {"Rgb555", true, Format555(), DDSCAPS_OFFSCREENPLAIN, 16, 2, DDPF_RGB, 0x7C00, 0x03E0, 0x001F, 0},
    {"Rgb888", true, Format888(), DDSCAPS_OFFSCREENPLAIN, 24, 3, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0},
    {"Xrgb8888", true, Format8888(), DDSCAPS_TEXTURE, 32, 4, DDPF_RGB, 0xFF0000, 0xFF00, 0xFF, 0},
    {"Argb8888", true, FormatArgb(), DDSCAPS_TEXTURE, 32, 4, DDPF_RGB | DDPF_ALPHAPIXELS, 0xFF0000, 0xFF00,
     0xFF, 0xFF000000},
    // Without a format a surface takes the display's: the test desktop is 32-bit.
    {"DisplayFormat",
     false,
     {},
     DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE,
     32,
     4,
     DDPF_RGB,
     0xFF0000,
     0xFF00,
     0xFF,
     0},
    {"Depth16", true, DepthFormat(16), DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY, 16, 2, DDPF_ZBUFFER, 0, 0xFFFF,
     0, 0},
    {"Depth24", true, DepthFormat(24), DDSCAPS_ZBUFFER, 24, 4, DDPF_ZBUFFER, 0, 0xFFFFFF, 0, 0},
    {"Depth32", true, DepthFormat(32), DDSCAPS_ZBUFFER, 32, 4, DDPF_ZBUFFER, 0, 0xFFFFFFFF, 0, 0},
};

// The row name becomes part of the test name, so it must be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SurfaceFormatTest, ::testing::ValuesIn(FormatRows),
                         [](const ::testing::TestParamInfo<FormatRow>& info) { return info.param.name; });

TEST_F(DirectDrawTest, RefusesFormatsAndCapsItCannotHold) {
    IDirectDrawSurface7* surface = nullptr;
    DDSURFACEDESC2 desc = EmptyDesc();
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // Four bits for each of red, green, blue and alpha: a consistent set of masks, yet not a
    // format that surfaces can have here.
    desc.ddpfPixelFormat = RgbFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);
    // Now the caps ask for a z-buffer while the format describes colour; the mismatch counts as a
    // bad pixel format, not as bad caps.
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER;
    desc.ddpfPixelFormat = Format565();
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPIXELFORMAT);
    // A surface cannot be asked for in system and video memory at once. The format is still 565,
    // which suits a plain surface, so only the caps are at fault.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDCAPS);
    // The height is left out. The dwHeight field still holds 8, but without its flag it does not
    // count.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(surface, nullptr);

    // The failure is keyed by interface and method name. The request is complete again, so the
    // error that comes back is the injected one.
    host->failures["IDirectDraw7::CreateSurface"] = DDERR_OUTOFVIDEOMEMORY;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DDERR_OUTOFVIDEOMEMORY);
}

TEST_F(DirectDrawTest, VideoMemoryIsCountedWhereSurfacesArePlaced) {
    // Asks the driver caps anew at each call and also checks that the total stays at 64 MB
    // whatever has been allocated.
    auto freeMemory = [&] {
        DDCAPS caps{};
        caps.dwSize = sizeof(caps);
        EXPECT_EQ(directDraw->GetCaps(&caps, nullptr), DD_OK);
        EXPECT_EQ(caps.dwVidMemTotal, 64u * 1024 * 1024);
        return caps.dwVidMemFree;
    };
    const DWORD before = freeMemory();
    EXPECT_EQ(before, 64u * 1024 * 1024);

    IDirectDrawSurface7* video =
        MakePlain(100, 10, Format565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    DDSURFACEDESC2 desc = EmptyDesc();
    ASSERT_EQ(video->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY, 0u);
    // The cost is the pitch times the height. 100 pixels of 2 bytes are 200 bytes, which 16-byte
    // row boundaries round up to 208, so 10 rows take 2080 bytes.
    EXPECT_EQ(freeMemory(), before - static_cast<DWORD>(desc.lPitch) * 10);

    IDirectDrawSurface7* system =
        MakePlain(100, 10, Format565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    ASSERT_EQ(system->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);

    // A managed render-target texture mixes caps; it does not take video memory either.
    DDSURFACEDESC2 texture = EmptyDesc();
    texture.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_CKSRCBLT | DDSD_PIXELFORMAT;
    texture.dwWidth = texture.dwHeight = 64;
    texture.ddpfPixelFormat = FormatArgb();
    texture.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_3DDEVICE;
    texture.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE | DDSCAPS2_HINTDYNAMIC;
    ASSERT_NE(Make(texture), nullptr);
    // The same figure as before shows that neither the system surface nor the texture was counted.
    // The pitch is read from the video surface again because desc was overwritten with the system
    // surface's data.
    EXPECT_EQ(freeMemory(), before - static_cast<DWORD>(ddraw_internal::MemoryOf(video).pitch) * 10);

    // More than is free: refused in video memory, placed in system memory when not asked for.
    IDirectDrawSurface7* huge = nullptr;
    DDSURFACEDESC2 big = EmptyDesc();
    big.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // 4096 x 4096 pixels of 4 bytes are exactly 64 MB, the whole of video memory. It does not fit
    // only because the small video surface is still alive, so that one must not be released
    // earlier.
    big.dwWidth = big.dwHeight = 4096;
    big.ddpfPixelFormat = Format8888();
    big.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    EXPECT_EQ(directDraw->CreateSurface(&big, &huge, nullptr), DDERR_OUTOFVIDEOMEMORY);
    big.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    huge = Make(big);
    ASSERT_EQ(huge->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_NE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY, 0u);

    // Taken off the list before the release, or TearDown would release the surface a second time.
    owned.erase(std::find(owned.begin(), owned.end(), video));
    video->Release();
    // Everything is free again although the huge surface still exists, so that one was not counted
    // either.
    EXPECT_EQ(freeMemory(), before);
}

TEST_F(DirectDrawTest, LockGivesThePitchAndTheRectanglesFirstPixel) {
    IDirectDrawSurface7* surface = MakePlain(10, 4, Format565());
    DDSURFACEDESC2 whole = EmptyDesc();
    ASSERT_EQ(surface->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(whole.lPitch, 32);  // 20 bytes of pixels, rows on 16-byte boundaries
    EXPECT_NE(whole.dwFlags & DDSD_LPSURFACE, 0u);
    DDSURFACEDESC2 again = EmptyDesc();
    // Locks do not nest: a second one is refused until Unlock, and an Unlock without a lock is an
    // error too.
    EXPECT_EQ(surface->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);

    RECT area{3, 2, 5, 4};
    DDSURFACEDESC2 part = EmptyDesc();
    ASSERT_EQ(surface->Lock(&area, &part, DDLOCK_WAIT, nullptr), DD_OK);
    // Row 2 and column 3 give 2 * 32 + 3 * 2 = 70 bytes past the start. This counts on the surface
    // keeping its memory at the same address between locks.
    EXPECT_EQ(static_cast<uint8_t*>(part.lpSurface), static_cast<uint8_t*>(whole.lpSurface) + 2 * 32 + 3 * 2);
    ASSERT_EQ(surface->Unlock(&area), DD_OK);

    // The right edge of 11 lies past the width of 10. The rectangle is refused, not cut to fit.
    // The earlier one ended at 4, equal to the height, because right and bottom are exclusive.
    RECT outside{8, 0, 11, 1};
    EXPECT_EQ(surface->Lock(&outside, &part, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
    part.dwSize = 100;
    EXPECT_EQ(surface->Lock(nullptr, &part, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // The record's size in a 32-bit program is accepted too.
    part.dwSize = DDSURFACEDESC2_SIZE32;
    ASSERT_EQ(surface->Lock(nullptr, &part, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(part.lpSurface, whole.lpSurface);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
}

TEST_F(DirectDrawTest, ScheduledLossLosesVideoMemoryUntilRestoredWithContentsGone) {
    IDirectDrawSurface7* video = MakePlain(4, 4, Format565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface7* system = MakePlain(4, 4, Format565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    IDirectDrawSurface7* primary = MakePrimary();
    Fill(video, 0x1234);
    Fill(system, 0x1234);
    // The count is compared with its earlier value, so the test does not depend on where it
    // starts.
    const uint64_t losses = ddraw_internal::LossCount(video);

    // One scheduled loss strikes when the next call looks for it, here IsLost, and takes the video
    // surface and the primary together. System memory is not affected.
    host->scheduledSurfaceLosses = 1;
    EXPECT_EQ(video->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(system->IsLost(), DD_OK);
    EXPECT_TRUE(ddraw_internal::IsSurfaceLost(video));
    EXPECT_EQ(ddraw_internal::LossCount(video), losses + 1);
    DDSURFACEDESC2 desc = EmptyDesc();
    EXPECT_EQ(video->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    // A lost surface stops a blit whether it is the target or the source.
    EXPECT_EQ(video->Blt(nullptr, system, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(system->Blt(nullptr, video, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
    // 4 x 4 pixels make 16 values. They are unchanged, so the failed blit from the lost surface
    // wrote nothing.
    EXPECT_EQ(Read(system), std::vector<uint32_t>(16, 0x1234));

    // The loss is taken once: restoring brings the surface back, without its old pixels.
    ASSERT_EQ(video->Restore(), DD_OK);
    EXPECT_EQ(video->IsLost(), DD_OK);
    EXPECT_NE(Read(video), std::vector<uint32_t>(16, 0x1234));
    // Restore brings back one surface only; the primary stays lost until RestoreAllSurfaces
    // reaches it.
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    ASSERT_EQ(directDraw->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(primary->IsLost(), DD_OK);
}

TEST_F(DirectDrawTest, ADisplayModeChangeLosesSurfacesAndTheRestoredPrimaryFollowsTheMode) {
    IDirectDrawSurface7* primary = MakePrimary();
    EXPECT_EQ(ddraw_internal::MemoryOf(primary).width, 1024);
    ASSERT_EQ(directDraw->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    ASSERT_EQ(primary->Restore(), DD_OK);
    // Taken after Restore, since the restored primary has a new size and format and a description
    // read earlier would be out of date.
    const ddraw_internal::SurfaceMemory memory = ddraw_internal::MemoryOf(primary);
    EXPECT_EQ(memory.width, 800);
    EXPECT_EQ(memory.height, 600);
    EXPECT_EQ(memory.bitsPerPixel, 16);
    // The bit count alone cannot tell the two 16-bit layouts apart: red is 0xF800 in 565 but
    // 0x7C00 in 555.
    EXPECT_EQ(memory.redMask, 0xF800u);
    // Setting the mode that is already set loses nothing.
    ASSERT_EQ(directDraw->SetDisplayMode(800, 600, 16, 0, 0), DD_OK);
    EXPECT_EQ(primary->IsLost(), DD_OK);
}

TEST_F(DirectDrawTest, AZBufferOfTheSameSizeAttachesToARenderTarget) {
    IDirectDrawSurface7* target = MakePlain(32, 16, Format565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    IDirectDrawSurface7* depth = MakePlain(32, 16, DepthFormat(16), DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY);
    IDirectDrawSurface7* smallDepth = MakePlain(16, 16, DepthFormat(16), DDSCAPS_ZBUFFER);
    // The depth format is the same as that of the buffer accepted next; only the width, 16 against
    // 32, makes this one fail.
    EXPECT_EQ(target->AddAttachedSurface(smallDepth), DDERR_CANNOTATTACHSURFACE);
    ASSERT_EQ(target->AddAttachedSurface(depth), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(depth), DDERR_SURFACEALREADYATTACHED);
    EXPECT_EQ(ddraw_internal::AttachedZBuffer(target), depth);

    DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface7* found = nullptr;
    ASSERT_EQ(target->GetAttachedSurface(&caps, &found), DD_OK);
    EXPECT_EQ(found, depth);
    // GetAttachedSurface returned the surface with a reference of its own, on top of the one the
    // fixture releases.
    found->Release();
    ASSERT_EQ(target->DeleteAttachedSurface(0, depth), DD_OK);
    EXPECT_EQ(ddraw_internal::AttachedZBuffer(target), nullptr);
    EXPECT_EQ(target->GetAttachedSurface(&caps, &found), DDERR_NOTFOUND);
}

// A device-context provider standing in for GDI: it records the memory it was given.
ddraw_internal::SurfaceMemory givenMemory;
int releasedContexts = 0;
// A made-up, non-null handle that is only compared and must never be dereferenced.
DeviceContextRecord* const FakeContext = reinterpret_cast<DeviceContextRecord*>(uintptr_t{0xDC});

HDC CreateFakeContext(const ddraw_internal::SurfaceMemory& memory) {
    // Keeps a copy, so the test can compare it with what Lock reported after GetDC has returned.
    givenMemory = memory;
    return FakeContext;
}
void ReleaseFakeContext(HDC) {
    ++releasedContexts;
}

TEST_F(DirectDrawTest, GetDCWorksOnALockedSurfaceAndKeepsItBusyUntilReleased) {
    IDirectDrawSurface7* surface = MakePlain(8, 8, Format565());
    IDirectDrawSurface7* other = MakePlain(8, 8, Format565());
    HDC dc = nullptr;
    // Without a provider there is nothing to make a context from, so GetDC fails. The provider is
    // shared by all surfaces, not set on one.
    ddraw_internal::SetSurfaceDCProvider(nullptr, nullptr);
    EXPECT_EQ(surface->GetDC(&dc), DDERR_CANTCREATEDC);

    ddraw_internal::SetSurfaceDCProvider(CreateFakeContext, ReleaseFakeContext);
    releasedContexts = 0;
    DDSURFACEDESC2 desc = EmptyDesc();
    // A lock does not stop GetDC, and the provider must be handed the same memory and pitch that
    // the lock gave out.
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(dc, FakeContext);
    EXPECT_EQ(givenMemory.bits, desc.lpSurface);
    EXPECT_EQ(givenMemory.pitch, desc.lPitch);
    EXPECT_EQ(givenMemory.bitsPerPixel, 16);
    // A wrong handle is refused without ending the loan: the release with the right handle still
    // works, and the counter shows that the provider was called once.
    EXPECT_EQ(surface->ReleaseDC(nullptr), DDERR_INVALIDPARAMS);
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(releasedContexts, 1);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);

    // This time without a lock, so the busy errors that follow come from the context alone.
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(other->Blt(nullptr, surface, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);
    EXPECT_EQ(other->Blt(nullptr, surface, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);
    // Back to GDI's own contexts for the tests after this one.
    ddraw_internal::SetSurfaceDCProvider(gdi_internal::CreateSurfaceDC, gdi_internal::ReleaseSurfaceDC);
}

}  // namespace
}  // namespace ddraw_test
