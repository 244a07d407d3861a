// Windows global memory blocks, fixed and moveable, kept in a table so that a freed or unknown
// handle is refused rather than followed.
#include "platform/win32/global_memory.h"

#include "platform/host/host.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

struct Block {
    uint8_t* bytes = nullptr;
    SIZE_T size = 0;
    bool moveable = false;
    int locks = 0;
};

// Larger than any file the engine streams; keeps a wild size from reaching the allocator.
constexpr SIZE_T maximumBlock = SIZE_T{1} << 31;

// Never destroyed: game globals may still free blocks after main returns.
std::unordered_map<uintptr_t, Block>& Blocks() {
    static auto* blocks = new std::unordered_map<uintptr_t, Block>();
    return *blocks;
}

Block* Find(HGLOBAL memory) {
    auto& blocks = Blocks();
    const auto found = blocks.find(reinterpret_cast<uintptr_t>(memory));
    return found != blocks.end() ? &found->second : nullptr;
}

uint8_t* Allocate(SIZE_T bytes, bool zeroed) {
    // At least one byte, so that every block has an address of its own.
    const SIZE_T size = bytes == 0 ? 1 : bytes;
    return static_cast<uint8_t*>(zeroed ? std::calloc(size, 1) : std::malloc(size));
}

// Moveable blocks are named by a heap address of their own, distinct from every block's bytes.
uintptr_t NewMoveableHandle() {
    return reinterpret_cast<uintptr_t>(new char);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (host::CurrentHost().InjectedFailure("GlobalAlloc") || bytes > maximumBlock) {
        return nullptr;
    }
    uint8_t* data = Allocate(bytes, (flags & GMEM_ZEROINIT) != 0);
    if (data == nullptr) {
        return nullptr;
    }
    const bool moveable = (flags & GMEM_MOVEABLE) != 0;
    const uintptr_t handle = moveable ? NewMoveableHandle() : reinterpret_cast<uintptr_t>(data);
    Blocks()[handle] = Block{data, bytes, moveable, 0};
    return reinterpret_cast<HGLOBAL>(handle);  // NOLINT(performance-no-int-to-ptr): an address kept as a key
}

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags) {
    Block* block = Find(memory);
    if (block == nullptr || bytes > maximumBlock) {
        return nullptr;
    }
    if (bytes <= block->size) {
        block->size = bytes;
        return memory;
    }
    // Growing means new bytes: a fixed block may move only when the caller allows it.
    if (!block->moveable && (flags & GMEM_MOVEABLE) == 0) {
        return nullptr;
    }
    if (block->moveable && block->locks > 0) {
        return nullptr;
    }
    uint8_t* data = Allocate(bytes, false);
    if (data == nullptr) {
        return nullptr;
    }
    std::memcpy(data, block->bytes, block->size);
    if ((flags & GMEM_ZEROINIT) != 0) {
        std::memset(data + block->size, 0, bytes - block->size);
    }
    std::free(block->bytes);
    block->bytes = data;
    block->size = bytes;
    if (block->moveable) {
        return memory;
    }
    Block moved = *block;
    Blocks().erase(reinterpret_cast<uintptr_t>(memory));
    Blocks()[reinterpret_cast<uintptr_t>(data)] = moved;
    return reinterpret_cast<HGLOBAL>(data);
}

LPVOID GlobalLock(HGLOBAL memory) {
    Block* block = Find(memory);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->locks;
    return block->bytes;
}

BOOL GlobalUnlock(HGLOBAL memory) {
    Block* block = Find(memory);
    if (block == nullptr || block->locks == 0) {
        return FALSE;
    }
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

SIZE_T GlobalSize(HGLOBAL memory) {
    const Block* block = Find(memory);
    return block != nullptr ? block->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
    Block* block = Find(memory);
    if (block == nullptr) {
        return memory;
    }
    std::free(block->bytes);
    const bool moveable = block->moveable;
    Blocks().erase(reinterpret_cast<uintptr_t>(memory));
    if (moveable) {
        delete reinterpret_cast<char*>(memory);
    }
    return nullptr;
}
