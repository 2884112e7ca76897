/*
 * Keeps dialog templates and their class names per device, each keyed by module and template id
 * behind one mutex, and converts template units and point sizes to pixels by a factor of 3/2.
 */
#include "platform/include/mfc/DialogTemplates.h"

#include "platform/kernel/HostMutex.h"

#include <mutex>

namespace kivo {

namespace {

LONG scale(LONG units)
{
    // Integer arithmetic truncates: 100 gives 150, 5 gives 7.
    return units * 3 / 2;
}

} // namespace

DialogTemplates::DialogTemplates(Device&)
    : m_lock(std::make_unique<HostMutex>(LockRank::DialogTemplates))
{
}

DialogTemplates::~DialogTemplates() = default;

RECT DialogTemplates::to_pixels(const RECT& units)
{
    return { scale(units.left), scale(units.top), scale(units.right), scale(units.bottom) };
}

int DialogTemplates::font_height(int points)
{
    return points * 3 / 2;
}

void DialogTemplates::add(HINSTANCE module, DialogTemplate dialog)
{
    std::lock_guard guard(*m_lock);
    UINT id = dialog.id;
    // A later template with the same module and id replaces the earlier one.
    m_templates.insert_or_assign({ module, id }, std::move(dialog));
}

std::optional<DialogTemplate> DialogTemplates::find(HINSTANCE module, UINT id) const
{
    std::lock_guard guard(*m_lock);
    auto it = m_templates.find({ module, id });
    if (it == m_templates.end())
        return std::nullopt;
    // Returns a copy, so the caller holds nothing inside the map once the lock is released.
    return it->second;
}

void DialogTemplates::set_class(HINSTANCE module, UINT id, std::u16string class_name)
{
    std::lock_guard guard(*m_lock);
    m_classes.insert_or_assign({ module, id }, std::move(class_name));
}

std::u16string DialogTemplates::class_of(HINSTANCE module, UINT id) const
{
    std::lock_guard guard(*m_lock);
    auto it = m_classes.find({ module, id });
    // No class recorded gives an empty string.
    return it == m_classes.end() ? std::u16string() : it->second;
}

} // namespace kivo
