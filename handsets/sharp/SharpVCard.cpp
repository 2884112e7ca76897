/*
 * Converts phonebook entries to and from the vCard 2.1 text of Sharp handsets, in an older and a
 * newer dialect that SharpVCardDialect chooses. SharpReadVCard walks the text line by line: it
 * finds BEGIN:VCARD and hands each line to a VCardReader, which turns known properties into fields
 * of the entry. At END:VCARD the reader gives the newer dialect's e-mails and addresses their
 * types from the icon lines. Writing goes through a VCardWriter, whose fixed buffer makes a card
 * that does not fit return DRV_FULL. Field text is Unicode, high byte first, and the helpers
 * convert it to and from u16string and handle escaped semicolons.
 */
#include "handsets/sharp/SharpVCard.h"

#include "handsets/sharp/SharpLines.h"

#include "libraries/zolcommon/ZolCommon.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Field types as the entry's fields carry them; a type that is not mapped below is neither read
// nor written.
constexpr int kFieldVoice = 1;
constexpr int kFieldMobile = 2;
constexpr int kFieldWork = 3;
constexpr int kFieldFax = 4;
constexpr int kFieldHome = 5;
constexpr int kFieldOther = 7;
constexpr int kFieldNote = 8;
constexpr int kFieldAddress = 9;
constexpr int kFieldEmail = 10;
constexpr int kFieldGroup = 14;
constexpr int kFieldFullName = 15;
constexpr int kFieldFamilyName = 16;
constexpr int kFieldGivenName = 17;
constexpr int kFieldWorkStreet = 22; // 22 to 26: the parts of a work address after the PO box
constexpr int kFieldWorkCountry = 26;
constexpr int kFieldOwnMelody = 31;
constexpr int kFieldPresetMelody = 32;
constexpr int kFieldPhoto = 33;
constexpr int kFieldHomeEmail = 48;
constexpr int kFieldWorkEmail = 49;
constexpr int kFieldAddressIcon1 = 52;
constexpr int kFieldAddressIcon2 = 53;
constexpr int kFieldEmailIcon1 = 62;
constexpr int kFieldEmailIcon0 = 63;

// What the older models write for a contact without a picture.
constexpr int kNoPhoto = 65535;
// Room for one vCard: 26 fields of 259 units, each unit at most nine bytes as quoted-printable.
constexpr int kVCardRoom = 26 * 259 * 9 + 1024;
// Bytes of the entry's location; SetLocation always leaves one of them for the ending zero.
constexpr int kLocationRoom = static_cast<int>(sizeof(PhonebookEntry::location));

// ---- Field text ----------------------------------------------------------------------------------

