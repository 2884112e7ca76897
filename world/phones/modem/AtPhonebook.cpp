/*
 * Answers the phonebook commands +CPBS, +CPBR, +CPBF and +CPBW by building the selected book's
 * entries afresh from the phone data on every call, rather than keeping a copy. The book chosen by
 * +CPBS lives in context.settings.phonebook and steers read, find and write, while the character
 * set in the same settings encodes names going out and decodes them coming in. "ME" maps contacts
 * to indexes through their location, "SM" uses the SIM entries' own indexes, and a call list
 * numbers its calls from 1 in list order. Writes change data.contacts or data.sim in place and
 * then call data_changed so the change is stored.
 */
#include "world/phones/modem/AtPhonebook.h"

#include "platform/include/kernel/WideText.h"
#include "world/phones/modem/AtText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kivo {

namespace {

// The phonebooks and their sizes.
constexpr int phone_memory_size = 500;
constexpr int call_list_size = 30;
// The feature of the manager's phone record that says the phonebook goes over AT commands.
constexpr int phonebook_over_at_feature = 19;
// Longest name, in UTF-16 units after decoding, that +CPBW accepts; the test forms of +CPBR, +CPBF
// and +CPBW report it.
constexpr int max_text_chars = 60;

// Index of a phone-memory contact: the number its location ends with ("SM3" is 3, "12" is 12);
// contacts without one, or whose number is taken, follow after the highest.
std::vector<std::pair<int, PhoneContact*>> phone_memory(PhoneData& data)
{
    std::vector<std::pair<int, PhoneContact*>> entries;
    std::vector<PhoneContact*> unnumbered;
    for (auto& contact : data.contacts) {
        auto& location = contact.location;
        size_t digits = location.size();
        // Walks back over the trailing digits, so afterwards location from digits onward is the
        // number, and it is empty when the location ends in a non-digit.
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(location[digits - 1])))
            --digits;
        int index = 0;
        // Only one to five digits with a value above zero count, so "SM0", "ABC" and "X123456" are
        // all unnumbered.
        bool numbered = digits < location.size() && location.size() - digits < 6
            && std::from_chars(location.data() + digits, location.data() + location.size(), index).ec == std::errc() && index > 0;
        // Only entries already placed are checked, so of two contacts whose locations both end in
        // 3 the earlier in data.contacts keeps index 3 and the later goes unnumbered.
        bool taken = std::any_of(entries.begin(), entries.end(), [&](auto& entry) { return entry.first == index; });
        if (numbered && !taken)
            entries.emplace_back(index, &contact);
        else
            unnumbered.push_back(&contact);
    }
    // Unnumbered contacts take the indexes after the highest numbered one, in contact order:
    // numbered 3 and 12 plus two unnumbered give 13 and 14. Since this is recomputed on each call,
    // writing a new contact at 20 moves those two to 21 and 22.
    int next = 1;
    for (auto& entry : entries)
        next = std::max(next, entry.first + 1);
    for (auto* contact : unnumbered)
        entries.emplace_back(next++, contact);
    // The pointers refer into data.contacts, so the result has to be used before that vector grows
    // or shrinks.
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.first < b.first; });
    return entries;
}

std::u16string first_number(const PhoneContact& contact)
{
    // Takes the first phone-number field that holds no value or date and has text; a contact
    // without one lists an empty number.
    for (auto& field : contact.fields) {
        if (is_phone_number_field(field.type) && !field.value && !field.date && !field.text.empty())
            return field.text;
    }
    return {};
}

// The handsets that keep their phonebook over AT commands (feature 19) give a number its kind
// after a slash, as they take it.
std::u16string listed_number(const PhoneData& data, const PhoneContact& contact)
{
    std::u16string number = first_number(contact);
    if (number.empty() || std::find(data.features.begin(), data.features.end(), phonebook_over_at_feature) == data.features.end())
        return number;
    // The suffix comes from the first field whose text equals the number, whatever that field's
    // type; types other than 2, 3 and 5 add nothing, while a work number "555" lists as "555/W".
    for (auto& field : contact.fields) {
        if (field.text != number)
            continue;
        for (auto [suffix, type] : { std::pair { u"/M", 2 }, std::pair { u"/W", 3 }, std::pair { u"/H", 5 } }) {
            if (field.type == type)
                number += suffix;
        }
        break;
    }
    return number;
}

