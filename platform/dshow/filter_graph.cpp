// The filter graph: one decoded piece played from memory into the mixer, its state, position,
// volume and balance, and the event queue with its window notification.
//
// Each interface the graph hands out is a small object of its own that shares the graph, so every
// interface pointer counts its references as COM wants and the graph lives until the last goes.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crt/crt.h"
#include "platform/dshow/audio_decoder.h"
#include "platform/dshow/dshow_internal.h"
#include "platform/dsound/mixer.h"
#include "platform/host/host.h"
#include "platform/win32/win32_internal.h"

namespace dshow_internal {
namespace {

// Plays one decoded piece from memory and shows it to the program through COM interfaces.
// GraphCore holds samples, position, state and events behind one mutex, because the program calls
// in while the mixer pulls MixInto on its own thread. Graph owns the core and joins it to the
// mixer when the first file is rendered, and each Face forwards its interface's calls to the Graph
// it shares. A piece is heard once a file is rendered and the state is running; reaching the end
// queues an event, wakes waiting calls and posts to the notify window.
constexpr IID UnknownIid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr int WidestPath = 260;

// Guards the poster, which SetWindowMessagePoster may replace while the audio thread is about to
// post.
std::mutex posterMutex;
// The end of a piece is noticed where the audio is mixed, on the audio device's thread under the sdl
// host, so the notification goes through USER's inbox for other threads. Never destroyed, like the mixer,
// and made on first use, whatever the order in which the program's globals are made.
WindowMessagePoster& Poster() {
    static auto* poster = new WindowMessagePoster(win32_internal::PostFromAnyThread);
    return *poster;
}

void PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The poster is copied under the lock and called after it, so a slow poster, or one that sets
    // another poster, does not run with posterMutex held.
    WindowMessagePoster poster;
    {
        std::lock_guard lock(posterMutex);
        poster = Poster();
    }
    if (poster) {
        poster(window, message, wParam, lParam);
    }
}

std::optional<HRESULT> InjectedFailure(std::string_view call) {
    return host::CurrentHost().InjectedFailure(call);
}

// Returns the host's injected failure from the method it stands in, so it has to come before the
// method changes anything. The loop that runs once makes it a single statement.
#define DSHOW_ENTER(name)                           \
    do {                                            \
        if (auto failure = InjectedFailure(name)) { \
            return *failure;                        \
        }                                           \
    } while (false)

struct GraphEvent {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
};

// The playing state, shared by the interfaces and by the mixer, which pulls it on the audio thread.
class GraphCore final : public dsound_internal::Stream {
  public:
    // Replaces the piece and starts it from its beginning. State, levels and queued events stay,
    // so a graph that is running goes straight on with the new piece.
    void Load(std::vector<int16_t> frames) {
        std::lock_guard lock(mutex);
        pcm = std::move(frames);
        position = 0;
        completed = false;
    }

    void SetState(OAFilterState newState) {
        std::lock_guard lock(mutex);
        // Only stopping forgets the completion. A finished piece that is paused and run again
        // reports nothing new; one that is stopped and run without a seek is still at its end, so
        // the next block reports EC_COMPLETE again.
        if (newState == State_Stopped) {
            completed = false;
        }
        state = newState;
    }
    OAFilterState State() {
        std::lock_guard lock(mutex);
        return state;
    }

    double Duration() {
        std::lock_guard lock(mutex);
        // Two samples make a frame: 882,000 samples are 441,000 frames, or 10 seconds at 44100 Hz.
        return static_cast<double>(pcm.size() / 2) / dsound_internal::OutputRate;
    }
    double Position() {
        std::lock_guard lock(mutex);
        return static_cast<double>(position) / dsound_internal::OutputRate;
    }
    void Seek(double seconds) {
        std::lock_guard lock(mutex);
        const auto frames = static_cast<size_t>(std::llround(seconds * dsound_internal::OutputRate));
        // A time past the end is held at the end: 12 seconds into a 10-second piece is frame
        // 529,200, cut to 441,000. If the graph runs, the next block then reports completion.
        position = std::min(frames, pcm.size() / 2);
        completed = false;  // a seek starts the piece's way to its end afresh
    }

    void SetLevels(LONG newVolume, LONG newBalance) {
        std::lock_guard lock(mutex);
        volume = newVolume;
        balance = newBalance;
    }

    void SetNotifyWindow(HWND window, UINT message, LPARAM instance) {
        std::lock_guard lock(mutex);
        notifyWindow = window;
        notifyMessage = message;
        notifyInstance = instance;
    }

    std::optional<GraphEvent> TakeEvent(LONG msTimeout) {
        std::unique_lock lock(mutex);
        // The wait gives up the mutex, so the mixer can queue an event meanwhile. The queue is
        // tested again on waking, since another waiting call may have taken the event first.
        if (!WaitFor(lock, msTimeout, [this] { return !events.empty(); })) {
            return std::nullopt;
        }
        const GraphEvent event = events.front();
        events.pop_front();
        return event;
    }

