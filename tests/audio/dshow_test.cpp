// DirectShow: MP3 and WMA pieces made here with FFmpeg's encoders, rendered, run, paused, sought,
// levelled, and their end told to the notify window and through the event queue.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "audio_test_host.h"
#include "media_maker.h"
#include "platform/dshow/audio_decoder.h"
#include "platform/dshow/dshow.h"
#include "platform/dshow/dshow_internal.h"
#include "platform/dshow/ffmpeg_library.h"

namespace {

namespace fs = std::filesystem;
using audio_test::AudioTestHost;
using audio_test::PeakAbs;
using audio_test::Rms;

constexpr int Rate = 44100;
// Lies in the WM_APP range, which Windows leaves to applications, so it cannot be taken for a
// system message.
constexpr UINT MusicMessage = 0x8001;
constexpr double Amplitude = 0.5;  // of full scale
// Only passed through and compared, never dereferenced. It is const rather than constexpr because
// reinterpret_cast is not allowed in a constant expression.
const HWND NotifyWindow = reinterpret_cast<HWND>(0x1234);

// One call of the window message poster, kept whole so that a test can count the messages and
// compare their fields.
struct Posted {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct Format {
    const char* extension;
    const char* encoder;
    const char* container;
};

// GoogleTest finds this by argument-dependent lookup and prints the extension for a failing
// parameter, where it would otherwise dump the struct's bytes.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.extension;
}

class DirectShowTest : public ::testing::TestWithParam<Format> {
  protected:
    // Encoding runs once for the whole suite, and both formats' files are made here whichever
    // parameter a test runs with. The tests only read them.
    static void SetUpTestSuite() {
        // The process id keeps test runs going on at the same time out of each other's files; the
        // removal below clears what an earlier process with the same id may have left.
        folder = fs::temp_directory_path() / ("tesmar_dshow_media_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "Music");
        for (const Format& f : {Format{"mp3", "libmp3lame", "mp3"}, Format{"wma", "wmav2", "asf"}}) {
            std::string error;
            const std::string path = (folder / "Music" / (std::string("Tune.") + f.extension)).string();
            ASSERT_TRUE(audio_test::EncodeSine(path, f.encoder, f.container, 1.0, 441.0, Amplitude, &error))
                << error;
        }
    }
    static void TearDownTestSuite() { fs::remove_all(folder); }

    void SetUp() override {
        host = &audio_test::InstallAudioTestHost();
        previous = fs::current_path();
        // RenderTune passes a relative name, so the media folder has to be the current one.
        // TearDown goes back to the previous directory before the suite deletes this one.
        fs::current_path(folder);
        // The lambda captures this fixture, so TearDown must take the poster away again before the
        // fixture is destroyed.
        dshow_internal::SetWindowMessagePoster(
            [this](HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
                posted.push_back({window, message, wParam, lParam});
            });
        ASSERT_EQ(dshow_internal::CreateFilterGraph(IID_IGraphBuilder, reinterpret_cast<void**>(&builder)),
                  S_OK);
        // Each successful QueryInterface adds a reference to the same graph, so the five pointers
        // are released one by one in TearDown.
        ASSERT_EQ(builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
        ASSERT_EQ(builder->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position)), S_OK);
        ASSERT_EQ(builder->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
        ASSERT_EQ(builder->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)), S_OK);
        // The last argument is the value handed back as lParam in each posted message; the first
        // test checks for this 0.
        ASSERT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(NotifyWindow), MusicMessage, 0), S_OK);
    }
    void TearDown() override {
        for (IUnknown* face : std::initializer_list<IUnknown*>{audio, events, position, control, builder}) {
            // A pointer is null here when an assertion in SetUp stopped it early, or when a test
            // has already released the interface itself.
            if (face != nullptr) {
                face->Release();
            }
        }
        dshow_internal::SetWindowMessagePoster(nullptr);
        fs::current_path(previous);
    }

    // Widens byte by byte, which is right for ASCII names only.
    HRESULT Render(const std::string& windowsName) {
        const std::wstring wide(windowsName.begin(), windowsName.end());
        return builder->RenderFile(wide.c_str(), nullptr);
    }
    // The file on disk is Music/Tune.mp3 or Music/Tune.wma, so the backslash and the different
    // case also test that Windows names are resolved on a case-sensitive file system.
    void RenderTune() { ASSERT_EQ(Render(std::string("music\\TUNE.") + GetParam().extension), S_OK); }

    double Position() {
        // Starts at a value no position can have, so a call that leaves it untouched shows up in
        // the caller's comparison too.
        REFTIME now = -1;
        EXPECT_EQ(position->get_CurrentPosition(&now), S_OK);
        return now;
    }

    // What WinDX::IsMusicPlaying concludes.
    bool CompletionSaysPlaying() {
        LONG code = -1;
        // A timeout of 0 makes this a poll, and the code alone decides the answer. Use it only on
        // a running graph: a stopped one sets the code to 0, which would count as playing as well.
        events->WaitForCompletion(0, &code);
        return code != EC_COMPLETE;
    }

    // WinDX::HandleMusicEvents for a piece with `repeatsLeft`: rewinds, or stops and rewinds.
    int HandleEvents(int& repeatsLeft) {
        int completions = 0;
        LONG code;
        LONG_PTR p1;
        LONG_PTR p2;
        // Drains the queue: GetEvent fails with E_ABORT once no event is left, which ends the
        // loop.
        while (SUCCEEDED(events->GetEvent(&code, &p1, &p2, 0))) {
            if (FAILED(events->FreeEventParams(code, p1, p2))) {
                break;
            }
            if (code == EC_COMPLETE) {
                ++completions;
                if (repeatsLeft != 0) {
                    --repeatsLeft;
                } else {
                    control->Stop();
                }
                // Done in both cases. A graph still running starts to sound again from the
                // beginning, while a stopped one waits at zero for the next Run.
                position->put_CurrentPosition(0.0);
            }
        }
        return completions;
    }

    static inline fs::path folder;
    fs::path previous;
    AudioTestHost* host = nullptr;
    std::vector<Posted> posted;
    IGraphBuilder* builder = nullptr;
    IMediaControl* control = nullptr;
    IMediaPosition* position = nullptr;
    IMediaEventEx* events = nullptr;
    IBasicAudio* audio = nullptr;
};

