/*
 * Dispatches the handset command's phonebook and calendar operations by name to four handlers.
 * Each handler looks up the module exports it needs, returns DRV_NOT_SUPPORTED when one is absent
 * and DRV_BAD_ARGUMENT for argument shapes it does not take. Reads walk the module's entries and
 * append one UTF-8 line per entry to items. Writes run a batch of calls marked BATCH_FIRST, then
 * BATCH_NEXT, then BATCH_END, and append each new location the module writes back. Text crosses
 * between UTF-8 and the module's high-byte-first 16-bit units, and each operation heap-allocates
 * one zeroed entry that it reuses.
 */
#include "libraries/zolmanager/PimOperations.h"

#include "libraries/zolmanager/ModuleRecords.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace kivo {

namespace {

using InitPHKGetEx_t = int (*)(PhonebookStatus*, ProgressCallbackFn);
using GetMemory_t = int (*)(PhonebookEntry*);
using PhonebookWrite_t = int (*)(PhonebookEntry*, int);
using InitCalendarGetEx_t = int (*)(int*, int*, ProgressCallbackFn);
using GetNextCalendar_t = int (*)(CalendarEntry*, int);
using CalendarWrite_t = int (*)(CalendarEntry*, int);

// Field type codes written into the two fields of each contact that 'contact add' creates.
constexpr int field_mobile = 2;
constexpr int field_full_name = 15;

template<typename Function>
Function module_export_as(const OperationTarget& target, const char* name)
{
    // The export comes back untyped; each handler's null check on the cast pointer is what turns
    // an absent export into DRV_NOT_SUPPORTED.
    return reinterpret_cast<Function>(module_export(target, name));
}

// Text in ZolCommon's form, each unit's high byte first, from and to UTF-8.
std::string unicode_to_utf8(const WCHAR* text, size_t units)
{
    // Reads at most units units through ModuleRecords::text, then re-encodes them as UTF-8.
    return to_utf8(ModuleRecords::text(text, units));
}

void write_unicode(WCHAR* text, size_t units, std::string_view utf8)
{
    // Keeps at most units - 1 units, so the last slot is never written; with units 4 and "abcde",
    // only 'a', 'b' and 'c' are stored, as 6 bytes.
    std::u16string value = to_utf16(utf8);
    value.resize(std::min(value.size(), units - 1));
    // No terminator is written, so the text ends where the zeroed buffer does; every caller passes
    // a field of a value-initialised or freshly reset entry.
    auto* bytes = reinterpret_cast<uint8_t*>(text);
    for (size_t i = 0; i < value.size(); ++i) {
        // High byte at the even index: U+00E9 becomes the bytes 0x00 then 0xE9.
        bytes[2 * i] = static_cast<uint8_t>(value[i] >> 8);
        bytes[2 * i + 1] = static_cast<uint8_t>(value[i]);
    }
}

// No argument means "ME". An unknown name gives none, which contacts turns into DRV_BAD_ARGUMENT.
std::optional<int> memory_of(const std::vector<std::string>& arguments)
{
    std::string name = arguments.empty() ? "ME" : arguments[0];
    static constexpr std::pair<const char*, int> memories[] = { { "ME", 1 }, { "SM", 2 }, { "DC", 4 }, { "RC", 5 }, { "MC", 6 } };
    for (auto& [word, memory] : memories) {
        if (name == word)
            return memory;
    }
    return std::nullopt;
}

std::string contact_item(const PhonebookEntry& entry)
{
    // The location buffer need not be terminated, so strnlen bounds the copy by the array's size.
    std::string item(entry.location, strnlen(entry.location, sizeof(entry.location)));
    // The module's fieldCount is clamped, so a negative count prints no fields and an oversized
    // one stops at PHONEBOOK_MAX_FIELDS.
    for (int i = 0; i < std::clamp(entry.fieldCount, 0, PHONEBOOK_MAX_FIELDS); ++i) {
        const PhonebookField& field = entry.fields[i];
        item += " | " + std::to_string(field.type) + ":";
        // These four types are printed as "#" and GetFieldValue's number rather than as text;
        // location "3" with a name field gives "3 | 15:Ann".
        if (field.type == 14 || field.type == 31 || field.type == 32 || field.type == 33)
            item += "#" + std::to_string(GetFieldValue(field));
        else
            item += unicode_to_utf8(field.text, PHONEBOOK_TEXT_CHARS);
    }
    return item;
}

int contacts(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    auto memory = memory_of(arguments);
    // Only one argument, the memory name, is accepted.
    if (!memory || arguments.size() > 1)
        return DRV_BAD_ARGUMENT;
    auto init = module_export_as<InitPHKGetEx_t>(target, "InitPHKGetEx");
    auto get = module_export_as<GetMemory_t>(target, "GetMemory");
    if (!init || !get)
        return DRV_NOT_SUPPORTED;
    PhonebookStatus status { 0, *memory, 0 };
    int result = init(&status, nullptr);
    if (result != DRV_OK)
        return result;
    // Negative counts from the module become 0, which leaves the loop with nothing to do.
    int used = std::max(status.used, 0);
    int last = used + std::max(status.free, 0);
    auto entry = std::make_unique<PhonebookEntry>();
    int read = 0;
    // Locations 1 to used + free are tried, stopping once used entries have been read; with used 3
    // and free 7 the scan ends at location 10 at the latest.
    for (int location = 1; read < used && location <= last; ++location) {
        *entry = {};
        entry->memoryType = *memory;
        std::snprintf(entry->location, sizeof(entry->location), "%d", location);
        result = get(entry.get());
        // An empty location is a gap and does not count toward used.
        if (result == DRV_EMPTY)
            continue;
        // Any other failure ends the read, and the items already appended stay in the vector.
        if (result != DRV_OK)
            return result;
        ++read;
        items.push_back(contact_item(*entry));
    }
    return DRV_OK;
}

int contact(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    // Deletes from memory type 1, the same number memory_of gives "ME". An overlong location is
    // cut to the buffer by snprintf.
    if (arguments.size() == 2 && arguments[0] == "delete") {
        auto remove = module_export_as<PhonebookWrite_t>(target, "DeleteMemory");
        if (!remove)
            return DRV_NOT_SUPPORTED;
        auto entry = std::make_unique<PhonebookEntry>();
        entry->memoryType = 1;
        std::snprintf(entry->location, sizeof(entry->location), "%s", arguments[1].c_str());
        // The result of the BATCH_FIRST call is what is returned; the BATCH_END call only closes
        // the batch.
        int result = remove(entry.get(), BATCH_FIRST);
        remove(entry.get(), BATCH_END);
        return result;
    }
    // "add" followed by whole NAME NUMBER pairs, at least one, so the count is odd.
    if (arguments.size() < 3 || arguments[0] != "add" || arguments.size() % 2 == 0)
        return DRV_BAD_ARGUMENT;
    auto set = module_export_as<PhonebookWrite_t>(target, "SetMemory");
    if (!set)
        return DRV_NOT_SUPPORTED;
    int result = DRV_OK;
    auto entry = std::make_unique<PhonebookEntry>();
    // Stops at the first failing pair, yet BATCH_END is still sent below.
    for (size_t i = 1; i + 1 < arguments.size() && result == DRV_OK; i += 2) {
        *entry = {};
        entry->memoryType = 1;
        entry->fieldCount = 2;
        entry->fields[0].type = field_full_name;
        write_unicode(entry->fields[0].text, PHONEBOOK_TEXT_CHARS, arguments[i]);
        entry->fields[1].type = field_mobile;
        write_unicode(entry->fields[1].text, PHONEBOOK_TEXT_CHARS, arguments[i + 1]);
        // The first pair opens the batch and later pairs continue it.
        result = set(entry.get(), i == 1 ? BATCH_FIRST : BATCH_NEXT);
        // The location is appended after every call, including a failed one.
        items.emplace_back(entry->location, strnlen(entry->location, sizeof(entry->location)));
    }
    int ended = set(nullptr, BATCH_END);
    // A failed set outranks the result of closing the batch.
    return result == DRV_OK ? ended : result;
}

// "YYYYMMDDThhmmss".
std::optional<PhoneDateTime> parse_date(std::string_view text)
{
    // The text must be exactly 15 characters with 'T' at index 8: year in 0-3, month 4-5, day 6-7,
    // hour 9-10, minute 11-12, second 13-14.
    if (text.size() != 15 || text[8] != 'T')
        return std::nullopt;
    auto number = [&](size_t at, size_t length) {
        // A slice that is not wholly a number yields -1, which the range checks below reject.
        int value = -1;
        auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, value);
        return error == std::errc() && end == text.data() + at + length ? value : -1;
    };
    // Positions after the leading 0 run second, minute, hour, day, month, year.
    PhoneDateTime date { 0, number(13, 2), number(11, 2), number(9, 2), number(6, 2), number(4, 2), number(0, 4) };
    // Only fixed ranges are checked, so day 31 passes in any month.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31 || date.hour < 0 || date.hour > 23
        || date.minute < 0 || date.minute > 59 || date.second < 0 || date.second > 59)
        return std::nullopt;
    return date;
}