    // EC_COMPLETE once the piece has played to its end while running, else nothing.
    HRESULT WaitForCompletion(LONG msTimeout, LONG* code) {
        std::unique_lock lock(mutex);
        *code = 0;
        // In any other state the position does not move, so the wait is refused at once. The wait
        // itself reads the flag and leaves the queue alone, so GetEvent still delivers the
        // EC_COMPLETE.
        if (state != State_Running) {
            return VFW_E_WRONG_STATE;
        }
        if (!WaitFor(lock, msTimeout, [this] { return completed; })) {
            return E_ABORT;
        }
        *code = EC_COMPLETE;
        return S_OK;
    }

    void MixInto(float* stereo, int frames) override {
        // Copies of what the notification needs, taken under the lock and used once it is
        // released.
        std::optional<GraphEvent> queued;
        HWND window = nullptr;
        UINT message = 0;
        LPARAM instance = 0;
        {
            std::lock_guard lock(mutex);
            // Without the test for an empty piece, a graph running with no file would have
            // position 0 at length 0 and report completion.
            if (state != State_Running || pcm.empty()) {
                return;
            }
            MixFrames(stereo, frames);
            // Tested after mixing, so the block that holds the last frame reports the end. The
            // flag limits this to one event, although the mixer goes on calling while the graph
            // stays in the running state.
            if (position >= pcm.size() / 2 && !completed) {
                completed = true;
                queued = GraphEvent{EC_COMPLETE, S_OK, 0};
                events.push_back(*queued);
                window = notifyWindow;
                message = notifyMessage;
                instance = notifyInstance;
                changed.notify_all();
            }
        }
        // Posted outside the lock: the poster may take locks of its own.
        if (queued && window != nullptr) {
            PostWindowMessage(window, message, 0, instance);
        }
    }

  private:
    // Waits on `changed` with the lock held on entry and on return; false means the time ran out
    // with `ready` still unmet. The condition is tested before any waiting, so a timeout of 0 is a
    // poll.
    template <typename Ready>
    bool WaitFor(std::unique_lock<std::mutex>& lock, LONG msTimeout, Ready ready) {
        // Has to be tested before the clamp below, which turns negative times into 0 and would
        // make an endless wait a poll.
        if (msTimeout == INFINITE_TIMEOUT) {
            changed.wait(lock, ready);
            return true;
        }
        return changed.wait_for(lock, std::chrono::milliseconds(std::max<LONG>(msTimeout, 0)), ready);
    }

    void MixFrames(float* stereo, int frames) {
        const float gain = dsound_internal::DecibelsToGain(volume);
        // Balance only quietens the side it turns away from: 600 leaves the right at the volume's
        // gain and multiplies the left by the gain for -600.
        const float leftGain = gain * (balance > 0 ? dsound_internal::DecibelsToGain(-balance) : 1.0f);
        const float rightGain = gain * (balance < 0 ? dsound_internal::DecibelsToGain(balance) : 1.0f);
        // The sizes are unsigned, so the inner minimum keeps the difference from wrapping round to
        // a huge count.
        const size_t available = pcm.size() / 2 - std::min(position, pcm.size() / 2);
        const size_t count = std::min(static_cast<size_t>(frames), available);
        const int16_t* source = pcm.data() + 2 * position;
        // Adds to the buffer, which already holds what other streams mixed. With 100 frames left
        // and 512 asked for, 100 are added, the other 412 stay untouched, and the position lands
        // on the end.
        for (size_t i = 0; i < count; ++i) {
            stereo[2 * i] += source[2 * i] * leftGain;
            stereo[2 * i + 1] += source[2 * i + 1] * rightGain;
        }
        position += count;
    }

    std::mutex mutex;
    // Notified when MixInto sets `completed` and queues its event, the one change that both waits
    // look for.
    std::condition_variable changed;
    std::vector<int16_t> pcm;  // interleaved stereo at the mixer's rate
    // Load, Seek and MixFrames keep it at or below the number of frames in `pcm`.
    size_t position = 0;       // frames
    // Set when the end is reported; cleared by a new file, a seek or a stop.
    bool completed = false;
    OAFilterState state = State_Stopped;
    LONG volume = 0;
    LONG balance = 0;
    // Emptied only by TakeEvent: a new file, a seek or a stop leaves events that are already
    // queued.
    std::deque<GraphEvent> events;
    HWND notifyWindow = nullptr;
    UINT notifyMessage = 0;
    LPARAM notifyInstance = 0;
};

// The graph as its interfaces see it: the core, registered with the mixer once a file is rendered.
class Graph {
  public:
    Graph() : core(std::make_shared<GraphCore>()) {}
    ~Graph() {
        // Undoes what RenderFile set up, the stream before the output, and only if it got that
        // far, so each output acquired is released once.
        if (playsIntoMixer) {
            dsound_internal::Mixer::Instance().RemoveStream(core.get());
            dsound_internal::Mixer::Instance().ReleaseOutput();
        }
    }

