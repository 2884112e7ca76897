#include "SyncItemStore.h"

#include "CSyncEngineApp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The index file: 20 bytes of the phone's identifier, the count, then the item numbers.
constexpr long kIndexHeader = 24;
constexpr long kIndexMinimum = 28;

void DeleteNumberedFile(const CSyncEngineApp& app, int number, const WCHAR* extension)
{
    WCHAR path[260] = {};
    if (_snwprintf(path, 259, u"%s%d%s", app.m_itemFolder, number, extension) < 0)
        return;
    DeleteFile(path);
}

} // namespace

void ClearContactMap(CSyncEngineApp& app)
{
    for (auto& [key, value] : app.m_contactMap) {
        char number[261] = {};
        memcpy(number, value->number, sizeof(value->number));
        DeleteNumberedFile(app, atoi(number), u".vcf");
    }
    app.m_contactMap.clear();
}

void ClearCalendarMaps(CSyncEngineApp& app)
{
    app.m_calendarMap.clear();
    app.m_todoMap.clear();
}

void ClearSmsMap(CSyncEngineApp& app)
{
    app.m_smsMap.clear();
}

void DeleteUpdateListFiles(std::list<UpdateEntry>& updates)
{
    for (auto& entry : updates) {
        entry.path[259] = 0;
        if (entry.path[0])
            DeleteFile(entry.path);
    }
    updates.clear();
}

void DeleteIndexedItemFiles(const CSyncEngineApp& app, const WCHAR* indexPath, const WCHAR* extension)
{
    if (FILE* index = _wfopen(indexPath, u"rb")) {
        long length = 0;
        if (fseek(index, 0, SEEK_END) == 0)
            length = ftell(index);
        int32_t count = 0;
        char identifier[20];
        if (length >= kIndexMinimum && fseek(index, 0, SEEK_SET) == 0 && fread(identifier, sizeof(identifier), 1, index) == 1
            && fread(&count, sizeof(count), 1, index) == 1) {
            long held = (length - kIndexHeader) / static_cast<long>(sizeof(int32_t));
            long numbers = count < 0 ? 0 : std::min<long>(count, held);
            for (long i = 0; i < numbers; ++i) {
                int32_t number = 0;
                if (fread(&number, sizeof(number), 1, index) != 1)
                    break;
                DeleteNumberedFile(app, number, extension);
            }
        }
        fclose(index);
    }
    DeleteFile(indexPath);
}
