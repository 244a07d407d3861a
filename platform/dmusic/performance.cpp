// The DirectMusic performance: the COM face of the sequencer, with its segment states, global
// parameters and performance messages (curve messages drive the sequencer's ramps).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/dmusic/dmusic_internal.h"
#include "platform/dmusic/segment.h"
#include "platform/dmusic/sequencer.h"
#include "platform/host/host.h"

namespace dmusic_internal {
namespace {

// Turns DirectMusic performance calls into work for one Sequencer, which the mixer pulls sound
// from. Init creates the sequencer and hands it to the mixer, AddPort starts its synthesiser, and
// CloseDown undoes both; PlaySegment, Stop, IsPlaying, GetTime and SendPMsg fail while there is
// none. Each play gets a fresh number, which its segment state carries so that Stop and IsPlaying
// can ask about that play alone. Curve messages are converted into channel masks and output
// frames. Global parameters live in the performance itself, so they can be set before Init and
// outlast CloseDown.
constexpr IID UnknownIid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// Master volume is in hundredths of a decibel, so the range runs from -200 dB to +20 dB.
constexpr LONG LowestMasterVolume = -20000;
constexpr LONG HighestMasterVolume = 2000;

std::optional<HRESULT> InjectedFailure(std::string_view call) {
    return host::CurrentHost().InjectedFailure(call);
}

// Returns from the enclosing method when the host injects a failure for that call name, so it fits
// only methods returning HRESULT and belongs before their first change of state.
#define DMUSIC_ENTER(name)                          \
    do {                                            \
        if (auto failure = InjectedFailure(name)) { \
            return *failure;                        \
        }                                           \
    } while (false)

using GuidKey = std::array<uint8_t, sizeof(GUID)>;

// GUID has no ordering of its own; its bytes in a std::array do, which lets them key the
// otherParams map.
GuidKey KeyOf(REFGUID guid) {
    GuidKey key;
    std::memcpy(key.data(), &guid, sizeof(GUID));
    return key;
}

class Performance;

// A handle on one play of a segment. It holds no playing state: Stop and IsPlaying read its number
// and put the question to the sequencer, so a handle to a finished play stays valid and simply
// matches nothing.
class SegmentState final : public IDirectMusicSegmentState {
  public:
    SegmentState(Performance* owner, uint64_t playId) : owner(owner), playId(playId) {}
    ~SegmentState() override;

    uint64_t PlayId() const { return playId; }
    // Cuts the link back to the performance, so that the destructor no longer calls Forget on it.
    void Orphan() { owner = nullptr; }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IDirectMusicSegmentState || riid == UnknownIid) {
            AddRef();
            *object = static_cast<IDirectMusicSegmentState*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

  private:
    Performance* owner;
    uint64_t playId;
};

// Owns the sequencer between Init and CloseDown, together with the messages not yet sent and a
// list of the segment states it handed out.
class Performance final : public IDirectMusicPerformance2 {
  public:
    ~Performance() override {
        CloseDown();
        // States the caller never released go with the performance that made them.
        std::vector<SegmentState*> remaining;
        // The list is emptied before the deletions and each state is orphaned first, so no
        // destructor edits a vector that is being walked.
        remaining.swap(states);
        for (SegmentState* state : remaining) {
            state->Orphan();
            delete state;
        }
        for (DMUS_PMSG* message : pendingMessages) {
            delete[] reinterpret_cast<uint8_t*>(message);
        }
    }

