// The engine's TIFF writer: one fixed layout that other programs read, an uncompressed single-strip
// Intel-order file of 8-bit RGB (RGBA for images with a transparency option), its 14 directory entries
// and out-of-line values at fixed offsets, and the pixels read back through pixel access. The screen
// (VIEWPORT) is written as RGB at the game's size.
#include <cstdio>

#include "engine/media/image.h"
#include "engine/media/image_files.h"
#include "engine/media/tiff_format.h"
#include "engine/runtime/windx.h"
#include "engine/support/byte_order.h"
#include "engine/support/debug_log.h"
#include "engine/support/file.h"

namespace {

using tiff::kModeRgb;
using tiff::kModeRgba;
using tiff::kTypeLong;
using tiff::kTypeRational;
using tiff::kTypeShort;

constexpr int kEntryCount = 14;
// The tags ascend, as TIFF asks of a directory. WriteTiffTag also relies on 258 coming before 277,
// because the first sets the samplesPerPixel that the second writes.
constexpr int kTags[kEntryCount] = {254, 256, 257, 258, 259, 262, 273, 277, 278, 279, 282, 283, 296, 320};
constexpr int32_t kDirectoryOffset = 8;
// The offsets follow from the order of writing, which has no seeks: 8 header bytes, 2 for the
// entry count, 14 * 12 for the entries and 4 for the next-directory offset make 182. Four SHORTs
// then lead to 190, and two rationals of 8 bytes to 198 and 206. Another tag in kTags would move
// them all.
constexpr int32_t kBitsPerSampleOffset = 182;
constexpr int32_t kXResolutionOffset = 190;
constexpr int32_t kYResolutionOffset = 198;
constexpr int32_t kPixelsOffset = 206;
// Width and height are written as SHORTs.
constexpr int32_t kLargestSide = 65535;

// The value is the number itself or, for data too long for the four-byte field, the file offset
// where WriteTiffValues or WriteTiffPixels puts it.
struct Entry {
    uint16_t type;
    int32_t count;
    int32_t value;
};

}  // namespace

bool ImageExt::SaveTiff(const char* filePath, ImageQ* source) {
    if (source == nullptr) {
        return false;
    }
    const bool screen = source == VIEWPORT;
    if (screen ? Tesmar.GetBackBuffer() == nullptr : source->state != '*' || source->surface == nullptr) {
        DebugOutput.WriteLine(screen
                                  ? "ImageExt::SaveTiff: There is no screen to save"
                                  : "ImageExt::SaveTiff: The image is not ready: it has no surface to save");
        return false;
    }
    // The screen is written without alpha whatever its options say; an image gets a fourth sample
    // if it has the alpha or the colour key option.
    tiffMode = !screen && (source->options & (IMGOPT_ALPHA | IMGOPT_COLORKEY)) != 0 ? kModeRgba : kModeRgb;
    compression = 1;
    // This is 32 in RGB mode too, because WriteTiffValues writes a quarter of it, 32 / 4 = 8, as
    // the bits of a sample.
    bitsPerPixel = 32;
    ByteOrder order;
    image = source;
    std::snprintf(path, sizeof path, "%s", filePath);
    tiffWidth = screen ? Tesmar.GetWidth() : source->width;
    tiffHeight = screen ? Tesmar.GetHeight() : source->height;
    if (tiffWidth <= 0 || tiffHeight <= 0 || tiffWidth > kLargestSide || tiffHeight > kLargestSide) {
        DebugOutput.WriteLine("ImageExt::SaveTiff: A TIFF image is 1 to 65535 pixels wide and high");
        return false;
    }
    File file;
    if (file.Open(path, FILE_RANDOM | FILE_WRITE | FILE_AUTOCREATE) != FILE_STATUS_OK) {
        file.Close();
        return false;
    }
    tiffWriteFailed = false;
    // A failure sticks: a later write that succeeds does not clear the flag, so one look at it
    // after the directory is written is enough.
    auto track = [this](int status) { tiffWriteFailed = tiffWriteFailed || status != FILE_STATUS_OK; };
    track(file.WriteBytes(2, "II"));
    track(file.WriteShort(order.WriteS(42)));
    track(file.WriteLong(order.WriteL(kDirectoryOffset)));
    const bool written = WriteTiffDirectory(file, order) && !tiffWriteFailed;
    file.Close();
    if (!written) {
        // A half-written file would pass for a picture: it goes, and the save says it failed.
        File::Delete(path);
        char line[300];
        std::snprintf(line, sizeof line, "ImageExt::SaveTiff: Unable to write %s", path);
        DebugOutput.WriteLine(line);
    }
    return written;
}

// The parts must be written in this order, since the entries point to them by fixed offsets. Each
// write stands before the && so that it is still made after an earlier one failed.
bool ImageExt::WriteTiffDirectory(File& file, ByteOrder& order) {
    bool written = file.WriteShort(order.WriteS(kEntryCount)) == FILE_STATUS_OK;
    for (int tag : kTags) {
        written = WriteTiffTag(file, order, tag) && written;
    }
    // A next-directory offset of 0 tells readers that no further image follows.
    written = file.WriteLong(order.WriteL(0)) == FILE_STATUS_OK && written;
    for (int tag : {258, 282, 283}) {
        written = WriteTiffValues(file, order, tag) && written;
    }
    return WriteTiffPixels(file, order) && written;
}

