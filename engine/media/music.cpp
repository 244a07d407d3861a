// MusicQ: loading MIDI files into DirectMusic segments and MP3/WMA files into DirectShow graphs, the
// curve messages through which MIDI volume and pitch move smoothly, and the object's lifetime.
#include "engine/media/music.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/com/com.h"
#include "platform/crt/crt.h"
#include "platform/win32/kernel.h"

namespace {

// Turns a music file into something the engine can play, choosing one of two back ends by the file
// name's extension. The MIDI path asks the engine's loader for a segment, prepares it for the
// performance and registers the object once; the other path builds a filter graph and renders the
// file into it. Both empty the object through Unload before building anything new, and Unload also
// resets the kind, so the kind is set after it. Loader, performance and window all belong to the
// global engine object, and a null performance is how the destructor recognises that shut-down has
// happened.
constexpr int PathCapacity = 260;
constexpr DWORD AllGroups = 0xFFFFFFFF;
constexpr DWORD TempoGroups = 0xFFFF;
constexpr BYTE ChannelVolumeController = 7;
constexpr DWORD CurveGroups = 0x0FFFFFFF;  // every group but the top four bits

// Shared by every music object: each curve message carries the next value.
uint32_t curveCounter = 0;

// The length of -1 makes the conversion include the terminator, so the text and its zero must fit
// in PathCapacity characters. If they do not, the result is an empty string, not a shortened path.
// The destination must have room for PathCapacity wide characters.
bool Widen(const char* text, WCHAR* wide) {
    const int made = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, -1, wide, PathCapacity);
    if (made <= 0) {
        wide[0] = 0;
        return false;
    }
    wide[PathCapacity - 1] = 0;
    return true;
}

bool SameIgnoringCase(const char* a, const char* b) {
    return crt::stricmp(a, b) == 0;
}

// Takes the pointer by reference so the caller's own member is nulled; a second call on it then
// does nothing.
template <typename Interface>
void ReleaseAndNull(Interface*& face) {
    if (face != nullptr) {
        face->Release();
        face = nullptr;
    }
}

}  // namespace

// The pointers must be null before Unload runs, because it releases any that are not.
MusicQ::MusicQ()
    : kind(KindNone),
      repeatsLeft(0),
      graphBuilder(nullptr),
      mediaControl(nullptr),
      mediaPosition(nullptr),
      basicAudio(nullptr),
      mediaEvent(nullptr),
      segment(nullptr),
      tempo{},
      registered(false),
      volume(0.0f),
      playState(0) {
    Unload();
}

MusicQ::~MusicQ() {
    Tesmar.UnregisterMusic(this);
    if (Tesmar.GetMusicPerformance() == nullptr) {
        // Shut-down has closed DirectMusic (and unloaded the registered segments); what is left here
        // belongs to nobody else, so it goes without touching the engine.
        ReleaseGraph();
        // Released directly and not through Unload, which would first send an unload request
        // naming a performance that no longer exists.
        ReleaseAndNull(segment);
        if (Tesmar.currentMusic == this) {
            Tesmar.currentMusic = nullptr;
        }
        return;
    }
    // Playback is stopped while the segment or graph still exists; Unload releases them further
    // down.
    if (Tesmar.IsMusicPlaying(this)) {
        Tesmar.PlayMusic(nullptr, 0, 1.0f, 0.0f, 1.0f, 1.0f);
        Tesmar.WarningBox(
            "A MusicQ object was deleted while it was still playing. Consider replacing code like:\n\n  "
            "MusicQ m;\n  m.Load(\"file.mp3\");\n  Tesmar.PlayMusic(&m);\n\nwith code like:\n\n  MusicQ* m = "
            "new MusicQ;\n  m->Load(\"file.mp3\");\n  Tesmar.PlayMusic(m);");
    }
    // A piece that ended stays current: the engine must not keep pointing at it.
    if (Tesmar.currentMusic == this) {
        Tesmar.currentMusic = nullptr;
    }
    Unload();
}

