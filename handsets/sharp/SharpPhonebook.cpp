// The phonebook exports. Phone memory lives in the handset's object store as vCards, downloaded
// whole into the phonebook cache and handed out from there; the other memories, and every memory
// of a handset with the AT phonebook (feature 19), go through ATgen.

#include "handsets/sharp/Sharp.h"
#include "handsets/sharp/SharpModels.h"
#include "handsets/sharp/SharpObjects.h"
#include "handsets/sharp/SharpStatusTexts.h"
#include "handsets/sharp/SharpVCard.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Handsets that keep every phonebook behind AT commands, numbers marked "/M", "/W" or "/H".
constexpr int kFeatureAtPhonebook = 19;
// Passed as the send's timeout for the memory query.
constexpr int kTimeoutMemoryStatus = 8;
// Sleep's argument, in milliseconds, after an AT write the phone refused as invalid data.
constexpr DWORD kWaitAfterInvalidData = 5;
constexpr char kVCardType[] = "text/x-vCard";

bool AtPhonebook(const CSharpApp& app)
{
    return IsPhoneFeatureAvailable(app.m_pPhone, kFeatureAtPhonebook) != 0;
}

// Only phone memory on a handset without the AT phonebook goes through OBEX. SIM and other
// memories always use ATgen.
bool ObexPath(const CSharpApp& app, int memoryType)
{
    return !AtPhonebook(app) && memoryType == ATGEN_MEMORY_PHONE;
}

SharpVCardDialect DialectOf(const CSharpApp& app)
{
    // Built from three model capabilities: the new vCard form, full name only, and the one-field
    // address.
    return { app.HasCapability(SHARP_CAP_NEW_VCARD), app.HasCapability(SHARP_CAP_FULL_NAME_ONLY),
        app.HasCapability(SHARP_CAP_ADDRESS_ONE_FIELD) };
}

// Reply handler for AT+CPBS?. It reaches the caller's status through the application object,
// because the send passes it no context.
int MemoryStatusReply(ReplyMessage reply)
{
    ATGEN_ReplyStatus status {};
    ATGEN_GetReplyStatue(&reply, &status);
    switch (status.kind) {
    case AT_REPLY_OK: {
        CSharpApp* app = CSharpApp::Find();
        smprintf(app ? app->m_nLog : 0, "Memory info received\n");
        auto counts = SharpReadMemoryCounts(ReplyText(reply));
        // Counts that do not parse leave the status untouched and fail the query.
        if (!counts)
            return DRV_UNKNOWN;
        // m_pMemoryStatus is set only while ReadMemoryStatus's send runs; otherwise the counts are
        // dropped.
        if (app && app->m_pMemoryStatus) {
            app->m_pMemoryStatus->used = counts->used;
            app->m_pMemoryStatus->free = counts->free;
        }
        return DRV_OK;
    }
    case AT_REPLY_ERROR:
        return DRV_UNKNOWN;
    case AT_REPLY_CMS_ERROR:
        return ATGEN_HandleCMSError(status);
    default:
        return DRV_UNKNOWN_RESPONSE;
    }
}

// Selects the memory and reads how many of its locations are used and free. The phone takes a
// selection of the memory it has selected already as nothing: the other one goes first.
DriverResult ReadMemoryStatus(CSharpApp& app, PhonebookStatus* status)
{
    int memory = status->memoryType;
    // Example: asking for phone memory twice in a row selects SIM first, then phone again.
    if (memory == app.m_nLastMemory && (memory == ATGEN_MEMORY_PHONE || memory == ATGEN_MEMORY_SIM))
        ATGEN_SetPBKMemory(memory == ATGEN_MEMORY_PHONE ? ATGEN_MEMORY_SIM : ATGEN_MEMORY_PHONE, app.m_pfnSend, app.m_nLog);
    DriverResult result = ATGEN_SetPBKMemory(memory, app.m_pfnSend, app.m_nLog);
    if (result != DRV_OK)
        return result;
    app.m_nLastMemory = memory;
    static constexpr char kCommand[] = "AT+CPBS?\r";
    auto table = MakeAtReplyTable({ "AT+CPBS?" });
    // Set just for this send and cleared after it, so the handler writes only into this call's
    // status.
    app.m_pMemoryStatus = status;
    result = app.m_pfnSend(reinterpret_cast<const BYTE*>(kCommand), sizeof(kCommand) - 1, FRAME_AT, kTimeoutMemoryStatus, FRAME_FLAG_AT,
        0, &table, MemoryStatusReply);
    app.m_pMemoryStatus = nullptr;
    return result;
}

