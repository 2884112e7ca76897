/*
 * Makes the vCard text of the phonebook objects. cards maps an object name to whole cards: the
 * contacts of the phone or SIM book, one call list, or all calls newest first. object joins the
 * cards in a pull's window. Contact cards come from SyncmlItems::write_contact with an X-IRMC-LUID
 * line, and call cards from a contact of the party's name and number plus X-IRMC-CALL-DATETIME. An
 * unknown name gives nullopt.
 */
#include "world/phones/obex/PbapPhonebook.h"

#include "libraries/vobject/SyncmlItems.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace kivo {

namespace {

constexpr int sim_memory = 2;
constexpr std::string_view card_end = "END:VCARD\r\n";

// A property line inserted just before the card's end.
std::string with_line(std::string card, const std::string& line)
{
    // The line goes before the last END:VCARD; a card without one gets the line appended at its
    // end.
    auto end = card.rfind(card_end);
    card.insert(end == std::string::npos ? card.size() : end, line);
    return card;
}

// A location goes into the card only as plain printable text, which a property value can carry
// without escaping.
bool plain_text(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x21 && c <= 0x7E; });
}

const char* call_word(CallList list)
{
    switch (list) {
    case CallList::Received:
        return "RECEIVED";
    case CallList::Dialled:
        return "DIALED";
    case CallList::Missed:
        break;
    }
    // Missed calls and any value outside the three lists both get "MISSED".
    return "MISSED";
}

std::optional<CallList> history_of(std::u16string_view name)
{
    if (name == u"telecom/ich.vcf")
        return CallList::Received;
    if (name == u"telecom/och.vcf")
        return CallList::Dialled;
    if (name == u"telecom/mch.vcf")
        return CallList::Missed;
    return std::nullopt;
}

bool earlier(const PhoneTime& a, const PhoneTime& b)
{
    return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) < std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

std::string windowed(const std::vector<std::string>& cards, PbapPhonebook::Window window)
{
    std::string object;
    size_t first = std::min<size_t>(window.start, cards.size());
    // For example, with 10 cards, start 8 and max_count 5, first is 8 and last is min(10, 13) =
    // 10, giving cards 8 and 9. A start past the end gives an empty object.
    size_t last = std::min<size_t>(cards.size(), first + window.max_count);
    for (size_t i = first; i < last; ++i)
        object += cards[i];
    return object;
}

} // namespace

std::string PbapPhonebook::contact_card(const PhoneContact& contact)
{
    std::string card = SyncmlItems::write_contact(contact);
    if (plain_text(contact.location))
        card = with_line(std::move(card), "X-IRMC-LUID:" + contact.location + "\r\n");
    return card;
}

std::string PbapPhonebook::call_card(const CallLogEntry& call)
{
    PhoneContact party;
    party.fields = { { phone_field_other_name, call.name }, { phone_field_other, call.number } };
    return with_line(SyncmlItems::write_contact(party), std::string("X-IRMC-CALL-DATETIME;") + call_word(call.list) + ":" + listing_time_text(call.time) + "\r\n");
}

std::optional<std::vector<std::string>> PbapPhonebook::cards(const PhoneData& data, std::u16string_view name)
{
    std::vector<std::string> cards;
    bool sim = name == u"SIM1/telecom/pb.vcf";
    if (name == u"telecom/pb.vcf" || sim) {
        for (auto& contact : data.contacts) {
            // The SIM book takes contacts whose memory_type equals sim_memory, and the phone book
            // takes all the others.
            if ((contact.memory_type == sim_memory) == sim)
                cards.push_back(contact_card(contact));
        }
        return cards;
    }
    if (auto list = history_of(name)) {
        // The phone keeps each list newest first.
        for (auto& call : data.calls) {
            if (call.list == *list)
                cards.push_back(call_card(call));
        }
        return cards;
    }
    if (name == u"telecom/cch.vcf") {
        std::vector<const CallLogEntry*> calls;
        for (auto& call : data.calls)
            calls.push_back(&call);
        // Sorted newest first; calls at the same time keep their order in data.calls.
        std::stable_sort(calls.begin(), calls.end(), [](const CallLogEntry* a, const CallLogEntry* b) { return earlier(b->time, a->time); });
        for (auto* call : calls)
            cards.push_back(call_card(*call));
        return cards;
    }
    return std::nullopt;
}

std::optional<std::string> PbapPhonebook::object(const PhoneData& data, std::u16string_view name, Window window)
{
    auto all = cards(data, name);
    if (!all)
        return std::nullopt;
    return windowed(*all, window);
}

} // namespace kivo
