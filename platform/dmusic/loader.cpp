// The DirectMusic loader and MIDI segments: files found through the search directory and read with
// this layer's MIDI file reader. Every GetObject reads its file anew (there is no object cache).
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/crt/crt.h"
#include "platform/dmusic/dmusic_internal.h"
#include "platform/dmusic/segment.h"
#include "platform/host/host.h"
#include "platform/win32/win32_internal.h"

namespace dmusic_internal {
namespace {

// Turns an object description into a playable segment. GetObject checks the description, takes the
// bytes from the caller's memory or from a file, has ReadMidiFile parse them and wraps the
// resulting song in a MidiSegment. Relative file names depend on the directory stored by an
// earlier SetSearchDirectory call. The segment answers length and tempo from its constant song and
// keeps only the repeat count as a changeable setting. Many of the calls first ask the host
// whether they must fail.
constexpr IID UnknownIid = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// 64 MiB, or 67108864 bytes, inclusive; it bounds both files and memory images.
constexpr size_t LargestMidiFile = 64u << 20;

// An empty result means carry on. Callers test this before their arguments, so an injected failure
// leaves output parameters untouched.
std::optional<HRESULT> InjectedFailure(std::string_view call) {
    return host::CurrentHost().InjectedFailure(call);
}

// A colon in second place counts as absolute even with no slash after it, so "C:a.mid" does not
// get the search directory put in front.
bool IsAbsolute(const std::string& path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':'));
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1. Both checks come before the resize, so a bad or huge size never
    // reaches the allocation.
    if (size < 0 || static_cast<size_t>(size) > LargestMidiFile) {
        return false;
    }
    in.seekg(0);
    out.resize(static_cast<size_t>(size));
    // A short read fails, although out has been resized by then; an empty file succeeds with an
    // empty vector.
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), size)) || size == 0;
}

class Loader final : public IDirectMusicLoader {
  public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IDirectMusicLoader || riid == UnknownIid) {
            AddRef();
            *object = static_cast<IDirectMusicLoader*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT SetSearchDirectory(REFGUID objectClass, WCHAR* path, BOOL clearCache) override {
        (void)clearCache;  // nothing is cached
        if (auto failure = InjectedFailure("IDirectMusicLoader::SetSearchDirectory")) {
            return *failure;
        }
        if (path == nullptr) {
            return E_POINTER;
        }
        if (!(objectClass == GUID_DirectMusicAllTypes) && !(objectClass == CLSID_DirectMusicSegment)) {
            return S_OK;  // directories of classes this loader never loads change nothing
        }
        // Both accepted classes share this one string, so the latest call wins whichever class it
        // names.
        searchDirectory = win32_internal::Utf8OfWide(path, DMUS_MAX_FILENAME);
        return S_OK;
    }

    HRESULT GetObject(LPDMUS_OBJECTDESC desc, REFIID riid, LPVOID* object) override {
        if (auto failure = InjectedFailure("IDirectMusicLoader::GetObject")) {
            return *failure;
        }
        if (desc == nullptr || object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        // The size is only a check: the fields are read through this build's layout with either
        // value.
        if (desc->dwSize != DMUS_OBJECTDESC_SIZE && desc->dwSize != sizeof(DMUS_OBJECTDESC)) {
            return E_INVALIDARG;
        }
        if ((desc->dwValidData & DMUS_OBJ_CLASS) == 0 || !(desc->guidClass == CLSID_DirectMusicSegment)) {
            return E_INVALIDARG;  // only segments are loaded here
        }
        // Testing the interface before loading means a refusal has no segment to clean up.
        if (!(riid == IID_IDirectMusicSegment) && !(riid == IID_IDirectMusicSegment2) &&
            !(riid == UnknownIid)) {
            return E_NOINTERFACE;
        }
        std::vector<uint8_t> bytes;
        // Memory takes precedence when the description marks both memory and a file name as valid.
        if ((desc->dwValidData & DMUS_OBJ_MEMORY) != 0) {
            if (desc->pbMemData == nullptr || desc->llMemLength < 0 ||
                static_cast<uint64_t>(desc->llMemLength) > LargestMidiFile) {
                return E_INVALIDARG;
            }
            // The bytes are copied, so the segment does not depend on the caller's buffer
            // afterwards. A length of zero gets this far but fails in ReadMidiFile, so the result
            // is E_FAIL rather than E_INVALIDARG.
            bytes.assign(desc->pbMemData, desc->pbMemData + desc->llMemLength);
        } else if ((desc->dwValidData & (DMUS_OBJ_FILENAME | DMUS_OBJ_FULLPATH)) != 0) {
            if (!ReadWholeFile(PathOf(*desc), bytes)) {
                return E_FAIL;
            }
        } else {
            return E_INVALIDARG;
        }
        auto song = ReadMidiFile(bytes.data(), bytes.size());
        if (!song) {
            return E_FAIL;
        }
        // No AddRef follows: the reference the new segment starts with passes to the caller.
        auto* segment = new MidiSegment(std::make_shared<const MidiSong>(std::move(*song)));
        *object = static_cast<IDirectMusicSegment2*>(segment);
        return S_OK;
    }

  private:
    // A relative file name is taken inside the search directory; Windows names become Linux paths.
    std::string PathOf(const DMUS_OBJECTDESC& desc) const {
        const std::string name = win32_internal::Utf8OfWide(desc.wszFileName, DMUS_MAX_FILENAME);
        // DMUS_OBJ_FULLPATH bypasses the search directory even when the name itself looks
        // relative.
        if ((desc.dwValidData & DMUS_OBJ_FULLPATH) != 0 || IsAbsolute(name) || searchDirectory.empty()) {
            return crt::ResolvePath(name);
        }
        // Directory "data\music" and name "a.mid" give "data\music\a.mid", which ResolvePath then
        // translates.
        return crt::ResolvePath(searchDirectory + "\\" + name);
    }

    // UTF-8; while it is empty, relative names go to ResolvePath unchanged.
    std::string searchDirectory;
};

}  // namespace