std::vector<AtBookEntry> entries_of(PhoneData& data, std::string_view book)
{
    std::vector<AtBookEntry> entries;
    if (book == "ME") {
        for (auto& [index, contact] : phone_memory(data))
            entries.push_back({ index, listed_number(data, *contact), contact->display_name() });
    } else if (book == "SM") {
        for (auto& entry : data.sim)
            entries.push_back({ entry.index, entry.number, entry.name });
        std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.index < b.index; });
    } else if (auto list = parse_call_list(book)) {
        int index = 0;
        for (auto& call : data.calls) {
            if (call.list == *list)
                entries.push_back({ ++index, call.number, call.name });
        }
    }
    return entries;
}

// Any name other than "ME" and "SM" gets the call lists' size of 30.
int book_size(std::string_view book)
{
    return book == "ME" ? phone_memory_size : book == "SM" ? phone_max_sim_index
                                                           : call_list_size;
}

std::string book_line(const char* prefix, const AtBookEntry& entry, std::string_view charset)
{
    // Builds a line such as +CPBR: 3,"+4412",145,"Ann". The number always goes out as UTF-8, and
    // only the name is encoded in the +CSCS set.
    return std::string(prefix) + std::to_string(entry.index) + "," + AtText::quoted(to_utf8(entry.number)) + "," + std::to_string(AtText::number_type(entry.number))
        + "," + AtText::quoted(AtText::encode_text(entry.text, charset));
}

// The names +CPBS accepts, compared after upper-casing.
constexpr const char* phonebooks[] = { "ME", "SM", "DC", "RC", "MC" };

// The lowest location of the phonebook that holds no entry; none when it is full.
std::optional<int> first_free(PhoneData& data, std::string_view book)
{
    auto entries = entries_of(data, book);
    // Tries each location from 1 up to the book's size, so with entries at 1, 2 and 4 it returns
    // 3.
    for (int index = 1; index <= book_size(book); ++index) {
        if (std::none_of(entries.begin(), entries.end(), [&](const AtBookEntry& entry) { return entry.index == index; }))
            return index;
    }
    return std::nullopt;
}

} // namespace

AtResult AtPhonebook::select(const AtCall& call, AtContext& context)
{
    auto& book = context.settings.phonebook;
    switch (call.form) {
    case AtCall::Form::Read:
        // Replies with the book, how many entries it holds now and its size, as in +CPBS:
        // "ME",42,500.
        return at_ok({ "+CPBS: " + AtText::quoted(book) + "," + std::to_string(entries_of(context.host.data(), book).size()) + "," + std::to_string(book_size(book)) });
    case AtCall::Form::Test:
        return at_ok({ "+CPBS: (\"ME\",\"SM\",\"DC\",\"RC\",\"MC\")" });
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        if (!arguments || arguments->size() != 1)
            return at_error();
        // Upper-casing lets "sm" or a quoted "Sm" select "SM", and the upper-cased name is what
        // gets stored and later reported.
        auto name = AtText::upper(arguments->front().text);
        if (std::none_of(std::begin(phonebooks), std::end(phonebooks), [&](const char* known) { return name == known; }))
            return cme_error(cme::operation_not_supported);
        book = name;
        return at_ok();
    }
    default:
        return at_error();
    }
}

