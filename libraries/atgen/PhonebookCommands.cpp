// The phonebook over +CPBS, +CPBR and +CPBW (3GPP TS 27.007 8.11 to 8.14), with its text in the
// character set +CSCS left the phone in.
//
// A phonebook location holds one number and one text. A number that ends in "/M", "/W" or "/H"
// carries its kind (mobile, work, home): reading gives the field type 2, 3 or 5 and the number
// without it; the modules append it when they write.

#include "libraries/atgen/AtSession.h"
#include "libraries/atgen/PhonebookCharset.h"
#include "libraries/atgen/ReplyText.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolcommon/ZolText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kivo;
using namespace kivo::atgen;

namespace {

constexpr int field_voice = 1;
constexpr int field_full_name = 15;
constexpr int field_last_name = 16;
constexpr int field_first_name = 17;
// Entries read per +CPBR of a full read, between two progress reports.
constexpr int read_step = 20;
// The most locations a full read believes a memory has: far more than any phone's, so that a range
// answered as millions never has the read ask for ever.
constexpr int most_locations = 10'000;

// A suffix a number may end in, and the field type it stands for.
struct NumberKind {
    const char* suffix;
    int field;
};
constexpr NumberKind number_kinds[] = { { "/M", 2 }, { "/W", 3 }, { "/H", 5 } };

// A type without a +CPBS name gives nullptr, which select_memory answers with DRV_NOT_SUPPORTED.
const char* memory_name(int memoryType)
{
    switch (memoryType) {
    case ATGEN_MEMORY_PHONE:
        return "ME";
    case ATGEN_MEMORY_SIM:
        return "SM";
    case ATGEN_MEMORY_DIALLED:
        return "DC";
    case ATGEN_MEMORY_RECEIVED:
        return "RC";
    case ATGEN_MEMORY_MISSED:
        return "MC";
    }
    return nullptr;
}

bool is_number_field(int type)
{
    // Types 1 to 7 all count as numbers when writing; the first of them is the one written.
    return type >= 1 && type <= 7;
}

std::optional<int> location_of(const PhonebookEntry& entry)
{
    // The location is decimal text in a fixed array that need not end in a zero. Trailing
    // characters or no digits give none. from_chars takes a leading minus, so "-3" parses and the
    // callers reject it.
    std::string_view text(entry.location, strnlen(entry.location, sizeof(entry.location)));
    int location = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), location);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return location;
}

std::u16string field_text(const PhonebookField& field)
{
    return zol::read_unicode(reinterpret_cast<const unsigned char*>(field.text), PHONEBOOK_TEXT_CHARS);
}

void add_field(PhonebookEntry& entry, int type, std::u16string_view text)
{
    // Fields beyond PHONEBOOK_MAX_FIELDS are dropped without an error.
    if (entry.fieldCount >= PHONEBOOK_MAX_FIELDS)
        return;
    PhonebookField& field = entry.fields[entry.fieldCount++];
    field.type = type;
    zol::write_unicode(reinterpret_cast<unsigned char*>(field.text), PHONEBOOK_TEXT_CHARS, text);
}

void fill_entry(PhonebookEntry& entry, const CachedEntry& cached)
{
    entry.fieldCount = 0;
    // The fields are cleared so an earlier entry's texts cannot show through.
    std::memset(entry.fields, 0, sizeof(entry.fields));
    if (!cached.text.empty())
        add_field(entry, field_full_name, cached.text);
    std::string number = cached.number;
    int type = field_voice;
    // Each suffix is tried in turn on what is left: "0123/W" gives "0123" with type 3. A number of
    // just "/M" keeps its suffix, since it must be longer than two characters.
    for (auto& kind : number_kinds) {
        if (number.size() > 2 && number.ends_with(kind.suffix)) {
            number.resize(number.size() - 2);
            type = kind.field;
        }
    }
    // An international number (type 145) that the phone gave without its plus.
    if (cached.type == 145 && !number.empty() && number.front() != '+')
        number.insert(0, "+");
    if (!number.empty())
        add_field(entry, type, zol::latin1_to_utf16(number));
}

// "<index>,<number>,<type>,<text>[,...]"
std::optional<std::pair<int, CachedEntry>> parse_entry(std::string_view line, int charset)
{
    auto values = parameters(line);
    // A line with fewer than four parameters, or with a non-numeric index or type, gives none, and
    // callers skip it.
    if (values.size() < 4)
        return std::nullopt;
    auto index = number(values[0]);
    auto type = number(values[2]);
    if (!index || !type)
        return std::nullopt;
    return std::pair { *index, CachedEntry { unquote(values[1]), *type, decode_phonebook_text(charset, unquote(values[3])) } };
}

