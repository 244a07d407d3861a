// Fuzz harness: SoundQ's WAV reader on whatever bytes come, read from memory through File so that
// thousands of inputs run a second, then the shortening it offers; what it keeps must stay within
// what it allocated. Refusals show their boxes on the host (answered at once).
#include <cstddef>
#include <cstdint>

#include "engine/media/sound.h"
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "engine/support/file.h"

void GameInit() {}
void GameRun() {}
void GameDraw() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    File file;
    if (file.OpenMemory(data, static_cast<int>(size)) != FILE_STATUS_OK) {
        __builtin_trap();
    }
    SoundQ sound;
    if (sound.ReadWav(file, "fuzz.wav")) {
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
