// LoadImageA for BMP files: the file read whole through the Windows-name rules, decoded into a DIB
// section, or turned into a device-dependent bitmap at the display depth when no DIB is asked for.
#include <cstdio>
#include <vector>

#include "platform/crt/crt.h"
#include "platform/gdi/bmp_reader.h"
#include "platform/gdi/gdi_internal.h"

namespace gdi_internal {
namespace {

// Larger than any picture file the engine loads; a longer file is refused unread.
constexpr long maximumFileBytes = 256L << 20;

bool ReadWholeFile(LPCSTR name, std::vector<uint8_t>& contents) {
    FILE* file = crt::fopen(name, "rb");
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long length = ok ? std::ftell(file) : -1;
    ok = ok && length >= 0 && length <= maximumFileBytes && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        contents.resize(static_cast<size_t>(length));
        ok = std::fread(contents.data(), 1, contents.size(), file) == contents.size();
    }
    std::fclose(file);
    return ok;
}

std::unique_ptr<BitmapRecord> ToDisplayBitmap(const BitmapRecord& dib) {
    auto ddb = MakeBitmap(dib.width, dib.height, PixelFormat::ForDisplayDepth(DisplayDepth()), true, false);
    if (!ddb) {
        return nullptr;
    }
    std::vector<Rgba> span(static_cast<size_t>(dib.width));
    for (int y = 0; y < dib.height; ++y) {
        dib.ReadSpan(0, y, dib.width, span.data());
        ddb->WriteSpan(0, y, dib.width, span.data());
    }
    return ddb;
}

}  // namespace
}  // namespace gdi_internal

using namespace gdi_internal;

HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags) {
    (void)instance;
    // Only files: the program carries no bitmap resources. Scaled loads are not made.
    if (name == nullptr || type != IMAGE_BITMAP || (flags & LR_LOADFROMFILE) == 0 || width != 0 ||
        height != 0) {
        return nullptr;
    }
    std::vector<uint8_t> contents;
    if (!ReadWholeFile(name, contents)) {
        return nullptr;
    }
    std::unique_ptr<BitmapRecord> dib = DecodeBmp(contents.data(), contents.size());
    if (!dib) {
        return nullptr;
    }
    if ((flags & LR_CREATEDIBSECTION) != 0) {
        return AddBitmap(std::move(dib));
    }
    return AddBitmap(ToDisplayBitmap(*dib));
}