DriverResult DownloadPhoneMemory(CSharpApp& app, PhonebookStatus* status, ProgressCallbackFn progress)
{
    // Zeroed first, so a failed memory query, whose result is not checked, leaves 0 used and 0
    // free.
    status->used = 0;
    status->free = 0;
    ReadMemoryStatus(app, status);
    DriverResult result = SharpEnterObex(app);
    if (result != DRV_OK)
        return result;
    // The whole phonebook comes as one object. Here DRV_EMPTY is the result of a completed
    // download.
    result = app.GetVObject(u"telecom/pb.vcf", kVCardType, {}, progress);
    // Back to AT mode before parsing, whatever the GET gave.
    SharpLeaveObex(app);
    if (result != DRV_EMPTY) {
        // Any other result drops what the collector gathered.
        app.m_get.Reset();
        return result;
    }
    // An empty object means no entries; free stays as the AT query gave it.
    if (app.m_get.Size() == 0) {
        status->used = 0;
        return DRV_OK;
    }
    // The text and the two zero bytes the collector keeps after it.
    std::vector<char> text(reinterpret_cast<const char*>(app.m_get.Data()), reinterpret_cast<const char*>(app.m_get.Data()) + app.m_get.Size() + 2);
    app.m_get.Reset();
    app.m_phonebookOffsets.clear();
    // The cache file and its offsets are rebuilt from scratch on each download.
    DeleteFile(app.m_szPhonebookCache);
    SharpVCardDialect dialect = DialectOf(app);
    // On the heap and cleared before each card, so no field carries over from the card before.
    auto entry = std::make_unique<PhonebookEntry>();
    int position = 0;
    int length = static_cast<int>(text.size() - 2);
    for (;;) {
        std::memset(entry.get(), 0, sizeof(PhonebookEntry));
        // Stops at the first card that does not read, including the end of the text.
        if (SharpReadVCard(text.data(), length, &position, entry.get(), dialect) != DRV_OK)
            break;
        entry->memoryType = ATGEN_MEMORY_PHONE;
        int offset = 0;
        // A card that fails to write gets no offset, so cache indices count only stored cards.
        if (ZOLWriteMemoeyEntryToFile(app.m_szPhonebookCache, entry.get(), &offset))
            app.m_phonebookOffsets.push_back(offset);
    }
    int count = static_cast<int>(app.m_phonebookOffsets.size());
    // Example: AT gave used 10 and free 90, but 8 cards were stored, so free becomes 92 and used
    // becomes 8.
    if (status->used != count) {
        status->free += status->used - count;
        status->used = count;
    }
    return DRV_OK;
}

int InitPhonebook(PhonebookStatus* status, ProgressCallbackFn progress, bool withProgress)
{
    if (!status)
        return DRV_BAD_ARGUMENT;
    return SharpWithApp([&](CSharpApp& app) {
        // Closes any OBEX mode left by an earlier batch before AT commands or a new download.
        SharpLeaveObex(app);
        if (!ObexPath(app, status->memoryType)) {
            ATGEN_SetPBKUCS2Charset(&app.m_nCharset, app.m_pfnSend, app.m_nLog);
            return withProgress ? ATGEN_InitPBKGetEx(status, progress, app.m_pfnSend, app.m_nLog)
                                : ATGEN_InitPBKGet4Sharp(status, app.m_pfnSend, app.m_nLog);
        }
        return DownloadPhoneMemory(app, status, progress);
    });
}

