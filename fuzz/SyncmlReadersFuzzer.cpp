// Any text through the SyncML engine's key reader and section finder, as both builds call them:
// the first line names the element, the rest is the package's XML. Nothing is read past the given
// length, the value stays within its 260 bytes, and a section found lies inside the text.
#include "syncml/SyncmlReaders.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* line_end = static_cast<const char*>(memchr(bytes, '\n', size));
    if (!line_end)
        return 0;
    std::string name(bytes, line_end);
    // The text alone on the heap, exactly its length, so a read past it is caught.
    size_t length = size - static_cast<size_t>(line_end + 1 - bytes);
    std::vector<char> text(line_end + 1, line_end + 1 + length);
    const char* start = text.data();
    int size_in = static_cast<int>(text.size());

    char value[261];
    memset(value, '#', sizeof(value));
    int found = SyncGetKeyValue(start, size_in, name.c_str(), value);
    if (value[260] != '#' || (found && strnlen(value, 260) > 259))
        std::abort();

    int sections[2] = {};
    int lengths[2] = {};
    int offsets[2] = {};
    for (int pluvo = 0; pluvo < 2; ++pluvo) {
        const char* section = nullptr;
        sections[pluvo] = SyncGetSpecialSection(start, size_in, name.c_str(), &section, &lengths[pluvo], &offsets[pluvo], pluvo == 0);
        if (!sections[pluvo]) {
            if (section)
                std::abort();
            continue;
        }
        if (section != start + offsets[pluvo] || offsets[pluvo] < 0 || lengths[pluvo] < 0
            || static_cast<size_t>(offsets[pluvo]) + static_cast<size_t>(lengths[pluvo]) > text.size())
            std::abort();
    }
    // Where the build that stops at the package's end finds a section, the other finds the same.
    if (sections[0] && (!sections[1] || offsets[0] != offsets[1] || lengths[0] != lengths[1]))
        std::abort();
    return 0;
}