    HRESULT RenderFile(LPCWSTR file) {
        std::vector<int16_t> frames;
        // Decoding comes first, so a file that cannot be played leaves the mixer and any earlier
        // piece as they were.
        const HRESULT decoded =
            DecodeAudioFile(crt::ResolvePath(win32_internal::Utf8OfWide(file, WidestPath)), frames);
        if (FAILED(decoded)) {
            return decoded;
        }
        if (!playsIntoMixer) {
            if (!dsound_internal::Mixer::Instance().AcquireOutput()) {
                return VFW_E_NO_AUDIO_HARDWARE;
            }
            // The core may join the mixer before it has samples, because MixInto returns at once
            // for an empty piece. Later files skip this step, so the stream is added only once.
            dsound_internal::Mixer::Instance().AddStream(core);
            playsIntoMixer = true;
        }
        core->Load(std::move(frames));  // a second file replaces the first
        return S_OK;
    }

    GraphCore& Core() { return *core; }
    // SetLevels takes both levels together, so these keep the one that a put_Volume or put_Balance
    // call does not give.
    LONG volume = 0;
    LONG balance = 0;

  private:
    std::shared_ptr<GraphCore> core;
    bool playsIntoMixer = false;
};

// Declared ahead because Face::QueryInterface calls it, while its body needs the classes derived
// from Face.
HRESULT QueryGraph(const std::shared_ptr<Graph>& graph, REFIID riid, void** object);

// One interface of the graph, with its own reference count.
template <typename Interface>
class Face : public Interface {
  public:
    explicit Face(std::shared_ptr<Graph> graph) : graph(std::move(graph)) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        DSHOW_ENTER("FilterGraph::QueryInterface");
        return QueryGraph(graph, riid, object);
    }

  protected:
    std::shared_ptr<Graph> graph;
};

class GraphBuilderFace final : public Face<IGraphBuilder> {
  public:
    using Face::Face;
    HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override {
        DSHOW_ENTER("IGraphBuilder::RenderFile");
        (void)playList;
        if (file == nullptr) {
            return E_POINTER;
        }
        return graph->RenderFile(file);
    }
};

class MediaControlFace final : public Face<IMediaControl> {
  public:
    using Face::Face;
    HRESULT Run() override {
        DSHOW_ENTER("IMediaControl::Run");
        graph->Core().SetState(State_Running);
        return S_OK;
    }
    HRESULT Pause() override {
        DSHOW_ENTER("IMediaControl::Pause");
        graph->Core().SetState(State_Paused);
        return S_OK;
    }
    HRESULT Stop() override {
        DSHOW_ENTER("IMediaControl::Stop");
        graph->Core().SetState(State_Stopped);  // the position stays where it was
        return S_OK;
    }
    HRESULT GetState(LONG msTimeout, OAFilterState* state) override {
        (void)msTimeout;  // every change of state is complete at once
        DSHOW_ENTER("IMediaControl::GetState");
        if (state == nullptr) {
            return E_POINTER;
        }
        *state = graph->Core().State();
        return S_OK;
    }
};

class MediaPositionFace final : public Face<IMediaPosition> {
  public:
    using Face::Face;
    HRESULT get_Duration(REFTIME* length) override {
        DSHOW_ENTER("IMediaPosition::get_Duration");
        if (length == nullptr) {
            return E_POINTER;
        }
        *length = graph->Core().Duration();
        return S_OK;
    }
    HRESULT put_CurrentPosition(REFTIME time) override {
        DSHOW_ENTER("IMediaPosition::put_CurrentPosition");
        // Written as a negation so that NaN, for which every comparison is false, is refused along
        // with negative times.
        if (!(time >= 0.0)) {
            return E_INVALIDARG;
        }
        graph->Core().Seek(time);
        return S_OK;
    }
    HRESULT get_CurrentPosition(REFTIME* time) override {
        DSHOW_ENTER("IMediaPosition::get_CurrentPosition");
        if (time == nullptr) {
            return E_POINTER;
        }
        *time = graph->Core().Position();
        return S_OK;
    }
};

