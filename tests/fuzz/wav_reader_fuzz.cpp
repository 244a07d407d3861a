// Fuzz harness: SoundQ's WAV reader on whatever bytes come, then the shortening it offers; what it
// keeps must stay within what it allocated. Refusals show their boxes on the host (answered at once).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/media/sound.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"

void GameInit() {}
void GameRun() {}
void GameDraw() {}

namespace {

const std::string& ScratchPath() {
    static const std::string path = "/tmp/tesmar_wav_fuzz_" + std::to_string(getpid()) + ".wav";
    return path;
}

void WriteScratch(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (file == nullptr) {
        __builtin_trap();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool logOpened = [] {
        DebugOutput.Open("/tmp/tesmar_wav_fuzz_debug.txt");
        return true;
    }();
    (void)logOpened;
    WriteScratch(data, size);
    SoundQ sound;
    if (sound.LoadWav(ScratchPath().c_str())) {
        const int bytesPerSample = sound.GetBitsPerSample() / 8;
        const long long kept =
            static_cast<long long>(sound.GetSampleCount()) * sound.GetChannels() * bytesPerSample;
        if (sound.GetDataSize() < 0 || kept > sound.GetDataSize() || sound.GetBitsPerSample() > 16 ||
            static_cast<size_t>(sound.GetDataSize()) > size) {
            __builtin_trap();
        }
        volatile uint8_t sum = 0;
        for (int i = 0; i < sound.GetDataSize(); ++i) {
            sum = sum + sound.GetData()[i];
        }
        sound.SetLength(sound.GetSeconds() / 2);
    }
    return 0;
}