std::string date_text(const PhoneDateTime& date)
{
    char text[32];
    // The inverse of parse_date, zero-padded to the same 15 characters.
    std::snprintf(text, sizeof(text), "%04d%02d%02dT%02d%02d%02d", date.year, date.month, date.day, date.hour, date.minute, date.second);
    return text;
}

std::string event_item(const CalendarEntry& event)
{
    std::string times[2];
    std::string texts[2];
    // Fields absent from the event leave empty strings, so every item keeps five columns; a
    // repeated field type keeps its last value.
    for (int i = 0; i < std::clamp(event.fieldCount, 0, CALENDAR_MAX_FIELDS); ++i) {
        const CalendarField& field = event.fields[i];
        if (field.fieldType == CALENDAR_FIELD_START || field.fieldType == CALENDAR_FIELD_END)
            times[field.fieldType - CALENDAR_FIELD_START] = date_text(field.dateTime);
        else if (field.fieldType == CALENDAR_FIELD_DESCRIPTION)
            texts[0] = unicode_to_utf8(field.text, CALENDAR_TEXT_CHARS);
        else if (field.fieldType == CALENDAR_FIELD_LOCATION)
            texts[1] = unicode_to_utf8(field.text, CALENDAR_TEXT_CHARS);
    }
    return std::string(event.location, strnlen(event.location, sizeof(event.location))) + " | " + times[0] + " | " + times[1] + " | " + texts[0]
        + " | " + texts[1];
}

