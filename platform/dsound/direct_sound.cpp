// The DirectSound object and its secondary buffers, playing through the one mixer.
//
// Each call first asks the host whether it must fail (fault injection), then whether a scheduled
// loss of sound buffers is due; then it checks its arguments as DirectSound does and acts on the
// buffer's voice under the mixer's lock.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dsound/dsound.h"
#include "platform/dsound/mixer.h"
#include "platform/host/host.h"

namespace {

using dsound_internal::Mixer;
using dsound_internal::Voice;

// The IID of COM's IUnknown. Both QueryInterface methods accept it beside their own interface,
// because every COM object must answer for IUnknown.
constexpr IID UnknownIid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// An empty result means the call goes on. A value is the exact code the caller must return, so an
// entry point returns it unchanged.
std::optional<HRESULT> InjectedFailure(std::string_view call) {
    return host::CurrentHost().InjectedFailure(call);
}

// Applies a due loss inside the call that notices it, so that same call already sees its buffer as
// lost: a Lock that takes the loss returns DSERR_BUFFERLOST itself. The lock's scope ends before
// the method body takes the same mutex.
void TakeScheduledLoss() {
    if (host::CurrentHost().TakeScheduledLoss("sound")) {
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        Mixer::Instance().LoseAllVoices();
    }
}

// Asks the host first; a call that must fail returns that code before it does anything.
#define DSOUND_ENTER(name)                          \
    do {                                            \
        if (auto failure = InjectedFailure(name)) { \
            return *failure;                        \
        }                                           \
        TakeScheduledLoss();                        \
    } while (false)

class DirectSoundDevice;

// One secondary buffer, which is a caller-facing COM object wrapped around a single mixer voice.
// The mixer reads the voice through a pointer registered in the constructor, so voice fields are
// changed under VoiceMutex once the object exists. The device keeps a plain pointer to each
// buffer, and a buffer that dies first takes itself off that list through owner.
class SoundBuffer final : public IDirectSoundBuffer {
  public:
    SoundBuffer(DirectSoundDevice* owner, const DSBUFFERDESC& desc, bool audible);
    ~SoundBuffer() override;

    // Called by the device just before it deletes the buffer, so that the destructor does not call
    // back into a device that is being torn down.
    void Orphan() { owner = nullptr; }
    // Takes VoiceMutex itself, so the device calls it without holding that lock.
    void SetAudible(bool audible) {
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        voice.audible = audible;
    }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IDirectSoundBuffer || riid == UnknownIid) {
            // The pointer handed out counts as a new reference, which the caller must release.
            AddRef();
            *object = static_cast<IDirectSoundBuffer*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT GetCaps(LPDSBCAPS caps) override {
        DSOUND_ENTER("IDirectSoundBuffer::GetCaps");
        if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) {
            return DSERR_INVALIDPARAM;
        }
        // The creation flags come back with the software location added, whether or not the
        // description asked for it, since mixing is done in software.
        caps->dwFlags = flags | DSBCAPS_LOCSOFTWARE;
        caps->dwBufferBytes = bufferBytes;
        caps->dwUnlockTransferRate = 0;
        caps->dwPlayCpuOverhead = 0;
        return DS_OK;
    }

