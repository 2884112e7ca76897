#include "platform/include/com/StreamApi.h"

#include "platform/com/GlobalMemory.h"
#include "platform/com/HGlobalStream.h"
#include "platform/include/kernel/Errors.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

using namespace kivo;

namespace {

GlobalMemory& blocks()
{
    return Device::current().component<GlobalMemory>();
}

DWORD calling_process()
{
    Device::current();
    return SimThread::current()->process().id();
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes)
{
    if ((flags & GMEM_MOVEABLE) == 0 || (flags & ~GHND) != 0) {
        // Fixed global blocks are refused: programs take fixed memory with LocalAlloc.
        Device::current().write_debug(format_wide(u"GlobalAlloc: flags 0x%x are not supported\r\n", flags));
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HGLOBAL block = blocks().allocate(calling_process(), bytes);
    if (!block)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

LPVOID GlobalLock(HGLOBAL block)
{
    void* memory = blocks().lock(calling_process(), block);
    if (!memory)
        SetLastError(ERROR_INVALID_HANDLE);
    return memory;
}

BOOL GlobalUnlock(HGLOBAL block)
{
    auto left = blocks().unlock(calling_process(), block);
    if (!left) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (*left == 0)
        SetLastError(ERROR_SUCCESS);
    return *left != 0;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (!block || blocks().free(calling_process(), block))
        return nullptr;
    SetLastError(ERROR_INVALID_HANDLE);
    return block;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL block, BOOL delete_on_release, LPSTREAM* stream)
{
    if (!stream)
        return E_POINTER;
    *stream = nullptr;
    DWORD process = calling_process();
    auto memory = blocks().bytes(process, block);
    if (!memory)
        return E_INVALIDARG;
    *stream = new HGlobalStream(blocks(), process, block, std::move(memory), delete_on_release != FALSE);
    return S_OK;
}