    // Can wait for a SoundFont load still under way, because HasSynthesizer has to know how that
    // load ended.
    bool HasPort() const { return sequencer != nullptr && sequencer->HasSynthesizer(); }
    void Forget(SegmentState* state) { std::erase(states, state); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IDirectMusicPerformance || riid == IID_IDirectMusicPerformance2 ||
            riid == UnknownIid) {
            AddRef();
            *object = static_cast<IDirectMusicPerformance2*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT Init(IDirectMusic** directMusic, LPDIRECTSOUND directSound, HWND window) override {
        DMUSIC_ENTER("IDirectMusicPerformance::Init");
        (void)directSound;  // the music reaches the same mixer as DirectSound's buffers either way
        (void)window;
        if (directMusic != nullptr) {
            return E_NOTIMPL;  // this layer has no IDirectMusic object to hand out or take in
        }
        if (sequencer != nullptr) {
            return E_FAIL;  // initialised already
        }
        // A failure here leaves the sequencer null, so Init can be tried again. From this point on
        // the output is held until CloseDown releases it.
        if (!dsound_internal::Mixer::Instance().AcquireOutput()) {
            return E_FAIL;
        }
        sequencer = std::make_shared<Sequencer>();
        // Tempo and volume may have been set before Init or kept from before a CloseDown; a new
        // sequencer knows neither, so both are passed on before the mixer can render from it.
        sequencer->SetMasterTempo(masterTempo);
        sequencer->SetMasterVolume(masterVolume);
        dsound_internal::Mixer::Instance().AddStream(sequencer);
        return S_OK;
    }

    HRESULT AddPort(IDirectMusicPort* port) override {
        DMUSIC_ENTER("IDirectMusicPerformance::AddPort");
        if (sequencer == nullptr) {
            return E_FAIL;
        }
        if (port != nullptr) {
            return E_NOTIMPL;  // only the default port, the General MIDI synthesiser, exists here
        }
        std::string error;
        // Success means that a load has begun or a synthesiser is already there. A SoundFont
        // damaged inside shows up later, when the sequencer adopts the load.
        return sequencer->OpenSynthesizer(&error) ? S_OK : E_FAIL;
    }

    HRESULT PlaySegment(IDirectMusicSegment* segment, DWORD flags, LONGLONG startTime,
                        IDirectMusicSegmentState** segmentState) override {
        DMUSIC_ENTER("IDirectMusicPerformance::PlaySegment");
        // Every segment plays as the primary one, as soon as possible.
        (void)flags;
        (void)startTime;
        // Cleared before the checks below, so a failed call leaves no stale pointer with the
        // caller.
        if (segmentState != nullptr) {
            *segmentState = nullptr;
        }
        if (sequencer == nullptr) {
            return E_FAIL;
        }
        // The cast also gives null for a null segment, which the return below tells apart from a
        // segment of a foreign class.
        auto* midi = dynamic_cast<MidiSegment*>(segment);
        if (midi == nullptr) {
            return segment == nullptr ? E_POINTER : E_INVALIDARG;
        }
        const uint64_t id = nextPlayId++;
        // The song is shared with the sequencer and the repeat count is read now, so releasing the
        // segment or calling SetRepeats later does not disturb this play.
        sequencer->Play(midi->Song(), midi->Repeats(), id);
        currentSegment = segment;
        currentPlayId = id;
        if (segmentState != nullptr) {
            auto* state = new SegmentState(this, id);
            // The list holds plain pointers and adds no reference; a state takes itself off
            // through Forget when it is destroyed.
            states.push_back(state);
            *segmentState = state;
        }
        return S_OK;
    }

    HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* segmentState, MUSIC_TIME time,
                 DWORD flags) override {
        DMUSIC_ENTER("IDirectMusicPerformance::Stop");
        (void)flags;
        if (sequencer == nullptr) {
            return E_FAIL;
        }
        // No number means that the segment named is not the current one. Nothing needs stopping
        // then, and the call still succeeds.
        const std::optional<uint64_t> id = PlayIdOf(segment, segmentState);
        if (id) {
            // Time 0 means now; a later music time stops there (the segment plays on until then).
            sequencer->StopAt(*id, time == 0 ? -1.0 : static_cast<double>(time));
        }
        return S_OK;
    }

    HRESULT IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* segmentState) override {
        DMUSIC_ENTER("IDirectMusicPerformance::IsPlaying");
        // Must be refused here, since PlayIdOf would turn two nulls into 0, which the sequencer
        // takes as any segment.
        if (segment == nullptr && segmentState == nullptr) {
            return E_POINTER;
        }
        if (sequencer == nullptr) {
            return E_FAIL;
        }
        const std::optional<uint64_t> id = PlayIdOf(segment, segmentState);
        return id && sequencer->IsPlaying(*id) ? S_OK : S_FALSE;
    }