// The 1-based index of the location text, when it is one of the cache's entries.
int CacheIndex(const CSharpApp& app, const char* location)
{
    std::string_view text(location, strnlen(location, sizeof(PhonebookEntry::location)));
    int index = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // The whole text must be a number from 1 to the cache count; "3a", "0" or 9 with 8 entries
    // give 0.
    if (error != std::errc() || end != text.data() + text.size() || index < 1 || index > static_cast<int>(app.m_phonebookOffsets.size()))
        return 0;
    return index;
}

// The numbers of an AT phonebook carry their kind as a suffix; the caller's entry stays as given.
DriverResult WithNumberSuffixes(const PhonebookEntry& entry, PhonebookEntry* marked)
{
    *marked = entry;
    // The field count is clamped to the array's bounds.
    for (int i = 0; i < std::clamp(marked->fieldCount, 0, PHONEBOOK_MAX_FIELDS); ++i) {
        PhonebookField& field = marked->fields[i];
        // Field types 2, 3 and 5 get a suffix; other fields are left as they are.
        static constexpr std::pair<int, const char*> kSuffixes[] = { { 2, "/M" }, { 3, "/W" }, { 5, "/H" } };
        auto kind = std::find_if(std::begin(kSuffixes), std::end(kSuffixes), [&](auto& suffix) { return suffix.first == field.type; });
        if (kind == std::end(kSuffixes))
            continue;
        const char* suffix = kind->second;
        unsigned char unicodeSuffix[6];
        EncodeUnicode(unicodeSuffix, suffix, 2);
        auto* text = reinterpret_cast<unsigned char*>(field.text);
        // There must be room for the two units and the end of the text. Otherwise the whole entry
        // is refused, and only the copy has been changed.
        if (UnicodeLength(text) + 2 >= PHONEBOOK_TEXT_CHARS)
            return DRV_BAD_ARGUMENT;
        UnicodeCat(text, unicodeSuffix, PHONEBOOK_TEXT_CHARS);
    }
    return DRV_OK;
}

DriverResult PutVCard(CSharpApp& app, PhonebookEntry* entry)
{
    SharpVCardDialect dialect = DialectOf(app);
    std::string vcard;
    DriverResult result = SharpWriteVCard(*entry, dialect, &vcard);
    if (result == DRV_OK) {
        // The newer models give the new object's name; the older ones want the tag-one block
        // with every part.
        std::span<const BYTE> first = dialect.newer ? std::span<const BYTE>(kSharpFixedIdBlock) : std::span<const BYTE>(kSharpTagOneBlock);
        std::span<const BYTE> second = dialect.newer ? std::span<const BYTE>() : std::span<const BYTE>(kSharpTagOneBlock);
        result = app.PutObject(u"telecom/pb/new.vcf", kVCardType, reinterpret_cast<const BYTE*>(vcard.data()), static_cast<int>(vcard.size()),
            first, second, nullptr);
    }
    // Written on failure too, leaving "0" in the location.
    SharpWriteLocation(entry->location, sizeof(entry->location), result, app);
    // The put's DRV_EMPTY is success for the caller.
    return result == DRV_EMPTY ? DRV_OK : result;
}

} // namespace

int GetMemoryStatus(PhonebookStatus* status)
{
    if (!status)
        return DRV_BAD_ARGUMENT;
    // Unknown here; the real counts come from InitPHKGet.
    status->used = -1;
    status->free = -1;
    return DRV_OK;
}

int InitPHKGet(PhonebookStatus* status)
{
    return InitPhonebook(status, nullptr, false);
}

int InitPHKGetEx(PhonebookStatus* status, ProgressCallbackFn progress)
{
    return InitPhonebook(status, progress, true);
}

int GetMemory(PhonebookEntry* entry)
{
    if (!entry)
        return DRV_BAD_ARGUMENT;
    return SharpWithApp([&](CSharpApp& app) {
        if (!ObexPath(app, entry->memoryType)) {
            // AT reads and writes are refused while the link is still in OBEX mode. A batch of
            // OBEX puts or deletes leaves the link there until its end phase.
            if (app.m_bObexLink)
                return DRV_LINK_BUSY;
            return ATGEN_GetMemory(entry, app.m_pfnSend, app.m_nLog);
        }
        entry->fieldCount = 0;
        int index = CacheIndex(app, entry->location);
        if (index == 0)
            return DRV_EMPTY;
        // The index is 1-based and the offsets are 0-based.
        return ZOLReadMemoeyEntryFromFile(app.m_szPhonebookCache, entry, app.m_phonebookOffsets[static_cast<size_t>(index - 1)]) ? DRV_OK : DRV_EMPTY;
    });
}

