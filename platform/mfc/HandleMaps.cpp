/*
 * Implements the handle maps with one mutex over both the per-process permanent maps and the outer
 * per-thread table of temporaries. Process and thread come from SimThread::current, with 0
 * standing for a caller outside any simulated thread. A thread's Temporaries are made on its first
 * request and destroyed at thread_ending. A process's permanent entries are dropped at
 * process_ending without deleting the objects they name.
 */
#include "platform/mfc/HandleMaps.h"

#include "platform/include/mfc/CDC.h"
#include "platform/include/mfc/CGdiObject.h"
#include "platform/include/mfc/CWnd.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/SimThread.h"

namespace kivo {

namespace {

DWORD calling_thread_id()
{
    auto* thread = SimThread::current();
    return thread ? thread->id() : 0;
}

DWORD calling_process_id()
{
    auto* thread = SimThread::current();
    return thread ? thread->process().id() : 0;
}

// The object a permanent map holds for a handle, or none.
template<typename Map, typename Handle>
typename Map::mapped_type attached_to(const Map& map, Handle handle)
{
    auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

// Drops a handle's entry only while it still names this object: another may have taken the handle.
template<typename Map, typename Handle, typename Object>
void erase_if_attached(Map& map, Handle handle, const Object* object)
{
    if (auto it = map.find(handle); it != map.end() && it->second == object)
        map.erase(it);
}

} // namespace

// The windows map needs no such step: its objects are marked temporary, and ~CWnd leaves their
// windows alone.
HandleMaps::Temporaries::~Temporaries()
{
    // Temporary objects never release their handles; they only let go of them.
    for (auto& [handle, dc] : contexts)
        dc->m_hDC = nullptr;
    for (auto& [key, object] : objects)
        object->m_hObject = nullptr;
}

HandleMaps::~HandleMaps() = default;

HandleMaps& HandleMaps::current()
{
    return Device::current().component<HandleMaps>();
}

HandleMaps::Temporaries& HandleMaps::temporaries()
{
    std::lock_guard guard(m_lock);
    // Made on the thread's first request, so a thread has one Temporaries from then until it ends.
    auto& slot = m_temporaries[calling_thread_id()];
    if (!slot)
        slot = std::make_unique<Temporaries>();
    // The map's nodes stay where they are while other threads add or remove theirs.
    return *slot;
}

HandleMaps::Attached& HandleMaps::attached_locked()
{
    // Callers must hold m_lock; operator[] adds an empty entry for a process seen for the first
    // time.
    return m_attached[calling_process_id()];
}

CWnd* HandleMaps::window(HWND hwnd, bool any_thread)
{
    std::lock_guard guard(m_lock);
    auto& map = attached_locked().windows;
    auto it = map.find(hwnd);
    // Without any_thread, an entry attached by another thread counts as absent: thread 7's window
    // looked up from thread 9 gives null.
    if (it == map.end() || (!any_thread && it->second.second != calling_thread_id()))
        return nullptr;
    return it->second.first;
}

void HandleMaps::attach_window(HWND hwnd, CWnd* window)
{
    std::lock_guard guard(m_lock);
    // Replaces any earlier entry for the handle and records the calling thread as its owner.
    attached_locked().windows[hwnd] = { window, calling_thread_id() };
}

void HandleMaps::detach_window(HWND hwnd, const CWnd* window)
{
    std::lock_guard guard(m_lock);
    auto& map = attached_locked().windows;
    // An entry re-attached to another object stays.
    if (auto it = map.find(hwnd); it != map.end() && it->second.first == window)
        map.erase(it);
}

CDC* HandleMaps::context(HDC dc)
{
    std::lock_guard guard(m_lock);
    return attached_to(attached_locked().contexts, dc);
}

void HandleMaps::attach_context(HDC dc, CDC* object)
{
    std::lock_guard guard(m_lock);
    attached_locked().contexts[dc] = object;
}

void HandleMaps::detach_context(HDC dc, const CDC* object)
{
    std::lock_guard guard(m_lock);
    erase_if_attached(attached_locked().contexts, dc, object);
}

CGdiObject* HandleMaps::object(HGDIOBJ handle)
{
    std::lock_guard guard(m_lock);
    return attached_to(attached_locked().objects, handle);
}

void HandleMaps::attach_object(HGDIOBJ handle, CGdiObject* object)
{
    std::lock_guard guard(m_lock);
    attached_locked().objects[handle] = object;
}

void HandleMaps::detach_object(HGDIOBJ handle, const CGdiObject* object)
{
    std::lock_guard guard(m_lock);
    erase_if_attached(attached_locked().objects, handle, object);
}

void HandleMaps::thread_ending(SimThread& thread)
{
    std::unique_ptr<Temporaries> gone;
    {
        std::lock_guard guard(m_lock);
        auto it = m_temporaries.find(thread.id());
        if (it == m_temporaries.end())
            return;
        // Moving it out means the thread's temporary objects are destroyed when gone leaves scope,
        // after the guard has released m_lock.
        gone = std::move(it->second);
        m_temporaries.erase(it);
    }
}

void HandleMaps::process_ending(Process& process)
{
    std::lock_guard guard(m_lock);
    // The objects stay alive; only their entries go.
    m_attached.erase(process.id());
}

} // namespace kivo