int calendar(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    // The listing takes no arguments.
    if (!arguments.empty())
        return DRV_BAD_ARGUMENT;
    auto init = module_export_as<InitCalendarGetEx_t>(target, "InitCalendarGetEx");
    auto next = module_export_as<GetNextCalendar_t>(target, "GetNextCalendar");
    if (!init || !next)
        return DRV_NOT_SUPPORTED;
    int total = 0;
    int unknown = 0;
    int result = init(&total, &unknown, nullptr);
    if (result != DRV_OK)
        return result;
    auto event = std::make_unique<CalendarEntry>();
    // The first call passes 1 and every later one 0; the walk ends at the first result other than
    // DRV_OK.
    for (int first = 1;; first = 0) {
        result = next(event.get(), first);
        if (result != DRV_OK)
            break;
        items.push_back(event_item(*event));
    }
    // DRV_EMPTY marks the end of the list and counts as success; any other stop is returned as it
    // is.
    return result == DRV_EMPTY ? DRV_OK : result;
}

int event(const std::vector<std::string>& arguments, const OperationTarget& target, std::vector<std::string>& items)
{
    // Deletes by the id in the entry's location, with no other field set.
    if (arguments.size() == 2 && arguments[0] == "delete") {
        auto remove = module_export_as<CalendarWrite_t>(target, "DelCalendar");
        if (!remove)
            return DRV_NOT_SUPPORTED;
        auto entry = std::make_unique<CalendarEntry>();
        std::snprintf(entry->location, sizeof(entry->location), "%s", arguments[1].c_str());
        int result = remove(entry.get(), BATCH_FIRST);
        remove(entry.get(), BATCH_END);
        return result;
    }
    // "add START END TEXT", optionally with PLACE: four or five arguments.
    if (arguments.size() < 4 || arguments.size() > 5 || arguments[0] != "add")
        return DRV_BAD_ARGUMENT;
    auto start = parse_date(arguments[1]);
    auto end = parse_date(arguments[2]);
    if (!start || !end)
        return DRV_BAD_ARGUMENT;
    auto add = module_export_as<CalendarWrite_t>(target, "AddCalendar");
    if (!add)
        return DRV_NOT_SUPPORTED;
    auto entry = std::make_unique<CalendarEntry>();
    entry->noteType = 5;
    auto field = [&](int type) -> CalendarField& {
        // Appends at the next free slot and counts it, giving two to four fields here.
        CalendarField& added = entry->fields[entry->fieldCount++];
        added.fieldType = type;
        return added;
    };
    field(CALENDAR_FIELD_START).dateTime = *start;
    field(CALENDAR_FIELD_END).dateTime = *end;
    write_unicode(field(CALENDAR_FIELD_DESCRIPTION).text, CALENDAR_TEXT_CHARS, arguments[3]);
    if (arguments.size() == 5)
        write_unicode(field(CALENDAR_FIELD_LOCATION).text, CALENDAR_TEXT_CHARS, arguments[4]);
    int result = add(entry.get(), BATCH_FIRST);
    // The new id is appended whether or not the add succeeded; the result of closing the batch is
    // ignored.
    items.emplace_back(entry->location, strnlen(entry->location, sizeof(entry->location)));
    add(nullptr, BATCH_END);
    return result;
}

} // namespace

// None for an unknown name lets the caller tell an operation outside this set from one that
// failed.
std::optional<int> PimOperations::run(std::string_view name, const std::vector<std::string>& arguments, const OperationTarget& target,
    std::vector<std::string>& items)
{
    if (name == "contacts")
        return contacts(arguments, target, items);
    if (name == "contact")
        return contact(arguments, target, items);
    if (name == "calendar")
        return calendar(arguments, target, items);
    if (name == "event")
        return event(arguments, target, items);
    return std::nullopt;
}

} // namespace kivo
