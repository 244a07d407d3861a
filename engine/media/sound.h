// SoundQ: a sound effect. PCM samples read from a WAV file into system memory, and the DirectSound
// buffer that the engine object fills from them before the sound is first played.
//
// Playing, stopping and rewinding are the engine object's (WinDX::PlaySoundEffect and its siblings);
// this class owns the samples and the buffer, reads WAV files and creates the buffer on demand.
#pragma once

#include <cstdint>

#include "platform/dsound/dsound.h"

class File;
class ByteOrder;

// The flag word of WinDX::PlaySoundEffect.
inline constexpr unsigned SOUND_RESTART = 0x1;   // play from the start
inline constexpr unsigned SOUND_LOOP = 0x2;      // play looping
inline constexpr unsigned SOUND_IFLOUDER = 0x4;  // a playing sound is replayed only at a volume as loud

class SoundQ {
  public:
    static constexpr int NameCapacity = 260;

    SoundQ();
    ~SoundQ();
    SoundQ(const SoundQ&) = delete;
    SoundQ& operator=(const SoundQ&) = delete;

    bool Load(const char* path);
    bool LoadWav(const char* path);
    bool ReadWav(File& file, const char* path);
    void SetLength(float newSeconds);
    void CreateBuffer();

    uint32_t GetSampleRate() const { return sampleRate; }
    uint16_t GetBitsPerSample() const { return bitsPerSample; }
    uint16_t GetChannels() const { return channels; }
    float GetSeconds() const { return seconds; }
    int GetSampleCount() const { return sampleCount; }
    int GetDataSize() const { return dataSize; }
    uint8_t* GetData() const { return data; }
    IDirectSoundBuffer* GetBuffer() const { return buffer; }
    const char* GetName() const { return name; }
    bool NeedsUpload() const { return needsUpload == 1; }
    SoundQ& SetNeedsUpload(uint8_t value) {
        needsUpload = value;
        return *this;
    }

    static bool CheckTag(File& file, const char* tag);
    static bool ReadLong(File& file, const ByteOrder& order, int32_t& out);

  private:
    // The header fields of a WAV file up to and including the format chunk.
    struct WavFormat {
        int32_t chunkSize = 0;
        int16_t formatTag = 0;
        uint16_t channels = 0;
        uint32_t sampleRate = 0;
        uint16_t bitsPerSample = 0;
    };
    enum class HeaderResult { Ok, InvalidFormat, NotPcm };

    static HeaderResult ReadHeader(File& file, const ByteOrder& order, WavFormat& format);
    void ScanChunks(File& file, const ByteOrder& order, int fileBitsPerSample, int fileSize);
    void ReadDataChunk(File& file, const ByteOrder& order, int fileBitsPerSample, int fileSize);
    void LogLoaded(const char* path) const;
    static void ReportNotFound(const char* path);
    static void ReportInvalidFormat();
    static void ReportNotPcm(const char* path);

    uint32_t sampleRate;
    uint16_t bitsPerSample;
    uint16_t channels;
    float seconds;
    int32_t sampleCount;
    int32_t dataSize;
    uint8_t* data;
    IDirectSoundBuffer* buffer;
    uint8_t needsUpload;
    char name[NameCapacity];
};