AtResult AtPhonebook::read(const AtCall& call, AtContext& context)
{
    auto& book = context.settings.phonebook;
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CPBR: (1-" + std::to_string(book_size(book)) + ")," + std::to_string(max_number_chars) + "," + std::to_string(max_text_chars) });
    auto arguments = AtText::split_arguments(call.arguments);
    if (call.form != AtCall::Form::Set || !arguments || arguments->empty() || arguments->size() > 2)
        return at_error();
    auto first = AtText::number_of(arguments->front());
    auto last = arguments->size() == 2 ? AtText::number_of((*arguments)[1]) : first;
    // The range must start at 1 or more, end no later than the book's size and not run backwards,
    // so +CPBR=5,2 or +CPBR=0 fail with invalid index even on an empty book.
    if (!first || !last || *first < 1 || *last < *first || *last > book_size(book))
        return cme_error(cme::invalid_index);
    std::vector<std::string> lines;
    // Only existing entries inside the range are listed, so +CPBR=2,5 over entries 3 and 12 gives
    // just the line for 3, and a range holding none reports not found.
    for (auto& entry : entries_of(context.host.data(), book)) {
        if (entry.index >= *first && entry.index <= *last)
            lines.push_back(book_line("+CPBR: ", entry, context.settings.charset));
    }
    if (lines.empty())
        return cme_error(cme::not_found);
    return at_ok(std::move(lines));
}

AtResult AtPhonebook::find(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CPBF: " + std::to_string(max_number_chars) + "," + std::to_string(max_text_chars) });
    auto arguments = AtText::split_arguments(call.arguments);
    if (call.form != AtCall::Form::Set || !arguments || arguments->size() != 1)
        return at_error();
    auto wanted = AtText::decode_text(arguments->front().text, context.settings.charset);
    if (!wanted)
        return cme_error(cme::invalid_text);
    std::vector<std::string> lines;
    for (auto& entry : entries_of(context.host.data(), context.settings.phonebook)) {
        // Matches names that start with the search text, ignoring case; an empty search text
        // matches every entry.
        if (entry.text.size() >= wanted->size() && equals_ignoring_case(std::u16string_view(entry.text).substr(0, wanted->size()), *wanted))
            lines.push_back(book_line("+CPBF: ", entry, context.settings.charset));
    }
    if (lines.empty())
        return cme_error(cme::not_found);
    return at_ok(std::move(lines));
}

