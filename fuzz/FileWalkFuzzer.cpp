// The phone's file entries, whatever bytes and counts the manager hands over, through what the file
// manager makes of them: the listing copied within its buffer, any walk of taps into folders and
// back through "..", the card's space check and the copy's destination. The walk shows no "." of
// the phone's, at most one "..", its own, first and only below the root, and never leaves the root;
// every destination lies inside the card's document folder, its name one that a file can have,
// within a request's 260 units, or is refused.
//
// Input: a byte N, then N tap bytes, then the entries the phone lists, 2,460 bytes each (a short
// last one is left out). Each tap picks an entry of the list shown (its low bits) and how the
// listing of a folder it enters goes (its high bits: failed, or how many entries are claimed).

#include "libraries/zolmanager/ZolManagerU.h"
#include "phone/screens/FolderWalk.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::u16string documents = u"\\SDMMC\\My Documents\\";

void check_destination(const FileEntry& entry)
{
    std::u16string destination;
    if (!CopyDestination(documents, entry, &destination))
        return;
    if (destination.size() >= COPY_PATH_UNITS || destination.compare(0, documents.size(), documents) != 0)
        std::abort();
    std::u16string name = destination.substr(documents.size());
    if (name.empty() || name == u"." || name == u".." || name.find_first_of(u"\\/:*?\"<>|") != std::u16string::npos)
        std::abort();
    if (std::any_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x20; }))
        std::abort();
}

void check_walk(const CFolderWalk& walk)
{
    size_t position = 0;
    for (auto& entry : walk.Entries()) {
        std::u16string name = ReadRecordText(entry->name);
        if (name == u"." || (name == u".." && (position != 0 || walk.Depth() == 0)))
            std::abort();
        ++position;
    }
    if (walk.Depth() == 0) {
        auto* bytes = reinterpret_cast<const uint8_t*>(&walk.Shown());
        if (std::any_of(bytes, bytes + sizeof(FileEntry), [](uint8_t byte) { return byte != 0; }))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    size_t taps = std::min<size_t>(data[0], size - 1);
    const uint8_t* tap = data + 1;
    size_t records = (size - 1 - taps) / sizeof(FileEntry);
    // The manager's buffer, exactly as large as its entries, so a read past it is caught.
    auto buffer = std::make_unique<FileEntry[]>(std::max<size_t>(records, 1));
    std::memcpy(buffer.get(), data + 1 + taps, records * sizeof(FileEntry));
    size_t bytes = records * sizeof(FileEntry);

    uint8_t listing = 0;
    auto lister = [&](const FileEntry& folder, FileList& listed) {
        ReadRecordText(folder.name);
        if (listing >= 0xE0)
            return 2015;
        // The count claimed may be more or fewer than the buffer holds.
        int count = listing >> 4;
        listed = CopyListedEntries(buffer.get(), bytes, count);
        if (listed.size() > std::min<size_t>(static_cast<size_t>(count), records))
            std::abort();
        return MANAGER_OK;
    };

    CFolderWalk walk;
    walk.ShowRoot(CopyListedEntries(buffer.get(), bytes, static_cast<int>(records)));
    check_walk(walk);
    for (size_t i = 0; i < taps; ++i) {
        listing = tap[i];
        if (walk.Entries().empty())
            break;
        auto at = walk.Entries().begin();
        std::advance(at, (tap[i] & 0x0F) % walk.Entries().size());
        const FileEntry& entry = **at;
        if (entry.isFolder) {
            size_t depth = walk.Depth();
            bool up = ReadRecordText(entry.name) == u"..";
            walk.Enter(entry, lister);
            if (walk.Depth() != (up ? depth - 1 : depth + 1))
                std::abort();
        } else {
            DWORD free = static_cast<DWORD>(tap[i]) << 24;
            if (TooLargeForCard(free, entry) && (entry.size < 0 || free >= static_cast<DWORD>(entry.size)))
                std::abort();
            check_destination(entry);
        }
        check_walk(walk);
    }
    return 0;
}