class BasicAudioFace final : public Face<IBasicAudio> {
  public:
    using Face::Face;
    HRESULT put_Volume(LONG volume) override {
        DSHOW_ENTER("IBasicAudio::put_Volume");
        if (volume < -10000 || volume > 0) {
            return E_INVALIDARG;
        }
        graph->volume = volume;
        graph->Core().SetLevels(graph->volume, graph->balance);
        return S_OK;
    }
    HRESULT get_Volume(LONG* volume) override {
        if (volume == nullptr) {
            return E_POINTER;
        }
        *volume = graph->volume;
        return S_OK;
    }
    HRESULT put_Balance(LONG balance) override {
        DSHOW_ENTER("IBasicAudio::put_Balance");
        if (balance < -10000 || balance > 10000) {
            return E_INVALIDARG;
        }
        graph->balance = balance;
        graph->Core().SetLevels(graph->volume, graph->balance);
        return S_OK;
    }
    HRESULT get_Balance(LONG* balance) override {
        if (balance == nullptr) {
            return E_POINTER;
        }
        *balance = graph->balance;
        return S_OK;
    }
};

class MediaEventFace final : public Face<IMediaEventEx> {
  public:
    using Face::Face;
    HRESULT GetEvent(LONG* eventCode, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override {
        DSHOW_ENTER("IMediaEventEx::GetEvent");
        if (eventCode == nullptr || param1 == nullptr || param2 == nullptr) {
            return E_POINTER;
        }
        const auto event = graph->Core().TakeEvent(msTimeout);
        // On a timeout the outputs are zeroed, so the caller does not read values left from an
        // earlier event.
        if (!event) {
            *eventCode = 0;
            *param1 = 0;
            *param2 = 0;
            return E_ABORT;  // nothing came within the time allowed
        }
        *eventCode = event->code;
        *param1 = event->param1;
        *param2 = event->param2;
        return S_OK;
    }
    HRESULT WaitForCompletion(LONG msTimeout, LONG* eventCode) override {
        DSHOW_ENTER("IMediaEventEx::WaitForCompletion");
        if (eventCode == nullptr) {
            return E_POINTER;
        }
        return graph->Core().WaitForCompletion(msTimeout, eventCode);
    }
    HRESULT FreeEventParams(LONG eventCode, LONG_PTR param1, LONG_PTR param2) override {
        DSHOW_ENTER("IMediaEventEx::FreeEventParams");
        // The parameters of this graph's events are plain values: nothing is held for them.
        (void)eventCode;
        (void)param1;
        (void)param2;
        return S_OK;
    }
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override {
        DSHOW_ENTER("IMediaEventEx::SetNotifyWindow");
        // A null window turns the messages off; events are still queued for GetEvent.
        graph->Core().SetNotifyWindow(reinterpret_cast<HWND>(window), static_cast<UINT>(message),
                                      instanceData);
        return S_OK;
    }
};

// Makes the face and converts it to the interface asked for before it becomes a void pointer,
// since the caller will read that address as exactly this type.
template <typename Made, typename Interface>
HRESULT Hand(const std::shared_ptr<Graph>& graph, void** object) {
    *object = static_cast<Interface*>(new Made(graph));
    return S_OK;
}

// Makes a new face on the same graph for each query it can answer. The output is nulled before the
// search, so an unknown interface leaves the caller with null.
HRESULT QueryGraph(const std::shared_ptr<Graph>& graph, REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    // IUnknown has no face of its own, so the graph builder's stands in for it.
    if (riid == IID_IGraphBuilder || riid == UnknownIid) {
        return Hand<GraphBuilderFace, IGraphBuilder>(graph, object);
    }
    if (riid == IID_IMediaControl) {
        return Hand<MediaControlFace, IMediaControl>(graph, object);
    }
    if (riid == IID_IMediaPosition) {
        return Hand<MediaPositionFace, IMediaPosition>(graph, object);
    }
    if (riid == IID_IBasicAudio) {
        return Hand<BasicAudioFace, IBasicAudio>(graph, object);
    }
    if (riid == IID_IMediaEventEx) {
        return Hand<MediaEventFace, IMediaEventEx>(graph, object);
    }
    if (riid == IID_IMediaEvent) {
        return Hand<MediaEventFace, IMediaEvent>(graph, object);
    }
    return E_NOINTERFACE;
}

}  // namespace

void SetWindowMessagePoster(WindowMessagePoster poster) {
    std::lock_guard lock(posterMutex);
    // A notification that has already copied the old poster still goes through it. An empty poster
    // turns posting off, as PostWindowMessage tests for one.
    Poster() = std::move(poster);
}

HRESULT CreateFilterGraph(REFIID riid, void** object) {
    if (auto failure = InjectedFailure("CoCreateInstance(CLSID_FilterGraph)")) {
        return *failure;
    }
    // The new graph is held only by this temporary until a face shares it, so when the interface
    // is not supported the graph is destroyed on return.
    return QueryGraph(std::make_shared<Graph>(), riid, object);
}

}  // namespace dshow_internal
