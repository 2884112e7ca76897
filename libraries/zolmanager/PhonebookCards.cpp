#include "libraries/zolmanager/PhonebookCards.h"

#include "libraries/phonedriver/PhoneRecords.h"
#include "libraries/vobject/SyncmlItems.h"
#include "libraries/zolcommon/VObjectText.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "libraries/zolmanager/PhoneDataRecords.h"
#include "platform/bluetooth/PhoneData.h"
#include "platform/include/kernel/WideText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace kivo {

namespace {

bool same_word(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::vector<std::string> card_lines(std::string_view card)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < card.size()) {
        size_t end = card.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = card.size();
        if (end > at)
            lines.emplace_back(card.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The raw value of the card's first property of that name, read with ZolCommon's vObject reading.
std::optional<zol::PropertyLine> card_property(std::string_view card, std::string_view name)
{
    for (auto& line : card_lines(card)) {
        if (auto property = zol::parse_property(line, name))
            return property;
    }
    return std::nullopt;
}

PhonebookField text_field(int type, std::u16string_view text)
{
    PhonebookField field {};
    field.type = type;
    WriteRecordText(field.text, text);
    return field;
}

} // namespace

namespace {

// A line of an object without the blanks around it.
std::string_view blanks_trimmed(std::string_view line)
{
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// Walks the whole lines of an object from `at`, keeping the depth of cards inside cards (an
// AGENT's); `ended` hears where each outermost card began and where its END:VCARD line ends.
template<typename Ended>
size_t walk_cards(std::string_view object, size_t at, int& depth, size_t& begin, Ended&& ended)
{
    while (at < object.size()) {
        size_t end = object.find_first_of("\r\n", at);
        // A line not ended yet waits for the rest of it.
        if (end == std::string_view::npos)
            break;
        std::string_view line = blanks_trimmed(object.substr(at, end - at));
        if (same_word(line, "BEGIN:VCARD")) {
            if (depth++ == 0)
                begin = at;
        } else if (same_word(line, "END:VCARD") && depth > 0 && --depth == 0) {
            ended(begin, std::min(object.size(), end + (object.substr(end).starts_with("\r\n") ? 2 : 1)));
        }
        at = end + 1;
    }
    return at;
}

} // namespace

std::vector<std::string_view> PhonebookCards::cards(std::string_view object)
{
    std::vector<std::string_view> found;
    int depth = 0;
    size_t begin = 0;
    // The last line of an object may end without its line end.
    std::string ended_object;
    std::string_view whole = object;
    if (!object.empty() && object.back() != '\n' && object.back() != '\r') {
        ended_object = std::string(object) + "\n";
        whole = ended_object;
    }
    walk_cards(whole, 0, depth, begin, [&](size_t from, size_t to) { found.push_back(object.substr(from, std::min(to, object.size()) - from)); });
    return found;
}

int PhonebookCards::Counter::feed(std::string_view object)
{
    size_t begin = 0;
    m_at = walk_cards(object, m_at, m_depth, begin, [&](size_t, size_t) { ++m_cards; });
    return m_cards;
}

std::vector<PhonebookCards::Record> PhonebookCards::contacts(std::string_view object, int memory_type, int first_place, std::vector<std::string>& skipped)
{
    std::vector<Record> records;
    int place = first_place;
    for (auto card : cards(object)) {
        int number = place++;
        // A contact the phone keeps without a field comes as a card with an empty N: a record
        // without fields, as the phone has it.
        auto contact = SyncmlItems::read_contact(SyncmlItems::as_utf8(card), true);
        if (!contact) {
            skipped.push_back("card " + std::to_string(number) + " of the phone skipped: a damaged vCard");
            continue;
        }
        auto fields = contact_fields(*contact);
        if (fields.size() > static_cast<size_t>(PHONEBOOK_MAX_FIELDS))
            fields.resize(static_cast<size_t>(PHONEBOOK_MAX_FIELDS));
        std::string location = std::to_string(number);
        if (auto luid = card_property(card, "X-IRMC-LUID")) {
            std::string value = to_utf8(zol::decode_property_value(*luid));
            if (!value.empty())
                location = value.substr(0, phone_max_location_bytes);
        }
        records.push_back({ memory_type, std::move(location), std::move(fields) });
    }
    return records;
}

std::vector<PhonebookCards::Record> PhonebookCards::calls(std::string_view object, std::string_view storage, int memory_type, std::vector<std::string>& skipped)
{
    std::vector<Record> records;
    int place = 0;
    for (auto card : cards(object)) {
        ++place;
        auto as_read = SyncmlItems::read_contact(SyncmlItems::as_utf8(card));
        std::u16string name;
        std::u16string number;
        if (as_read) {
            for (auto& field : as_read->fields) {
                if (field.value || field.date)
                    continue;
                if (field.type == phone_field_other_name && name.empty())
                    name = field.text;
                else if (is_phone_number_field(field.type) && number.empty())
                    number = field.text;
            }
        }
        if (number.empty()) {
            skipped.push_back("call " + std::to_string(place) + " of the phone skipped: no number");
            continue;
        }
        std::vector<PhonebookField> fields;
        if (!name.empty())
            fields.push_back(text_field(PHONEBOOK_FIELD_OTHER_NAME, name));
        fields.push_back(text_field(phone_field_voice, number));
        // The call's time as the phone keeps it, its local time; a card without one has none.
        if (auto when = card_property(card, "X-IRMC-CALL-DATETIME")) {
            PhoneDateTime date {};
            if (ReadVCALDateTime(when->value.c_str(), &date)) {
                PhonebookField field {};
                field.type = PHONEBOOK_FIELD_DATETIME;
                std::memcpy(reinterpret_cast<uint8_t*>(field.text) + PHONEBOOK_DATETIME_OFFSET, &date, sizeof(date));
                fields.push_back(field);
            }
        }
        records.push_back({ memory_type, std::string(storage) + std::to_string(records.size() + 1), std::move(fields) });
    }
    return records;
}

} // namespace kivo
