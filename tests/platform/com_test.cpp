// COM and OLE: initialisation, the class registry, global memory, streams over it, and pictures
// loaded from streams the way the engine loads them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_internal.h"
#include "platform/com/ole.h"
#include "platform/gdi/gdi_internal.h"

// The encoder makes the test pictures; its own code is not held to this project's warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#pragma GCC diagnostic pop

namespace {

// ---- COM objects ----------------------------------------------------------------------------

constexpr CLSID CLSID_Counter = {0x1234, 0x5678, 0x9ABC, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr IID IID_ICounter = {0x4321, 0x8765, 0xCBA9, {8, 7, 6, 5, 4, 3, 2, 1}};

// Reference counting comes from the IUnknown base, and a new object starts with one reference
// belonging to whoever made it. MakeCounter and the test's final Release both depend on that
// starting count.
class Counter : public IUnknown {
  public:
    // The same object answers for both interfaces. The reference is added before the pointer is
    // handed out, and a refused request clears the caller's pointer and leaves the count alone.
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_ICounter || iid == IID_IUnknown) {
            AddRef();
            *object = this;
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Counts objects over the life of the process and is not set back, so an expectation on it
    // includes whatever earlier calls made.
    static inline int made = 0;
};

// The reference from new is dropped whatever QueryInterface says. On success the count goes 1, 2,
// 1 and the caller holds the only reference; on a refused interface it goes 1, 0 and the object is
// gone before the error is returned.
HRESULT MakeCounter(REFIID iid, void** object) {
    auto* counter = new Counter();
    ++Counter::made;
    const HRESULT result = counter->QueryInterface(iid, object);
    counter->Release();
    return result;
}

TEST(Com, CreatesRegisteredClassesOnceInitialised) {
    com_internal::RegisterClassFactory(CLSID_Counter, MakeCounter);
    // Starting from a non-null value shows that the failing call itself clears the pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);

    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // Both calls count, although the second reports S_FALSE, so two CoUninitialize calls are
    // needed at the end.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);  // already initialised still counts as success
    ASSERT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object), S_OK);
    ASSERT_NE(object, nullptr);
    // A result of 0 shows that the caller held the last reference, with none left behind by the
    // factory or by CoCreateInstance.
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 0u);
    // One object only: the attempt before initialisation did not reach the factory.
    EXPECT_EQ(Counter::made, 1);

    // The class is found here and its factory runs; it is the object that refuses the interface.
    // That keeps this error apart from an unregistered class.
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_IStream, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    // The interface id serves as a class id that was not registered.
    EXPECT_EQ(CoCreateInstance(IID_ICounter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object),
              REGDB_E_CLASSNOTREG);
    // Any non-null address will do as the outer object, since aggregation has to be refused
    // without calling through it. There is no real object behind this pointer.
    auto* outer = reinterpret_cast<IUnknown*>(&object);
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, outer, CLSCTX_INPROC_SERVER, IID_ICounter, &object),
              CLASS_E_NOAGGREGATION);

    // COM is still initialised at this point, so the error that follows can only come from the
    // missing registration.
    com_internal::UnregisterClassFactory(CLSID_Counter);
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object),
              REGDB_E_CLASSNOTREG);
    CoUninitialize();
    CoUninitialize();
    // The class is unregistered as well by now, so this result also shows that initialisation is
    // checked before the registry is searched.
    EXPECT_EQ(CoCreateInstance(CLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_ICounter, &object),
              CO_E_NOTINITIALIZED);
}

// ---- Global memory and streams --------------------------------------------------------------

