// The sound stand-ins as a program reaches them on the headless host: DirectMusic and DirectShow
// made through CoCreateInstance, a piece's end arriving in the window's message queue, and
// DirectSound falling silent while the window manager has the application inactive.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media_maker.h"
#include "midi_maker.h"
#include "platform/com/com.h"
#include "platform/dmusic/dmusic.h"
#include "platform/dshow/dshow.h"
#include "platform/dsound/dsound.h"
#include "platform/host/headless/headless_host.h"
#include "platform/win32/win32.h"
#include "platform/win32/win32_internal.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh headless host, an empty window manager and one shown window, and then
// works through the public COM and Win32 calls. Time moves by Sleep, during which the mixer hands
// samples to the host; PeakOver measures just those new samples, and PumpMessages empties the
// queue and reports whether an expected message was in it. COM is initialised last in SetUp and
// closed first in TearDown, so a test that closes it itself has to open it again.
constexpr UINT MusicMessage = 0x8001;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Widens char by char with no code page, so it is meant for plain ASCII names and paths.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

class AudioWiringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto owned = std::make_unique<host::HeadlessHost>();
        // The raw pointer is taken before ownership passes to the installed host; the tests need
        // it to read samples and queue events.
        headless = owned.get();
        host::InstallHost(std::move(owned));
        win32_internal::ResetWindowManager();
        // The process id and the test's name keep test programs that run at the same time out of
        // each other's files.
        folder =
            fs::temp_directory_path() / ("tesmar_audio_wiring_" + std::to_string(getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);

        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = PlainProc;
        windowClass.hInstance = reinterpret_cast<HINSTANCE>(1);
        windowClass.lpszClassName = "Tesmar";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(0, "Tesmar", "Sound - Tesmar 5.0", WS_SYSMENU, 0, 0, 64, 48, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
        ASSERT_NE(window, nullptr);
        ShowWindow(window, SW_SHOWNORMAL);
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    }
    void TearDown() override {
        CoUninitialize();
        fs::remove_all(folder);
    }

    // Dispatches every waiting message; true when one was `wanted` for our window.
    bool PumpMessages(UINT wanted = 0) {
        bool seen = false;
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Noted before the dispatch, because PlainProc passes everything to the default
            // procedure and leaves no trace of what arrived.
            seen = seen || (message.message == wanted && message.hwnd == window);
            TranslateMessage(&message);
            DispatchMessage(&message);
        }
        return seen;
    }

    // The loudest left sample of what the mixer gave the host during `milliseconds` more.
    int PeakOver(uint32_t milliseconds) {
        // The host's samples pile up over the whole test, so the count before the sleep marks
        // where the new ones begin.
        const size_t from = headless->AudioSamples().size();
        Sleep(milliseconds);
        const std::vector<int16_t>& samples = headless->AudioSamples();
        int peak = 0;
        // Steps over the right channel; this needs `from` to be even, which it is as long as the
        // host receives whole stereo frames.
        for (size_t i = from; i < samples.size(); i += 2) {
            peak = std::max(peak, std::abs(int{samples[i]}));
        }
        return peak;
    }

    host::HeadlessHost* headless = nullptr;
    fs::path folder;
    HWND window = nullptr;
};

TEST_F(AudioWiringTest, CoCreateInstanceServesAWorkingPerformanceLoaderAndFilterGraph) {
    IDirectMusicPerformance2* performance = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IDirectMusicPerformance2, reinterpret_cast<void**>(&performance)),
              S_OK);
    IDirectMusicLoader* loader = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader,
                               reinterpret_cast<void**>(&loader)),
              S_OK);
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IMediaControl* control = nullptr;
    EXPECT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    // The class exists but lacks this interface, so the call has to fail and leave the pointer
    // null.
    IUnknown* wrong = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader,
                               reinterpret_cast<void**>(&wrong)),
              E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);

    // The performance and the loader made this way play a MIDI file to the host's audio stream.
    ASSERT_EQ(performance->Init(nullptr, nullptr, nullptr), S_OK);
    ASSERT_EQ(performance->AddPort(nullptr), S_OK);
    // Written as "Chord.mid" but asked for below as "chord.MID": the loader has to find it
    // whatever the case, even where the file system tells the two apart.
    audio_test::WriteFile(folder / "Chord.mid", audio_test::SustainedChord(120, 4, 0, {60, 64, 67}));
    std::wstring directory = Wide(folder.string());
    ASSERT_EQ(loader->SetSearchDirectory(GUID_DirectMusicAllTypes, directory.data(), FALSE), S_OK);
    DMUS_OBJECTDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DMUS_OBJECTDESC_SIZE;
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
    desc.guidClass = CLSID_DirectMusicSegment;
    // At most DMUS_MAX_FILENAME - 1 characters are copied into the zeroed structure, so the name
    // stays terminated.
    std::wcsncpy(desc.wszFileName, L"chord.MID", DMUS_MAX_FILENAME - 1);
    IDirectMusicSegment2* segment = nullptr;
    ASSERT_EQ(loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<void**>(&segment)), S_OK);
    // The segment is marked as a standard MIDI file before the download, which prepares its
    // instruments on this performance.
    ASSERT_EQ(segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, performance), S_OK);
    ASSERT_EQ(segment->SetParam(GUID_Download, 0xFFFFFFFF, 0, 0, performance), S_OK);
    ASSERT_EQ(performance->PlaySegment(segment, 0, 0, nullptr), S_OK);
    // Four beats at 120 a minute last two seconds, so the chord is still held throughout these 500
    // ms.
    EXPECT_GT(PeakOver(500), 1000);

    segment->Release();
    performance->CloseDown();
    performance->Release();
    loader->Release();
    control->Release();
    graph->Release();

    // Undoes SetUp's CoInitialize after every object is released; from here on creation has to be
    // refused.
    CoUninitialize();
    EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader,
                               reinterpret_cast<void**>(&loader)),
              CO_E_NOTINITIALIZED);
    CoInitialize(nullptr);  // for TearDown's
}

