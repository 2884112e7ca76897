// The calendar exports. The handset keeps its calendar as vCalendar objects in its object store;
// a download reads them all into the calendar cache, whose events are then handed out one by
// one. Events are added and deleted by the handset's ids.

#include "handsets/sharp/Sharp.h"
#include "handsets/sharp/SharpObjects.h"
#include "handsets/sharp/SharpStatusTexts.h"
#include "handsets/sharp/SharpVCalendar.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kVCalendarType[] = "text/x-vCalendar";
// Each cache record is one raw CalendarEntry, so event n (counting from 1) starts at (n - 1) times
// this size; with a 1000-byte entry, event 3 would start at byte 2000.
constexpr DWORD kEventBytes = sizeof(CalendarEntry);
// Room for one encoded event: 16 fields of 302 units, each unit at most nine bytes.
constexpr int kEventRoom = 16 * 302 * 9 + 1024;

// Reads the handset's clock over AT into app.m_clock, whose zone the vCalendar reader and encoder
// below use for event times.
void ReadClock(CSharpApp& app)
{
    // Without the phone's clock the zone of the last reading stays.
    PhoneDateTime clock {};
    if (ATGEN_GetDateTime(&clock, app.m_pfnSend, app.m_nLog) == DRV_OK)
        app.m_clock = clock;
}

// Writes the events to a file beside the cache, each write and the close checked, and puts it in
// the cache's place; the cache was deleted before the download. The events written, or 0.
int WriteCalendarCache(const CSharpApp& app, const std::vector<CalendarEntry>& events)
{
    if (events.empty())
        return 0;
    // The temporary file is the cache path with a tilde added, so the cache is replaced only after
    // every write and the close have succeeded.
    std::u16string temporary = std::u16string(app.m_szCalendarCache) + u"~";
    DeleteFile(temporary.c_str());
    HANDLE file = CreateFile(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    bool written = true;
    for (const CalendarEntry& event : events) {
        DWORD done = 0;
        // After one failed or short write, the && skips every later WriteFile; the loop still runs
        // but writes nothing more.
        written = written && WriteFile(file, &event, kEventBytes, &done, nullptr) && done == kEventBytes;
    }
    // The handle is closed even when a write failed, and a failed close counts as a failed write.
    written = CloseHandle(file) && written;
    // MoveFile does not overwrite an existing file, which is why the download deletes the cache
    // first. On any failure the partial file is removed and 0 is answered, so GetNextCalendar
    // hands out nothing.
    if (!written || !MoveFile(temporary.c_str(), app.m_szCalendarCache)) {
        DeleteFile(temporary.c_str());
        return 0;
    }
    return static_cast<int>(events.size());
}

// Enters OBEX mode, reads the handset's total from info.log and then the whole cal.vcs object,
// leaves OBEX mode, and parses the text into the cache. DRV_EMPTY from GetVObject marks a finished
// read here. On success *total ends as the number of events cached.
DriverResult DownloadCalendar(CSharpApp& app, int* total, ProgressCallbackFn progress)
{
    DriverResult result = SharpEnterObex(app);
    if (result != DRV_OK)
        return result;
    *total = 0;
    // The info.log total is only a first figure, taken when that read finishes with DRV_EMPTY. Any
    // other result leaves it 0, and the download goes on.
    result = app.GetVObject(u"telecom/cal/info.log", kVCalendarType, kSharpTagOneBlock, nullptr);
    if (result == DRV_EMPTY)
        *total = SharpReadTotalRecords({ reinterpret_cast<const char*>(app.m_get.Data()), app.m_get.Size() });
    // This overwrites the info.log result, so a failed info.log read never stops the download.
    result = app.GetVObject(u"telecom/cal.vcs", kVCalendarType, {}, progress);
    // The link returns to AT before the result is checked, so a failed read also ends in AT mode.
    SharpLeaveObex(app);
    if (result != DRV_EMPTY) {
        app.m_get.Reset();
        return result;
    }
    // For an empty object the old cache and count stay as they were, and *total keeps the info.log
    // figure.
    if (app.m_get.Size() == 0)
        return DRV_OK;
    std::vector<char> text(reinterpret_cast<const char*>(app.m_get.Data()), reinterpret_cast<const char*>(app.m_get.Data()) + app.m_get.Size() + 2);
    app.m_get.Reset();
    // The count and both caches are cleared only once a non-empty object has arrived; after this
    // point, a failed cache write leaves no events at all.
    app.m_nCalendarCount = 0;
    DeleteFile(app.m_szCalendarCache);
    // To-dos carry nothing the reader keeps: their cache stays empty.
    DeleteFile(app.m_szToDoCache);
    std::vector<CalendarEntry> events;
    auto event = std::make_unique<CalendarEntry>();
    int position = 0;
    // The reader sees only the object's own bytes and advances position event by event until it
    // stops returning DRV_OK.
    int length = static_cast<int>(text.size() - 2);
    while (SharpReadVCalendar(text.data(), length, &position, app.m_clock.zone, event.get()) == DRV_OK) {
        // An event is kept only while the disk has room for the whole cache up to and including
        // it; for example, the fifth event asks for five records' bytes. Events that don't fit are
        // dropped, but parsing continues.
        if (CheckDiskSpace(app.m_szCalendarCache, kEventBytes * static_cast<DWORD>(events.size() + 1), 1))
            events.push_back(*event);
    }
    app.m_nCalendarCount = WriteCalendarCache(app, events);
    *total = app.m_nCalendarCount;
    return DRV_OK;
}

// Shared by both InitCalendarGet exports. The unknown count is always answered as -1. The link is
// taken out of OBEX mode first, so the clock can be read over AT before the download.
int InitCalendar(int* total, int* unknown, ProgressCallbackFn progress)
{
    if (!total || !unknown)
        return DRV_BAD_ARGUMENT;
    *unknown = -1;
    return SharpWithApp([&](CSharpApp& app) {
        smprintf(app.m_nLog, "Getting calendar status\n");
        SharpLeaveObex(app);
        ReadClock(app);
        return DownloadCalendar(app, total, progress);
    });
}

// The calendar object of the entry's location, or an empty name when it names none.
std::u16string EventName(const CalendarEntry& entry)
{
    // An empty id means the location names no handset object, and DelCalendar then answers
    // DRV_INVALID_LOCATION.
    std::string id = SharpObjectId(entry.location, sizeof(entry.location));
    if (id.empty())
        return {};
    // Each byte of the id becomes one UTF-16 unit; for example, id "12" gives telecom/cal/12.vcs.
    return u"telecom/cal/" + std::u16string(id.begin(), id.end()) + u".vcs";
}

} // namespace