bool ImageExt::WriteTiffTag(File& file, ByteOrder& order, int tag) {
    const int32_t samples = tiffMode == kModeRgba ? 4 : 3;
    Entry entry{kTypeShort, 1, 0};
    switch (tag) {
        case 254:
            entry = {kTypeLong, 1, 0};
            break;
        case 256:
            entry.value = tiffWidth;
            break;
        case 257:
            entry.value = tiffHeight;
            break;
        case 258:
            samplesPerPixel = samples;
            entry = {kTypeShort, samplesPerPixel, kBitsPerSampleOffset};
            break;
        case 259:
            entry.value = compression;
            break;
        case 262:
            entry.value = 2;  // RGB, in both modes
            break;
        case 273:
            entry = {kTypeLong, 1, kPixelsOffset};
            break;
        case 277:
            entry.value = samplesPerPixel;
            break;
        case 278:
            entry.value = tiffHeight;  // one strip
            break;
        case 279:
            // The byte count of the single strip: 640 x 480 pixels in RGB give 640 * 3 * 480 =
            // 921600.
            entry = {kTypeLong, 1,
                     static_cast<int32_t>(static_cast<uint32_t>(tiffWidth) * static_cast<uint32_t>(samples) *
                                          static_cast<uint32_t>(tiffHeight))};
            break;
        case 282:
            entry = {kTypeRational, 1, kXResolutionOffset};
            break;
        case 283:
            entry = {kTypeRational, 1, kYResolutionOffset};
            break;
        case 296:
            entry.value = 2;  // inch
            break;
        case 320:
            entry = {kTypeShort, 0, 0};
            break;
        default:
            return false;
    }
    bool written = file.WriteShort(order.WriteS(static_cast<int16_t>(tag))) == FILE_STATUS_OK;
    written = file.WriteShort(order.WriteS(static_cast<int16_t>(entry.type))) == FILE_STATUS_OK && written;
    written = file.WriteLong(order.WriteL(entry.count)) == FILE_STATUS_OK && written;
    // A lone SHORT goes into the first two bytes of the field, and a zero SHORT fills the rest;
    // other entries write a LONG. Either way the entry is 12 bytes long, which the fixed offsets
    // count on.
    if (entry.type == kTypeShort && entry.count == 1) {
        written =
            file.WriteShort(order.WriteS(static_cast<int16_t>(entry.value))) == FILE_STATUS_OK && written;
        written = file.WriteShort(order.WriteS(0)) == FILE_STATUS_OK && written;
    } else {
        written = file.WriteLong(order.WriteL(entry.value)) == FILE_STATUS_OK && written;
    }
    return written;
}

bool ImageExt::WriteTiffValues(File& file, ByteOrder& order, int tag) {
    bool written = true;
    if (tag == 258) {
        // Four counts are written in RGB mode as well, though the entry then names three; the
        // fourth fills the 8 bytes up to kXResolutionOffset.
        for (int i = 0; i < 4; ++i) {
            written =
                file.WriteShort(order.WriteS(static_cast<int16_t>(bitsPerPixel / 4))) == FILE_STATUS_OK &&
                written;
        }
        return written;
    }
    if (tag == 282 || tag == 283) {
        // A rational is a numerator and a denominator, so the resolution is 1 / 1.
        for (int i = 0; i < 2; ++i) {
            written = file.WriteLong(order.WriteL(1)) == FILE_STATUS_OK && written;
        }
        return written;
    }
    return false;
}

bool ImageExt::WriteTiffPixels(File& file, ByteOrder&) {
    // Reading the screen for a save draws nothing, so the rule against drawing the screen from inside
    // GameRun does not hold it back.
    const bool wasInGameRun = Tesmar.inGameRun;
    Tesmar.inGameRun = false;
    Tesmar.AccessPixels(image);
    // The flag is put back before the access is checked, so both ways out leave it as it was
    // found.
    Tesmar.inGameRun = wasInGameRun;
    // The read routine tells whether access was gained. Without it the save fails before a pixel
    // is written, and the access is ended here as on the normal way out.
    if (Tesmar.readPixelRoutine == nullptr || Tesmar.readPixelRoutine == WinDX::ReadPixelWithoutAccess) {
        Tesmar.EndPixelAccess();
        return false;
    }
    const bool withAlpha = tiffMode == kModeRgba;
    const int samples = withAlpha ? 4 : 3;
    // A row wider than the buffer goes out in several blocks: the file holds the same bytes.
    uint8_t buffer[TiffRowCapacity];
    int used = 0;
    bool written = true;
    // A failed write is remembered while the loops go on, so EndPixelAccess is still reached.
    auto flush = [&] {
        written = file.WriteBytes(used, buffer) == FILE_STATUS_OK && written;
        used = 0;
    };
    for (int y = 0; y < tiffHeight; ++y) {
        for (int x = 0; x < tiffWidth; ++x) {
            // Room is tested before a pixel is added, so its samples stay in one block and the
            // buffer cannot overrun.
            if (used + samples > TiffRowCapacity) {
                flush();
            }
            int r = 0, g = 0, b = 0, a = 255;
            if (withAlpha) {
                Tesmar.ReadPixel(x, y, &r, &g, &b, &a);
            } else {
                Tesmar.ReadPixelRGB(x, y, &r, &g, &b);
            }
            buffer[used++] = static_cast<uint8_t>(r);
            buffer[used++] = static_cast<uint8_t>(g);
            buffer[used++] = static_cast<uint8_t>(b);
            if (withAlpha) {
                buffer[used++] = static_cast<uint8_t>(a);
            }
        }
        // Sends the rest of the row. No padding is added between rows, in keeping with the byte
        // count of entry 279.
        flush();
    }
    Tesmar.EndPixelAccess();
    return written;
}