TEST_F(AudioWiringTest, APiecesEndArrivesInTheWindowsQueueAsItsMessage) {
    std::string error;
    const fs::path piece = folder / "Tune.mp3";
    ASSERT_TRUE(audio_test::EncodeSine(piece.string(), "libmp3lame", "mp3", 0.5, 441.0, 0.5, &error))
        << error;
    IGraphBuilder* graph = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               reinterpret_cast<void**>(&graph)),
              S_OK);
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
    ASSERT_EQ(graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&events)), S_OK);
    ASSERT_EQ(graph->RenderFile(Wide(piece.string()).c_str(), nullptr), S_OK);
    // Set before Run, so the end of the piece cannot come before there is a window to tell.
    ASSERT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), MusicMessage, 0), S_OK);
    ASSERT_EQ(control->Run(), S_OK);

    EXPECT_GT(PeakOver(200), 5000);
    // This also empties the queue, so a message found in the loop below is a new one.
    EXPECT_FALSE(PumpMessages(MusicMessage));  // still playing
    // Stays at -1 when no message comes within the 20 steps, which then fails the lower bound
    // below.
    int endedAfter = -1;
    for (int step = 0; step < 20 && endedAfter < 0; ++step) {
        Sleep(50);
        if (PumpMessages(MusicMessage)) {
            // The 200 ms already played count too: a message found at step 5 gives 200 + 50 * 6 =
            // 500.
            endedAfter = 200 + 50 * (step + 1);
        }
    }
    // The piece lasts half a second, so an earlier message would cut it short; the upper bound
    // leaves room for the 50 ms polling step and some delay.
    EXPECT_GE(endedAfter, 500);
    EXPECT_LE(endedAfter, 650);
    LONG code = 0;
    LONG_PTR p1 = 0;
    LONG_PTR p2 = 0;
    // The window message only says that something happened; the event itself waits in the graph's
    // queue and is fetched here without waiting.
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    events->FreeEventParams(code, p1, p2);

    events->Release();
    control->Release();
    graph->Release();
}

TEST_F(AudioWiringTest, SoundBuffersFallSilentWhileTheApplicationIsInactive) {
    IDirectSound* directSound = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &directSound, nullptr), DS_OK);
    ASSERT_EQ(directSound->SetCooperativeLevel(window, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 44100;
    DSBUFFERDESC desc{};
    desc.dwSize = DSBUFFERDESC_SIZE;
    desc.dwFlags = 0xE0;
    // One second of sound: 22050 samples of two bytes each.
    desc.dwBufferBytes = 22050 * 2;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(directSound->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    void* part = nullptr;
    DWORD partBytes = 0;
    // Locking from offset 0 for the whole length cannot wrap round the end, so no second part is
    // asked for.
    ASSERT_EQ(buffer->Lock(0, desc.dwBufferBytes, &part, &partBytes, nullptr, nullptr, 0), DS_OK);
    auto* samples = static_cast<int16_t*>(part);
    for (DWORD i = 0; i < partBytes / 2; ++i) {
        // At 22050 samples a second 441 Hz takes exactly 50 samples a cycle, so the buffer holds
        // 441 whole cycles and loops without a click.
        samples[i] =
            static_cast<int16_t>(std::lrint(12000 * std::sin(2 * 3.14159265358979 * 441.0 * i / 22050)));
    }
    buffer->Unlock(part, partBytes, nullptr, 0);
    ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);

    EXPECT_GT(PeakOver(100), 8000);
    // The event is only queued on the host; the pump that follows lets the window manager act on
    // it before the next measurement.
    headless->QueueEvent(host::Event{.type = host::EventType::FocusLost});
    PumpMessages();
    EXPECT_EQ(PeakOver(100), 0);
    headless->QueueEvent(host::Event{.type = host::EventType::FocusGained});
    PumpMessages();
    // The buffer was not stopped or played again in between, so being heard now shows that it only
    // fell silent and its looping went on.
    EXPECT_GT(PeakOver(100), 8000);

    buffer->Release();
    directSound->Release();
}

}  // namespace
