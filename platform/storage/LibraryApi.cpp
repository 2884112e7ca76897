/*
 * Win32 library calls for the device's programs; each one passes to the current device's
 * LibraryLoader and then sets the last error from the loader's answer.
 */
#include "platform/include/storage/LibraryApi.h"

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/storage/LibraryLoader.h"

using namespace kivo;

namespace {

LibraryLoader& loader()
{
    return Device::current().component<LibraryLoader>();
}

} // namespace

HMODULE LoadLibrary(LPCWSTR file_name)
{
    // A null name never reaches the loader, so the last error is left as ERROR_INVALID_PARAMETER.
    DWORD error = ERROR_INVALID_PARAMETER;
    HMODULE module = file_name ? loader().load(file_name, error) : nullptr;
    SetLastError(error);
    return module;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name)
{
    DWORD error = ERROR_INVALID_PARAMETER;
    void* address = proc_name ? loader().find_export(module, proc_name, error) : nullptr;
    SetLastError(error);
    return reinterpret_cast<FARPROC>(address);
}

FARPROC GetProcAddress(HMODULE module, LPCWSTR proc_name)
{
    if (!proc_name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The wide name is converted to UTF-8 and handled by the narrow overload, which sets the last
    // error itself.
    return GetProcAddress(module, to_utf8(proc_name).c_str());
}

BOOL FreeLibrary(HMODULE module)
{
    DWORD error = loader().release(module);
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}
