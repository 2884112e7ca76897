/*
 * Converts phone values to and from their text forms (Bluetooth addresses, clock times,
 * folder-listing times, function names, call-list storages) and supplies the defaults a new phone
 * starts with. PhoneData keeps its file tree as a flat vector of full paths: add_file checks the
 * path, creates any missing parent folders and appends, and find_file searches that vector in
 * order. When a file has no uploaded bytes, phone_file_content derives them from its path and
 * size, so a copy can be checked without storing the bytes. Contacts are looked up by exact match
 * against their phone-number fields.
 */
#include "platform/bluetooth/PhoneData.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace kivo {

std::string address_text(PhoneAddress address)
{
    char text[16];
    // The top 16 bits become four digits and the low 32 bits become eight; for example,
    // 0x001A2B3C4D5E gives "001A" followed by "2B3C4D5E". Bits above 48 are masked off, and the
    // 16-byte buffer holds the twelve digits plus the terminating zero.
    std::snprintf(text, sizeof(text), "%04X%08X", static_cast<unsigned>((address >> 32) & 0xFFFF),
        static_cast<unsigned>(address & 0xFFFF'FFFF));
    return text;
}

std::optional<PhoneAddress> parse_address(std::string_view text)
{
    // Only exactly twelve hex digits are accepted, in either case, so the result always fits
    // within phone_address_mask.
    if (text.size() != 12)
        return {};
    PhoneAddress address = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return {};
        // Each digit shifts the previous ones left by one hex place: "00...0A" ends as 0xA.
        address = address << 4 | static_cast<PhoneAddress>(digit);
    }
    return address;
}

std::string time_text(const PhoneTime& time)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day, time.hour,
        time.minute, time.second);
    return text;
}

std::string listing_time_text(const PhoneTime& time, bool utc)
{
    char text[24];
    // The "Z" is added only when utc is true; 24 bytes hold fifteen characters, the "Z" and the
    // terminating zero.
    std::snprintf(text, sizeof(text), "%04d%02d%02dT%02d%02d%02d%s", time.year, time.month, time.day, time.hour, time.minute, time.second, utc ? "Z" : "");
    return text;
}

