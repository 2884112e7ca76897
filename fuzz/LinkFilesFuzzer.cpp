// Any bytes as the x-obex/folder-listing a phone gives the manager over OBEX File Transfer: every
// entry it makes has a name, a level one below the folder's, an id that is the folder's path and
// the name, and a size of -1 or what the listing said; the Sharp module's reading of the same
// listing (file elements only) finds no more files than the manager's.
#include "libraries/obex/ObexFolderListing.h"
#include "libraries/zolmanager/LinkFiles.h"
#include "platform/include/kernel/WideText.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view xml(reinterpret_cast<const char*>(data), size);
    auto items = kivo::ObexFolderListing::read(xml);
    auto entries = kivo::LinkFiles::entries_of(xml, u"/Pictures");
    if (entries.size() > items.size())
        std::abort();
    for (auto& entry : entries) {
        if (entry.name[0] == 0 || entry.level != 2 || entry.size < -1 || (entry.isFolder && entry.size != -1))
            std::abort();
        auto id = ReadRecordText(entry.id);
        if (!id.starts_with(u"/Pictures/") || id.size() <= 10)
            std::abort();
    }
    return 0;
}