AtResult AtPhonebook::write(const AtCall& call, AtContext& context)
{
    auto& book = context.settings.phonebook;
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CPBW: (1-" + std::to_string(book_size(book)) + ")," + std::to_string(max_number_chars) + ",(129,145)," + std::to_string(max_text_chars) });
    auto arguments = AtText::split_arguments(call.arguments);
    // An index alone erases, and an index with a number writes with an empty name. The fourth
    // argument is the name, and the third is never read, since the listed type comes from a
    // leading '+'.
    if (call.form != AtCall::Form::Set || !arguments || arguments->empty() || arguments->size() > 4)
        return at_error();
    // The call lists are read only, so writing to them is refused.
    if (book != "ME" && book != "SM")
        return cme_error(cme::operation_not_allowed);
    auto& data = context.host.data();
    bool erase = arguments->size() == 1;
    // Without a location the entry goes to the first free one, which the reply names.
    bool chosen = !erase && arguments->front().text.empty();
    // An empty first argument, quoted or not, as in +CPBW=,"123", picks the location; first_free
    // fails only when every location up to the book's size is used.
    auto index = chosen ? first_free(data, book) : AtText::number_of(arguments->front());
    if (chosen && !index)
        return cme_error(cme::memory_full);
    // An erase given as a bare +CPBW= has an empty index and also ends here as invalid index.
    if (!index || *index < 1 || *index > book_size(book))
        return cme_error(cme::invalid_index);
    // Only a write to a chosen location names it in the reply; erases and writes to a given
    // location reply plain OK.
    auto written = [&] { return chosen ? at_ok({ "+CPBW: " + std::to_string(*index) }) : at_ok(); };
    std::u16string number;
    std::u16string text;
    if (!erase) {
        number = to_utf16((*arguments)[1].text);
        // The length is checked before any "/M", "/W" or "/H" suffix is taken off, so the suffix
        // counts toward the 40 characters.
        if (number.size() > max_number_chars)
            return cme_error(cme::dial_string_too_long);
        auto decoded = arguments->size() == 4 ? AtText::decode_text((*arguments)[3].text, context.settings.charset) : std::optional(std::u16string());
        if (!decoded)
            return cme_error(cme::invalid_text);
        if (decoded->size() > max_text_chars)
            return cme_error(cme::text_too_long);
        text = *decoded;
    }
    if (book == "SM") {
        auto& sim = data.sim;
        // An existing SIM entry at the index is overwritten in place, otherwise one is appended;
        // erasing a location that holds nothing reports not found.
        auto kept = std::find_if(sim.begin(), sim.end(), [&](const SimEntry& entry) { return entry.index == *index; });
        if (erase) {
            if (kept == sim.end())
                return cme_error(cme::not_found);
            sim.erase(kept);
        } else if (kept != sim.end()) {
            *kept = { *index, number, text };
        } else {
            sim.push_back({ *index, number, text });
        }
        context.host.data_changed();
        return written();
    }
    // The index is resolved through the same mapping read and find use, so a location +CPBR listed
    // addresses the same contact here.
    auto entries = phone_memory(data);
    auto kept = std::find_if(entries.begin(), entries.end(), [&](auto& entry) { return entry.first == *index; });
    if (erase) {
        if (kept == entries.end())
            return cme_error(cme::not_found);
        auto* gone = kept->second;
        // The contact is removed by its address, which is compared while data.contacts still holds
        // it where phone_memory found it.
        std::erase_if(data.contacts, [&](const PhoneContact& contact) { return &contact == gone; });
        context.host.data_changed();
        return at_ok();
    }
    // The handsets that keep their phonebook over AT commands (feature 19) take the number's kind
    // after a slash: "/M" mobile, "/W" work, "/H" home.
    std::optional<int> kind;
    if (std::find(data.features.begin(), data.features.end(), phonebook_over_at_feature) != data.features.end()) {
        for (auto [suffix, type] : { std::pair { u"/M", 2 }, std::pair { u"/W", 3 }, std::pair { u"/H", 5 } }) {
            // Only one suffix is taken off: "555/W" becomes "555" with kind 3, while a number
            // without a suffix leaves kind unset and is stored as kind 2.
            if (number.ends_with(suffix)) {
                number.resize(number.size() - 2);
                kind = type;
                break;
            }
        }
    }
    if (kept == entries.end()) {
        // The count includes unnumbered contacts, so the memory is full at 500 contacts whatever
        // their indexes.
        if (static_cast<int>(entries.size()) >= phone_memory_size)
            return cme_error(cme::memory_full);
        // The new contact's location is the index in decimal, so phone_memory maps it back to this
        // same index on later calls; the name goes in as the other-name field.
        data.contacts.push_back({ 1, std::to_string(*index), { { phone_field_other_name, text }, { kind.value_or(2), number } } });
    } else {
        // The entry's name and first number (of the kind given) become those written; its other
        // fields stay.
        auto& fields = kept->second->fields;
        std::erase_if(fields, [](const ContactField& field) {
            return field.type == phone_field_first_name || field.type == phone_field_last_name || field.type == phone_field_other_name;
        });
        // With the first-name and last-name fields dropped, the written name is the only name
        // field left, and it sits first.
        fields.insert(fields.begin(), { phone_field_other_name, text });
        auto numbered = std::find_if(fields.begin(), fields.end(), [&](const ContactField& field) {
            // With a kind, the first number field of that kind is replaced, otherwise the first
            // number field of any kind; fields with a value or date are passed over, as in
            // first_number.
            return (kind ? field.type == *kind : is_phone_number_field(field.type)) && !field.value && !field.date;
        });
        if (numbered != fields.end())
            numbered->text = number;
        else
            fields.push_back({ kind.value_or(2), number });
    }
    context.host.data_changed();
    return written();
}

std::vector<AtBookEntry> AtPhonebook::entries(PhoneData& data, std::string_view book)
{
    // Gives the same entries the commands list, for callers outside this file.
    return entries_of(data, book);
}

} // namespace kivo