namespace {

// The caller must keep at + count within text; parse_time checks the length of 19 before any call,
// so this never reads past the end.
bool read_digits(std::string_view text, size_t at, size_t count, int& value)
{
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

} // namespace

std::optional<PhoneTime> parse_time(std::string_view text)
{
    // The separators must sit at fixed places (4 and 7 '-', 10 ' ', 13 and 16 ':'), so every field
    // has a fixed width and no sign or padding is allowed.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return {};
    PhoneTime time;
    if (!read_digits(text, 0, 4, time.year) || !read_digits(text, 5, 2, time.month) || !read_digits(text, 8, 2, time.day)
        || !read_digits(text, 11, 2, time.hour) || !read_digits(text, 14, 2, time.minute)
        || !read_digits(text, 17, 2, time.second))
        return {};
    // Each field is checked only against its own range, so a day of 31 passes in any month; a year
    // of 0 is refused.
    if (time.year == 0 || time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour > 23
        || time.minute > 59 || time.second > 59)
        return {};
    return time;
}

std::vector<std::string> default_charsets()
{
    return { "IRA", "GSM", "UCS2", "HEX", "UTF-8", "8859-1" };
}

std::vector<std::string> default_obex_targets()
{
    return { "FOLDER-BROWSING", "PBAP" };
}

PhoneFunctions all_phone_functions()
{
    PhoneFunctions functions {};
    // Each function sets the byte at its enum value (SendSms sets index 1, CallLog index 23);
    // bytes 0, 2 and the other gaps stay 0.
    for (auto function : { PhoneFunction::SendSms, PhoneFunction::FileTransfer, PhoneFunction::Phonebook,
             PhoneFunction::DialUp, PhoneFunction::HandsFree, PhoneFunction::SmsList, PhoneFunction::CallLog })
        functions[static_cast<size_t>(function)] = 1;
    return functions;
}

std::optional<PhoneFunction> parse_phone_function(std::string_view name)
{
    struct Named {
        std::string_view name;
        PhoneFunction function;
    };
    // Matching is exact and case-sensitive: "sms" is found, "SMS" is not.
    static constexpr Named names[] = {
        { "sms", PhoneFunction::SendSms },
        { "files", PhoneFunction::FileTransfer },
        { "phonebook", PhoneFunction::Phonebook },
        { "dialup", PhoneFunction::DialUp },
        { "handsfree", PhoneFunction::HandsFree },
        { "smslist", PhoneFunction::SmsList },
        { "calllog", PhoneFunction::CallLog },
    };
    for (auto& named : names) {
        if (named.name == name)
            return named.function;
    }
    return {};
}

bool is_phone_number_field(int type)
{
    // These type ranges are the ones has_number and find_contact_by_number treat as numbers.
    return (type >= 1 && type <= 7) || type == 38 || type == 39 || (type >= 44 && type <= 47)
        || (type >= 54 && type <= 58) || (type >= 64 && type <= 72);
}

bool PhoneContact::has_number(std::u16string_view number) const
{
    // The comparison is exact UTF-16 equality, so "+44..." and "0044..." are different numbers.
    return std::any_of(fields.begin(), fields.end(),
        [&](const ContactField& field) { return is_phone_number_field(field.type) && field.text == number; });
}

std::u16string PhoneContact::display_name() const
{
    std::u16string first, last, other;
    // If a contact has a field type twice, the later field wins.
    for (auto& field : fields) {
        if (field.type == phone_field_first_name)
            first = field.text;
        else if (field.type == phone_field_last_name)
            last = field.text;
        else if (field.type == phone_field_other_name)
            other = field.text;
    }
    if (!other.empty())
        return other;
    if (!first.empty() && !last.empty())
        return first + u" " + last;
    // If only one of first or last name is set, that one is returned; if both are empty, the
    // result is "".
    return first.empty() ? last : first;
}

const char* storage_name(CallList list)
{
    switch (list) {
    case CallList::Received:
        return "RC";
    case CallList::Dialled:
        return "DC";
    case CallList::Missed:
        return "MC";
    }
    // Reached only for a value outside the three lists; parse_call_list never matches its "".
    return "";
}

std::optional<CallList> parse_call_list(std::string_view storage)
{
    for (auto list : { CallList::Received, CallList::Dialled, CallList::Missed }) {
        if (storage == storage_name(list))
            return list;
    }
    return {};
}

std::u16string PhoneFileItem::name() const
{
    // If there is no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // returned.
    return path.substr(path.rfind(u'/') + 1);
}

std::u16string PhoneFileItem::parent() const
{
    auto cut = path.rfind(u'/');
    // For a top-level item such as "/a", cut is 0, so the result is "/"; "/Pictures/x.jpg" gives
    // "/Pictures".
    return cut == 0 ? u"/" : path.substr(0, cut);
}

const PhoneFileItem* PhoneData::find_file(std::u16string_view path) const
{
    auto found = std::find_if(files.begin(), files.end(), [&](const PhoneFileItem& item) { return item.path == path; });
    // The pointer refers into files and becomes invalid once add_file grows the vector.
    return found == files.end() ? nullptr : &*found;
}

namespace {

// A path of the phone's tree: "/" then names separated by one "/", none empty and none longer than
// a file record's name. A name is the phone's: "." and ".." are names of their own here, not ways
// to other folders.
bool is_phone_path(std::u16string_view path)
{
    // "/" by itself is refused, so the root folder is never an item.
    if (path.size() < 2 || path[0] != u'/')
        return false;
    size_t start = 1;
    // Using <= makes a trailing "/" yield a final empty name: for "/a/", start reaches 3 == size,
    // and the empty name is refused.
    while (start <= path.size()) {
        size_t end = path.find(u'/', start);
        if (end == std::u16string_view::npos)
            end = path.size();
        auto name = path.substr(start, end - start);
        if (name.empty() || name.size() > phone_max_file_name_chars
            || name.find(u'\0') != std::u16string_view::npos)
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

bool PhoneData::add_file(PhoneFileItem item)
{
    // A duplicate path is refused, as is a folder whose size is not zero.
    if (!is_phone_path(item.path) || find_file(item.path) || (item.folder && item.size != 0) || item.size > phone_max_file_size)
        return false;
    // The folders on the way must be folders; those missing are made with the item's time.
    std::vector<PhoneFileItem> missing;
    // Each prefix ending before a '/' is checked, top down: "/A/B/c" checks "/A", then "/A/B".
    // Nothing is appended until every check passes, so a refusal leaves files unchanged.
    for (auto cut = item.path.find(u'/', 1); cut != std::u16string::npos; cut = item.path.find(u'/', cut + 1)) {
        auto above = item.path.substr(0, cut);
        if (auto* existing = find_file(above)) {
            if (!existing->folder)
                return false;
            continue;
        }
        missing.push_back({ above, true, 0, item.modified });
    }
    // The missing parents go in before the item, outermost first.
    files.insert(files.end(), missing.begin(), missing.end());
    files.push_back(std::move(item));
    return true;
}

const PhoneContact* PhoneData::find_contact_by_number(std::u16string_view number) const
{
    // An empty number returns nothing, so contacts with empty number fields never match.
    if (number.empty())
        return nullptr;
    auto found = std::find_if(contacts.begin(), contacts.end(), [&](const PhoneContact& contact) { return contact.has_number(number); });
    return found == contacts.end() ? nullptr : &*found;
}

bool PhoneSms::part_deleted(int part) const
{
    return std::find(deleted_parts.begin(), deleted_parts.end(), part) != deleted_parts.end();
}

std::vector<uint8_t> phone_file_content(const PhoneFileItem& item)
{
    // Uploaded bytes are returned as they are, whatever size says.
    if (item.content)
        return *item.content;
    // FNV-1a of the path seeds a small generator, so two files rarely share their bytes.
    uint32_t state = 2166136261u;
    // Each char16_t is XORed in whole, not byte by byte.
    for (char16_t c : item.path)
        state = (state ^ c) * 16777619u;
    std::vector<uint8_t> bytes(item.folder ? 0 : item.size);
    for (auto& byte : bytes) {
        // This is a linear congruential step; only the top byte is used, because the low bits of a
        // power-of-two modulus generator repeat with short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

PhoneIdentity preset_paired_phone()
{
    // The fields follow PhoneIdentity's order: name, address, model, maker, IMEI.
    return { u"Dana's Lumo", 0x001A2B3C4D5Eull, u"Lumo 6", u"Varda", u"356938035643809" };
}

} // namespace kivo
