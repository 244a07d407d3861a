// IStream over a global memory block: reads, writes that grow the block, seeking and its size.
#include <algorithm>
#include <cstring>

#include "platform/com/com.h"

namespace {

// Implements stream calls directly on a global memory block, whose own size serves as the stream's
// length. Read, Write and CopyTo start at a shared byte position and advance it, while Seek sets
// it, even beyond the end. Write and SetSize change the block through Resize, which may replace
// the handle, so a pointer from an earlier lock must not be kept across it. CreateStreamOnHGlobal
// validates or allocates the block before constructing the stream, and the destructor frees it if
// the stream was given that duty.
class HGlobalStream : public IStream {
  public:
    HGlobalStream(HGLOBAL memory, bool deleteOnRelease) : memory(memory), deleteOnRelease(deleteOnRelease) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            // The caller receives a reference of its own and has to release it.
            AddRef();
            *object = static_cast<IStream*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT Read(void* buffer, ULONG bytes, ULONG* read) override {
        if (buffer == nullptr && bytes > 0) {
            return STG_E_INVALIDPOINTER;
        }
        const uint64_t size = GlobalSize(memory);
        // A position beyond the end yields 0 here; the unsigned subtraction would otherwise wrap
        // to a huge count. With size 10, position 8 and 4 bytes asked, 2 are copied and the result
        // is S_FALSE.
        const uint64_t count = position >= size ? 0 : std::min<uint64_t>(bytes, size - position);
        if (count > 0) {
            const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
            std::memcpy(buffer, data + position, static_cast<size_t>(count));
            GlobalUnlock(memory);
            position += count;
        }
        if (read != nullptr) {
            *read = static_cast<ULONG>(count);
        }
        // A short read is a success code, so callers must compare the count or test for S_FALSE to
        // notice the end. Asking for 0 bytes gives S_OK even there.
        return count == bytes ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG bytes, ULONG* written) override {
        // Zeroed first, so that the failure returns report nothing written.
        if (written != nullptr) {
            *written = 0;
        }
        if (buffer == nullptr && bytes > 0) {
            return STG_E_INVALIDPOINTER;
        }
        // Writing 4 bytes at position 8 of a 10-byte block grows it to 12. If an earlier Seek went
        // beyond the end, the gap is filled with zeros by Resize. A failed growth leaves the
        // position unchanged.
        const uint64_t end = position + bytes;
        if (end > GlobalSize(memory) && !Resize(end)) {
            return STG_E_MEDIUMFULL;
        }
        if (bytes > 0) {
            // The lock comes after Resize, since growing may move the block.
            auto* data = static_cast<uint8_t*>(GlobalLock(memory));
            std::memcpy(data + position, buffer, bytes);
            GlobalUnlock(memory);
        }
        position = end;
        if (written != nullptr) {
            *written = bytes;
        }
        return S_OK;
    }

    // The move is signed and relative to the chosen origin: -4 from the end of 100 bytes gives 96.
    // A target before the start is refused and the position kept. A target beyond the end is
    // accepted without growing the block; a later write does that.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        int64_t base = 0;
        switch (origin) {
            case STREAM_SEEK_SET:
                break;
            case STREAM_SEEK_CUR:
                base = static_cast<int64_t>(position);
                break;
            case STREAM_SEEK_END:
                base = static_cast<int64_t>(GlobalSize(memory));
                break;
            default:
                return STG_E_INVALIDFUNCTION;
        }
        const int64_t target = base + move.QuadPart;
        if (target < 0) {
            return STG_E_INVALIDFUNCTION;
        }
        position = static_cast<uint64_t>(target);
        if (newPosition != nullptr) {
            newPosition->QuadPart = position;
        }
        return S_OK;
    }

    // The position is not adjusted, so after shrinking it may lie beyond the end, where Read
    // returns 0 bytes.
    HRESULT SetSize(ULARGE_INTEGER newSize) override {
        return Resize(newSize.QuadPart) ? S_OK : STG_E_MEDIUMFULL;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER bytes, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override {
        if (target == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        const uint64_t size = GlobalSize(memory);
        // The request is limited to what remains, so an oversized count copies the rest: size 10,
        // position 4 and 100 bytes asked give 6.
        const uint64_t count = position >= size ? 0 : std::min<uint64_t>(bytes.QuadPart, size - position);
        const auto* data = static_cast<const uint8_t*>(GlobalLock(memory));
        // Starts at 0 so that a target which fails without setting it is reported as having
        // written nothing.
        ULONG done = 0;
        const HRESULT result = target->Write(data + position, static_cast<ULONG>(count), &done);
        GlobalUnlock(memory);
        position += count;
        if (read != nullptr) {
            read->QuadPart = count;
        }
        if (written != nullptr) {
            written->QuadPart = done;
        }
        return result;
    }

    // Writes land in the block at once, so a commit has nothing left to flush.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    // The cleared structure leaves the name null whatever the flags ask for, so the caller has no
    // string to free.
    HRESULT Stat(STATSTG* statistics, DWORD) override {
        if (statistics == nullptr) {
            return STG_E_INVALIDPOINTER;
        }
        *statistics = STATSTG{};
        statistics->type = STGTY_STREAM;
        statistics->cbSize.QuadPart = GlobalSize(memory);
        return S_OK;
    }

    // A clone would share the block yet outlive this stream's ownership of it.
    HRESULT Clone(IStream** copy) override {
        if (copy != nullptr) {
            *copy = nullptr;
        }
        return E_NOTIMPL;
    }

  protected:
    ~HGlobalStream() override {
        // memory holds the handle from the latest successful Resize, which is the one that must be
        // freed.
        if (deleteOnRelease) {
            GlobalFree(memory);
        }
    }

  private:
    bool Resize(uint64_t size) {
        // The limit is 2147483648 bytes, itself still allowed. It is checked before the cast,
        // which could cut the value where SIZE_T has 32 bits.
        if (size > (uint64_t{1} << 31)) {
            return false;
        }
        const HGLOBAL resized =
            GlobalReAlloc(memory, static_cast<SIZE_T>(size), GMEM_MOVEABLE | GMEM_ZEROINIT);
        // A failed reallocation leaves the old block valid, so the field is replaced only on
        // success and the stream stays usable.
        if (resized == nullptr) {
            return false;
        }
        memory = resized;
        return true;
    }

    HGLOBAL memory;
    bool deleteOnRelease;
    // Seek refuses negative targets, so this is a true offset, but it may exceed the block's size.
    uint64_t position = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, LPSTREAM* stream) {
    if (stream == nullptr) {
        return E_INVALIDARG;
    }
    *stream = nullptr;
    if (memory == nullptr) {
        // The new block starts empty, so the stream's length is 0 until a write or SetSize grows
        // it.
        memory = GlobalAlloc(GMEM_MOVEABLE, 0);
        if (memory == nullptr) {
            return E_OUTOFMEMORY;
        }
    } else if (GlobalLock(memory) == nullptr) {
        return E_INVALIDARG;
    } else {
        // The lock served only to test the handle and is balanced here; the stream takes its own
        // around each copy.
        GlobalUnlock(memory);
    }
    *stream = new HGlobalStream(memory, deleteOnRelease != FALSE);
    return S_OK;
}
