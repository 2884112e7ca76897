/*
 * Claims a Monkey's Audio file by its head and hands the file to ApeParser.
 */
#include "player/ape/ApeProbe.h"

#include "player/ProbeFile.h"
#include "player/ape/ApeParser.h"

#include <cstring>

int ProbeApe(_tag_MEDIA_INFO& info, HANDLE file)
{
    uint8_t head[probe_head_size];
    const auto size = probe_file_head(file, head, sizeof head);
    if (!size || std::memcmp(head, "MAC ", 4) != 0)
        return 0;

    info.file_size = recorded_file_size(*size);
    // Parse's result is not checked: the file is claimed once its head matches.
    ApeParser(file, *size).Parse(info);
    return 1;
}
