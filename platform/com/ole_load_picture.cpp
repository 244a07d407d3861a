// OleLoadPicture: the stream's bytes decoded into a device-dependent bitmap at the display depth,
// owned by a picture object that deletes it on its last release.
#include <algorithm>
#include <vector>

#include "platform/com/ole.h"
#include "platform/com/picture_decoder.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/gdi_objects.h"

namespace {

// Larger than any picture file the engine loads.
constexpr size_t maximumPictureBytes = size_t{256} << 20;

// An inch is 2540 hundredths of a millimetre and 96 pixels. Adding 48, half the divisor, rounds a
// non-negative count to the nearest unit: 100 pixels give 254048 / 96 = 2646. The product is
// formed in 64 bits so that a large count cannot overflow.
LONG PixelsToHimetric(int pixels) {
    return static_cast<LONG>((static_cast<int64_t>(pixels) * 2540 + 48) / 96);
}

// Owns the bitmap from construction on. The object is born with one reference, which belongs to
// whoever created it, and the base's Release deletes it when the count reaches zero.
class Picture : public IPicture {
  public:
    Picture(HBITMAP bitmap, int width, int height) : bitmap(bitmap), width(width), height(height) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_IPicture) {
            // The reference is taken before the pointer is handed out, so a successful caller owes
            // one Release.
            AddRef();
            *object = static_cast<IPicture*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    // The handle is lent, not copied: the destructor deletes the bitmap, so a caller that needs it
    // for longer than the picture must make its own copy.
    HRESULT get_Handle(OLE_HANDLE* handle) override {
        if (handle == nullptr) {
            return E_POINTER;
        }
        *handle = reinterpret_cast<OLE_HANDLE>(bitmap);
        return S_OK;
    }
    HRESULT get_hPal(OLE_HANDLE* palette) override {
        if (palette == nullptr) {
            return E_POINTER;
        }
        *palette = 0;  // device-dependent bitmaps of true-colour displays need none
        return S_OK;
    }
    HRESULT get_Type(SHORT* type) override {
        if (type == nullptr) {
            return E_POINTER;
        }
        *type = PICTYPE_BITMAP;
        return S_OK;
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* size) override {
        if (size == nullptr) {
            return E_POINTER;
        }
        *size = PixelsToHimetric(width);
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* size) override {
        if (size == nullptr) {
            return E_POINTER;
        }
        *size = PixelsToHimetric(height);
        return S_OK;
    }
    HRESULT get_Attributes(DWORD* attributes) override {
        if (attributes == nullptr) {
            return E_POINTER;
        }
        *attributes = 0;  // neither scalable nor transparent
        return S_OK;
    }

  protected:
    // The bitmap may already be gone (a CopyImage that returned it and was deleted); then this
    // deletion is refused harmlessly.
    ~Picture() override { DeleteObject(bitmap); }

  private:
    HBITMAP bitmap;
    // Kept in pixels and converted on each query.
    int width;
    int height;
};

// Appends to `bytes` until the limit or the end of the stream. A size of 100000, for example, is
// read as 65536 and then 34464 bytes.
bool ReadStream(IStream* stream, LONG size, std::vector<uint8_t>& bytes) {
    constexpr ULONG chunk = 64 * 1024;
    const size_t limit = size > 0 ? static_cast<size_t>(size) : maximumPictureBytes;
    while (bytes.size() < limit) {
        const ULONG wanted = static_cast<ULONG>(std::min<size_t>(chunk, limit - bytes.size()));
        const size_t before = bytes.size();
        // The vector grows first so that Read can write straight into it, then shrinks to what
        // arrived. The minimum keeps a count above `wanted` from exposing bytes that were never
        // requested.
        bytes.resize(before + wanted);
        ULONG read = 0;
        const HRESULT result = stream->Read(bytes.data() + before, wanted, &read);
        bytes.resize(before + std::min(read, wanted));
        if (FAILED(result)) {
            return false;
        }
        // A short read counts as the end of the stream.
        if (read < wanted) {
            break;
        }
    }
    // A positive size must be met in full. With 0 whatever came is accepted, even nothing, which
    // the decoder then refuses.
    return size <= 0 || bytes.size() == static_cast<size_t>(size);
}

// The bitmap a display of the current depth would hold: on 16 bits the colours are 5-6-5.
HBITMAP MakeDisplayBitmap(const com_internal::DecodedPicture& decoded) {
    using namespace gdi_internal;
    auto bitmap =
        MakeBitmap(decoded.width, decoded.height, PixelFormat::ForDisplayDepth(DisplayDepth()), true, false);
    if (!bitmap) {
        return nullptr;
    }
    // One row's buffer, refilled for each line.
    std::vector<Rgba> span(static_cast<size_t>(decoded.width));
    for (int y = 0; y < decoded.height; ++y) {
        // The cast comes first so that the offset is computed in size_t rather than int.
        const uint8_t* row = decoded.rgba.data() + static_cast<size_t>(y) * decoded.width * 4;
        for (int x = 0; x < decoded.width; ++x) {
            // The decoder's bytes are red, green, blue, alpha; the alpha is dropped.
            span[static_cast<size_t>(x)] = Rgba{row[4 * x], row[4 * x + 1], row[4 * x + 2], 0};
        }
        bitmap->WriteSpan(0, y, decoded.width, span.data());
    }
    return AddBitmap(std::move(bitmap));
}

}  // namespace

// Once the null check has passed, `*picture` is null on every failure. A stream that cannot be
// read and bytes that do not decode give the same error.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL runMode, REFIID iid, LPVOID* picture) {
    (void)runMode;
    if (picture == nullptr) {
        return E_POINTER;
    }
    *picture = nullptr;
    if (stream == nullptr || size < 0) {
        return E_INVALIDARG;
    }
    std::vector<uint8_t> bytes;
    if (!ReadStream(stream, size, bytes)) {
        return CTL_E_INVALIDPICTURE;
    }
    const std::optional<com_internal::DecodedPicture> decoded =
        com_internal::DecodePicture(bytes.data(), bytes.size());
    if (!decoded) {
        return CTL_E_INVALIDPICTURE;
    }
    const HBITMAP bitmap = MakeDisplayBitmap(*decoded);
    if (bitmap == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The new picture holds one reference and QueryInterface adds the caller's, so the Release
    // leaves exactly that one. For an unsupported `iid` nothing was added, and the same Release
    // destroys the picture and its bitmap.
    auto* object = new Picture(bitmap, decoded->width, decoded->height);
    const HRESULT result = object->QueryInterface(iid, picture);
    object->Release();
    return result;
}
