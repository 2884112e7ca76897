/*
 * Wraps the support library's parameter-file reader and writer for the player's settings record,
 * and adds the load and save the player dialog calls. A load reads the whole record and falls back
 * to the defaults when the read fails. It then checks each listed field against its range, so a
 * stored value never reaches a table lookup out of bounds. A save writes the record exactly as it
 * stands.
 */
#include "tv/core/CDtvParmFile.h"

#include "platform/include/program_services.h"
#include "tv/core/TvTables.h"

#include <cstddef>

int CDtvParmFile::Read(LPCWSTR name, void* buffer, int bufferSize, int recordSize)
{
    return m_file.Read(name, buffer, bufferSize, recordSize);
}

int CDtvParmFile::Write(LPCWSTR name, const void* data, int size)
{
    return m_file.Write(name, data, size);
}

int CDtvParmFile::CheckSum(const void* data, int length)
{
    return CParmFileRW::CheckSum(data, length);
}

namespace {

// One checked field: the name used in the debug line, the member it points to, and its inclusive
// bounds.
struct FieldRange {
    const char* name;
    int32_t DtvParm::*field;
    int32_t lowest;
    int32_t highest;
};

// Mode 0 is in range: an old file may hold it, and the player reads it as TV.
constexpr FieldRange field_ranges[] = {
    { "mode", &DtvParm::mode, 0, 2 },
    { "area", &DtvParm::area, 0, static_cast<int32_t>(AreaTable.size()) - 1 },
    { "volume", &DtvParm::volume, 0, 25 },
    { "brightness", &DtvParm::brightness, 0, 5 },
    { "antenna", &DtvParm::antenna, 0, 1 },
    { "audioChannelMode", &DtvParm::audioChannelMode, 0, 2 },
    { "language", &DtvParm::language, 0, 1 },
    { "timeZone", &DtvParm::timeZone, 0, static_cast<int32_t>(TimeZoneTable.size()) - 1 },
    { "mute", &DtvParm::mute, 0, 1 },
};

} // namespace

// The table is walked once. For example, a stored volume of 30 against 0 to 25 traces a line,
// takes the default volume, and adds one to the count.
int DefaultOutOfRangeFields(DtvParm& parm)
{
    constexpr DtvParm defaults = DtvParm::defaults();
    int reset = 0;
    for (auto& range : field_ranges) {
        int32_t& value = parm.*range.field;
        if (value >= range.lowest && value <= range.highest)
            continue;
        OutputDebugString(kivo::format_wide(u"[DTV] DTV.PAR %hs %d out of range, %d taken\r\n", range.name, value, defaults.*range.field).c_str());
        value = defaults.*range.field;
        ++reset;
    }
    return reset;
}

int LoadDtvParmFile(DtvParm& parm)
{
    CDtvParmFile file;
    // Both sizes are the record's own, so a file holding a record of any other length fails the
    // read.
    int result = file.Read(DTV_PARM_FILE_NAME, &parm, sizeof(parm), sizeof(parm));
    if (result != 0)
        parm = DtvParm::defaults();
    // This also runs after a good read, because a correct sum does not prove the values lie in
    // range.
    DefaultOutOfRangeFields(parm);
    return result;
}

int SaveDtvParmFile(const DtvParm& parm)
{
    CDtvParmFile file;
    return file.Write(DTV_PARM_FILE_NAME, &parm, sizeof(parm));
}