// Learns the phone's character set when ATgen does not know it yet.
void learn_charset(AtSession& session, SendFrameFn send)
{
    if (session.m_charset != ATGEN_CHARSET_UNKNOWN)
        return;
    // IRA is set before asking, so a failed or unrecognised +CSCS? still leaves a known set, and
    // the phone is not asked again until a reset.
    session.m_charset = ATGEN_CHARSET_IRA;
    if (session.command(send, "AT+CSCS?", AT_TIMEOUT_QUERY) != DRV_OK)
        return;
    if (auto line = response(session.m_reply, "+CSCS:")) {
        if (auto charset = charset_of(unquote(*line)))
            session.m_charset = *charset;
    }
}

int select_memory(AtSession& session, int memoryType, SendFrameFn send)
{
    const char* name = memory_name(memoryType);
    if (!name)
        return DRV_NOT_SUPPORTED;
    // On failure nothing is changed, so the session keeps its earlier memory, range and cache.
    int result = session.command(send, std::string("AT+CPBS=\"") + name + "\"", AT_TIMEOUT_PHONEBOOK);
    if (result != DRV_OK)
        return result;
    // A successful select always forgets the cache and the range, even when the same memory is
    // chosen again.
    session.m_memory = memoryType;
    session.forget_entries();
    session.m_firstLocation = 1;
    session.m_lastLocation = 0;
    // "+CPBR: (<first>-<last>),<nlength>,<tlength>"
    if (session.command(send, "AT+CPBR=?", AT_TIMEOUT_PHONEBOOK) == DRV_OK) {
        if (auto line = response(session.m_reply, "+CPBR:")) {
            int first = 0, last = 0;
            // "(1-250)" gives locations 1 to 250, and "(1-5000000)" is capped at 1 + 9999 = 10000.
            // A failed query or an unparsed reply leaves the range unknown (last 0), yet the
            // select still succeeds.
            if (std::sscanf(std::string(*line).c_str(), "(%d-%d)", &first, &last) == 2 && first >= 0 && last >= first) {
                session.m_firstLocation = first;
                session.m_lastLocation = first + std::min(last - first, most_locations - 1);
            }
        }
    }
    return DRV_OK;
}

int select_if_other(AtSession& session, int memoryType, SendFrameFn send)
{
    // The memory is only selected again when it differs from the one recorded, which keeps the
    // cache and range of the same memory.
    return memoryType == session.m_memory ? DRV_OK : select_memory(session, memoryType, send);
}

// "+CPBS: <storage>[,<used>,<total>]"
void read_status(AtSession& session, PhonebookStatus& status, SendFrameFn send)
{
    // A used or free count of -1 means the phone did not tell. The total must be at least the used
    // count for either to be kept.
    status.used = -1;
    status.free = -1;
    if (session.command(send, "AT+CPBS?", AT_TIMEOUT_PHONEBOOK) != DRV_OK)
        return;
    auto line = response(session.m_reply, "+CPBS:");
    if (!line)
        return;
    auto values = parameters(*line);
    auto used = values.size() >= 3 ? number(values[1]) : std::nullopt;
    auto total = values.size() >= 3 ? number(values[2]) : std::nullopt;
    if (used && total && *used >= 0 && *total >= *used) {
        status.used = *used;
        status.free = *total - *used;
    }
}

int init_read(PhonebookStatus* status, SendFrameFn send, int log)
{
    AtSession& session = AtSession::current();
    learn_charset(session, send);
    int result = select_memory(session, status->memoryType, send);
    if (result != DRV_OK)
        return result;
    // The status is read before the range is bounded: with 30 used and 70 free from location 1, a
    // range of 1 to 250 shrinks to 1 + 100 - 1 = 100.
    read_status(session, *status, send);
    // The memory's size, where the phone told it, bounds the range it gave.
    if (status->used >= 0 && session.m_lastLocation > 0)
        session.m_lastLocation = std::min(session.m_lastLocation, session.m_firstLocation + status->used + status->free - 1);
    smprintf(log, "Phonebook %s: %d used\n", memory_name(status->memoryType), status->used);
    return DRV_OK;
}