int SetMemory(PhonebookEntry* entry, int phase)
{
    return SharpWithApp([&](CSharpApp& app) {
        if (AtPhonebook(app)) {
            if (app.m_bObexLink)
                return DRV_LINK_BUSY;
            // The UCS2 character set is selected once, on the batch's first phase.
            if (phase == BATCH_FIRST)
                ATGEN_SetPBKUCS2Charset(&app.m_nCharset, app.m_pfnSend, app.m_nLog);
            if (!entry)
                return ATGEN_SetMemory(nullptr, phase, app.m_pfnSend, app.m_nLog);
            auto marked = std::make_unique<PhonebookEntry>();
            DriverResult result = WithNumberSuffixes(*entry, marked.get());
            if (result != DRV_OK)
                return result;
            result = ATGEN_SetMemory(marked.get(), phase, app.m_pfnSend, app.m_nLog);
            // Only the location the AT write chose is copied back; the suffixed numbers stay in
            // the copy.
            std::memcpy(entry->location, marked->location, sizeof(entry->location));
            return result;
        }
        // A null entry takes this branch and only closes OBEX mode.
        if (!entry || entry->memoryType == ATGEN_MEMORY_PHONE) {
            smprintf(app.m_nLog, "Adding PhoneBook memory\n");
            if (phase == BATCH_END || !entry) {
                SharpLeaveObex(app);
                return DRV_OK;
            }
            // Entered on the first put and kept for the rest of the batch.
            DriverResult result = SharpEnterObex(app);
            if (result != DRV_OK)
                return result;
            return PutVCard(app, entry);
        }
        if (app.m_bObexLink)
            return DRV_LINK_BUSY;
        if (phase == BATCH_FIRST)
            ATGEN_SetPBKUCS2Charset(&app.m_nCharset, app.m_pfnSend, app.m_nLog);
        DriverResult result = ATGEN_SetMemory(entry, phase, app.m_pfnSend, app.m_nLog);
        // After invalid data, the phone gets a short pause before the next command.
        if (result == DRV_INVALID_DATA)
            Sleep(kWaitAfterInvalidData);
        return result;
    });
}

int DeleteMemory(PhonebookEntry* entry, int phase)
{
    return SharpWithApp([&](CSharpApp& app) {
        // With no entry, only the AT phonebook feature picks the route; with an entry, its memory
        // type counts too.
        if (!entry ? !AtPhonebook(app) : ObexPath(app, entry->memoryType)) {
            if (phase == BATCH_END) {
                SharpLeaveObex(app);
                return DRV_OK;
            }
            // A null entry can only end the batch.
            if (!entry)
                return DRV_BAD_ARGUMENT;
            std::string id = SharpObjectId(entry->location, sizeof(entry->location));
            if (id.empty())
                return DRV_INVALID_LOCATION;
            DriverResult result = SharpEnterObex(app);
            if (result != DRV_OK)
                return result;
            // Example: location "12" deletes "telecom/pb/12.vcf".
            std::u16string name = u"telecom/pb/" + std::u16string(id.begin(), id.end()) + u".vcf";
            return app.DeleteObject(name, kVCardType, kSharpFixedIdBlock);
        }
        if (app.m_bObexLink)
            return DRV_LINK_BUSY;
        // Handsets with the AT phonebook skip the charset selection on deletes.
        if (!AtPhonebook(app) && phase == BATCH_FIRST)
            ATGEN_SetPBKUCS2Charset(&app.m_nCharset, app.m_pfnSend, app.m_nLog);
        return ATGEN_DeleteMemory(entry, phase, app.m_pfnSend, app.m_nLog);
    });
}
