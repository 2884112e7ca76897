/*
 * Presents a phone's file list as an LG handset's store. Top-level folders with a positive regno
 * are its numbered folders, sorted by number. The files directly inside one are addressed by their
 * 1-based position in data.files order, by name, or by shown title. Every lookup rescans the file
 * list. add checks the name, the size and the room left under capacity_bytes before it replaces a
 * file of the same path, and type_code_of falls back to the file's extension.
 */
#include "world/phones/data/LgStore.h"

#include "platform/include/kernel/WideText.h"

#include <algorithm>

namespace kivo {

namespace {

// Lowers ASCII letters only, in what follows the last dot. A name without a dot gives an empty
// extension, and "song.MP3" gives "mp3".
std::u16string lower_extension(std::u16string_view name)
{
    auto dot = name.rfind(u'.');
    std::u16string extension { dot == std::u16string_view::npos ? u"" : name.substr(dot + 1) };
    for (auto& c : extension) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return extension;
}

// Folders count for nothing; the sum is what free_bytes sets against capacity_bytes.
uint64_t used_bytes(const PhoneData& data)
{
    uint64_t used = 0;
    for (auto& item : data.files)
        used += item.folder ? 0 : item.size;
    return used;
}

} // namespace

std::vector<LgStore::Folder> LgStore::folders(const PhoneData& data)
{
    std::vector<Folder> found;
    for (auto& item : data.files) {
        if (item.folder && item.regno > 0 && item.parent() == u"/")
            found.push_back({ item.regno, item.path });
    }
    // The stable sort keeps file-list order among folders that share a number, so folder() then
    // finds the first of them.
    std::stable_sort(found.begin(), found.end(), [](const Folder& a, const Folder& b) { return a.number < b.number; });
    return found;
}

std::optional<LgStore::Folder> LgStore::folder(const PhoneData& data, int number)
{
    for (auto& found : folders(data)) {
        if (found.number == number)
            return found;
    }
    return std::nullopt;
}

std::vector<const PhoneFileItem*> LgStore::files(const PhoneData& data, int number)
{
    std::vector<const PhoneFileItem*> found;
    auto place = folder(data, number);
    if (!place)
        return found;
    for (auto& item : data.files) {
        if (!item.folder && item.parent() == place->path)
            found.push_back(&item);
    }
    return found;
}

const PhoneFileItem* LgStore::file_at(const PhoneData& data, int number, int index)
{
    auto all = files(data, number);
    // Positions count from 1; 0, negatives and places past the last file give null.
    if (index < 1 || static_cast<size_t>(index) > all.size())
        return nullptr;
    return all[static_cast<size_t>(index) - 1];
}

const PhoneFileItem* LgStore::file_named(const PhoneData& data, int number, std::u16string_view name)
{
    for (auto* item : files(data, number)) {
        // The shown title matches only when one was set, so an empty name never matches a file
        // that has no title.
        if (item->name() == name || (!item->title.empty() && item->title == name))
            return item;
    }
    return nullptr;
}

const PhoneFileItem* LgStore::file_anywhere(const PhoneData& data, std::u16string_view name)
{
    for (auto& place : folders(data)) {
        if (auto* item = file_named(data, place.number, name))
            return item;
    }
    return nullptr;
}

uint64_t LgStore::free_bytes(const PhoneData& data)
{
    uint64_t used = used_bytes(data);
    // Gives 0 rather than wrapping around when the files already take more than the capacity.
    return used >= capacity_bytes ? 0 : capacity_bytes - used;
}

bool LgStore::add(PhoneData& data, int number, std::u16string_view name, std::u16string_view title, int type_code,
    std::vector<uint8_t> bytes, const PhoneTime& time)
{
    auto place = folder(data, number);
    if (!place || name.empty() || name.find(u'/') != std::u16string_view::npos || name.size() > phone_max_file_name_chars
        || title.size() > phone_max_file_name_chars)
        return false;
    std::u16string path = place->path + u"/" + std::u16string(name);
    // The size of a file being replaced is credited back, so overwriting a 5,000-byte file with
    // 6,000 bytes needs only 1,000 bytes free.
    uint64_t replaced = 0;
    if (auto* old = data.find_file(path)) {
        if (old->folder)
            return false;
        replaced = old->size;
    }
    if (bytes.size() > free_bytes(data) + replaced || bytes.size() > phone_max_file_size)
        return false;
    // The old file goes only after every check has passed, so a refused add leaves the store as it
    // was.
    std::erase_if(data.files, [&](const PhoneFileItem& item) { return item.path == path; });
    PhoneFileItem item { path, false, static_cast<uint32_t>(bytes.size()), time };
    item.type_code = type_code;
    // A title equal to the name is not stored, leaving file_named to match on the name alone.
    if (title != name)
        item.title = title;
    item.content = std::move(bytes);
    return data.add_file(std::move(item));
}

bool LgStore::remove(PhoneData& data, const PhoneFileItem& file)
{
    // The path is copied first because `file` may refer to an element of data.files, which
    // erase_if changes while it runs.
    std::u16string path = file.path;
    return std::erase_if(data.files, [&](const PhoneFileItem& item) { return item.path == path && !item.folder; }) > 0;
}

int LgStore::type_code_of(const PhoneFileItem& item)
{
    // A type code set on the file wins; otherwise the extension picks one, and 0 means none is
    // known.
    if (item.type_code)
        return item.type_code;
    auto extension = lower_extension(item.name());
    if (extension == u"jpg" || extension == u"jpeg")
        return 8;
    if (extension == u"mid" || extension == u"midi" || extension == u"mmf")
        return 11;
    if (extension == u"mp3")
        return 42;
    return 0;
}

} // namespace kivo