std::u16string FieldText(const PhonebookField& field)
{
    // Reads at most PHONEBOOK_TEXT_CHARS units, so a text without a zero unit ends at the field's
    // size.
    auto* bytes = reinterpret_cast<const unsigned char*>(field.text);
    std::u16string text;
    for (int i = 0; i + 1 < PHONEBOOK_TEXT_CHARS * 2; i += 2) {
        char16_t unit = static_cast<char16_t>(bytes[i] << 8 | bytes[i + 1]);
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

// The text of a value of ZOL_VALUE_UNITS Unicode units (high byte first), up to its zero unit.
std::u16string ValueText(const unsigned char* value)
{
    std::u16string text;
    for (int i = 0; i < ZOL_VALUE_UNITS; ++i) {
        char16_t unit = static_cast<char16_t>(value[2 * i] << 8 | value[2 * i + 1]);
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

// The text as Unicode of ZOL_VALUE_UNITS units, cut (never inside a surrogate pair) and ended.
void ToUnicode(std::u16string_view text, unsigned char* value)
{
    // At most ZOL_VALUE_UNITS - 1 units, so the two zero bytes always fit; when the cut falls
    // right after a high surrogate (0xD800 to 0xDBFF), that unit is dropped too, so no half pair
    // is left.
    size_t units = std::min<size_t>(text.size(), ZOL_VALUE_UNITS - 1);
    if (units > 0 && units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF)
        --units;
    for (size_t i = 0; i < units; ++i) {
        value[2 * i] = static_cast<unsigned char>(text[i] >> 8);
        value[2 * i + 1] = static_cast<unsigned char>(text[i]);
    }
    value[2 * units] = 0;
    value[2 * units + 1] = 0;
}

std::u16string Unescaped(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash before a semicolon is removed; any other backslash stays.
        if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u';')
            ++i;
        out += text[i];
    }
    return out;
}

std::u16string Escaped(std::u16string_view text)
{
    std::u16string out;
    for (char16_t unit : text) {
        // The inverse of Unescaped, so a semicolon inside a name is not read back as the
        // family/given separator.
        if (unit == u';')
            out += u'\\';
        out += unit;
    }
    return out;
}

// The position of the first semicolon that no backslash escapes, or npos.
size_t FirstSeparator(std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // The unit after a backslash is skipped, so an escaped semicolon never counts.
        if (text[i] == u'\\')
            ++i;
        else if (text[i] == u';')
            return i;
    }
    return std::u16string_view::npos;
}

std::u16string_view WithoutTrailingSeparators(std::u16string_view text)
{
    // Example: "John;;" becomes "John", while "A\;" keeps its escaped semicolon.
    while (!text.empty() && text.back() == u';' && !(text.size() >= 2 && text[text.size() - 2] == u'\\'))
        text.remove_suffix(1);
    return text;
}

int NumberOf(std::u16string_view text)
{
    std::string digits;
    for (char16_t unit : text) {
        // Stops at the first non-ASCII unit; from_chars then stops at the first non-digit and
        // leaves 0 when none comes, so "12x" gives 12 and "x" gives 0.
        if (unit > 0x7F)
            break;
        digits += static_cast<char>(unit);
    }
    std::string_view view(digits);
    while (!view.empty() && view.front() == ' ')
        view.remove_prefix(1);
    int value = 0;
    std::from_chars(view.data(), view.data() + view.size(), value);
    return value;
}

// ---- Reading -------------------------------------------------------------------------------------

class VCardReader {
public:
    // The entry is filled in place, with fields added after whatever fieldCount it already has;
    // the dialect is held by reference and must outlive the reader.
    VCardReader(PhonebookEntry* entry, const SharpVCardDialect& dialect)
        : m_entry(entry)
        , m_dialect(dialect)
    {
    }

    // Forgets the indexes and icons of the previous card, so icons are matched only within one
    // card.
    void Begin()
    {
        m_emails.clear();
        m_emailIcons.clear();
        m_addresses.clear();
        m_addressIcons.clear();
    }

    void Take(const char* line)
    {
        if (m_dialect.newer)
            TakeNewer(line);
        else
            TakeOlder(line);
    }

    // The newer dialect's e-mails and addresses take their types from the icons by position.
    void Finish()
    {
        static constexpr int kEmailTypes[] = { kFieldEmailIcon0, kFieldEmailIcon1, kFieldHomeEmail, kFieldWorkEmail };
        // The i-th e-mail takes the i-th X-EMAIL-ICON. Icons 0 to 3 map back to the types
        // WriteNewer writes them for, and a missing or other icon (4 for a plain e-mail) gives
        // kFieldEmail. Example: icons 2 then 3 make the first e-mail a home and the second a work
        // e-mail.
        for (size_t i = 0; i < m_emails.size(); ++i) {
            int icon = i < m_emailIcons.size() ? m_emailIcons[i] : -1;
            m_entry->fields[m_emails[i]].type = icon >= 0 && icon < 4 ? kEmailTypes[icon] : kFieldEmail;
        }
        for (size_t i = 0; i < m_addresses.size(); ++i) {
            int icon = i < m_addressIcons.size() ? m_addressIcons[i] : -1;
            // Address icons 1 and 2 give their own types; 0, none or any other icon gives
            // kFieldAddress, matching what WriteNewer writes.
            m_entry->fields[m_addresses[i]].type = icon == 1 ? kFieldAddressIcon1 : icon == 2 ? kFieldAddressIcon2
                                                                                              : kFieldAddress;
        }
        Begin();
    }

private:
    struct Property {
        const char* name;
        int type;
    };

    // The index of the new field, or -1 when the entry is full.
    int AddText(int type, std::u16string_view text)
    {
        // Empty text makes no field, so an empty given or family name adds nothing.
        if (text.empty() || m_entry->fieldCount < 0 || m_entry->fieldCount >= PHONEBOOK_MAX_FIELDS)
            return -1;
        // fieldCount grows after its old value is taken, so the returned index is the new field's.
        int index = m_entry->fieldCount++;
        PhonebookField& field = m_entry->fields[index];
        std::memset(&field, 0, sizeof(field));
        field.type = type;
        ToUnicode(text, reinterpret_cast<unsigned char*>(field.text));
        return index;
    }

    void AddNumber(int type, int value)
    {
        if (m_entry->fieldCount < 0 || m_entry->fieldCount >= PHONEBOOK_MAX_FIELDS)
            return;
        PhonebookField& field = m_entry->fields[m_entry->fieldCount++];
        std::memset(&field, 0, sizeof(field));
        field.type = type;
        SetFieldValue(field, value);
    }

    void SetLocation(std::u16string_view text)
    {
        std::memset(m_entry->location, 0, sizeof(m_entry->location));
        int length = 0;
        for (char16_t unit : text) {
            // Stops one byte short of the room so the cleared last byte ends the text; units above
            // 0xFF become '?'.
            if (length + 1 >= kLocationRoom)
                break;
            m_entry->location[length++] = unit <= 0xFF ? static_cast<char>(unit) : '?';
        }
    }

    // "Family;Given": the full name given name first, and the two parts unless the model keeps
    // the full name alone. A value that begins with a semicolon is a name without parts.
    void AddName(std::u16string_view value)
    {
        // Example: "Smith;John" gives the full name "John Smith" and, unless fullNameOnly, given
        // "John" and family "Smith". ";John Smith" gives "John Smith" as both full and given name.
        // "Smith" alone gives full and family name "Smith".
        if (!value.empty() && value.front() == u';') {
            std::u16string whole = Unescaped(WithoutTrailingSeparators(value.substr(1)));
            AddText(kFieldFullName, whole);
            if (!m_dialect.fullNameOnly)
                AddText(kFieldGivenName, whole);
            return;
        }
        size_t separator = FirstSeparator(value);
        std::u16string family = Unescaped(value.substr(0, separator));
        std::u16string given;
        if (separator != std::u16string_view::npos)
            given = Unescaped(WithoutTrailingSeparators(value.substr(separator + 1)));
        // With one part empty, the full name is the other part alone, with no blank.
        std::u16string full = family.empty() ? given : given.empty() ? family
                                                                     : given + u' ' + family;
        // Newer models get the parts given name first, older ones family name first.
        AddText(kFieldFullName, full);
        if (m_dialect.fullNameOnly)
            return;
        if (m_dialect.newer) {
            AddText(kFieldGivenName, given);
            AddText(kFieldFamilyName, family);
        } else {
            AddText(kFieldFamilyName, family);
            AddText(kFieldGivenName, given);
        }
    }

    void TakeOlder(const char* line)
    {
        // Names are tried in table order and the first match wins; N is tried before all of them.
        static constexpr Property kTexts[] = {
            { "TEL;HOME;VOICE", kFieldHome },
            { "TEL;WORK;VOICE", kFieldWork },
            { "TEL;HOME;CELL;VOICE", kFieldMobile },
            { "EMAIL;HOME;INTERNET", kFieldHomeEmail },
            { "EMAIL;WORK;INTERNET", kFieldWorkEmail },
            { "NOTE", kFieldNote },
        };
        static constexpr Property kNumbers[] = {
            { "CATEGORIES", kFieldGroup },
            { "X-PHOTO-ID", kFieldPhoto },
            { "X-MELODY-ID;TYPE=PRESET", kFieldPresetMelody },
            { "X-MELODY-ID;TYPE=MYMELODY", kFieldOwnMelody },
        };
        unsigned char value[2 * ZOL_VALUE_UNITS];
        if (ReadVCALText(line, "N", value, 1)) {
            AddName(ValueText(value));
            return;
        }
        for (auto& property : kTexts) {
            if (ReadVCALText(line, property.name, value, 1)) {
                AddText(property.type, ValueText(value));
                return;
            }
        }
        for (auto& property : kNumbers) {
            if (ReadVCALText(line, property.name, value, 1)) {
                // kNoPhoto is also what WriteOlder writes for an entry without a photo, so it
                // reads back as no field.
                int number = NumberOf(ValueText(value));
                // The handsets write a photo id for a contact without one.
                if (property.type != kFieldPhoto || number != kNoPhoto)
                    AddNumber(property.type, number);
                return;
            }
        }
        // X-INDEX sets the entry's location rather than a field.
        if (ReadVCALText(line, "X-INDEX", value, 1)) {
            SetLocation(ValueText(value));
        } else if (ReadVCALText(line, "ADR;WORK", value, 1)) {
            TakeWorkAddress(ValueText(value));
        }
    }

    void TakeWorkAddress(std::u16string_view value)
    {
        // Example: ";;Main St;;;" loses its trailing semicolons and its leading two, leaving "Main
        // St" as one address field. This is the form WriteOlder writes with ":;;" and ";;;".
        if (m_dialect.addressOneField) {
            // The handset writes the one address as the street of an address in parts.
            std::u16string_view text = WithoutTrailingSeparators(value);
            if (text.starts_with(u";;"))
                text.remove_prefix(2);
            AddText(kFieldAddress, text);
            return;
        }
        ZolAddressPart parts[ZOL_ADDRESS_PARTS];
        unsigned char whole[2 * ZOL_VALUE_UNITS];
        ToUnicode(value, whole);
        // Part 0 is passed over; part 1 becomes type 22 and part 5 becomes kFieldWorkCountry (26).
        VCARD_ParseAddress(whole, parts);
        // The parts keep their escaped semicolons.
        for (int part = 1; part < ZOL_ADDRESS_PARTS; ++part)
            AddText(kFieldWorkStreet + part - 1, Unescaped(ValueText(parts[part])));
    }

    // The value of a newer-dialect line that begins with the name and a colon.
    static bool NewerValue(std::string_view line, std::string_view name, std::u16string* value)
    {
        // The name must be followed straight by a colon, so "N" does not take a NOTE line and
        // "ADR" does not take an "ADR;..." line.
        if (line.size() <= name.size() || !line.starts_with(name) || line[name.size()] != ':')
            return false;
        std::string_view raw = line.substr(name.size() + 1);
        // A value of printable ASCII without blanks is taken byte for byte, cut to ZOL_VALUE_UNITS
        // - 1 characters; any other value goes through the UTF-8 decoder.
        bool plain = std::all_of(raw.begin(), raw.end(), [](char c) { return c >= '!' && c <= '~'; });
        unsigned char units[2 * ZOL_VALUE_UNITS] = {};
        if (plain) {
            std::string cut(raw.substr(0, ZOL_VALUE_UNITS - 1));
            EncodeUnicode(units, cut.c_str(), static_cast<int>(cut.size()));
        } else {
            DecodeUTF8ToUnicode(units, ZOL_VALUE_UNITS, raw.data(), static_cast<int>(raw.size()));
        }
        *value = ValueText(units);
        // A leading semicolon is dropped from every value but ADR's, so "N:;John" reaches AddName
        // as "John".
        if (name != "ADR" && !value->empty() && value->front() == u';')
            value->erase(0, 1);
        return true;
    }

    void TakeNewer(std::string_view line)
    {
        static constexpr Property kTexts[] = {
            { "TEL;TYPE=HOME,VOICE", kFieldHome },
            { "TEL;TYPE=WORK,VOICE", kFieldWork },
            { "TEL;TYPE=VOICE", kFieldVoice },
            { "TEL;TYPE=FAX,VOICE", kFieldFax },
            { "TEL;TYPE=X-OTHER,VOICE", kFieldOther },
            { "TEL;TYPE=CELL,VOICE", kFieldMobile },
            { "NOTE", kFieldNote },
        };
        static constexpr Property kNumbers[] = {
            { "X-GROUP", kFieldGroup },
            { "X-THUMBNAIL-ID", kFieldPhoto },
            { "X-MELODY-ID;TYPE=PRESET", kFieldPresetMelody },
            { "X-MELODY-ID;TYPE=MYMELODY", kFieldOwnMelody },
        };
        std::u16string value;
        if (NewerValue(line, "N", &value)) {
            AddName(value);
            return;
        }
        for (auto& property : kTexts) {
            if (NewerValue(line, property.name, &value)) {
                AddText(property.type, value);
                return;
            }
        }
        for (auto& property : kNumbers) {
            if (NewerValue(line, property.name, &value)) {
                AddNumber(property.type, NumberOf(value));
                return;
            }
        }
        // E-mail and address indexes are kept so Finish can retype those fields once the icon
        // lines that follow them are read.
        if (NewerValue(line, "EMAIL;TYPE=INTERNET", &value)) {
            int index = AddText(kFieldEmail, value);
            if (index >= 0)
                m_emails.push_back(index);
        } else if (NewerValue(line, "ADR", &value)) {
            int index = AddText(kFieldAddress, value);
            if (index >= 0)
                m_addresses.push_back(index);
        } else if (NewerValue(line, "X-EMAIL-ICON", &value)) {
            // Icons are kept in the order their lines come; Finish pairs them with the fields by
            // position.
            m_emailIcons.push_back(NumberOf(value));
        } else if (NewerValue(line, "X-ADR-ICON", &value)) {
            m_addressIcons.push_back(NumberOf(value));
        } else if (NewerValue(line, "X-INDEX", &value)) {
            SetLocation(value);
        }
    }

    PhonebookEntry* m_entry;
    const SharpVCardDialect& m_dialect;
    std::vector<int> m_emails;
    std::vector<int> m_emailIcons;
    std::vector<int> m_addresses;
    std::vector<int> m_addressIcons;
};

// ---- Writing -------------------------------------------------------------------------------------

class VCardWriter {
public:
    // The buffer holds kVCardRoom bytes for the whole card; a line that would not fit makes the
    // writing call return false.
    VCardWriter()
        : m_buffer(kVCardRoom)
    {
    }

    // Nothing is written when the text does not fit, so the buffer keeps only whole lines.
    bool Raw(std::string_view text) { return Fits(text.size()) && Append(text); }

    // A property line of the older dialect: non-ASCII values as quoted-printable UTF-8.
    bool Older(const char* name, std::u16string_view value, const char* separator = ":", const char* suffix = "")
    {
        unsigned char units[2 * ZOL_VALUE_UNITS];
        ToUnicode(value, units);
        // SharpSaveVCARDText is given the buffer, the length so far and kVCardRoom as the limit; a
        // zero return counts as not fitting.
        return SharpSaveVCARDText(m_buffer.data(), &m_length, kVCardRoom, name, units, separator, suffix) != 0;
    }

    // A property line of the newer dialect: full-width ASCII as ASCII, plain ASCII as it is,
    // anything else as UTF-8. An empty value writes no line.
    bool Newer(std::string_view name, std::u16string_view value)
    {
        // The dialect writes a value as it is, to the line's end: a line break inside it (CR, LF
        // or the two together) cannot go and is written as one blank.
        std::u16string text;
        for (size_t i = 0; i < value.size(); ++i) {
            char16_t unit = value[i];
            // Example: full-width "A" (0xFF21) becomes 0xFF21 - 0xFF01 + 0x21 = 0x41, plain "A".
            if (unit >= 0xFF01 && unit <= 0xFF5E)
                unit = static_cast<char16_t>(unit - 0xFF01 + 0x21);
            else if (unit == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n')
                continue;
            else if (unit == u'\r' || unit == u'\n')
                unit = u' ';
            text += unit;
        }
        if (text.empty())
            return true;
        unsigned char units[2 * ZOL_VALUE_UNITS];
        ToUnicode(text, units);
        // Leaves room for four bytes per unit; a negative length from the encoder leaves an empty
        // value after the name.
        std::string bytes(4 * ZOL_VALUE_UNITS, '\0');
        int length = EncodeUnicode2UTF8(bytes.data(), static_cast<int>(bytes.size()), units);
        bytes.resize(static_cast<size_t>(std::max(length, 0)));
        std::string line(name);
        line += ':';
        line += bytes;
        line += "\r\n";
        return Raw(line);
    }

    std::string Text() const { return std::string(m_buffer.data(), static_cast<size_t>(m_length)); }

private:
    // The +1 keeps room for the zero that Append puts after the text.
    bool Fits(size_t bytes) const { return static_cast<size_t>(m_length) + bytes + 1 <= static_cast<size_t>(kVCardRoom); }

    bool Append(std::string_view text)
    {
        std::memcpy(m_buffer.data() + m_length, text.data(), text.size());
        m_length += static_cast<int>(text.size());
        m_buffer[static_cast<size_t>(m_length)] = 0;
        return true;
    }

    std::vector<char> m_buffer;
    int m_length = 0;
};

// The first name field of the type that holds text.
const PhonebookField* FindName(const PhonebookEntry& entry, int type)
{
    // fieldCount is clamped, so a count outside 0 to PHONEBOOK_MAX_FIELDS reads no further than
    // the array.
    for (int i = 0; i < std::clamp(entry.fieldCount, 0, PHONEBOOK_MAX_FIELDS); ++i) {
        if (entry.fields[i].type == type && entry.fields[i].text[0] != 0)
            return &entry.fields[i];
    }
    return nullptr;
}

// The "N" value: the full name, else "Family;Given", semicolons within a name escaped.
std::u16string NameValue(const PhonebookEntry& entry)
{
    // Example: with family "Smith", given "John" and no full name, the value is "Smith;John"; with
    // none of the three it is ";".
    if (const PhonebookField* full = FindName(entry, kFieldFullName))
        return Escaped(FieldText(*full));
    const PhonebookField* family = FindName(entry, kFieldFamilyName);
    const PhonebookField* given = FindName(entry, kFieldGivenName);
    std::u16string value = family ? Escaped(FieldText(*family)) : std::u16string();
    value += u';';
    if (given)
        value += Escaped(FieldText(*given));
    return value;
}

bool IsNameField(int type)
{
    return type == kFieldFullName || type == kFieldFamilyName || type == kFieldGivenName;
}

DriverResult WriteOlder(const PhonebookEntry& entry, std::string* vcard)
{
    VCardWriter writer;
    // The N line is written even when the entry has no name.
    bool fits = writer.Raw("BEGIN:VCARD\r\nVERSION:2.1\r\n") && writer.Older("N", NameValue(entry));
    unsigned char parts[ZOL_ADDRESS_PARTS][2 * ZOL_VALUE_UNITS] = {};
    bool workAddress = false;
    int group = 0;
    // Without a photo field the card carries kNoPhoto, which the reader drops again.
    int photo = kNoPhoto;
    for (int i = 0; fits && i < std::clamp(entry.fieldCount, 0, PHONEBOOK_MAX_FIELDS); ++i) {
        const PhonebookField& field = entry.fields[i];
        std::u16string text = FieldText(field);
        switch (field.type) {
        case kFieldVoice: // the older models know no plain voice number: it goes as home
        case kFieldHome:
            fits = writer.Older("TEL;HOME;VOICE", text);
            break;
        case kFieldMobile:
            fits = writer.Older("TEL;HOME;CELL;VOICE", text);
            break;
        case kFieldWork:
            fits = writer.Older("TEL;WORK;VOICE", text);
            break;
        case kFieldNote:
            fits = writer.Older("NOTE", text);
            break;
        case kFieldHomeEmail:
            fits = writer.Older("EMAIL;HOME;INTERNET", text);
            break;
        case kFieldWorkEmail:
            fits = writer.Older("EMAIL;WORK;INTERNET", text);
            break;
        case kFieldAddress:
            // A one-field address goes out as the street of an address in parts (":;;" before,
            // ";;;" after), the form TakeWorkAddress strips back for addressOneField models.
            fits = writer.Older("ADR;WORK", text, ":;;", ";;;");
            break;
        case kFieldGroup:
            group = GetFieldValue(field);
            break;
        case kFieldPhoto:
            photo = GetFieldValue(field);
            break;
        default:
            if (field.type >= kFieldWorkStreet && field.type <= kFieldWorkCountry) {
                // The address is joined as given: its parts come escaped.
                ToUnicode(Escaped(text), parts[field.type - kFieldWorkStreet + 1]);
                workAddress = true;
            }
            break;
        }
    }
    // The parts go out as one ADR;WORK line after the other fields, whatever order they came in.
    if (fits && workAddress) {
        const unsigned char* joined[ZOL_ADDRESS_PARTS];
        for (int part = 0; part < ZOL_ADDRESS_PARTS; ++part)
            joined[part] = parts[part];
        unsigned char address[2 * ZOL_VALUE_UNITS];
        VCARD_AddressCat(address, ZOL_VALUE_UNITS, joined);
        fits = writer.Older("ADR;WORK", ValueText(address));
    }
    // The group goes out twice, as CATEGORIES and as X-GROUP-ID; with no group field both are 0.
    fits = fits && writer.Raw("CATEGORIES:" + std::to_string(group) + "\r\nX-GROUP-ID:" + std::to_string(group) + "\r\n")
        && writer.Raw("X-PHOTO-ID:" + std::to_string(photo) + "\r\nEND:VCARD\r\n");
    // Any line that did not fit fails the whole card, and *vcard is left as it was.
    if (!fits)
        return DRV_FULL;
    *vcard = writer.Text();
    return DRV_OK;
}

DriverResult WriteNewer(const PhonebookEntry& entry, std::string* vcard)
{
    struct Typed {
        int type;
        const char* name;
        int icon; // -1: none
    };
    // Each field type has at most one line. The icon goes into an X-EMAIL-ICON or X-ADR-ICON line,
    // whose numbers Finish maps back to the same types.
    static constexpr Typed kLines[] = {
        { kFieldVoice, "TEL;TYPE=VOICE", -1 },
        { kFieldMobile, "TEL;TYPE=CELL,VOICE", -1 },
        { kFieldWork, "TEL;TYPE=WORK,VOICE", -1 },
        { kFieldFax, "TEL;TYPE=FAX,VOICE", -1 },
        { kFieldHome, "TEL;TYPE=HOME,VOICE", -1 },
        { kFieldOther, "TEL;TYPE=X-OTHER,VOICE", -1 },
        { kFieldNote, "NOTE", -1 },
        { kFieldAddress, "ADR", 0 },
        { kFieldAddressIcon1, "ADR", 1 },
        { kFieldAddressIcon2, "ADR", 2 },
        { kFieldEmail, "EMAIL;TYPE=INTERNET", 4 },
        { kFieldHomeEmail, "EMAIL;TYPE=INTERNET", 2 },
        { kFieldWorkEmail, "EMAIL;TYPE=INTERNET", 3 },
        { kFieldEmailIcon1, "EMAIL;TYPE=INTERNET", 1 },
        { kFieldEmailIcon0, "EMAIL;TYPE=INTERNET", 0 },
    };
    VCardWriter writer;
    bool fits = writer.Raw("BEGIN:VCARD\r\nVERSION:2.1\r\n") && writer.Newer("N", NameValue(entry));
    std::vector<int> emailIcons;
    std::vector<int> addressIcons;
    int group = 0;
    const PhonebookField* thumbnail = nullptr;
    const PhonebookField* ownMelody = nullptr;
    const PhonebookField* presetMelody = nullptr;
    // The loop stops at the first line that does not fit.
    for (int i = 0; fits && i < std::clamp(entry.fieldCount, 0, PHONEBOOK_MAX_FIELDS); ++i) {
        const PhonebookField& field = entry.fields[i];
        // For group, photo and melodies the last such field wins; they go into the tail rather
        // than lines of their own.
        if (field.type == kFieldGroup)
            group = GetFieldValue(field);
        else if (field.type == kFieldPhoto)
            thumbnail = &field;
        else if (field.type == kFieldOwnMelody)
            ownMelody = &field;
        else if (field.type == kFieldPresetMelody)
            presetMelody = &field;
        // Name fields went into the N line already.
        if (IsNameField(field.type))
            continue;
        for (auto& line : kLines) {
            if (line.type != field.type)
                continue;
            std::u16string text = FieldText(field);
            fits = writer.Newer(line.name, text);
            // An icon line goes with each e-mail and address line that was written, in order.
            if (line.icon >= 0 && !text.empty())
                (std::string_view(line.name) == "ADR" ? addressIcons : emailIcons).push_back(line.icon);
            break;
        }
    }
    std::string tail = "X-GROUP:" + std::to_string(group) + "\r\n";
    for (int icon : emailIcons)
        tail += "X-EMAIL-ICON:" + std::to_string(icon) + "\r\n";
    for (int icon : addressIcons)
        tail += "X-ADR-ICON:" + std::to_string(icon) + "\r\n";
    if (thumbnail)
        tail += "X-THUMBNAIL-ID:" + std::to_string(GetFieldValue(*thumbnail)) + "\r\n";
    // An own melody wins over a preset one; with neither, the card says the melody is off.
    if (ownMelody)
        tail += "X-MELODY-ID;TYPE=MYMELODY:" + std::to_string(GetFieldValue(*ownMelody)) + "\r\n";
    else if (presetMelody)
        tail += "X-MELODY-ID;TYPE=PRESET:" + std::to_string(GetFieldValue(*presetMelody)) + "\r\n";
    else
        tail += "X-MELODY-ID;TYPE=OFF:0\r\n";
    tail += "X-VIBSET:0\r\nX-LIGHT:0\r\nEND:VCARD\r\n";
    // When the body overflowed, the tail is not tried; either way the card is refused as DRV_FULL.
    if (!fits || !writer.Raw(tail))
        return DRV_FULL;
    *vcard = writer.Text();
    return DRV_OK;
}

// Whether the line is the word alone (blanks around it allowed, any case). A value that holds
// the word, as a quoted-printable "=0END:VCARD" does, neither begins nor ends a vCard.
bool IsLine(std::string_view line, std::string_view word)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
        line.remove_suffix(1);
    // Only the line's letters are upper-cased, so the word must be given in capitals. Example: "
    // end:vcard\r" matches "END:VCARD".
    return line.size() == word.size()
        && std::equal(line.begin(), line.end(), word.begin(), [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}

} // namespace

DriverResult SharpReadVCard(const char* text, int length, int* position, PhonebookEntry* entry, const SharpVCardDialect& dialect)
{
    VCardReader reader(entry, dialect);
    std::string line;
    bool inside = false;
    // A long value comes folded over several lines: each is read whole.
    while (SharpNextLine(text, length, position, &line)) {
        // A second BEGIN inside a card starts the icon lists over but keeps the fields already
        // added.
        if (IsLine(line, "BEGIN:VCARD")) {
            inside = true;
            reader.Begin();
        } else if (!inside) {
            // Lines before the first BEGIN are skipped.
            continue;
        } else if (IsLine(line, "END:VCARD")) {
            reader.Finish();
            // Reading stops at the first END, and the next call goes on from where SharpNextLine
            // left the position; a card with no field gives DRV_EMPTY even when more cards follow.
            return entry->fieldCount > 0 ? DRV_OK : DRV_EMPTY;
        } else {
            reader.Take(line.c_str());
        }
    }
    // A vCard the text cut short gives what it held.
    if (inside)
        reader.Finish();
    return inside && entry->fieldCount > 0 ? DRV_OK : DRV_EMPTY;
}

DriverResult SharpWriteVCard(const PhonebookEntry& entry, const SharpVCardDialect& dialect, std::string* vcard)
{
    // The dialect picks the whole writer; the two writers differ in property names and in how text
    // is encoded.
    return dialect.newer ? WriteNewer(entry, vcard) : WriteOlder(entry, vcard);
}