    HRESULT GetTime(REFERENCE_TIME* referenceNow, MUSIC_TIME* musicNow) override {
        DMUSIC_ENTER("IDirectMusicPerformance::GetTime");
        if (referenceNow == nullptr && musicNow == nullptr) {
            return E_POINTER;
        }
        if (sequencer == nullptr) {
            return E_FAIL;
        }
        // Reference time counts units of 100 ns, derived from the frames rendered rather than from
        // a wall clock: two seconds' worth of frames gives 20000000. Multiplying before dividing
        // keeps the fraction of a second.
        if (referenceNow != nullptr) {
            *referenceNow = sequencer->FramesRendered() * 10000000 / dsound_internal::OutputRate;
        }
        // Rounded down to the last whole tick reached, so 767.9 reads as 767.
        if (musicNow != nullptr) {
            *musicNow = static_cast<MUSIC_TIME>(std::floor(sequencer->MusicTime()));
        }
        return S_OK;
    }

    HRESULT AllocPMsg(ULONG bytes, DMUS_PMSG** message) override {
        DMUSIC_ENTER("IDirectMusicPerformance::AllocPMsg");
        if (message == nullptr) {
            return E_POINTER;
        }
        *message = nullptr;
        // A smaller block could not hold the common header whose dwSize is written below.
        if (bytes < DMUS_PMSG_SIZE) {
            return E_INVALIDARG;
        }
        // Room for this layer's own layout of the largest message, whatever size the caller asked.
        const size_t room = std::max<size_t>(bytes, sizeof(DMUS_CURVE_PMSG));
        // The trailing parentheses zero the memory, so fields the caller never sets read as 0.
        auto* memory = new (std::nothrow) uint8_t[room]();
        if (memory == nullptr) {
            return E_OUTOFMEMORY;
        }
        auto* made = reinterpret_cast<DMUS_PMSG*>(memory);
        made->dwSize = bytes;
        // Membership of this set marks a message as allocated here and not yet sent or freed;
        // FreePMsg and SendPMsg look there before touching the pointer's contents.
        pendingMessages.insert(made);
        *message = made;
        return S_OK;
    }

    HRESULT FreePMsg(DMUS_PMSG* message) override {
        if (message == nullptr) {
            return E_POINTER;
        }
        // Erasing first makes a second free of the same pointer fail here instead of deleting the
        // memory twice.
        if (pendingMessages.erase(message) == 0) {
            return E_INVALIDARG;  // not ours, or sent already
        }
        delete[] reinterpret_cast<uint8_t*>(message);
        return S_OK;
    }

    HRESULT SendPMsg(DMUS_PMSG* message) override {
        DMUSIC_ENTER("IDirectMusicPerformance::SendPMsg");
        if (message == nullptr) {
            return E_POINTER;
        }
        // Looked up before any field is read, since a pointer not in the set may not point to a
        // live message.
        if (pendingMessages.count(message) == 0) {
            return E_INVALIDARG;
        }
        if (sequencer == nullptr) {
            return E_FAIL;
        }
        if (message->dwType != DMUS_PMSGT_CURVE || message->dwSize < DMUS_CURVE_PMSG_SIZE) {
            return E_NOTIMPL;  // curves are the one message kind this performance takes
        }
        const HRESULT result = StartCurve(*static_cast<DMUS_CURVE_PMSG*>(message));
        // When StartCurve refuses the message it stays in the set, and the caller still has to
        // free it or send it again.
        if (SUCCEEDED(result)) {
            FreePMsg(message);  // a sent message belongs to the performance
        }
        return result;
    }

