// Any bytes as a phonebook object a phone's Phone Book Access service sent, read by the manager as
// contacts and as a call history. Every card found lies inside the object and begins and ends as a
// card does; the count of whole cards kept as the object grows in parts is the count of the whole;
// every record has at most a record's fields, each text ending inside its field, a location that
// fits its room, and a call at most one date; a record or a reason for each card.

#include "libraries/phonedriver/PhoneRecords.h"
#include "libraries/zolmanager/PhonebookCards.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kivo;

namespace {

void check(const std::vector<PhonebookCards::Record>& records, size_t cards, size_t skipped)
{
    if (records.size() + skipped != cards)
        std::abort();
    for (auto& record : records) {
        if (record.fields.size() > static_cast<size_t>(PHONEBOOK_MAX_FIELDS) || record.location.empty() || record.location.size() > 99)
            std::abort();
        for (auto& field : record.fields) {
            if (std::find(std::begin(field.text), std::end(field.text), 0) == std::end(field.text))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view object(reinterpret_cast<const char*>(data), size);
    auto cards = PhonebookCards::cards(object);
    for (auto card : cards) {
        if (card.data() < object.data() || card.data() + card.size() > object.data() + object.size() || card.size() < 20)
            std::abort();
    }
    // The object as it arrives in parts of up to 97 bytes.
    std::string whole(object);
    whole += '\n';
    PhonebookCards::Counter counter;
    int counted = 0;
    for (size_t end = 0; end < whole.size();) {
        end = std::min(whole.size(), end + 1 + (size ? data[end % size] % 97 : 0));
        int now = counter.feed(std::string_view(whole).substr(0, end));
        if (now < counted)
            std::abort();
        counted = now;
    }
    if (counted != static_cast<int>(cards.size()))
        std::abort();
    std::vector<std::string> skipped;
    check(PhonebookCards::contacts(object, 1, 1, skipped), cards.size(), skipped.size());
    skipped.clear();
    auto calls = PhonebookCards::calls(object, "DC", 4, skipped);
    check(calls, cards.size(), skipped.size());
    for (auto& call : calls) {
        if (std::count_if(call.fields.begin(), call.fields.end(), [](const PhonebookField& field) { return field.type == PHONEBOOK_FIELD_DATETIME; }) > 1)
            std::abort();
    }
    return 0;
}
