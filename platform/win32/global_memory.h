// Windows global memory: the blocks behind picture streams (CreateStreamOnHGlobal).
//
// A GMEM_FIXED block's handle is the address of its bytes, as on Windows, so code may use either
// the handle or GlobalLock's result; a GMEM_MOVEABLE block's handle must be locked to be used.
#pragma once

#include <cstddef>

#include "platform/win32/windows_types.h"

using SIZE_T = size_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Null when the memory cannot be had.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// A fixed block moves only when GMEM_MOVEABLE allows it; the handle that comes back replaces the old.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
LPVOID GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);   // TRUE while the block is still locked
SIZE_T GlobalSize(HGLOBAL memory);   // 0 for a handle that names no block
HGLOBAL GlobalFree(HGLOBAL memory);  // null on success, else the handle