    HRESULT SetGlobalParam(REFGUID type, void* param, DWORD size) override {
        DMUSIC_ENTER("IDirectMusicPerformance::SetGlobalParam");
        if (param == nullptr) {
            return E_POINTER;
        }
        if (type == GUID_PerfMasterTempo) {
            float tempo;
            if (size != sizeof tempo) {
                return E_INVALIDARG;
            }
            std::memcpy(&tempo, param, sizeof tempo);
            // std::clamp lets NaN through, as its comparisons with NaN are false, and a NaN tempo
            // would spoil the sequencer's clock for good.
            if (std::isnan(tempo)) {
                return E_INVALIDARG;
            }
            // Out-of-range tempos are clamped and accepted, so GetGlobalParam may return another
            // value than the one set.
            masterTempo = std::clamp(tempo, DMUS_MASTERTEMPO_MIN, DMUS_MASTERTEMPO_MAX);
            if (sequencer != nullptr) {
                sequencer->SetMasterTempo(masterTempo);
            }
            return S_OK;
        }
        if (type == GUID_PerfMasterVolume) {
            LONG volume;
            if (size != sizeof volume) {
                return E_INVALIDARG;
            }
            std::memcpy(&volume, param, sizeof volume);
            masterVolume = std::clamp(volume, LowestMasterVolume, HighestMasterVolume);
            if (sequencer != nullptr) {
                sequencer->SetMasterVolume(masterVolume);
            }
            return S_OK;
        }
        // Parameters of other types are kept as plain bytes and have no effect on the music;
        // setting one again replaces both its contents and its size.
        const auto* bytes = static_cast<const uint8_t*>(param);
        otherParams[KeyOf(type)].assign(bytes, bytes + size);
        return S_OK;
    }

    HRESULT GetGlobalParam(REFGUID type, void* param, DWORD size) override {
        DMUSIC_ENTER("IDirectMusicPerformance::GetGlobalParam");
        if (param == nullptr) {
            return E_POINTER;
        }
        if (type == GUID_PerfMasterTempo) {
            if (size != sizeof masterTempo) {
                return E_INVALIDARG;
            }
            std::memcpy(param, &masterTempo, sizeof masterTempo);
            return S_OK;
        }
        if (type == GUID_PerfMasterVolume) {
            if (size != sizeof masterVolume) {
                return E_INVALIDARG;
            }
            std::memcpy(param, &masterVolume, sizeof masterVolume);
            return S_OK;
        }
        const auto found = otherParams.find(KeyOf(type));
        // The size must equal the one stored: a parameter set with 4 bytes cannot be read back
        // with 8, nor in part.
        if (found == otherParams.end() || found->second.size() != size) {
            return E_INVALIDARG;
        }
        std::memcpy(param, found->second.data(), size);
        return S_OK;
    }

    // Does nothing to the sequencer when there is none, so it can be called twice and again from
    // the destructor. Play numbers are not reset, so a state from before cannot match a play
    // started after a new Init.
    HRESULT CloseDown() override {
        if (sequencer != nullptr) {
            sequencer->StopAt(0, -1.0);
            // The mixer finds the stream by its pointer, so it has to be removed before the
            // performance lets go of the sequencer.
            dsound_internal::Mixer::Instance().RemoveStream(sequencer.get());
            sequencer.reset();
            dsound_internal::Mixer::Instance().ReleaseOutput();
        }
        currentSegment = nullptr;
        return S_OK;
    }

  private:
    // Which playing a segment or segment state names: only the current primary segment plays.
    std::optional<uint64_t> PlayIdOf(IDirectMusicSegment* segment,
                                     IDirectMusicSegmentState* segmentState) const {
        // The state wins when both are given. Its number may belong to an earlier play, which the
        // sequencer then ignores as not the one playing.
        if (segmentState != nullptr) {
            const auto* state = dynamic_cast<SegmentState*>(segmentState);
            if (state == nullptr) {
                return std::nullopt;
            }
            return state->PlayId();
        }
        if (segment == nullptr) {
            return uint64_t{0};  // every segment
        }
        if (segment != currentSegment) {
            return std::nullopt;
        }
        return currentPlayId;
    }