// The formats must match the list in SetUpTestSuite, or RenderTune finds no file for the new one.
// The lambda ends the test names in the extension, which has to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Formats, DirectShowTest,
                         ::testing::Values(Format{"mp3", "libmp3lame", "mp3"}, Format{"wma", "wmav2", "asf"}),
                         [](const auto& info) { return std::string(info.param.extension); });

TEST_P(DirectShowTest, PlaysToItsEndThenPostsTheMessageAndQueuesTheCompletion) {
    RenderTune();
    REFTIME duration = 0;
    ASSERT_EQ(position->get_Duration(&duration), S_OK);
    // The tolerance allows for the padding that the encoders add, since they work in whole frames
    // of samples.
    EXPECT_NEAR(duration, 1.0, 0.1);
    EXPECT_EQ(PeakAbs(host->Pull(Rate / 10), 0), 0);  // nothing before Run

    ASSERT_EQ(control->Run(), S_OK);
    const auto mix = host->Pull(Rate / 2);
    // The RMS of a sine is its peak divided by the square root of two: 0.5 * 32767 / 1.414 is
    // about 11585.
    const double expected = Amplitude * 32767.0 / std::sqrt(2.0);
    EXPECT_NEAR(Rms(mix, 0, Rate / 10), expected, expected * 0.1);
    EXPECT_NEAR(Rms(mix, 1, Rate / 10), expected, expected * 0.1);
    EXPECT_NEAR(Position(), 0.5, 0.01);
    EXPECT_TRUE(CompletionSaysPlaying());
    EXPECT_TRUE(posted.empty());

    // Half a second has been played, so this pulls the rest and 100 frames more. With a duration
    // of exactly 1.0 that is 44100 - 22050 + 100 = 22150 frames, enough to cross the end.
    host->Pull(static_cast<int>(duration * Rate) - Rate / 2 + 100);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, NotifyWindow);
    EXPECT_EQ(posted[0].message, MusicMessage);
    EXPECT_EQ(posted[0].lParam, 0);
    // Asking for completion does not take the event out of the queue: GetEvent still finds it
    // below.
    EXPECT_FALSE(CompletionSaysPlaying());
    EXPECT_EQ(PeakAbs(host->Pull(Rate / 10), 0), 0);
    EXPECT_EQ(posted.size(), 1u);  // one end, one message

    LONG code = 0;
    LONG_PTR p1 = 1;
    LONG_PTR p2 = 1;
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(events->FreeEventParams(code, p1, p2), S_OK);
    // The queue held one completion only, so the second request finds it empty.
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    OAFilterState state = -1;
    control->GetState(0, &state);
    EXPECT_EQ(state, State_Running);  // the graph stays running at the end
}

