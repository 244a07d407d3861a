// SoundQ: the WAV reader, the DirectSound buffer it fills and the sound's lifetime.
//
// The reader walks the file the way the engine always has: a fixed RIFF/WAVE/"fmt " header, then a
// byte-by-byte scan for "data" and "fact" tags to the end of the file. Samples wider than 16 bits are
// reduced to their most significant 16, so every buffer holds 8- or 16-bit PCM.
#include "engine/media/sound.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/runtime/windx.h"
#include "engine/support/byte_order.h"
#include "engine/support/debug_log.h"
#include "engine/support/file.h"
#include "platform/win32/win32.h"

namespace {

constexpr int HeaderBytes = 36;      // RIFF header and the format chunk's first 16 bytes
constexpr int LoggedNameWidth = 48;  // the first log text is padded to this many characters

int KilobytesOf(int bytes) {
    return (bytes + 1023) / 1024;
}

// DirectSound's names of the creation failures the log reports; others log nothing.
const char* CreationFailureName(HRESULT code) {
    switch (code) {
        case DSERR_ALLOCATED:
            return "DSERR_ALLOCATED";
        case DSERR_BADFORMAT:
            return "DSERR_BADFORMAT";
        case DSERR_BUFFERTOOSMALL:
            return "DSERR_BUFFERTOOSMALL";
        case DSERR_CONTROLUNAVAIL:
            return "DSERR_CONTROLUNAVAIL";
        case DSERR_DS8_REQUIRED:
            return "DSERR_DS8_REQUIRED";
        case DSERR_INVALIDCALL:
            return "DSERR_INVALIDCALL";
        case DSERR_INVALIDPARAM:
            return "DSERR_INVALIDPARAM";
        case DSERR_NOAGGREGATION:
            return "DSERR_NOAGGREGATION";
        case DSERR_OUTOFMEMORY:
            return "DSERR_OUTOFMEMORY";
        case DSERR_UNINITIALIZED:
            return "DSERR_UNINITIALIZED";
        case DSERR_UNSUPPORTED:
            return "DSERR_UNSUPPORTED";
        default:
            return nullptr;
    }
}

// The size of the open file, leaving it positioned at `position`.
int FileSize(File& file, int position) {
    file.Seek(-2);
    const int size = file.Tell();
    file.Seek(position == 0 ? -1 : position);
    return size < 0 ? 0 : size;
}

int16_t ReadShortField(File& file, const ByteOrder& order) {
    int16_t value = 0;
    file.ReadShort(value);
    return order.ReadS(value);
}

}  // namespace

SoundQ::SoundQ()
    : sampleRate(0),
      bitsPerSample(0),
      channels(0),
      seconds(0.0f),
      sampleCount(0),
      dataSize(0),
      data(nullptr),
      buffer(nullptr),
      needsUpload(1),
      name{} {}

SoundQ::~SoundQ() {
    delete[] data;
    data = nullptr;
    Tesmar.AddMemoryUse(-KilobytesOf(dataSize));
    if (Tesmar.GetDirectSound() == nullptr) {
        // DirectSound is gone, and with it every buffer it made.
        return;
    }
    // Without a buffer the sound cannot be playing; asking would only create one.
    if (buffer != nullptr && Tesmar.IsSoundPlaying(this)) {
        Tesmar.StopSound(this);
        Tesmar.WarningBox(
            "A SoundQ object was deleted while it was still playing.\nTo avoid this, it is recommended that "
            "you make all SoundQ objects global variables or members of ones,\nor use SoundQ pointers "
            "allocated with the 'new' keyword.");
    }
    if (buffer != nullptr) {
        buffer->Release();
        buffer = nullptr;
        Tesmar.AddMemoryUse(-KilobytesOf(dataSize));
    }
}

bool SoundQ::Load(const char* path) {
    return LoadWav(path);
}

bool SoundQ::CheckTag(File& file, const char* tag) {
    char read[4] = {};
    file.Read(4, read);
    return std::memcmp(read, tag, 4) == 0;
}

bool SoundQ::ReadLong(File& file, const ByteOrder& order, int32_t& out) {
    int32_t value = 0;
    file.ReadLong(value);
    out = order.ReadL(value);
    return true;
}

