/*
 * Win32 file-mapping calls backed by the device's FileMappings component. CreateFileMapping makes
 * an unnamed or named FileMapping kernel object and gives the calling process a handle to it.
 * MapViewOfFile resolves that handle and asks FileMappings for a view, and UnmapViewOfFile hands
 * the view back; each sets the last error.
 */
#include "platform/include/storage/MappingApi.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideCrt.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"
#include "platform/storage/FileMappings.h"

using namespace kivo;

namespace {

FileMappings& mappings()
{
    return Device::current().component<FileMappings>();
}

HANDLE fail_null(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

} // namespace

HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD, DWORD size_high, DWORD size_low, LPCWSTR name)
{
    auto& device = Device::current();
    if (file != INVALID_HANDLE_VALUE) {
        // FIXME: mappings of files are not kept; every program maps the page file.
        device.write_debug(u"CreateFileMapping: mappings of files are not supported\r\n");
        return fail_null(ERROR_NOT_SUPPORTED);
    }
    // The size is built from two halves: a high part of 1 with a low part of 0 gives 4 GiB.
    uint64_t size = (static_cast<uint64_t>(size_high) << 32) | size_low;
    if (size == 0)
        return fail_null(ERROR_INVALID_PARAMETER);
    // A failure planned in FileMappings ends the call before anything is made.
    if (DWORD error = mappings().create_failure())
        return fail_null(error);
    std::shared_ptr<KernelObject> object;
    bool existed = false;
    auto make = [size]() -> std::shared_ptr<KernelObject> { return std::make_shared<FileMapping>(static_cast<size_t>(size)); };
    // An empty name is treated like no name and makes a new, unnamed mapping.
    if (name && *name) {
        if (wcslen(name) > MAX_PATH)
            return fail_null(ERROR_INVALID_PARAMETER);
        object = device.named_objects().find_or_create(name, make, existed);
        // A name already taken by another kind of object gives ERROR_INVALID_HANDLE.
        if (!std::dynamic_pointer_cast<FileMapping>(object))
            return fail_null(ERROR_INVALID_HANDLE);
    } else {
        object = make();
    }
    HANDLE handle = device.handles().insert(std::move(object), SimThread::current()->process());
    // Reusing a named mapping returns a valid handle while still setting ERROR_ALREADY_EXISTS.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

LPVOID MapViewOfFile(HANDLE handle, DWORD, DWORD offset_high, DWORD offset_low, SIZE_T bytes)
{
    // The handle must be the calling process's and must refer to a FileMapping.
    auto mapping = Device::current().handles().resolve_as<FileMapping>(handle, SimThread::current()->process());
    if (!mapping)
        return fail_null(ERROR_INVALID_HANDLE);
    DWORD error = 0;
    // The offset is joined from its halves the same way as the size.
    void* view = mappings().map(std::move(mapping), (static_cast<uint64_t>(offset_high) << 32) | offset_low, bytes, error);
    SetLastError(error);
    return view;
}

BOOL UnmapViewOfFile(LPCVOID address)
{
    DWORD error = mappings().unmap(address);
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}
