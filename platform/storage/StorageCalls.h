#pragma once

#include "platform/include/kernel/KernelApi.h"
#include "platform/include/kernel/Types.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

#include <memory>

namespace kivo {

// The object a handle of the calling process names, or null when it names none or another kind.
template<typename T>
std::shared_ptr<T> resolve_handle(HANDLE handle)
{
    return Device::current().handles().resolve_as<T>(handle, SimThread::current()->process());
}

// Sets the calling thread's last error and answers as a BOOL call does: TRUE only on ERROR_SUCCESS.
inline BOOL report_result(DWORD error)
{
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

} // namespace kivo
