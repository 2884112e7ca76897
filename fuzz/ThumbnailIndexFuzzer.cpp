// Feeds arbitrary bytes to the photo viewer's thumbnail index ("map.txt") as it is read back from
// flash. Whatever the flash holds, no line keeps a carriage return, the lines hold no more than the
// bytes did, and the index the viewer writes of them reads back the same.
#include "media/photo/CThumbCache.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CThumbCache cache;
    cache.LoadIndex(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t characters = 0;
    std::string stored;
    for (const CString& line : cache.GetLines()) {
        if (line.Find(u'\r') >= 0)
            std::abort();
        characters += static_cast<size_t>(line.GetLength()) + 1;
        stored += CThumbCache::StoredLine(line);
    }
    if (characters > size / 2)
        std::abort();
    CThumbCache again;
    again.LoadIndex(stored);
    if (again.GetLines() != cache.GetLines())
        std::abort();
    return 0;
}