SoundQ::HeaderResult SoundQ::ReadHeader(File& file, const ByteOrder& order, WavFormat& format) {
    int32_t ignored = 0;
    if (!CheckTag(file, "RIFF")) {
        return HeaderResult::InvalidFormat;
    }
    ReadLong(file, order, ignored);
    if (!CheckTag(file, "WAVE") || !CheckTag(file, "fmt ")) {
        return HeaderResult::InvalidFormat;
    }
    ReadLong(file, order, format.chunkSize);
    format.formatTag = ReadShortField(file, order);
    if (format.formatTag != WAVE_FORMAT_PCM) {
        return HeaderResult::NotPcm;
    }
    format.channels = static_cast<uint16_t>(ReadShortField(file, order));
    int32_t rate = 0;
    ReadLong(file, order, rate);
    format.sampleRate = static_cast<uint32_t>(rate);
    ReadLong(file, order, ignored);  // average bytes per second
    ReadShortField(file, order);     // block alignment
    format.bitsPerSample = static_cast<uint16_t>(ReadShortField(file, order));
    // Samples narrower than a byte, or no channels at all, leave nothing to divide the data by.
    if (format.bitsPerSample < 8 || format.channels == 0) {
        return HeaderResult::InvalidFormat;
    }
    return HeaderResult::Ok;
}

bool SoundQ::LoadWav(const char* path) {
    File file;
    if (file.Open(path, FILE_RANDOM | FILE_READ) != FILE_STATUS_OK) {
        ReportNotFound(path);
        return false;
    }
    return ReadWav(file, path);
}

// The WAV reader proper, on a file already open (on disk, or bytes in memory for the fuzz harness);
// `path` names the sound in the log and the boxes. The file is closed when it returns.
bool SoundQ::ReadWav(File& file, const char* path) {
    ByteOrder order;
    order.SetMode(0);
    WavFormat format;
    switch (ReadHeader(file, order, format)) {
        case HeaderResult::InvalidFormat:
            file.Close();
            ReportInvalidFormat();
            return false;
        case HeaderResult::NotPcm:
            file.Close();
            ReportNotPcm(path);
            return false;
        case HeaderResult::Ok:
            break;
    }
    channels = format.channels;
    sampleRate = format.sampleRate;
    bitsPerSample = format.bitsPerSample > 16 ? 16 : format.bitsPerSample;

    // The rest of the format chunk; a seek, so that a huge size cannot keep the reader busy.
    const int fileSize = FileSize(file, HeaderBytes);
    const int64_t afterFormat = int64_t{HeaderBytes} + std::max(0, format.chunkSize - 16);
    file.Seek(static_cast<int>(std::min<int64_t>(afterFormat, fileSize)));

    ScanChunks(file, order, format.bitsPerSample, fileSize);
    needsUpload = 1;
    file.Close();
    std::strncpy(name, path, NameCapacity - 1);
    name[NameCapacity - 1] = '\0';
    LogLoaded(path);
    Tesmar.AddMemoryUse(KilobytesOf(dataSize));
    return true;
}

void SoundQ::ScanChunks(File& file, const ByteOrder& order, int fileBitsPerSample, int fileSize) {
    while (!file.IsEof()) {
        char first = 0;
        if (file.Read(1, &first) != FILE_STATUS_OK) {
            break;
        }
        if (first != 'd' && first != 'f') {
            continue;
        }
        char tag[4] = {first, 0, 0, 0};
        file.Read(3, tag + 1);
        if (std::memcmp(tag, "data", 4) == 0) {
            ReadDataChunk(file, order, fileBitsPerSample, fileSize);
        } else if (std::memcmp(tag, "fact", 4) == 0) {
            int32_t ignored = 0;
            ReadLong(file, order, ignored);
            ReadLong(file, order, ignored);
        }
    }
}

void SoundQ::ReadDataChunk(File& file, const ByteOrder& order, int fileBitsPerSample, int fileSize) {
    int32_t declared = 0;
    ReadLong(file, order, declared);
    // A chunk cannot hold more than the file has left: a damaged size must not allocate gigabytes.
    const int remaining = std::max(0, fileSize - file.Tell());
    const int chunkBytes = std::clamp(declared, 0, remaining);

    const int keptBytes = bitsPerSample / 8;
    const int fileBytes = fileBitsPerSample / 8;
    const int samples = chunkBytes / fileBytes;
    dataSize = fileBitsPerSample <= 16 ? chunkBytes : samples * keptBytes;
    sampleCount = dataSize / (keptBytes * channels);
    seconds = static_cast<float>(sampleCount) / static_cast<float>(sampleRate);

    delete[] data;
    data = new uint8_t[static_cast<size_t>(dataSize)]();
    if (fileBytes == keptBytes) {
        file.ReadBytes(dataSize, data);
        return;
    }
    // Each wider sample is little-endian: its first bytes are the low ones, dropped.
    uint8_t sample[8192];
    const int dropped = fileBytes - keptBytes;
    for (int filled = 0; filled < dataSize; filled += keptBytes) {
        if (file.Read(fileBytes, sample) != FILE_STATUS_OK) {
            break;
        }
        std::memcpy(data + filled, sample + dropped,
                    static_cast<size_t>(std::min(keptBytes, dataSize - filled)));
    }
}

