#pragma once

// Movable global memory and streams over it, as the programs hand a file read into memory to the
// imaging components: GlobalAlloc, GlobalLock, read into it, GlobalUnlock, CreateStreamOnHGlobal.

#include "platform/include/com/ComObject.h"
#include "platform/include/com/ComTypes.h"

// Movable blocks only: the handle is not an address, GlobalLock gives the memory.
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A movable block of the calling process, freed when the process ends; null with
// ERROR_INVALID_PARAMETER for a fixed block and ERROR_NOT_ENOUGH_MEMORY when there is no room.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's memory, which never moves while the block lives; each lock is balanced by an unlock.
LPVOID GlobalLock(HGLOBAL);
// Non-zero while locks remain; 0 with ERROR_SUCCESS when the last one went, 0 with
// ERROR_NOT_LOCKED when there was none.
BOOL GlobalUnlock(HGLOBAL);
// Null when it freed the block, the handle with ERROR_INVALID_HANDLE when it did not.
HGLOBAL GlobalFree(HGLOBAL);

enum STREAM_SEEK {
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2,
};

struct ISequentialStream : IUnknown {
    // S_OK with the bytes there were; fewer than asked at the end.
    virtual HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG bytes, ULONG* read) = 0;
};

struct IStream : ISequentialStream {
    virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) = 0;
};
using LPSTREAM = IStream*;

inline constexpr IID IID_ISequentialStream = kivo::guid("{0C733A30-2A1C-11CE-ADE5-00AA0044773D}");
inline constexpr IID IID_IStream = kivo::guid("{0000000C-0000-0000-C000-000000000046}");
KIVO_INTERFACE_ID(ISequentialStream, IID_ISequentialStream);
KIVO_INTERFACE_ID(IStream, IID_IStream);

// A stream reading a movable block of the calling process from its start; with
// `delete_on_release` the last Release frees the block. E_INVALIDARG for anything but a live
// block of the process.
HRESULT CreateStreamOnHGlobal(HGLOBAL, BOOL delete_on_release, LPSTREAM* stream);