HRESULT MidiSegment::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (riid == IID_IDirectMusicSegment || riid == IID_IDirectMusicSegment2 || riid == UnknownIid) {
        AddRef();
        *object = static_cast<IDirectMusicSegment2*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// The length is in music ticks and covers one pass without repeats. It is where the longest track
// ends, which may lie after its last note: four quarter notes make 3072.
HRESULT MidiSegment::GetLength(MUSIC_TIME* length) {
    if (length == nullptr) {
        return E_POINTER;
    }
    *length = song->length;
    return S_OK;
}

HRESULT MidiSegment::SetRepeats(DWORD newRepeats) {
    if (auto failure = InjectedFailure("IDirectMusicSegment::SetRepeats")) {
        return *failure;
    }
    // Any value is stored as it is, including DMUS_SEG_REPEAT_INFINITE.
    repeats = newRepeats;
    return S_OK;
}

HRESULT MidiSegment::GetRepeats(DWORD* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = repeats;
    return S_OK;
}

HRESULT MidiSegment::GetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, MUSIC_TIME* next,
                              void* param) {
    (void)groupBits;
    (void)index;
    if (auto failure = InjectedFailure("IDirectMusicSegment::GetParam")) {
        return *failure;
    }
    if (!(type == GUID_TempoParam)) {
        return E_NOTIMPL;  // the only parameter a MIDI segment answers here is its tempo
    }
    if (param == nullptr) {
        return E_POINTER;
    }
    // TempoAt reports the next change as an absolute tick, or 0 for none, while next is relative.
    // Asked at 768 with a change at 3072, the caller gets 2304.
    int32_t change = 0;
    auto* tempo = static_cast<DMUS_TEMPO_PARAM*>(param);
    tempo->dblTempo = song->TempoAt(time, &change);
    // Stays 0 wherever the tempo in force began.
    tempo->mtTime = 0;
    if (next != nullptr) {
        *next = change == 0 ? 0 : change - time;
    }
    return S_OK;
}

// param is read only for GUID_Download, where it must be the performance's IUnknown pointer, since
// the cast from void* cannot check it.
HRESULT MidiSegment::SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* param) {
    (void)groupBits;
    (void)index;
    (void)time;
    if (type == GUID_StandardMIDIFile) {
        if (auto failure = InjectedFailure("IDirectMusicSegment::SetParam(GUID_StandardMIDIFile)")) {
            return *failure;
        }
        return S_OK;  // the segment is a MIDI file already
    }
    if (type == GUID_Download) {
        if (auto failure = InjectedFailure("IDirectMusicSegment::SetParam(GUID_Download)")) {
            return *failure;
        }
        // The instruments live in the synthesiser's SoundFont: a download needs a performance with a port.
        if (!PerformanceHasPort(static_cast<IUnknown*>(param))) {
            return E_FAIL;
        }
        return S_OK;
    }
    // Download only checks for a port and loads nothing, so there is nothing to undo and no
    // performance is needed.
    if (type == GUID_Unload) {
        if (auto failure = InjectedFailure("IDirectMusicSegment::SetParam(GUID_Unload)")) {
            return *failure;
        }
        return S_OK;
    }
    return E_NOTIMPL;
}

// QueryInterface adds the caller's reference and Release drops the one from creation. The count
// goes 1, 2, 1 on success; for an unsupported interface it goes from 1 to 0, which frees the
// loader and leaves *object null.
HRESULT CreateLoader(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    auto* loader = new Loader();
    const HRESULT result = loader->QueryInterface(riid, object);
    loader->Release();
    return result;
}

}  // namespace dmusic_internal