// Always answers -1 with success; the real count comes back as the total from InitCalendarGet or
// InitCalendarGetEx.
int GetCalendarStatus(int* count)
{
    if (!count)
        return DRV_BAD_ARGUMENT;
    *count = -1;
    return DRV_OK;
}

int InitCalendarGet(int* total, int* unknown)
{
    return InitCalendar(total, unknown, nullptr);
}

int InitCalendarGetEx(int* total, int* unknown, ProgressCallbackFn progress)
{
    return InitCalendar(total, unknown, progress);
}

int GetNextCalendar(CalendarEntry* entry, int first)
{
    if (!entry)
        return DRV_BAD_ARGUMENT;
    return SharpWithApp([&](CSharpApp& app) {
        // A set first restarts at 1. Otherwise the index keeps counting from the last call, even
        // past the end, so later calls keep answering DRV_EMPTY until first is set again.
        int index = first ? 1 : app.m_nCalendarIndex + 1;
        app.m_nCalendarIndex = index;
        smprintf(app.m_nLog, "Getting calendar note %i\n", index);
        if (index >= 1 && index <= app.m_nCalendarCount) {
            HANDLE file = CreateFile(app.m_szCalendarCache, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                auto record = std::make_unique<CalendarEntry>();
                // For example, index 3 seeks to twice kEventBytes, the start of the third record.
                LONG offset = static_cast<LONG>(kEventBytes) * (index - 1);
                DWORD done = 0;
                // The read counts only when the seek lands exactly and a whole record comes back;
                // a cache file that is too short falls through to DRV_EMPTY.
                bool read = SetFilePointer(file, offset, nullptr, FILE_BEGIN) == static_cast<DWORD>(offset)
                    && ReadFile(file, record.get(), kEventBytes, &done, nullptr) && done == kEventBytes;
                CloseHandle(file);
                if (read) {
                    *entry = *record;
                    return DRV_OK;
                }
            }
        }
        // On any miss the caller's entry is marked empty with fieldCount 0, instead of being left
        // holding the previous event's fields.
        entry->fieldCount = 0;
        return DRV_EMPTY;
    });
}

// Called in phases. On BATCH_FIRST the clock is read only while the link is in AT mode. Each entry
// is encoded as vCalendar and put as new.vcs. BATCH_END or a null entry leaves OBEX mode and
// answers success.
int AddCalendar(CalendarEntry* entry, int phase)
{
    return SharpWithApp([&](CSharpApp& app) {
        smprintf(app.m_nLog, "Adding PhoneBook memory\n");
        if (phase == BATCH_FIRST && !app.m_bObexLink)
            ReadClock(app);
        if (phase == BATCH_END || !entry) {
            SharpLeaveObex(app);
            // Nothing was put: the location says so.
            if (entry)
                SharpWriteLocation(entry->location, sizeof(entry->location), DRV_NOT_SUPPORTED, app);
            return DRV_OK;
        }
        std::vector<char> buffer(kEventRoom);
        int length = 0;
        // If encoding fails, entering OBEX mode and the put are both skipped, but that failure is
        // still written into the location below.
        DriverResult result = SONYERIC_EncodeVCALENDAR(buffer.data(), &length, entry, 1, 3, app.m_clock.zone, kEventRoom);
        if (result == DRV_OK)
            result = SharpEnterObex(app);
        if (result == DRV_OK)
            result = app.PutObject(u"telecom/cal/new.vcs", kVCalendarType, reinterpret_cast<const BYTE*>(buffer.data()), length, kSharpFixedIdBlock,
                kSharpTagOneBlock, nullptr);
        // The location is written for success and failure alike, with this result passed in.
        SharpWriteLocation(entry->location, sizeof(entry->location), result, app);
        // DRV_EMPTY from PutObject is answered as success; every other result passes through
        // unchanged.
        return result == DRV_EMPTY ? DRV_OK : result;
    });
}

// BATCH_END only leaves OBEX mode. Other phases need an entry whose location names an object; they
// read the clock on BATCH_FIRST while in AT mode and delete the object over OBEX, leaving the link
// in OBEX mode for the next delete.
int DelCalendar(CalendarEntry* entry, int phase)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (phase == BATCH_END) {
            SharpLeaveObex(app);
            return DRV_OK;
        }
        if (!entry)
            return DRV_BAD_ARGUMENT;
        std::u16string name = EventName(*entry);
        if (name.empty())
            return DRV_INVALID_LOCATION;
        if (phase == BATCH_FIRST && !app.m_bObexLink)
            ReadClock(app);
        DriverResult result = SharpEnterObex(app);
        if (result != DRV_OK)
            return result;
        return app.DeleteObject(name, kVCalendarType, kSharpFixedIdBlock);
    });
}