// The extension starts at the last dot, so "theme.v2.MP3" counts as .MP3. A name without a dot, or
// with another extension, is logged and shown in an error box, and whatever was loaded before
// stays loaded.
bool MusicQ::Load(const char* path) {
    const char* extension = std::strrchr(path, '.');
    if (extension != nullptr) {
        if (SameIgnoringCase(extension, ".MID") || SameIgnoringCase(extension, ".MIDI")) {
            return LoadMidi(path);
        }
        if (SameIgnoringCase(extension, ".MP3") || SameIgnoringCase(extension, ".WMA")) {
            return LoadMedia(path);
        }
    }
    char text[PathCapacity + 200];
    std::snprintf(text, sizeof text,
                  "Did not load %s because it does not appear to be in a supported music format. If it is a "
                  "MIDI or MP3 file, make sure it has the proper .mid or .mp3 filename extension.",
                  path);
    DebugOutput.WriteLine(text);
    Tesmar.ErrorBox(text);
    return false;
}

bool MusicQ::LoadMidi(const char* path) {
    Unload();
    // Set before the first step that can fail, so the early returns below also leave a MIDI object
    // without a segment.
    kind = KindMidi;
    char directory[PathCapacity] = {};
    if (GetCurrentDirectoryA(PathCapacity, directory) == 0) {
        return false;
    }
    WCHAR wideDirectory[PathCapacity] = {};
    Widen(directory, wideDirectory);
    IDirectMusicLoader* loader = Tesmar.GetMusicLoader();
    if (loader == nullptr) {
        return false;
    }
    // The file name is resolved against this directory, so a relative path is looked up from the
    // process's current directory at the time of the load.
    if (FAILED(loader->SetSearchDirectory(GUID_DirectMusicAllTypes, wideDirectory, FALSE))) {
        return false;
    }
    DMUS_OBJECTDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DMUS_OBJECTDESC_SIZE;
    desc.guidClass = CLSID_DirectMusicSegment;
    Widen(path, desc.wszFileName);
    // DirectMusic reads only the descriptor fields flagged here, so the class and the file name
    // both need their bit.
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
    if (FAILED(loader->GetObject(&desc, IID_IDirectMusicSegment2, reinterpret_cast<LPVOID*>(&segment)))) {
        segment = nullptr;
        return FailMidiLoad();
    }
    IDirectMusicPerformance2* performance = Tesmar.GetMusicPerformance();
    // The order matters: the segment is marked as a standard MIDI file first, so that the download
    // which follows picks its instruments on that basis.
    if (FAILED(segment->SetParam(GUID_StandardMIDIFile, AllGroups, 0, 0, performance)) ||
        FAILED(segment->SetParam(GUID_Download, AllGroups, 0, 0, performance))) {
        return FailMidiLoad();
    }
    // The result is not checked, so a segment that reports no tempo still loads.
    segment->GetParam(GUID_TempoParam, TempoGroups, 0, 0, nullptr, &tempo);
    // Unload leaves this flag alone, so loading a second file into the same object does not
    // register it twice.
    if (!registered) {
        Tesmar.RegisterMusic(this);
        registered = true;
    }
    return true;
}

// A MIDI load that failed leaves no segment but stays a MIDI object, so that playing it shows the
// not-loaded box instead of staying silent without a word (a missing file fails here too).
bool MusicQ::FailMidiLoad() {
    Unload();
    // Unload has just reset the kind to KindNone, so this assignment has to come after it.
    kind = KindMidi;
    return false;
}

bool MusicQ::LoadMedia(const char* path) {
    // Without DirectShow the call ends before anything is unloaded, so the previous piece
    // survives. Once CreateGraph runs, that piece is gone even if the load fails.
    if (!Tesmar.HasDirectShow()) {
        return false;
    }
    if (!CreateGraph()) {
        return false;
    }
    kind = KindMedia;
    WCHAR widePath[PathCapacity] = {};
    Widen(path, widePath);
    if (FAILED(graphBuilder->RenderFile(widePath, nullptr))) {
        char line[PathCapacity + 64];
        std::snprintf(line, sizeof line, "MusicQ: Failed to render (load) the file %s.", path);
        DebugOutput.WriteLine(line);
        return false;
    }
    return true;
}

