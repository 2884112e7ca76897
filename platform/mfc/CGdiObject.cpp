/*
 * Ties GDI handles to wrapper objects. A permanent object registers its handle in the thread's
 * handle map on Attach, leaves it on Detach and deletes its handle when destroyed. Temporary
 * objects are made on demand, one per handle and type, in the current thread's temporary map, are
 * never registered and do not delete their handle when destroyed. DeleteObject deletes the GDI
 * object and then drops every temporary wrapper of that handle on this thread.
 */
#include "platform/include/mfc/CGdiObject.h"

#include "platform/mfc/HandleMaps.h"

#include <utility>

using namespace kivo;

CGdiObject::~CGdiObject()
{
    if (!m_temporary)
        DeleteObject();
}

BOOL CGdiObject::Attach(HGDIOBJ handle)
{
    // Fails on a null handle or when a handle is already held; an attached handle is never
    // replaced.
    if (!handle || m_hObject)
        return FALSE;
    m_hObject = handle;
    if (!m_temporary)
        HandleMaps::current().attach_object(handle, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ handle = std::exchange(m_hObject, nullptr);
    if (handle && !m_temporary)
        HandleMaps::current().detach_object(handle, this);
    return handle;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    HGDIOBJ handle = m_hObject;
    // The result of the GDI delete is returned as is; the wrappers are cleaned up whether or not
    // it succeeded.
    BOOL deleted = ::DeleteObject(handle);
    if (!m_temporary)
        Detach();
    // The handle's temporary objects go, this one too if it is one: nothing here is touched after.
    forget(handle);
    return deleted;
}

CGdiObject* CGdiObject::permanent(HGDIOBJ handle)
{
    return HandleMaps::current().object(handle);
}

CGdiObject* CGdiObject::temporary(HGDIOBJ handle, std::type_index type, Factory make)
{
    if (!handle)
        return nullptr;
    // Keyed by handle and type, so one handle can have one temporary wrapper of each type, and a
    // repeat call returns the wrapper made first.
    auto& slot = HandleMaps::current().temporaries().objects[{ handle, type }];
    if (!slot) {
        slot = make();
        slot->m_temporary = true;
        slot->m_hObject = handle;
    }
    return slot.get();
}

void CGdiObject::forget(HGDIOBJ handle)
{
    // Other threads' temporary objects of the handle are theirs: they go when those threads end.
    auto& map = HandleMaps::current().temporaries().objects;
    for (auto it = map.begin(); it != map.end();) {
        if (it->first.first == handle) {
            // The wrapper's handle is cleared before its entry goes from the map.
            it->second->m_hObject = nullptr;
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}