    // Translates the message into a CurveRequest in frames and hands it over. The caller has
    // checked that a sequencer exists and that the message is large enough to be a curve.
    HRESULT StartCurve(const DMUS_CURVE_PMSG& message) {
        CurveRequest request;
        if (message.bType == DMUS_CURVET_PBCURVE) {
            request.target = CurveRequest::Target::PitchBend;
        } else if (message.bType == DMUS_CURVET_CCCURVE) {
            request.target = CurveRequest::Target::Controller;
            request.controller = message.bCCData & 0x7F;
        } else {
            return E_NOTIMPL;  // aftertouch and parameter-number curves are not played here
        }
        // Bit n stands for MIDI channel n, and performance channels fold onto the 16 by their low
        // four bits: channels 9 and 25 both give 0x0200. The broadcast values select all 16.
        request.channels = message.dwPChannel >= DMUS_PCHANNEL_BROADCAST_GROUPS
                               ? 0xFFFF
                               : static_cast<uint16_t>(1u << (message.dwPChannel & 15));
        // Values outside MIDI's ranges are clamped into them: 0..127 for controllers, 0..16383 for
        // pitch bend (whose centre 8192 stays the centre).
        const int highest = request.target == CurveRequest::Target::PitchBend ? 16383 : 127;
        // With this flag the start value below is ignored; the sequencer reads the controller or
        // bend as it stands when the curve begins.
        request.startFromCurrent = (message.bFlags & DMUS_CURVE_START_FROM_CURRENT) != 0;
        request.startValue = std::clamp<int>(message.nStartValue, 0, highest);
        request.endValue = std::clamp<int>(message.nEndValue, 0, highest);
        request.shape = message.bCurveShape;

        const int64_t now = sequencer->FramesRendered();
        const double framesPerTick = sequencer->FramesPerMusicTick();
        // A negative length becomes 0, which the sequencer plays as a jump straight to the end
        // value.
        const double duration = std::max(0, message.mtDuration);
        // Locked to reference time, the length is in milliseconds, so 1500 gives one and a half
        // seconds of frames. Otherwise it is in music ticks and converted at the present tempo:
        // 768 ticks at 120 beats per minute last half a second, and a later tempo change does not
        // stretch them.
        request.durationFrames = (message.dwFlags & DMUS_PMSGF_LOCKTOREFTIME) != 0
                                     ? static_cast<int64_t>(duration * dsound_internal::OutputRate / 1000.0)
                                     : static_cast<int64_t>(duration * framesPerTick);
        // Start times already past are moved up to now in both branches, so a late curve runs its
        // full length instead of being cut short.
        if ((message.dwFlags & DMUS_PMSGF_REFTIME) != 0) {
            request.startFrame = std::max(now, message.rtTime * dsound_internal::OutputRate / 10000000);
        } else {
            const double ahead = std::max(0.0, message.mtTime - sequencer->MusicTime());
            request.startFrame = now + static_cast<int64_t>(ahead * framesPerTick);
        }
        sequencer->AddCurve(request);
        return S_OK;
    }

    // Null before Init and after CloseDown, which is how the methods tell whether the performance
    // is initialised. Shared with the mixer while it is a stream there.
    std::shared_ptr<Sequencer> sequencer;
    IDirectMusicSegment* currentSegment = nullptr;  // compared, never dereferenced
    uint64_t currentPlayId = 0;
    // Starts at 1 because the sequencer reads 0 as whichever segment is playing.
    uint64_t nextPlayId = 1;
    std::vector<SegmentState*> states;
    std::set<DMUS_PMSG*> pendingMessages;
    float masterTempo = 1.0f;
    LONG masterVolume = 0;
    std::map<GuidKey, std::vector<uint8_t>> otherParams;
};

// Defined down here because Forget needs the complete Performance class.
SegmentState::~SegmentState() {
    if (owner != nullptr) {
        owner->Forget(this);
    }
}

}  // namespace

// The cast finds this layer's own performances; a null pointer or a foreign object gives false.
bool PerformanceHasPort(IUnknown* performance) {
    const auto* made = dynamic_cast<const Performance*>(performance);
    return made != nullptr && made->HasPort();
}

HRESULT CreatePerformance(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    auto* performance = new Performance();
    // QueryInterface takes the caller's reference before Release gives up the creator's. For an
    // unsupported interface no other reference remains, and the object goes away with its result
    // still null.
    const HRESULT result = performance->QueryInterface(riid, object);
    performance->Release();
    return result;
}

}  // namespace dmusic_internal