TEST(ComGlobalMemory, FixedBlocksAreTheirOwnAddressAndMoveableOnesAreLocked) {
    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 100);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(GlobalLock(fixed), static_cast<void*>(fixed));
    // The highest valid index of the 100 bytes, so zeroing has to reach the end of the block.
    EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(fixed))[99], 0);
    EXPECT_EQ(GlobalSize(fixed), 100u);

    HGLOBAL moveable = GlobalAlloc(GHND, 10);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(moveable));
    ASSERT_NE(bytes, nullptr);
    // A moveable handle is not an address: the memory is reached only through GlobalLock.
    EXPECT_NE(static_cast<void*>(bytes), static_cast<void*>(moveable));
    bytes[9] = 7;
    // FALSE is the normal answer when the last lock goes: it means the block is no longer locked,
    // not that the call failed.
    EXPECT_FALSE(GlobalUnlock(moveable));
    // The handle survives growing but the address need not, so the old pointer is dropped and the
    // block is locked again to find the 7 still at index 9.
    HGLOBAL grown = GlobalReAlloc(moveable, 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
    EXPECT_EQ(grown, moveable);
    EXPECT_EQ(GlobalSize(moveable), 20u);
    EXPECT_EQ(static_cast<uint8_t*>(GlobalLock(moveable))[9], 7);
    GlobalUnlock(moveable);

    // GlobalFree returns null on success and the handle itself on failure, which is how the second
    // free of the moveable block is told apart.
    EXPECT_EQ(GlobalFree(fixed), nullptr);
    EXPECT_EQ(GlobalFree(moveable), nullptr);
    EXPECT_EQ(GlobalFree(moveable), moveable);  // already freed
    EXPECT_EQ(GlobalSize(moveable), 0u);
    // One tebibyte: a request that cannot be met gives null.
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, SIZE_T{1} << 40), nullptr);
}

