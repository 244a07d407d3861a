// Frame captures as 24-bit BMP files, bottom row first as BMP files keep them.
#include <cstdint>
#include <fstream>

#include "platform/host/headless/headless_host.h"

namespace host {
namespace {

// Bytes go out lowest first, whatever the machine's own byte order: value 54 with bytes 4 is
// written as 36 00 00 00 in hex.
void Put(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

}  // namespace

bool WriteFrameAsBmp(const std::string& path, const CapturedFrame& frame) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return false;
    }
    // BMP rows fill whole 4-byte units. A width of 5 gives 15 bytes, and (15 + 3) & ~3 is 16, so
    // the padding loop below adds one zero byte per row.
    const uint32_t rowBytes = (static_cast<uint32_t>(frame.width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(frame.height);
    out.write("BM", 2);
    // The 54 bytes ahead of the pixels are the 14-byte file header and the 40-byte info header.
    Put(out, 54 + imageBytes, 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, static_cast<uint32_t>(frame.width), 4);
    // A positive height declares the rows bottom-up, which the loop from height - 1 down to 0 must
    // match.
    Put(out, static_cast<uint32_t>(frame.height), 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    Put(out, 0, 4);
    Put(out, imageBytes, 4);
    Put(out, 2835, 4);  // 72 dots per inch
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    for (int y = frame.height - 1; y >= 0; --y) {
        for (int x = 0; x < frame.width; ++x) {
            const uint32_t pixel = frame.At(x, y);
            // BMP stores blue, green, red, which is 0x00RRGGBB from its low byte up.
            out.put(static_cast<char>(pixel & 0xFF));
            out.put(static_cast<char>((pixel >> 8) & 0xFF));
            out.put(static_cast<char>((pixel >> 16) & 0xFF));
        }
        for (uint32_t pad = static_cast<uint32_t>(frame.width) * 3; pad < rowBytes; ++pad) {
            out.put(0);
        }
    }
    return static_cast<bool>(out);
}

}  // namespace host