// A text that may go between the quotes of a command.
bool fits_quotes(std::string_view text)
{
    // A quote would end the string, and a carriage return or line feed would end the command.
    return text.find_first_of("\"\r\n") == std::string_view::npos;
}

} // namespace

int ATGEN_SetPBKMemory(int memoryType, SendFrameFn send, int)
{
    return select_memory(AtSession::current(), memoryType, send);
}

int ATGEN_SetPBKUCS2Charset(int* charset, SendFrameFn send, int log)
{
    AtSession& session = AtSession::current();
    // The set the module kept is tried first; then UCS2, UTF-8, HEX and GSM, the first the phone
    // takes winning.
    int order[] = { *charset, ATGEN_CHARSET_UCS2, ATGEN_CHARSET_UTF8, ATGEN_CHARSET_HEX, ATGEN_CHARSET_GSM };
    // The result keeps the last failure, which is returned when no candidate is taken.
    int result = DRV_UNKNOWN;
    for (int candidate : order) {
        // A kept value outside UCS2 to GSM, such as an unknown one, is skipped.
        if (candidate < ATGEN_CHARSET_UCS2 || candidate > ATGEN_CHARSET_GSM)
            continue;
        result = session.command(send, std::string("AT+CSCS=\"") + charset_name(candidate) + "\"", AT_TIMEOUT_QUERY);
        if (result == DRV_OK) {
            *charset = candidate;
            session.m_charset = candidate;
            smprintf(log, "Phonebook charset %s\n", charset_name(candidate));
            return DRV_OK;
        }
        // A time-out ends the search; any other failure moves on to the next set.
        if (result == DRV_TIMEOUT)
            break;
    }
    return result;
}

int ATGEN_InitPBKGet4Sharp(PhonebookStatus* status, SendFrameFn send, int log)
{
    // This prepares a read without reading: the charset, memory, range and status are set, and
    // entries are then fetched one at a time by ATGEN_GetMemory.
    return init_read(status, send, log);
}

int ATGEN_InitPBKGetEx(PhonebookStatus* status, ProgressCallbackFn progress, SendFrameFn send, int log)
{
    int result = init_read(status, send, log);
    if (result != DRV_OK)
        return result;
    AtSession& session = AtSession::current();
    std::map<int, CachedEntry> entries;
    // With 30 used in locations 1 to 250, the read asks for 1-20, then 21-40 and so on. It stops
    // at the first step that begins with 30 entries kept.
    for (int first = session.m_firstLocation; first <= session.m_lastLocation; first += read_step) {
        if (status->used >= 0 && static_cast<int>(entries.size()) >= status->used)
            break;
        int last = std::min(first + read_step - 1, session.m_lastLocation);
        result = session.command(send, "AT+CPBR=" + std::to_string(first) + "," + std::to_string(last), AT_TIMEOUT_PHONEBOOK);
        // A range without entries may be answered "not found".
        if (result != DRV_OK && result != DRV_NOT_FOUND)
            return result;
        for (std::string_view line : responses(session.m_reply, "+CPBR:")) {
            if (auto entry = parse_entry(line, session.m_charset))
                entries[entry->first] = std::move(entry->second);
        }
        // Progress reports the entries so far against the used count, which may be -1. A false
        // answer ends with DRV_CANCELED, and nothing is kept.
        if (progress && !progress(static_cast<int>(entries.size()), status->used))
            return DRV_CANCELED;
    }
    // Without the phone's range nothing was read: entries are then read one by one.
    session.m_entries = std::move(entries);
    // Once this flag is set, ATGEN_GetMemory answers from the cache, and a location missing from
    // it is empty without asking the phone.
    session.m_entriesRead = session.m_lastLocation > 0;
    return DRV_OK;
}

int ATGEN_GetMemory(PhonebookEntry* entry, SendFrameFn send, int)
{
    AtSession& session = AtSession::current();
    auto location = location_of(*entry);
    // Location 0 passes here and is asked for like any other; only negative or non-numeric
    // locations are refused.
    if (!location || *location < 0)
        return DRV_INVALID_LOCATION;
    int result = select_if_other(session, entry->memoryType, send);
    if (result != DRV_OK)
        return result;
    entry->fieldCount = 0;
    if (session.m_entriesRead) {
        auto found = session.m_entries.find(*location);
        if (found == session.m_entries.end())
            return DRV_EMPTY;
        fill_entry(*entry, found->second);
        return DRV_OK;
    }
    learn_charset(session, send);
    result = session.command(send, "AT+CPBR=" + std::to_string(*location), AT_TIMEOUT_PHONEBOOK);
    if (result != DRV_OK)
        return result;
    // Only a line whose index matches the location counts; none gives DRV_EMPTY.
    for (std::string_view line : responses(session.m_reply, "+CPBR:")) {
        auto parsed = parse_entry(line, session.m_charset);
        if (parsed && parsed->first == *location) {
            fill_entry(*entry, parsed->second);
            return DRV_OK;
        }
    }
    return DRV_EMPTY;
}