TEST(ComStream, ReadsSeeksAndGrowsOverGlobalMemory) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED, 10);
    // Copying straight to the handle works only because the block is fixed, so that handle and
    // address are the same.
    std::memcpy(memory, "0123456789", 10);
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(memory, FALSE, &stream), S_OK);
    char buffer[8] = {};
    ULONG read = 0;
    EXPECT_EQ(stream->Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "0123");
    LARGE_INTEGER move{};
    // Counted from the end: 10 - 3 puts the position at 7, leaving "789" to read.
    move.QuadPart = -3;
    ULARGE_INTEGER position{};
    EXPECT_EQ(stream->Seek(move, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 7u);
    EXPECT_EQ(stream->Read(buffer, 8, &read), S_FALSE);  // fewer bytes than asked for
    EXPECT_EQ(std::string(buffer, read), "789");
    STATSTG statistics{};
    EXPECT_EQ(stream->Stat(&statistics, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(statistics.cbSize.QuadPart, 10u);
    // The short read left the position at 10, so going back 20 would land at -10. A seek to before
    // the start must fail.
    move.QuadPart = -20;
    EXPECT_NE(stream->Seek(move, STREAM_SEEK_CUR, nullptr), S_OK);
    stream->Release();
    EXPECT_EQ(GlobalSize(memory), 10u);  // the block stays the caller's
    GlobalFree(memory);

    IStream* owned = nullptr;
    // With no handle given, the stream allocates its own memory and grows it as bytes are written;
    // TRUE makes it free that memory on its last Release.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &owned), S_OK);
    ULONG written = 0;
    EXPECT_EQ(owned->Write("abcdef", 6, &written), S_OK);
    EXPECT_EQ(written, 6u);
    // Writing left the position at 6. Reading from offset 2 gives "cde", the third to fifth
    // letters.
    move.QuadPart = 2;
    owned->Seek(move, STREAM_SEEK_SET, nullptr);
    EXPECT_EQ(owned->Read(buffer, 3, &read), S_OK);
    EXPECT_EQ(std::string(buffer, 3), "cde");
    owned->Release();  // frees its own block
}

// ---- Pictures -------------------------------------------------------------------------------

void Append(void* context, void* data, int size) {
    // The encoder may deliver a file in several pieces, so each call adds to the end of the vector
    // passed as context.
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// A 4 x 2 picture of distinct colours, as RGB bytes.
const std::vector<uint8_t> kColours = {255, 0,  0,  0,   255, 0,  0,   0,   255, 255, 255, 255,
                                       17,  34, 51, 200, 100, 50, 128, 128, 128, 0,   0,   0};

std::vector<uint8_t> Png() {
    std::vector<uint8_t> out;
    // Three channels and a stride of 12 bytes: 4 pixels of 3 bytes, with no padding between rows.
    stbi_write_png_to_func(Append, &out, 4, 2, 3, kColours.data(), 12);
    return out;
}

// Two pixels, red and green, with green marked as the transparent index.
const std::vector<uint8_t> kTransparentGif = {
    'G',  'I',  'F',  '8',  '9',  'a', 2, 0, 1, 0, 0x80, 0, 0,  // screen 2 x 1, a two-colour table
    0xFF, 0,    0,    0,    0xFF, 0,                            // red, green
    0x21, 0xF9, 4,    0x01, 0,    0,   1, 0,                    // transparency on, index 1
    0x2C, 0,    0,    0,    0,    2,   0, 1, 0, 0,              // the image, no local table
    2,    2,    0x44, 0x0A, 0,                                  // codes: clear, 0, 1, end
    0x3B};

// The engine's way: the file's bytes in a fixed block, a stream that does not own it, the block
// freed as soon as the picture is loaded.
HRESULT LoadPicture(const std::vector<uint8_t>& file, IPicture** picture) {
    HGLOBAL memory = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, file.size());
    std::memcpy(GlobalLock(memory), file.data(), file.size());
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    // FALSE leaves the block with this function, so it has to be freed here, after the stream that
    // reads from it is released.
    EXPECT_EQ(CreateStreamOnHGlobal(memory, FALSE, &stream), S_OK);
    const HRESULT result = OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(picture));
    stream->Release();
    // Overwriting the bytes before they are freed makes a picture that still pointed into the
    // block show wrong pixels, instead of passing by luck.
    std::memset(memory, 0xEE, file.size());
    GlobalFree(memory);
    return result;
}

// The bitmap copied into a 32-bit DIB section as the engine's converter does; 0x00RRGGBB, top row first.
std::vector<uint32_t> ThroughDibSection(HBITMAP bitmap, int width, int height) {
    HDC source = CreateCompatibleDC(nullptr);
    HDC target = CreateCompatibleDC(nullptr);
    const HGDIOBJ sourceStock = SelectObject(source, bitmap);
    BITMAPINFO info{};
    // A positive height makes the section bottom-up: the first row in memory is the lowest row of
    // the picture.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ targetStock = SelectObject(target, dib);
    BitBlt(target, 0, 0, width, height, source, 0, 0, SRCCOPY);
    std::vector<uint32_t> pixels;
    // Rows are taken from the last in memory to the first, to give top row first. With height 2
    // and width 4, the top row starts at pixel offset 4. Rows of 32-bit pixels need no padding, so
    // the width is also the stride.
    for (int y = height - 1; y >= 0; --y) {
        const auto* row = static_cast<const uint32_t*>(bits) + y * width;
        pixels.insert(pixels.end(), row, row + width);
    }
    // Both bitmaps are taken out of their contexts before anything is deleted, because a bitmap
    // still selected cannot be deleted. The pixels are already copied by then, as bits belongs to
    // the section and dies with it.
    SelectObject(source, sourceStock);
    SelectObject(target, targetStock);
    DeleteDC(source);
    DeleteDC(target);
    DeleteObject(dib);
    return pixels;
}

class ComPicture : public ::testing::Test {
  protected:
    // The display depth is shared state outside the fixture, so it is put back after each test,
    // including one that an ASSERT ended early.
    void TearDown() override { gdi_internal::SetDisplayDepth(0); }
};

TEST_F(ComPicture, APngBecomesADeviceBitmapAtTheDisplayDepth) {
    struct Case {
        int depth;
        uint32_t mask;  // what survives of each channel
    };
    // At 16 bits the channels keep 5, 6 and 5 bits, and widening fills the lost bits with zeros:
    // 0x112233 comes back as 0x102030, and white as 0xF8FCF8.
    for (const Case& c : {Case{32, 0xFFFFFF}, Case{16, 0xF8FCF8}}) {
        SCOPED_TRACE(c.depth);
        gdi_internal::SetDisplayDepth(c.depth);
        IPicture* picture = nullptr;
        ASSERT_EQ(LoadPicture(Png(), &picture), S_OK);
        OLE_HANDLE handle = 0;
        ASSERT_EQ(picture->get_Handle(&handle), S_OK);
        // The handle still belongs to the picture, which therefore has to outlive the use of the
        // bitmap.
        const auto bitmap = reinterpret_cast<HBITMAP>(handle);
        BITMAP description{};
        ASSERT_EQ(GetObjectA(bitmap, sizeof description, &description), static_cast<int>(sizeof description));
        // No address for the bits marks a device bitmap; a DIB section would give one here.
        EXPECT_EQ(description.bmBits, nullptr);
        EXPECT_EQ(description.bmBitsPixel, c.depth);
        EXPECT_EQ(description.bmWidth, 4);
        EXPECT_EQ(description.bmHeight, 2);
        OLE_XSIZE_HIMETRIC width = 0;
        picture->get_Width(&width);
        // 4 * 2540 / 96 is 105.83, rounded to the nearest whole unit.
        EXPECT_EQ(width, 106);  // 4 pixels at 96 per inch in hundredths of a millimetre

        const std::vector<uint32_t> pixels = ThroughDibSection(bitmap, 4, 2);
        for (size_t i = 0; i < 8; ++i) {
            const uint32_t expected =
                (kColours[3 * i] << 16 | kColours[3 * i + 1] << 8 | kColours[3 * i + 2]) & c.mask;
            EXPECT_EQ(pixels[i], expected) << i;  // the fourth byte is 0 too
        }
        // As the engine does: a "copy" that is the original, deleted before the picture goes.
        HANDLE copy = CopyImage(bitmap, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG);
        EXPECT_EQ(copy, static_cast<HANDLE>(bitmap));
        EXPECT_TRUE(DeleteObject(static_cast<HBITMAP>(copy)));
        // The bitmap is already deleted, so the picture's last Release has to cope with a handle
        // that is gone.
        EXPECT_EQ(picture->Release(), 0u);
    }
}

TEST_F(ComPicture, GifTransparencyIsNotAppliedAndJpegsDecode) {
    gdi_internal::SetDisplayDepth(32);
    IPicture* gif = nullptr;
    ASSERT_EQ(LoadPicture(kTransparentGif, &gif), S_OK);
    OLE_HANDLE handle = 0;
    gif->get_Handle(&handle);
    // Green is the index marked transparent and still comes out as plain green. The pixels are
    // read before the picture is released, since the bitmap goes with it.
    EXPECT_EQ(ThroughDibSection(reinterpret_cast<HBITMAP>(handle), 2, 1),
              (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
    gif->Release();

    std::vector<uint8_t> flat(16 * 16 * 3);
    for (size_t i = 0; i < flat.size(); i += 3) {
        flat[i] = 40, flat[i + 1] = 160, flat[i + 2] = 220;
    }
    std::vector<uint8_t> jpeg;
    // JPEG is lossy even for one flat colour, hence the tolerance of 4 per channel below instead
    // of exact values.
    stbi_write_jpg_to_func(Append, &jpeg, 16, 16, 3, flat.data(), 95);
    IPicture* picture = nullptr;
    ASSERT_EQ(LoadPicture(jpeg, &picture), S_OK);
    picture->get_Handle(&handle);
    for (uint32_t pixel : ThroughDibSection(reinterpret_cast<HBITMAP>(handle), 16, 16)) {
        EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), 40, 4);
        EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 160, 4);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 220, 4);
    }
    picture->Release();
}

