#include "libraries/skinkit/SkinLayouts.h"

#include "platform/kernel/Process.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace kivo {

void SkinLayouts::initialised(const void* layout, HWND owner, std::vector<SkinButtonState> buttons)
{
    // A screen opening is when windows have come and gone: the copies of layouts that outlived
    // their windows go now, so that the table does not grow with every screen shown.
    forget_lost_owners();
    DWORD process_id = Process::current().id();
    std::lock_guard guard(m_lock);
    m_layouts[layout] = { owner, process_id, m_next_order++, std::move(buttons) };
}

void SkinLayouts::button_changed(const void* layout, size_t index, SkinButtonState button)
{
    std::lock_guard guard(m_lock);
    auto found = m_layouts.find(layout);
    if (found != m_layouts.end() && index < found->second.buttons.size())
        found->second.buttons[index] = std::move(button);
}

void SkinLayouts::forget(const void* layout)
{
    std::lock_guard guard(m_lock);
    m_layouts.erase(layout);
}

std::vector<SkinLayoutState> SkinLayouts::layouts()
{
    forget_lost_owners();
    std::vector<SkinLayoutState> result;
    {
        std::lock_guard guard(m_lock);
        for (auto& [layout, state] : m_layouts)
            result.push_back(state);
    }
    std::sort(result.begin(), result.end(), [](auto& a, auto& b) { return a.order < b.order; });
    return result;
}

void SkinLayouts::process_ending(Process& process)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_layouts, [&](auto& entry) { return entry.second.process_id == process.id(); });
}

void SkinLayouts::forget_lost_owners()
{
    std::set<HWND> owners;
    {
        std::lock_guard guard(m_lock);
        for (auto& [layout, state] : m_layouts)
            owners.insert(state.owner);
    }
    // Window handles are never used again, so an owner found gone stays gone.
    std::set<HWND> lost;
    for (HWND owner : owners) {
        if (!IsWindow(owner))
            lost.insert(owner);
    }
    if (lost.empty())
        return;
    std::lock_guard guard(m_lock);
    std::erase_if(m_layouts, [&](auto& entry) { return lost.count(entry.second.owner) != 0; });
}

} // namespace kivo
