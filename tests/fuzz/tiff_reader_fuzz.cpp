// Fuzz harness: the TIFF reader on whatever bytes come, read from memory through File so that
// thousands of inputs run a second. A picture it accepts must have the size and format its directory
// gave, within the image's limits, and every pixel and alpha byte must be there to read. The
// compression refusal's box is answered by a headless host that forgets it again.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/media/image.h"
#include "engine/media/image_files.h"
#include "engine/support/file.h"
#include "platform/host/headless/headless_host.h"

void GameInit() {}
void GameRun() {}
void GameDraw() {}

namespace {

host::HeadlessHost& Host() {
    static host::HeadlessHost* const installed = [] {
        auto headless = std::make_unique<host::HeadlessHost>();
        host::HeadlessHost* kept = headless.get();
        host::InstallHost(std::move(headless));
        return kept;
    }();
    return *installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host().ClearBoxLog();
    File file;
    if (file.OpenMemory(data, static_cast<int>(size)) != FILE_STATUS_OK) {
        __builtin_trap();
    }
    ImageQ image;
    ImageExt reader;
    if (!reader.ReadTiff(file, &image)) {
        return 0;
    }
    const bool alpha = (image.format & IMG_ALPHAMAP) != 0;
    if (image.width != reader.tiffWidth || image.height != reader.tiffHeight || image.width <= 0 ||
        image.height <= 0 || image.height >= kImageRowTableSize ||
        (image.format & ~IMG_ALPHAMAP) != IMG_TRUECOLOR || image.pixels == nullptr ||
        alpha != (image.alphaMap != nullptr)) {
        __builtin_trap();
    }
    volatile uint8_t sum = 0;
    const size_t pixelCount = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    for (size_t i = 0; i < pixelCount * 3; ++i) {
        sum = sum + image.pixels[i];
    }
    for (size_t i = 0; alpha && i < pixelCount; ++i) {
        sum = sum + image.alphaMap[i];
    }
    return 0;
}