TEST_F(ComPicture, GarbageAndCutFilesFailCleanly) {
    gdi_internal::SetDisplayDepth(16);
    const std::vector<uint8_t> png = Png();
    // The broken files stop at different depths: plain text, half a PNG, a GIF cut after its
    // 13-byte header, 6-byte colour table and the first byte of an extension, the opening bytes of
    // a JPEG, and a single zero.
    const std::vector<std::vector<uint8_t>> inputs = {
        {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'},
        std::vector<uint8_t>(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2)),
        std::vector<uint8_t>(kTransparentGif.begin(), kTransparentGif.begin() + 20),
        {0xFF, 0xD8, 0xFF},
        {0},
        // 32 bytes of GIF whose screen claims 15359 x 15163 pixels: refused before a gigabyte is asked for.
        {'G',  'I',  'F',  '8',  '9',  'a',  0xFF, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B,
         0x3B, 0xFF, 0x3B, 0x3B, 0x3B, 0x3B, 0x3B, 0x3D, 0x00, 0x21, 0xF9, 0x44, 0x3B, 0xF9, 0x44, 0x21},
    };
    for (const auto& input : inputs) {
        // A non-null start shows that the pointer is cleared on failure.
        IPicture* picture = reinterpret_cast<IPicture*>(1);
        EXPECT_EQ(LoadPicture(input, &picture), CTL_E_INVALIDPICTURE);
        EXPECT_EQ(picture, nullptr);
    }
    IPicture* picture = nullptr;
    // A missing stream is the caller's mistake and has its own error, distinct from a stream that
    // holds no valid picture.
    EXPECT_EQ(OleLoadPicture(nullptr, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)),
              E_INVALIDARG);
}

}  // namespace