// Interfaces obtained before a failing step stay in their members until the next Unload or the
// destructor releases them.
bool MusicQ::CreateGraph() {
    Unload();
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<LPVOID*>(&graphBuilder)))) {
        graphBuilder = nullptr;
        DebugOutput.WriteLine("WinDX: Failed to create graph builder.");
        return false;
    }
    struct Query {
        const IID& iid;
        void** face;
        const char* failure;
    };
    // Each row pairs an interface with the member that receives it and the line logged if the
    // graph lacks it. The first failure ends the loop.
    const Query queries[] = {
        {IID_IMediaControl, reinterpret_cast<void**>(&mediaControl),
         "WinDX: Failed to create media control."},
        {IID_IMediaPosition, reinterpret_cast<void**>(&mediaPosition),
         "WinDX: Failed to create media position."},
        {IID_IMediaEventEx, reinterpret_cast<void**>(&mediaEvent),
         "WinDX: Failed to create media event extender."},
        {IID_IBasicAudio, reinterpret_cast<void**>(&basicAudio),
         "WinDX: Failed to create basic audio modifier."},
    };
    for (const Query& query : queries) {
        if (FAILED(graphBuilder->QueryInterface(query.iid, query.face))) {
            *query.face = nullptr;
            DebugOutput.WriteLine(query.failure);
            return false;
        }
    }
    if (FAILED(mediaEvent->SetNotifyWindow(reinterpret_cast<OAHWND>(Tesmar.GetWindowHandle()), EventMessage,
                                           0))) {
        DebugOutput.WriteLine("WinDX: Failed to set music notify callback.");
        return false;
    }
    return true;
}

// Each member holds its own COM reference, so all of them must be released before the graph can go
// away.
void MusicQ::ReleaseGraph() {
    ReleaseAndNull(graphBuilder);
    ReleaseAndNull(mediaControl);
    ReleaseAndNull(mediaPosition);
    ReleaseAndNull(basicAudio);
    ReleaseAndNull(mediaEvent);
}

// The instruments are unloaded through the segment, so that request comes before its release.
// Volume, play state, tempo and registration are kept. Calling it on an empty object is harmless.
MusicQ& MusicQ::Unload() {
    if (segment != nullptr) {
        segment->SetParam(GUID_Unload, AllGroups, 0, 0, Tesmar.GetMusicPerformance());
        ReleaseAndNull(segment);
    }
    ReleaseGraph();
    repeatsLeft = 0;
    kind = KindNone;
    return *this;
}

// Queues a single message and returns; the performance itself moves the value over the duration.
// Objects that are not MIDI are ignored.
void MusicQ::SendVolumeCurve(int duration, int endValue, int curveType, int curveShape, int startValue) {
    IDirectMusicPerformance2* performance = Tesmar.GetMusicPerformance();
    if (kind != KindMidi || performance == nullptr) {
        return;
    }
    DMUS_PMSG* message = nullptr;
    if (FAILED(performance->AllocPMsg(DMUS_CURVE_PMSG_SIZE, &message)) || message == nullptr) {
        return;
    }
    auto* curve = static_cast<DMUS_CURVE_PMSG*>(message);
    std::memset(curve, 0, sizeof *curve);
    curve->dwSize = DMUS_CURVE_PMSG_SIZE;
    // Time 0 on the reference clock has already passed, so the curve is due at once.
    curve->rtTime = 0;
    curve->dwFlags = DMUS_PMSGF_REFTIME | DMUS_PMSGF_LOCKTOREFTIME;
    // One broadcast message reaches every channel of the performance, so no loop over channels is
    // needed.
    curve->dwPChannel = DMUS_PCHANNEL_BROADCAST_PERFORMANCE;
    curve->dwType = DMUS_PMSGT_CURVE;
    curve->dwGroupID = CurveGroups;
    curve->mtDuration = duration;
    curve->nEndValue = static_cast<short>(endValue);
    curve->bType = static_cast<BYTE>(curveType);
    curve->bCurveShape = static_cast<BYTE>(curveShape);
    // Read for control-change curves; a pitch-bend curve ignores it.
    curve->bCCData = ChannelVolumeController;
    // A start of -1 means the present level: -1 to 0 fades out from wherever the music is, while 0
    // to 127 fades in from silence.
    if (startValue == -1) {
        curve->bFlags = DMUS_CURVE_START_FROM_CURRENT;
    } else {
        curve->bFlags = 0;
        curve->nStartValue = static_cast<short>(startValue);
    }
    // The field has 16 bits, so the value wraps: counter 65535 is followed by 0 again.
    curve->wMergeIndex = static_cast<WORD>(curveCounter & 0xFFFF);
    ++curveCounter;
    // A message the performance did not take is still ours to free.
    if (FAILED(performance->SendPMsg(curve))) {
        performance->FreePMsg(curve);
    }
}