TEST_P(DirectShowTest, SeekingToZeroWhileRunningRepeatsAndStopEndsIt) {
    RenderTune();
    control->Run();
    int repeatsLeft = 1;  // two plays in all
    int completions = 0;
    // Each step pulls a tenth of a second. Two plays of about one second need some 20 steps, and
    // the limit of 30 ends the loop if a completion never comes.
    for (int i = 0; i < 30 && completions < 2; ++i) {
        const auto mix = host->Pull(Rate / 10);
        // By now 1.3 seconds have been pulled, more than one play lasts, so any sound here belongs
        // to the repeat.
        if (i == 12) {
            EXPECT_GT(Rms(mix, 0), 5000.0) << "the repeat is heard";
            EXPECT_TRUE(CompletionSaysPlaying());
        }
        // The message is only a signal, and the queue holds the events. It is removed before the
        // handling, so a message posted meanwhile would be kept for the next turn.
        while (!posted.empty()) {
            posted.pop_back();
            completions += HandleEvents(repeatsLeft);
        }
    }
    EXPECT_EQ(completions, 2);
    OAFilterState state = -1;
    control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_DOUBLE_EQ(Position(), 0.0);
    EXPECT_EQ(PeakAbs(host->Pull(Rate / 5), 0), 0);
    LONG code = -1;
    // Waiting makes no sense on a stopped graph: the call fails and sets the code to 0 instead of
    // leaving the -1.
    EXPECT_EQ(events->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
    EXPECT_EQ(code, 0);

    control->Run();  // a stopped piece runs again from where it was put
    EXPECT_GT(Rms(host->Pull(Rate / 5), 0), 5000.0);
}

TEST_P(DirectShowTest, PauseHoldsThePositionAndRunGoesOn) {
    RenderTune();
    control->Run();
    host->Pull(Rate / 4);
    ASSERT_EQ(control->Pause(), S_OK);
    const double held = Position();
    EXPECT_EQ(PeakAbs(host->Pull(Rate / 4), 0), 0);
    EXPECT_DOUBLE_EQ(Position(), held);
    OAFilterState state = -1;
    control->GetState(0, &state);
    EXPECT_EQ(state, State_Paused);
    control->Run();
    EXPECT_GT(Rms(host->Pull(Rate / 4), 0), 5000.0);
    // The position follows the frames pulled: Rate / 4 is 11025 frames, exactly 0.25 seconds. The
    // silent pull during the pause adds nothing.
    EXPECT_NEAR(Position(), held + 0.25, 0.001);
    EXPECT_EQ(position->put_CurrentPosition(-1.0), E_INVALIDARG);
    EXPECT_EQ(position->put_CurrentPosition(30.0), S_OK);  // past the end: at the end
    // The graph is still running, so even these few frames meet the end and post the message.
    host->Pull(64);
    EXPECT_EQ(posted.size(), 1u);
}

TEST_P(DirectShowTest, VolumeAndBalanceAreHundredthsOfADecibel) {
    RenderTune();
    control->Run();
    host->Pull(Rate / 10);
    // Reference level for the ratios below, taken from this same piece so that encoder loss
    // cancels out.
    const double full = Rms(host->Pull(Rate / 5), 0);
    ASSERT_EQ(audio->put_Volume(-2000), S_OK);
    // -2000 hundredths are -20 dB, and 10^(-20/20) gives a factor of 0.1.
    EXPECT_NEAR(Rms(host->Pull(Rate / 5), 0) / full, 0.1, 0.01);
    // Back to full volume first, so that the ratios below show the effect of the balance alone.
    ASSERT_EQ(audio->put_Volume(0), S_OK);
    ASSERT_EQ(audio->put_Balance(2000), S_OK);
    const auto balanced = host->Pull(Rate / 5);
    // A positive balance lowers the left channel, here by 20 dB, and leaves the right one as it
    // was.
    EXPECT_NEAR(Rms(balanced, 0) / full, 0.1, 0.01);
    EXPECT_NEAR(Rms(balanced, 1) / full, 1.0, 0.03);
    ASSERT_EQ(audio->put_Volume(-10000), S_OK);
    // The lowest volume is complete silence, checked on the right channel because the balance does
    // not lower that one.
    EXPECT_EQ(PeakAbs(host->Pull(Rate / 10), 1), 0);
    EXPECT_EQ(audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(audio->put_Volume(-10001), E_INVALIDARG);
    EXPECT_EQ(audio->put_Balance(10001), E_INVALIDARG);
    LONG volume = 0;
    LONG balance = 0;
    audio->get_Volume(&volume);
    audio->get_Balance(&balance);
    // The refused values above have not replaced the last accepted ones.
    EXPECT_EQ(volume, -10000);
    EXPECT_EQ(balance, 2000);
}

TEST_P(DirectShowTest, TheGraphLivesUntilItsLastInterfaceIsReleased) {
    RenderTune();
    builder->Release();
    // Cleared so that TearDown does not release it a second time.
    builder = nullptr;
    control->Run();
    EXPECT_GT(Rms(host->Pull(Rate / 5), 0), 5000.0);
    EXPECT_TRUE(host->audioOpen);
    // Pointers to the fixture's own members, so that the loop can both release each interface and
    // null it for TearDown. The last release destroys the graph, which closes the audio output.
    for (IUnknown** face :
         {reinterpret_cast<IUnknown**>(&audio), reinterpret_cast<IUnknown**>(&events),
          reinterpret_cast<IUnknown**>(&position), reinterpret_cast<IUnknown**>(&control)}) {
        (*face)->Release();
        *face = nullptr;
    }
    EXPECT_FALSE(host->audioOpen);
}

// Starts with an empty graph and an empty folder; each test writes the files it needs.
class DirectShowFailures : public ::testing::Test {
  protected:
    void SetUp() override {
        host = &audio_test::InstallAudioTestHost();
        folder = fs::temp_directory_path() / ("tesmar_dshow_failures_" + std::to_string(getpid()));
        fs::create_directories(folder);
        ASSERT_EQ(dshow_internal::CreateFilterGraph(IID_IGraphBuilder, reinterpret_cast<void**>(&builder)),
                  S_OK);
    }
    void TearDown() override {
        builder->Release();
        fs::remove_all(folder);
    }
    HRESULT Render(const fs::path& path) {
        const std::string text = path.string();
        const std::wstring wide(text.begin(), text.end());
        return builder->RenderFile(wide.c_str(), nullptr);
    }

    AudioTestHost* host = nullptr;
    fs::path folder;
    IGraphBuilder* builder = nullptr;
};

TEST_F(DirectShowFailures, FilesFFmpegCannotPlayAreRefused) {
    EXPECT_EQ(Render(folder / "missing.mp3"), HRESULT_FILE_NOT_FOUND);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Render opens it.
    std::ofstream(folder / "noise.mp3") << "this is not an MP3 file, only a few words";
    EXPECT_EQ(Render(folder / "noise.mp3"), VFW_E_UNSUPPORTED_STREAM);
    std::ofstream(folder / "empty.wma");
    EXPECT_EQ(Render(folder / "empty.wma"), VFW_E_UNSUPPORTED_STREAM);
    EXPECT_EQ(builder->RenderFile(nullptr, nullptr), E_POINTER);

    // A piece cut short plays what there is of it, or is refused; either way nothing breaks.
    std::string error;
    const fs::path whole = folder / "whole.mp3";
    ASSERT_TRUE(audio_test::EncodeSine(whole.string(), "libmp3lame", "mp3", 1.0, 441.0, 0.5, &error))
        << error;
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(folder / "cut.mp3", std::ios::binary) << bytes.substr(0, bytes.size() / 3);
    const HRESULT cut = Render(folder / "cut.mp3");
    EXPECT_TRUE(cut == S_OK || cut == VFW_E_UNSUPPORTED_STREAM);
    // A refused piece must not leave the output open.
    EXPECT_FALSE(host->audioOpen && cut != S_OK);

    builder->Release();  // a fresh graph, which has not opened the output yet
    ASSERT_EQ(dshow_internal::CreateFilterGraph(IID_IGraphBuilder, reinterpret_cast<void**>(&builder)), S_OK);
    host->refuseAudio = true;
    // The same file is known to encode well, so the refusal comes from the output and has a code
    // of its own.
    EXPECT_EQ(Render(whole), VFW_E_NO_AUDIO_HARDWARE);
}

// FFmpeg is opened on first use: a library that cannot be opened says which, and without FFmpeg a
// piece is refused with the code of a file no decoder takes, so the engine says what it says then.
TEST_F(DirectShowFailures, WithoutFFmpegPiecesAreRefusedAsUndecodable) {
    const dshow_internal::FfmpegLibraryNames built = dshow_internal::BuiltFfmpegLibraries();
    // Each set has one bad name, the first library or the last, and three real ones. The suffix
    // occurs in no other name, so finding it in the error shows that the right library was blamed.
    const dshow_internal::FfmpegLibraryNames broken[] = {
        {"libavutil.so.0-missing", built.resampler, built.codecs, built.formats},
        {built.util, built.resampler, built.codecs, "libavformat.so.0-missing"},
    };
    for (const auto& names : broken) {
        std::string error;
        EXPECT_EQ(dshow_internal::LoadFfmpeg(names, error), nullptr);
        EXPECT_NE(error.find("-missing"), std::string::npos) << error;
    }
    std::string error;
    const auto loaded = dshow_internal::LoadFfmpeg(built, error);
    ASSERT_NE(loaded, nullptr) << error;

    const fs::path piece = folder / "piece.mp3";
    ASSERT_TRUE(audio_test::EncodeSine(piece.string(), "libmp3lame", "mp3", 0.5, 441.0, 0.5, &error))
        << error;
    std::vector<int16_t> withLoaded;
    std::vector<int16_t> withShared;
    EXPECT_EQ(dshow_internal::DecodeAudioFile(piece.string(), withLoaded, loaded.get()), S_OK);
    // Without the third argument the decoder uses the shared library, which must give the same
    // samples as the one loaded explicitly.
    EXPECT_EQ(dshow_internal::DecodeAudioFile(piece.string(), withShared), S_OK);
    EXPECT_EQ(withLoaded, withShared);
    // Samples are interleaved in stereo: half a second is about 22050 frames or 44100 values, and
    // the bound of 40000 leaves room for codec differences.
    EXPECT_GT(withLoaded.size(), 2u * 20000);

    // Filled beforehand, so that the check for emptiness proves a failed decode clears the output.
    std::vector<int16_t> without{1, 2};
    EXPECT_EQ(dshow_internal::DecodeAudioFile(piece.string(), without, nullptr), VFW_E_UNSUPPORTED_STREAM);
    EXPECT_TRUE(without.empty());
    // A missing file is reported as such even without FFmpeg, so the two causes stay
    // distinguishable.
    EXPECT_EQ(dshow_internal::DecodeAudioFile((folder / "gone.mp3").string(), without, nullptr),
              HRESULT_FILE_NOT_FOUND);
}

TEST_F(DirectShowFailures, EveryCallFailsWithTheCodeTheHostInjects) {
    constexpr HRESULT Injected = static_cast<HRESULT>(0x80040123);
    IMediaControl* control = nullptr;
    IMediaPosition* position = nullptr;
    IMediaEventEx* events = nullptr;
    IBasicAudio* audio = nullptr;
    ASSERT_EQ(builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(builder->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position)), S_OK);
    ASSERT_EQ(builder->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
    ASSERT_EQ(builder->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio)), S_OK);
    REFTIME time = 0;
    LONG code = 0;
    LONG_PTR p = 0;
    OAFilterState state = 0;
    // The names are the keys under which the host looks up a failure, so they must match those
    // used by the implementation exactly.
    const std::pair<const char*, std::function<HRESULT()>> calls[] = {
        {"IMediaControl::Run", [&] { return control->Run(); }},
        {"IMediaControl::Pause", [&] { return control->Pause(); }},
        {"IMediaControl::Stop", [&] { return control->Stop(); }},
        {"IMediaControl::GetState", [&] { return control->GetState(0, &state); }},
        {"IMediaPosition::get_Duration", [&] { return position->get_Duration(&time); }},
        {"IMediaPosition::put_CurrentPosition", [&] { return position->put_CurrentPosition(0.0); }},
        {"IMediaPosition::get_CurrentPosition", [&] { return position->get_CurrentPosition(&time); }},
        {"IBasicAudio::put_Volume", [&] { return audio->put_Volume(0); }},
        {"IBasicAudio::put_Balance", [&] { return audio->put_Balance(0); }},
        {"IMediaEventEx::SetNotifyWindow", [&] { return events->SetNotifyWindow(0, MusicMessage, 0); }},
        {"IMediaEventEx::FreeEventParams", [&] { return events->FreeEventParams(code, p, p); }},
    };
    for (const auto& [name, call] : calls) {
        host->failures[name] = Injected;
        EXPECT_EQ(call(), Injected) << name;
        host->failures.erase(name);
        // The same call succeeds once the failure is gone, so an injected error leaves nothing
        // behind that blocks later calls.
        EXPECT_EQ(call(), S_OK) << name;
    }
    // These three stand outside the table because they would not return S_OK here afterwards:
    // there is no event, no running graph and no such file.
    host->failures["IMediaEventEx::GetEvent"] = Injected;
    EXPECT_EQ(events->GetEvent(&code, &p, &p, 0), Injected);
    host->failures["IMediaEventEx::WaitForCompletion"] = Injected;
    EXPECT_EQ(events->WaitForCompletion(0, &code), Injected);
    host->failures["IGraphBuilder::RenderFile"] = Injected;
    EXPECT_EQ(builder->RenderFile(L"x.mp3", nullptr), Injected);

    host->failures["FilterGraph::QueryInterface"] = Injected;
    IMediaControl* refused = nullptr;
    EXPECT_EQ(builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&refused)), Injected);
    // Must come before the next query, or the injected code would hide E_NOINTERFACE.
    host->failures.clear();
    const IID someOtherInterface = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_EQ(builder->QueryInterface(someOtherInterface, reinterpret_cast<void**>(&refused)), E_NOINTERFACE);
    EXPECT_EQ(refused, nullptr);

    host->failures["CoCreateInstance(CLSID_FilterGraph)"] = Injected;
    IGraphBuilder* another = nullptr;
    EXPECT_EQ(dshow_internal::CreateFilterGraph(IID_IGraphBuilder, reinterpret_cast<void**>(&another)),
              Injected);
    EXPECT_EQ(another, nullptr);
    // The builder is left out because TearDown releases it.
    for (IUnknown* face : std::initializer_list<IUnknown*>{audio, events, position, control}) {
        face->Release();
    }
}

}  // namespace
