/*
 * Keeps a module's numbered bitmaps, icons and strings. A picture is registered as a size and a
 * painter and is drawn only on its first load, into a cached bitmap. Each load then returns a new
 * bitmap copied from that cache and tagged with its id, so drawing on one does not change later
 * loads. One HostMutex guards the three maps and the load counter.
 */
#include "platform/include/gdi/ResourceTable.h"

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/FontEngine.h"
#include "platform/include/gdi/BitmapCanvas.h"
#include "platform/kernel/HostMutex.h"

#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"
#include "platform/kernel/SimThread.h"

#include <algorithm>
#include <mutex>

namespace kivo {

ResourceTable::ResourceTable()
    : m_lock(std::make_unique<HostMutex>(LockRank::ResourceTable))
{
}

ResourceTable::~ResourceTable() = default;

// try_emplace keeps the first picture under an id; adding another under the same id returns false
// and leaves the first.
bool ResourceTable::add(std::map<UINT, Picture>& pictures, const char* kind, UINT id, int width, int height, Painter painter)
{
    bool added = false;
    {
        std::lock_guard guard(*m_lock);
        added = pictures.try_emplace(id, Picture { width, height, std::move(painter), nullptr }).second;
    }
    if (!added) {
        // The message is written after the lock is released; outside a simulated thread the
        // refusal is silent.
        if (SimThread* thread = SimThread::current())
            thread->device().write_debug(format_wide(u"ResourceTable: %hs %u is taken; the first one stays\r\n", kind, id));
    }
    return added;
}

bool ResourceTable::add_bitmap(UINT id, int width, int height, Painter painter)
{
    return add(m_bitmaps, "bitmap", id, width, height, std::move(painter));
}

bool ResourceTable::add_icon(UINT id, int width, int height, Painter painter)
{
    return add(m_icons, "icon", id, width, height, std::move(painter));
}

void ResourceTable::add_string(UINT id, std::u16string text)
{
    std::lock_guard guard(*m_lock);
    // A string, unlike a picture, replaces any earlier text under the same id.
    m_strings.insert_or_assign(id, std::move(text));
}

std::shared_ptr<Bitmap> ResourceTable::load(std::map<UINT, Picture>& pictures, UINT id, FontEngine& fonts)
{
    std::lock_guard guard(*m_lock);
    auto it = pictures.find(id);
    if (it == pictures.end())
        return nullptr;
    // Only hits are counted, the one that renders included; a missing id is not.
    ++m_loads;
    Picture& picture = it->second;
    if (!picture.rendered) {
        picture.rendered = Bitmap::create_compatible(picture.width, picture.height);
        BitmapCanvas canvas(*picture.rendered, fonts);
        // The painter runs once a picture, with the table's lock held, on a canvas over the cached
        // bitmap.
        picture.painter(canvas);
    }
    auto copy = Bitmap::create_compatible(picture.width, picture.height);
    auto* from = static_cast<const uint8_t*>(picture.rendered->bits());
    // Both bitmaps come from create_compatible with the same size, so copying width_bytes × height
    // bytes fills the copy exactly.
    std::copy(from, from + size_t(picture.rendered->width_bytes()) * picture.height, static_cast<uint8_t*>(copy->bits()));
    copy->set_resource_id(id);
    return copy;
}

std::shared_ptr<Bitmap> ResourceTable::load_bitmap(UINT id, FontEngine& fonts)
{
    return load(m_bitmaps, id, fonts);
}

std::shared_ptr<Bitmap> ResourceTable::load_icon(UINT id, FontEngine& fonts)
{
    return load(m_icons, id, fonts);
}

uint64_t ResourceTable::loads() const
{
    std::lock_guard guard(*m_lock);
    return m_loads;
}

std::optional<std::u16string> ResourceTable::string(UINT id) const
{
    std::lock_guard guard(*m_lock);
    auto it = m_strings.find(id);
    if (it == m_strings.end())
        return std::nullopt;
    return it->second;
}

} // namespace kivo