    // Either pointer may be null, but not both. Positions are byte offsets into the buffer, and
    // both come from one reading under the lock, so they belong to the same moment.
    HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) override {
        DSOUND_ENTER("IDirectSoundBuffer::GetCurrentPosition");
        if (playCursor == nullptr && writeCursor == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        const DWORD play = PlayCursor();
        if (playCursor != nullptr) {
            *playCursor = play;
        }
        if (writeCursor != nullptr) {
            *writeCursor = WriteCursor(play);
        }
        return DS_OK;
    }

    // A null out with a non-null sizeWritten asks only for the size needed. The format is fixed at
    // creation, so no lock is taken, and SetFrequency does not show up here.
    HRESULT GetFormat(LPWAVEFORMATEX out, DWORD sizeAllocated, DWORD* sizeWritten) override {
        DSOUND_ENTER("IDirectSoundBuffer::GetFormat");
        if (out == nullptr && sizeWritten == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        if (out != nullptr) {
            if (sizeAllocated < sizeof(WAVEFORMATEX)) {
                return DSERR_INVALIDPARAM;
            }
            *out = format;
        }
        if (sizeWritten != nullptr) {
            *sizeWritten = sizeof(WAVEFORMATEX);
        }
        return DS_OK;
    }

    HRESULT GetVolume(LONG* volume) override {
        DSOUND_ENTER("IDirectSoundBuffer::GetVolume");
        if (volume == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        // A control can be used only if its flag was given at creation. The getters and setters
        // for volume, pan and frequency all follow this rule.
        if ((flags & DSBCAPS_CTRLVOLUME) == 0) {
            return DSERR_CONTROLUNAVAIL;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        *volume = static_cast<LONG>(voice.volume);
        return DS_OK;
    }

    HRESULT GetPan(LONG* pan) override {
        DSOUND_ENTER("IDirectSoundBuffer::GetPan");
        if (pan == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        if ((flags & DSBCAPS_CTRLPAN) == 0) {
            return DSERR_CONTROLUNAVAIL;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        *pan = static_cast<LONG>(voice.pan);
        return DS_OK;
    }

    HRESULT GetFrequency(DWORD* frequency) override {
        DSOUND_ENTER("IDirectSoundBuffer::GetFrequency");
        if (frequency == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        if ((flags & DSBCAPS_CTRLFREQUENCY) == 0) {
            return DSERR_CONTROLUNAVAIL;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        *frequency = voice.frequency;
        return DS_OK;
    }

    HRESULT GetStatus(DWORD* status) override {
        DSOUND_ENTER("IDirectSoundBuffer::GetStatus");
        if (status == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        *status = 0;
        // Loss hides the playing state: a lost buffer reports only DSBSTATUS_BUFFERLOST. Looping
        // is reported only together with playing.
        if (voice.lost) {
            *status |= DSBSTATUS_BUFFERLOST;
        } else if (voice.playing) {
            *status |= DSBSTATUS_PLAYING | (voice.looping ? DSBSTATUS_LOOPING : 0);
        }
        return DS_OK;
    }

    // Gives the caller direct pointers into the voice's sample memory, with no copy between. The
    // mutex is held only for this call, not until Unlock, and no record of the locked region is
    // kept.
    HRESULT Lock(DWORD offset, DWORD bytes, LPVOID* audioPtr1, DWORD* audioBytes1, LPVOID* audioPtr2,
                 DWORD* audioBytes2, DWORD lockFlags) override {
        DSOUND_ENTER("IDirectSoundBuffer::Lock");
        if (audioPtr1 == nullptr || audioBytes1 == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        if (voice.lost) {
            return DSERR_BUFFERLOST;
        }
        // The flags replace the caller's values before the range check, so an offset passed with
        // DSBLOCK_FROMWRITECURSOR, or a size passed with DSBLOCK_ENTIREBUFFER, is ignored. With
        // both flags the region is the whole buffer starting at the write cursor.
        if ((lockFlags & DSBLOCK_FROMWRITECURSOR) != 0) {
            offset = WriteCursor(PlayCursor());
        }
        if ((lockFlags & DSBLOCK_ENTIREBUFFER) != 0) {
            bytes = bufferBytes;
        }
        if (offset >= bufferBytes || bytes == 0 || bytes > bufferBytes) {
            return DSERR_INVALIDPARAM;
        }
        // A region that runs past the end continues at the start, in the second pointer.
        const DWORD first = std::min(bytes, bufferBytes - offset);
        // For a 1000-byte buffer, offset 900 and 300 bytes give first = 100 at offset 900 and
        // second = 200 at offset 0. The checks above keep bytes within bufferBytes, so the second
        // part ends at or before the offset.
        const DWORD second = bytes - first;
        // A region that wraps needs both second pointers. This is checked before any output is
        // written, so a refused call leaves the caller's variables untouched.
        if (second > 0 && (audioPtr2 == nullptr || audioBytes2 == nullptr)) {
            return DSERR_INVALIDPARAM;
        }
        *audioPtr1 = voice.data.data() + offset;
        *audioBytes1 = first;
        if (audioPtr2 != nullptr) {
            *audioPtr2 = second > 0 ? voice.data.data() : nullptr;
        }
        if (audioBytes2 != nullptr) {
            *audioBytes2 = second;
        }
        return DS_OK;
    }

    // Only checks that the regions lie inside this buffer. The samples were written straight into
    // voice.data, so there is nothing to copy back. A buffer lost since Lock reports
    // DSERR_BUFFERLOST, which tells the caller the data must be written again after Restore.
    HRESULT Unlock(LPVOID audioPtr1, DWORD audioBytes1, LPVOID audioPtr2, DWORD audioBytes2) override {
        DSOUND_ENTER("IDirectSoundBuffer::Unlock");
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        if (!IsRegion(audioPtr1, audioBytes1) ||
            (audioPtr2 != nullptr && !IsRegion(audioPtr2, audioBytes2))) {
            return DSERR_INVALIDPARAM;
        }
        return voice.lost ? DSERR_BUFFERLOST : DS_OK;
    }

    HRESULT Play(DWORD reserved, DWORD priority, DWORD playFlags) override {
        DSOUND_ENTER("IDirectSoundBuffer::Play");
        if (reserved != 0 || priority != 0) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        if (voice.lost) {
            return DSERR_BUFFERLOST;
        }
        // One voice per buffer: playing a playing buffer goes on from where it is.
        voice.playing = true;
        // Looping is set afresh by each Play, so playing a looping buffer again without
        // DSBPLAY_LOOPING ends the looping without moving the position.
        voice.looping = (playFlags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }

    HRESULT SetCurrentPosition(DWORD newPosition) override {
        DSOUND_ENTER("IDirectSoundBuffer::SetCurrentPosition");
        if (newPosition >= bufferBytes) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        if (voice.lost) {
            return DSERR_BUFFERLOST;
        }
        // The position is a frame number in the upper 32 bits and a fraction of a frame in the
        // lower 32. Division rounds down to a whole frame: byte 1003 with 4-byte frames becomes
        // frame 250, which PlayCursor reports as byte 1000.
        voice.position = static_cast<uint64_t>(newPosition / voice.blockAlign) << 32;
        return DS_OK;
    }

    HRESULT SetVolume(LONG volume) override {
        DSOUND_ENTER("IDirectSoundBuffer::SetVolume");
        if ((flags & DSBCAPS_CTRLVOLUME) == 0) {
            return DSERR_CONTROLUNAVAIL;
        }
        // Both ends are allowed, so -10000 and 0 are valid. A refused value leaves the voice's
        // volume as it was.
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        voice.volume = volume;
        return DS_OK;
    }

    HRESULT SetPan(LONG pan) override {
        DSOUND_ENTER("IDirectSoundBuffer::SetPan");
        if ((flags & DSBCAPS_CTRLPAN) == 0) {
            return DSERR_CONTROLUNAVAIL;
        }
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        voice.pan = pan;
        return DS_OK;
    }

    HRESULT SetFrequency(DWORD frequency) override {
        DSOUND_ENTER("IDirectSoundBuffer::SetFrequency");
        if ((flags & DSBCAPS_CTRLFREQUENCY) == 0) {
            return DSERR_CONTROLUNAVAIL;
        }
        // Zero stands for the rate the buffer was created with. It has to be replaced before the
        // range check, which would refuse it as below DSBFREQUENCY_MIN.
        if (frequency == DSBFREQUENCY_ORIGINAL) {
            frequency = format.nSamplesPerSec;
        }
        // Out of range fails and the buffer keeps the rate it had.
        if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) {
            return DSERR_INVALIDPARAM;
        }
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        voice.frequency = frequency;
        return DS_OK;
    }

    HRESULT Stop() override {
        DSOUND_ENTER("IDirectSoundBuffer::Stop");
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        voice.playing = false;  // the position stays where it was
        return DS_OK;
    }

    // On a buffer that is not lost this changes nothing and still succeeds. The memory is filled
    // in place, not reallocated, and the playing flag is left as it is found.
    HRESULT Restore() override {
        DSOUND_ENTER("IDirectSoundBuffer::Restore");
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        if (voice.lost) {
            // A lost buffer's memory is gone: it comes back silent and must be filled again.
            std::fill(voice.data.begin(), voice.data.end(), Silence());
            voice.lost = false;
            voice.position = 0;
        }
        return DS_OK;
    }

  private:
    // 8-bit PCM is unsigned with its middle at 0x80, while 16-bit PCM is signed with its middle at
    // zero. Filling 8-bit data with zeros would hold the wave at its lowest value.
    uint8_t Silence() const { return voice.bytesPerSample == 1 ? 0x80 : 0x00; }

    // Drops the fraction and turns frames into bytes, so the result is always on a frame boundary.
    // Callers hold VoiceMutex.
    DWORD PlayCursor() const { return static_cast<DWORD>(voice.position >> 32) * voice.blockAlign; }

    // The write cursor runs about 10 ms ahead of the play cursor while the buffer plays.
    DWORD WriteCursor(DWORD play) const {
        if (!voice.playing) {
            return play;
        }
        // At 44100 Hz with 4-byte frames this is 441 * 4 = 1764 bytes. The lowest rate, 100, still
        // gives one frame. The remainder below wraps the cursor, also when the lead is longer than
        // the buffer.
        const DWORD ahead = (voice.frequency / 100) * voice.blockAlign;
        return (play + ahead) % bufferBytes;
    }

    // Compares bytes with the space left after the pointer instead of adding them to it, so a huge
    // count cannot wrap round and pass. A pointer exactly at the end is accepted only with zero
    // bytes.
    bool IsRegion(LPVOID pointer, DWORD bytes) const {
        const uint8_t* begin = voice.data.data();
        const uint8_t* p = static_cast<const uint8_t*>(pointer);
        return p >= begin && p <= begin + bufferBytes && bytes <= static_cast<DWORD>(begin + bufferBytes - p);
    }

    // Null once the device has orphaned the buffer.
    DirectSoundDevice* owner;
    DWORD flags;
    // The size in whole frames, which may be less than the caller asked for. Every offset check
    // and cursor wrap uses this value.
    DWORD bufferBytes;
    WAVEFORMATEX format;
    // The mixer holds the address of this member from constructor to destructor, so the object
    // must stay where it was allocated.
    Voice voice;
};

// The device object: it creates buffers, remembers them, and passes the cooperative level on to
// them as audibility. It lives for as long as the mixer output acquired in DirectSoundCreate is
// needed.
class DirectSoundDevice final : public IDirectSound {
  public:
    DirectSoundDevice() = default;

    ~DirectSoundDevice() override {
        // Releasing DirectSound releases every buffer it made.
        std::vector<SoundBuffer*> remaining;
        // Moving the list aside leaves buffers empty, so nothing alters the list being walked.
        // Each buffer is deleted whatever references callers still hold.
        remaining.swap(buffers);
        for (SoundBuffer* buffer : remaining) {
            buffer->Orphan();
            delete buffer;
        }
        // Comes last, after the deletions have removed the voices from the mixer, and matches the
        // AcquireOutput in DirectSoundCreate.
        Mixer::Instance().ReleaseOutput();
    }

    void Forget(SoundBuffer* buffer) { std::erase(buffers, buffer); }

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IDirectSound || riid == UnknownIid) {
            AddRef();
            *object = static_cast<IDirectSound*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, IUnknown* outer) override {
        DSOUND_ENTER("IDirectSound::CreateSoundBuffer");
        if (buffer == nullptr || desc == nullptr) {
            return DSERR_INVALIDPARAM;
        }
        *buffer = nullptr;
        if (outer != nullptr) {
            return DSERR_NOAGGREGATION;
        }
        // The size is checked by value because the struct's size depends on the pointer width: 36
        // bytes with 4-byte pointers, 40 with 8-byte ones. The 20-byte form is enough, since
        // guid3DAlgorithm is never read.
        if (desc->dwSize != DSBUFFERDESC_SIZE && desc->dwSize != DSBUFFERDESC1_SIZE &&
            desc->dwSize != sizeof(DSBUFFERDESC)) {
            return DSERR_INVALIDPARAM;
        }
        if ((desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0) {
            // The engine never touches the primary buffer; the mixer owns the output format.
            return DSERR_UNSUPPORTED;
        }
        if ((desc->dwFlags & DSBCAPS_LOCHARDWARE) != 0) {
            return DSERR_UNSUPPORTED;  // every buffer here is mixed in software
        }
        if (desc->lpwfxFormat == nullptr || desc->dwBufferBytes < DSBSIZE_MIN ||
            desc->dwBufferBytes > DSBSIZE_MAX) {
            return DSERR_INVALIDPARAM;
        }
        // The format is read only after the null check above. A format that passes has a non-zero
        // nBlockAlign, which the SoundBuffer constructor divides by.
        if (!IsPlayableFormat(*desc->lpwfxFormat) || desc->dwBufferBytes < desc->lpwfxFormat->nBlockAlign) {
            return DSERR_BADFORMAT;
        }
        try {
            // A buffer made before any cooperative level is set starts inaudible, and
            // SetCooperativeLevel turns it on later.
            auto* made = new SoundBuffer(this, *desc, cooperativeLevel != 0);
            buffers.push_back(made);
            *buffer = made;
        } catch (const std::bad_alloc&) {
            return DSERR_OUTOFMEMORY;
        }
        return DS_OK;
    }

    HRESULT GetCaps(LPDSCAPS caps) override {
        DSOUND_ENTER("IDirectSound::GetCaps");
        if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) {
            return DSERR_INVALIDPARAM;
        }
        // Clears everything after dwSize, so the caller's size field survives and the fields not
        // set below, such as the hardware buffer counts, read as zero.
        std::memset(reinterpret_cast<uint8_t*>(caps) + sizeof(DWORD), 0, sizeof(DSCAPS) - sizeof(DWORD));
        caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                        DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                        DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
        caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
        caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
        caps->dwPrimaryBuffers = 1;
        return DS_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD level) override {
        DSOUND_ENTER("IDirectSound::SetCooperativeLevel");
        (void)window;  // focus reaches the mixer from the window layer, not through this handle
        // Level 0 is refused, so once a level has been stored the device cannot return to its
        // unset state.
        if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) {
            return DSERR_INVALIDPARAM;
        }
        if (level == DSSCL_WRITEPRIMARY) {
            return DSERR_UNSUPPORTED;  // nothing may write the mixer's own output
        }
        // Until a level is set DirectSound plays nothing that anyone hears.
        cooperativeLevel = level;
        for (SoundBuffer* buffer : buffers) {
            buffer->SetAudible(true);
        }
        return DS_OK;
    }

  private:
    static bool IsPlayableFormat(const WAVEFORMATEX& f) {
        // The frame size must agree with the other fields: 2 channels of 16 bits need nBlockAlign
        // = 2 * 16 / 8 = 4. nAvgBytesPerSec is not checked.
        return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) &&
               (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) && f.nSamplesPerSec >= DSBFREQUENCY_MIN &&
               f.nSamplesPerSec <= DSBFREQUENCY_MAX && f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
    }

    // Pointers to the living buffers, added by CreateSoundBuffer and removed by Forget.
    std::vector<SoundBuffer*> buffers;
    // Zero until SetCooperativeLevel succeeds, then one of DSSCL_NORMAL, DSSCL_PRIORITY or
    // DSSCL_EXCLUSIVE.
    DWORD cooperativeLevel = 0;
};

// Expects a description that CreateSoundBuffer has already checked, and copies the format, so the
// caller's structure need not outlive the call.
SoundBuffer::SoundBuffer(DirectSoundDevice* owner, const DSBUFFERDESC& desc, bool audible)
    : owner(owner), flags(desc.dwFlags), format(*desc.lpwfxFormat) {
    format.cbSize = 0;
    voice.channels = format.nChannels;
    // Must be set before the data is filled, because Silence reads it to choose the fill byte.
    voice.bytesPerSample = format.wBitsPerSample / 8;
    voice.blockAlign = format.nBlockAlign;
    // The buffer holds whole frames: a description with a partial frame at its end is cut back.
    voice.frames = desc.dwBufferBytes / format.nBlockAlign;
    // A request for 1003 bytes with 4-byte frames gives 250 frames and 1000 bytes.
    bufferBytes = voice.frames * format.nBlockAlign;
    voice.data.assign(bufferBytes, Silence());
    voice.frequency = format.nSamplesPerSec;
    voice.audible = audible;
    voice.keepsPlayingUnfocused = (flags & (DSBCAPS_GLOBALFOCUS | DSBCAPS_STICKYFOCUS)) != 0;
    std::lock_guard lock(Mixer::Instance().VoiceMutex());
    // Registration comes last, so the mixer never meets a half-filled voice.
    Mixer::Instance().AddVoice(&voice);
}

SoundBuffer::~SoundBuffer() {
    {
        // The voice leaves the mixer before its memory is freed. The inner block drops the lock
        // before the device's list is touched.
        std::lock_guard lock(Mixer::Instance().VoiceMutex());
        Mixer::Instance().RemoveVoice(&voice);
    }
    if (owner != nullptr) {
        owner->Forget(this);
    }
}

}  // namespace

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* directSound, IUnknown* outer) {
    // Asks only for an injected failure. A scheduled loss is not taken here and waits for a later
    // call on a device or buffer.
    if (auto failure = InjectedFailure("DirectSoundCreate")) {
        return *failure;
    }
    if (directSound == nullptr) {
        return DSERR_INVALIDPARAM;
    }
    *directSound = nullptr;
    if (outer != nullptr) {
        return DSERR_NOAGGREGATION;
    }
    if (device != nullptr) {
        return DSERR_NODRIVER;  // only the default device exists
    }
    // Taken only after the arguments have passed, so a refused call does not hold the output. The
    // device's destructor gives it back.
    if (!Mixer::Instance().AcquireOutput()) {
        return DSERR_NODRIVER;
    }
    *directSound = new DirectSoundDevice();
    return DS_OK;
}
