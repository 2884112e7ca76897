#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Gdi.h"
#include "platform/include/kernel/KernelApi.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"

#include <memory>
#include <mutex>

namespace kivo {

// What every drawing call starts with: the calling process's device and GDI state, under the
// drawing lock, with its handles resolved for that process.
class GdiCall {
public:
    GdiCall()
        : m_device(Device::current())
        , m_gdi(m_device.component<Gdi>())
        , m_process(Process::current())
        , m_guard(m_gdi.lock())
    {
    }

    // Ends a BOOL call that failed: sets the last error and answers FALSE.
    static BOOL fail(DWORD error)
    {
        SetLastError(error);
        return FALSE;
    }

    Device& device() { return m_device; }
    Gdi& gdi() { return m_gdi; }
    Process& process() { return m_process; }

    // The context, or null with ERROR_INVALID_HANDLE.
    std::shared_ptr<DeviceContext> dc(HDC handle)
    {
        auto result = m_device.handles().resolve_as<DeviceContext>(handle, m_process);
        if (!result)
            SetLastError(ERROR_INVALID_HANDLE);
        return result;
    }

    // A drawing object of one kind, or null with ERROR_INVALID_HANDLE.
    template<typename T>
    std::shared_ptr<T> object(HGDIOBJ handle)
    {
        auto result = std::dynamic_pointer_cast<T>(m_gdi.resolve(handle, m_process));
        if (!result)
            SetLastError(ERROR_INVALID_HANDLE);
        return result;
    }

    HGDIOBJ insert(std::shared_ptr<GdiObject> object) { return m_gdi.insert(std::move(object), m_process); }

    // Records a drawing call into the screen. A call into a memory bitmap is not recorded, but
    // the bitmap keeps the texts drawn into it (and forgets those painted over), for the copy
    // that takes them to the screen.
    void log(const DeviceContext& dc, DrawLog::Entry entry)
    {
        if (!dc.on_screen()) {
            auto& bitmap = dc.state().bitmap.object;
            // A line covers no text, even where its span does.
            if (bitmap && entry.painted && entry.call != "LineTo")
                bitmap->note_painted(entry.rect, entry.text, entry.colour);
            return;
        }
        if (!m_gdi.draw_log().recording())
            return;
        entry.process_id = m_process.id();
        m_gdi.draw_log().record(std::move(entry));
    }

private:
    Device& m_device;
    Gdi& m_gdi;
    Process& m_process;
    std::lock_guard<HostMutex> m_guard;
};

} // namespace kivo