void SoundQ::LogLoaded(const char* path) const {
    char label[NameCapacity + 2];
    std::snprintf(label, sizeof label, "%s:", path);
    char padded[NameCapacity + LoggedNameWidth + 2];
    std::snprintf(padded, sizeof padded, "%-*s", LoggedNameWidth, label);
    DebugOutput.Write(padded, "");

    char kilobytes[16];
    std::snprintf(kilobytes, sizeof kilobytes, "%05d", KilobytesOf(dataSize));
    for (char* digit = kilobytes; *digit == '0'; ++digit) {
        *digit = ' ';
    }
    char line[96];
    std::snprintf(line, sizeof line, "%s KB, %dx%dx%d", kilobytes, sampleCount, channels, bitsPerSample);
    DebugOutput.WriteLine(line);
}

void SoundQ::ReportNotFound(const char* path) {
    char text[NameCapacity + 256];
    std::snprintf(text, sizeof text,
                  ".WAV File Not Found: %s\n\nMake sure paths and names of WAV files are correct. If you "
                  "started the game outside of Visual C++, make sure the executable is in the correct "
                  "location to find sounds.",
                  path);
    DebugOutput.Write(text, "\n");
    MessageBoxA(Tesmar.GetWindowHandle(), text, "Tesmar Error", MB_OK);
}

void SoundQ::ReportInvalidFormat() {
    const char* text =
        ".WAV Format Invalid: \n\nInvalid WAV Format. Not all types of WAV files are supported. Try saving "
        "your WAV file with a different program, or with 'extra wav information' turned off.";
    DebugOutput.Write(text, "\n");
    MessageBoxA(Tesmar.GetWindowHandle(), text, "Tesmar Error", MB_OK);
}

void SoundQ::ReportNotPcm(const char* path) {
    char text[NameCapacity + 160];
    std::snprintf(text, sizeof text,
                  "The WAV \"%s\" was not saved in PCM format. Please re-save it in any standard PCM format "
                  "so Tesmar can load it.",
                  path);
    DebugOutput.Write("Error loading sound:", text);
    Tesmar.ErrorBox(text);
}

void SoundQ::SetLength(float newSeconds) {
    if (data == nullptr || !(newSeconds < seconds)) {
        return;
    }
    const int frames = std::max(0, static_cast<int>(static_cast<float>(sampleRate) * newSeconds));
    const int newSize = std::min(dataSize, bitsPerSample / 8 * channels * frames);
    auto* shortened = new uint8_t[static_cast<size_t>(newSize)];
    std::memcpy(shortened, data, static_cast<size_t>(newSize));
    delete[] data;
    data = shortened;
    dataSize = newSize;
    sampleCount = frames;
    seconds = static_cast<float>(frames) / static_cast<float>(sampleRate);
    needsUpload = 1;
}

void SoundQ::CreateBuffer() {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = channels;
    format.nSamplesPerSec = sampleRate;
    format.wBitsPerSample = bitsPerSample;
    format.nBlockAlign = static_cast<WORD>(bitsPerSample / 8 * channels);
    format.nAvgBytesPerSec = format.nBlockAlign * sampleRate;
    format.cbSize = 0;

    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = static_cast<DWORD>(format.nBlockAlign) * static_cast<DWORD>(sampleCount);
    desc.lpwfxFormat = &format;

    if (buffer != nullptr) {
        buffer->Release();
        buffer = nullptr;
        Tesmar.AddMemoryUse(-KilobytesOf(dataSize));
    }
    IDirectSound* directSound = Tesmar.GetDirectSound();
    if (directSound == nullptr) {
        return;
    }
    const HRESULT result = directSound->CreateSoundBuffer(&desc, &buffer, nullptr);
    if (FAILED(result)) {
        buffer = nullptr;
        if (const char* failureName = CreationFailureName(result)) {
            DebugOutput.WriteLine(failureName);
        }
        Tesmar.ReportError(SOUNDCREATE_FAILED);
    }
}