int ATGEN_SetMemory(PhonebookEntry* entry, int phase, SendFrameFn send, int)
{
    if (phase == BATCH_END)
        return DRV_OK;
    if (!entry)
        return DRV_BAD_ARGUMENT;
    AtSession& session = AtSession::current();
    // The first entry of a batch always selects its memory, which refreshes the range and drops
    // the cache. Later entries select only on a change of memory.
    int result = phase == BATCH_FIRST ? select_memory(session, entry->memoryType, send) : select_if_other(session, entry->memoryType, send);
    if (result != DRV_OK)
        return result;
    learn_charset(session, send);
    std::u16string name;
    std::u16string first, last;
    std::string number;
    // Of the number fields, only the first is written; later ones are ignored.
    for (int i = 0; i < std::clamp(entry->fieldCount, 0, PHONEBOOK_MAX_FIELDS); ++i) {
        const PhonebookField& field = entry->fields[i];
        if (field.type == field_full_name)
            name = field_text(field);
        else if (field.type == field_first_name)
            first = field_text(field);
        else if (field.type == field_last_name)
            last = field_text(field);
        else if (is_number_field(field.type) && number.empty())
            number = zol::utf16_to_latin1(field_text(field));
    }
    // Without a full name, the first and last names are joined: "Ana" and "Lima" give "Ana Lima",
    // and a single one is used alone.
    if (name.empty())
        name = first.empty() || last.empty() ? first + last : first + u' ' + last;
    auto location = location_of(*entry);
    // An empty location or location 0 lets the phone choose; any other location must be
    // non-negative decimal. A number over 80 characters, or one holding a quote or line break, is
    // refused.
    bool new_entry = entry->location[0] == 0 || location == 0;
    if ((!new_entry && (!location || *location < 0)) || !fits_quotes(number) || number.size() > 80)
        return DRV_BAD_ARGUMENT;
    // The name is encoded in the set last learned, and an encoded text that would break the quotes
    // is refused.
    std::string text = encode_phonebook_text(session.m_charset, name);
    if (!fits_quotes(text))
        return DRV_BAD_ARGUMENT;
    // Location 7 and number "+123" build AT+CPBW=7,"+123",145,"<text>". A new entry leaves the
    // index empty, as AT+CPBW=,"...", and a number without a plus is written with type 129.
    std::string command = "AT+CPBW=" + (new_entry ? std::string() : std::to_string(*location)) + ",\"" + number + "\","
        + (number.starts_with('+') ? "145" : "129") + ",\"" + text + "\"";
    result = session.command(send, command, AT_TIMEOUT_PHONEBOOK);
    // The cache is forgotten even on failure, so the next read asks the phone again.
    session.forget_entries();
    if (result != DRV_OK)
        return result;
    // A phone that chose the location says which ("+CPBW: <index>").
    if (auto written = response(session.m_reply, "+CPBW:")) {
        // The index the phone gives back replaces the entry's location text, so the caller learns
        // where a new entry went.
        if (auto index = kivo::atgen::number(parameters(*written).front()))
            copy_text(entry->location, std::to_string(*index));
    }
    return DRV_OK;
}

int ATGEN_DeleteMemory(PhonebookEntry* entry, int phase, SendFrameFn send, int)
{
    if (phase == BATCH_END)
        return DRV_OK;
    if (!entry)
        return DRV_BAD_ARGUMENT;
    AtSession& session = AtSession::current();
    auto location = location_of(*entry);
    // Deleting needs a location of 1 or more, so an empty location or location 0 is refused here.
    if (!location || *location < 1)
        return DRV_INVALID_LOCATION;
    int result = phase == BATCH_FIRST ? select_memory(session, entry->memoryType, send) : select_if_other(session, entry->memoryType, send);
    if (result != DRV_OK)
        return result;
    // +CPBW with only a location and no number erases that location.
    result = session.command(send, "AT+CPBW=" + std::to_string(*location), AT_TIMEOUT_PHONEBOOK);
    session.forget_entries();
    return result;
}
