// SoundQ's WAV reader: what it keeps of each file, its log lines, its refusals with their boxes,
// shortening, and the real WAV files of the shared test data.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/media/sound.h"
#include "engine/runtime/windx.h"
#include "engine_audio_fixture.h"

namespace {

namespace fs = std::filesystem;
using engine_audio::EngineAudioTest;
using engine_audio::WavFile;
using engine_audio::WriteBytes;

// Each value is cut to its low byte, so callers can list plain ints: 255 stays 255, while 256
// would become 0.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

// Copies the characters without a terminating zero, so a four-letter chunk tag takes exactly four
// bytes.
std::vector<uint8_t> Text(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A file with these chunks after a PCM format chunk of `formatSize` bytes.
std::vector<uint8_t> WithChunks(int channels, int bits, int formatSize, const std::vector<uint8_t>& rest) {
    // Built with no samples only to get valid headers. The 36 bytes kept are 12 of RIFF header, 8
    // of format chunk tag and size, and 16 of format fields; the data chunk header after them is
    // cut off so that `rest` decides what follows.
    std::vector<uint8_t> file = WavFile(22050, channels, bits, {});
    file.resize(36);  // up to the end of the format chunk's first 16 bytes
    // Only the low byte of the chunk's size field is set, so `formatSize` has to stay within 16 to
    // 255.
    file[16] = static_cast<uint8_t>(formatSize);
    // A format chunk of 18 bytes gets two filler bytes here. They are not zero, so a reader that
    // failed to step over them would meet 0xEE where it expects the next tag.
    for (int i = 16; i < formatSize; ++i) {
        file.push_back(0xEE);
    }
    file.insert(file.end(), rest.begin(), rest.end());
    return file;
}

class SoundLoading : public EngineAudioTest {
  protected:
    void SetUp() override {
        EngineAudioTest::SetUp();
        Start();
    }
};

TEST_F(SoundLoading, KeepsTheSamplesAndLogsPathAndSize) {
    std::vector<uint8_t> samples(22050);
    for (size_t i = 0; i < samples.size(); ++i) {
        // 7 shares no factor with 256, so the pattern runs through all 256 byte values before it
        // repeats, and samples kept at a small offset would fail the memcmp below.
        samples[i] = static_cast<uint8_t>(i * 7);
    }
    WriteBytes(directory / "Sounds" / "beep.wav", WavFile(22050, 1, 8, samples));
    const int memoryBefore = Tesmar.GetMemoryInUse();
    SoundQ sound;
    // The file was written as beep.wav and is asked for in other letter case and with a backslash.
    // It must still be found, and the name and the log keep the spelling of the request.
    ASSERT_TRUE(sound.Load("Sounds\\BEEP.wav"));
    EXPECT_EQ(sound.GetDataSize(), 22050);
    EXPECT_EQ(sound.GetSampleCount(), 22050);
    EXPECT_FLOAT_EQ(sound.GetSeconds(), 1.0f);
    EXPECT_EQ(sound.GetChannels(), 1);
    EXPECT_EQ(sound.GetBitsPerSample(), 8);
    EXPECT_EQ(sound.GetSampleRate(), 22050u);
    EXPECT_TRUE(sound.NeedsUpload());
    EXPECT_STREQ(sound.GetName(), "Sounds\\BEEP.wav");
    EXPECT_EQ(std::memcmp(sound.GetData(), samples.data(), samples.size()), 0);
    // The first number after KB is the sample count, not the rate; both are 22050 here. The file
    // without data further down has the same rate and logs 0x1x16.
    EXPECT_EQ(Log().back(), "Sounds\\BEEP.wav:                                   22 KB, 22050x1x8");
    EXPECT_EQ(Tesmar.GetMemoryInUse(), memoryBefore + 22);
}

TEST_F(SoundLoading, ChunkLayoutsAndSampleWidths) {
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int dataSize, sampleCount, bits;
        std::vector<uint8_t> firstBytes;
    };
    const std::vector<uint8_t> tenBytes = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // 600 bytes are 100 stereo frames of 2 x 3 bytes. Dropping the lowest byte of each sample
    // leaves 100 x 2 x 2 = 400 bytes, and the bytes 0 1 2, 3 4 5, 6 7 8 become 1 2, 4 5, 7 8.
    std::vector<uint8_t> wide24(600);
    for (size_t i = 0; i < wide24.size(); ++i) {
        wide24[i] = static_cast<uint8_t>(i);
    }
    std::vector<uint8_t> data24 = Text("data");
    // The chunk size in little-endian order: 0x0258 is 600.
    data24.insert(data24.end(), {0x58, 0x02, 0, 0});
    data24.insert(data24.end(), wide24.begin(), wide24.end());
    // "data" inside a LIST chunk is taken as the data tag.
    std::vector<uint8_t> listThenData = Text("LIST");
    // The leading 'x' puts the inner tag at an odd file offset, 45, so a scan in steps of two or
    // four would miss it. The declared 11 bytes end at 'B', and 'y' is the pad byte after an
    // odd-sized chunk.
    listThenData.insert(listThenData.end(),
                        {11, 0, 0, 0, 'x', 'd', 'a', 't', 'a', 2, 0, 0, 0, 'A', 'B', 'y'});
    std::vector<uint8_t> factThenData = Text("fact");
    // If the body were scanned like the LIST one, its "data" would be taken as the tag and the
    // real tag as its size, leaving 8 bytes to keep instead of the 4 expected.
    factThenData.insert(factThenData.end(),
                        {4, 0, 0, 0, 0x64, 0x61, 0x74, 0x61});  // "data" inside fact: dropped
    auto plain = Text("data");
    plain.insert(plain.end(), {4, 0, 0, 0, 1, 2, 3, 4});
    factThenData.insert(factThenData.end(), plain.begin(), plain.end());
    std::vector<uint8_t> twoData = plain;
    auto second = Text("data");
    second.insert(second.end(), {2, 0, 0, 0, 0x55, 0x66});
    twoData.insert(twoData.end(), second.begin(), second.end());
    std::vector<uint8_t> stereo16 = Text("data");
    // 10 bytes hold two whole frames of 4 bytes and 2 bytes over: the data size keeps all 10, the
    // sample count is 2.
    stereo16.insert(stereo16.end(), {10, 0, 0, 0});
    stereo16.insert(stereo16.end(), tenBytes.begin(), tenBytes.end());
    std::vector<uint8_t> truncated = Text("data");
    // The size field claims 0x7FFFFFFF bytes, the largest int, but only six follow.
    truncated.insert(truncated.end(), {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4, 5, 6});

    // The numbers in each row are the data size in bytes, the sample count per channel and the
    // bits after loading, which differ from the file's for 24-bit input.
    const Case cases[] = {
        {"16-bit stereo, 10 bytes", WithChunks(2, 16, 16, stereo16), 10, 2, 16, Bytes({1, 2, 3, 4})},
        {"24-bit stereo keeps the upper two bytes", WithChunks(2, 24, 16, data24), 400, 100, 16,
         Bytes({1, 2, 4, 5, 7, 8})},
        {"18-byte format chunk", WithChunks(1, 16, 18, plain), 4, 2, 16, Bytes({1, 2, 3, 4})},
        {"a LIST chunk scanned byte by byte", WithChunks(1, 8, 16, listThenData), 2, 2, 8, Bytes({'A', 'B'})},
        {"a fact chunk, then data", WithChunks(1, 8, 16, factThenData), 4, 4, 8, Bytes({1, 2, 3, 4})},
        {"a later data chunk replaces the samples", WithChunks(1, 8, 16, twoData), 2, 2, 8,
         Bytes({0x55, 0x66})},
        {"no data chunk at all", WithChunks(1, 16, 16, {}), 0, 0, 16, {}},
        {"a data size beyond the file keeps what is there", WithChunks(1, 8, 16, truncated), 6, 6, 8,
         Bytes({1, 2, 3, 4, 5, 6})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(directory / "case.wav", c.file);
        SoundQ sound;
        ASSERT_TRUE(sound.LoadWav("case.wav"));
        EXPECT_EQ(sound.GetDataSize(), c.dataSize);
        EXPECT_EQ(sound.GetSampleCount(), c.sampleCount);
        EXPECT_EQ(sound.GetBitsPerSample(), c.bits);
        // Stops the test before the next check could read past the end of the kept samples.
        ASSERT_GE(sound.GetDataSize(), static_cast<int>(c.firstBytes.size()));
        if (!c.firstBytes.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(sound.GetData(), sound.GetData() + c.firstBytes.size()),
                      c.firstBytes);
        }
    }
    // None of these layouts may raise a box, not even the missing data chunk or the oversized one.
    EXPECT_EQ(headless->BoxLog().size(), 0u);
}

TEST_F(SoundLoading, LongPathsAreNotPaddedAndEmptySizesShowFiveSpaces) {
    // 59 characters with the extension, long enough that the colon is followed by no padding for
    // the path.
    const std::string name = std::string(55, 'n') + ".wav";
    WriteBytes(directory / name, WithChunks(1, 16, 16, {}));
    SoundQ sound;
    ASSERT_TRUE(sound.Load(name.c_str()));
    EXPECT_EQ(Log().back(), name + ":      KB, 0x1x16");
}

TEST_F(SoundLoading, RefusalsShowTheirBoxAndLogAndLeaveTheSoundAsItWas) {
    WriteBytes(directory / "good.wav", WavFile(11025, 1, 8, Bytes({9, 9, 9, 9})));
    auto junkFirst = WavFile(11025, 1, 8, Bytes({1}));
    // Offset 12 holds the format chunk's tag, so the first chunk is no longer a format chunk.
    std::memcpy(junkFirst.data() + 12, "JUNK", 4);
    WriteBytes(directory / "junk.wav", junkFirst);
    auto adpcm = WavFile(11025, 1, 8, Bytes({1}));
    // Offset 20 is the format tag, where 1 means PCM and 2 means ADPCM.
    adpcm[20] = 2;
    WriteBytes(directory / "adpcm.wav", adpcm);
    auto noChannels = WavFile(11025, 1, 8, Bytes({1}));
    // Offset 22 is the low byte of the channel count.
    noChannels[22] = 0;
    WriteBytes(directory / "nochannels.wav", noChannels);
    auto fourBit = WavFile(11025, 1, 8, Bytes({1}));
    // Offset 34 is the low byte of the bits per sample.
    fourBit[34] = 4;
    WriteBytes(directory / "fourbit.wav", fourBit);
    WriteBytes(directory / "short.wav", Text("RIFF"));

    SoundQ sound;
    // This one object goes through every refused load below, and its 4 bytes, rate and name must
    // survive each of them.
    ASSERT_TRUE(sound.Load("good.wav"));
    struct Case {
        const char* path;
        const char* box;
        const char* log;
    };
    // Box and log texts are matched as parts of the real ones, so a row may stop early.
    const Case cases[] = {
        {"missing.wav",
         "caption=\"Tesmar Error\" text=\".WAV File Not Found: missing.wav\\n\\nMake sure paths and names of "
         "WAV files are correct.",
         ".WAV File Not Found: missing.wav"},
        {"junk.wav", "caption=\"Tesmar Error\" text=\".WAV Format Invalid: \\n\\nInvalid WAV Format.",
         ".WAV Format Invalid: "},
        {"short.wav", "caption=\"Tesmar Error\" text=\".WAV Format Invalid: ", ".WAV Format Invalid: "},
        {"nochannels.wav", "text=\".WAV Format Invalid: ", ".WAV Format Invalid: "},
        {"fourbit.wav", "text=\".WAV Format Invalid: ", ".WAV Format Invalid: "},
        {"adpcm.wav",
         "caption=\"Error\" text=\"The WAV \\\"adpcm.wav\\\" was not saved in PCM format. Please re-save it "
         "in "
         "any standard PCM format so Tesmar can load it.\" buttons=Ok icon=Error",
         "Error loading sound:The WAV \"adpcm.wav\" was not saved in PCM format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t boxes = headless->BoxLog().size();
        EXPECT_FALSE(sound.Load(c.path));
        // Exactly one new box for each refusal; the assertion also keeps back() from being read on
        // an empty log.
        ASSERT_EQ(headless->BoxLog().size(), boxes + 1);
        EXPECT_NE(headless->BoxLog().back().find(c.box), std::string::npos) << headless->BoxLog().back();
        EXPECT_TRUE(LogHas(c.log));
        EXPECT_EQ(sound.GetDataSize(), 4);
        EXPECT_EQ(sound.GetSampleRate(), 11025u);
        EXPECT_STREQ(sound.GetName(), "good.wav");
    }
}

TEST_F(SoundLoading, SetLengthShortensOnly) {
    WriteBytes(directory / "one.wav", engine_audio::SineWav(22050, 441, 1.0, 1000));
    SoundQ sound;
    ASSERT_TRUE(sound.Load("one.wav"));
    // Cleared by hand so that the checks below show whether SetLength asked for a new upload.
    sound.SetNeedsUpload(0);
    // Longer than the one second loaded: nothing changes and no upload is requested.
    sound.SetLength(2.0f);
    EXPECT_EQ(sound.GetDataSize(), 44100);
    EXPECT_FALSE(sound.NeedsUpload());
    // Half a second at 22050 Hz is 11025 samples of 2 bytes, so 22050 bytes remain and the sound
    // has to be uploaded again.
    sound.SetLength(0.5f);
    EXPECT_EQ(sound.GetDataSize(), 22050);
    EXPECT_EQ(sound.GetSampleCount(), 11025);
    EXPECT_FLOAT_EQ(sound.GetSeconds(), 0.5f);
    EXPECT_TRUE(sound.NeedsUpload());
    SoundQ empty;
    // With no samples loaded there is nothing to shorten, and no buffer may appear.
    empty.SetLength(0.1f);
    EXPECT_EQ(empty.GetData(), nullptr);
}

// The shared real files: every PCM one loads, the float one and the one with a chunk before the
// format are refused.
TEST_F(SoundLoading, SharedWavFilesLoadOrAreRefused) {
    const fs::path folder = fs::path(TESMAR_TESTDATA_DIR) / "wav";
    if (!fs::exists(folder)) {
        // Ends the test as skipped, not failed, where the shared data is absent.
        GTEST_SKIP() << "no shared WAV files at " << folder;
    }
    struct Case {
        const char* file;
        bool loads;
        int dataSize, channels, bits;
    };
    const Case cases[] = {
        {"pcmwaveformat-16bit-44100Hz-mono.wav", true, 8, 1, 16},
        {"pcmwaveformat-16bit-44100Hz-mono-extra.wav", true, 8, 1, 16},
        {"pcmwaveformat-8bit-44100Hz-mono.wav", true, 4, 1, 8},
        {"waveformatex-16bit-44100Hz-mono.wav", true, 8, 1, 16},
        {"waveformatex-16bit-44100Hz-mono-extra.wav", true, 8, 1, 16},
        {"waveformatex-16bit-44100Hz-stereo.wav", true, 16, 2, 16},
        {"waveformatex-8bit-11025Hz-mono.wav", true, 4, 1, 8},
        // 24 bits in 4-byte containers, read as the header's 3 bytes: 16 / 3 = 5 samples of 2 bytes.
        {"pcmwaveformat-24bit-4byte-48kHz-stereo.wav", true, 10, 2, 16},
        {"waveformatex-ieeefloat-44100Hz-mono.wav", false, 0, 0, 0},
        {"nonstandard-01.wav", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SoundQ sound;
        EXPECT_EQ(sound.Load((folder / c.file).c_str()), c.loads);
        // The zeros in the rows of refused files are fillers and are not compared.
        if (c.loads) {
            EXPECT_EQ(sound.GetDataSize(), c.dataSize);
            EXPECT_EQ(sound.GetChannels(), c.channels);
            EXPECT_EQ(sound.GetBitsPerSample(), c.bits);
        }
    }
    // One box of each kind in total: the float file is refused as not PCM, nonstandard-01.wav as
    // an invalid format, and the files that load add neither.
    EXPECT_EQ(BoxesContaining("was not saved in PCM format"), 1);
    EXPECT_EQ(BoxesContaining(".WAV Format Invalid"), 1);
}

}  // namespace
