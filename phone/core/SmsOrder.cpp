/*
 * Orders stored messages newest first. Each message's date text is parsed into a time, and
 * messages are compared by keys built from the text's length, whether it parsed, the time, and the
 * message's location. SortSmsByDate builds each key once and stable-sorts the pointers by it,
 * while CompareSmsByDate builds both keys on every call. Messages are told apart by store and
 * location, and line breaks are normalized to carriage return plus line feed.
 */
#include "phone/core/SmsOrder.h"

#include "phone/core/PackedRecords.h"

#include <algorithm>

namespace {

constexpr size_t DATE_TEXT_LENGTH = 19;

size_t date_length(const SmsRecord& message)
{
    // A date array with no zero in it counts as full length, so its length is never read past the
    // array's end.
    return std::char_traits<WCHAR>::find(message.date, std::size(message.date), u'\0')
        ? std::char_traits<WCHAR>::length(message.date)
        : std::size(message.date);
}

// A number as the run-time reads the field's characters alone: blanks, a sign, then digits up to
// the first other character.
int32_t read_field(const WCHAR* text, size_t length)
{
    size_t at = 0;
    while (at < length && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    bool negative = false;
    if (at < length && (text[at] == u'-' || text[at] == u'+'))
        negative = text[at++] == u'-';
    int32_t value = 0;
    // For example, " -7" reads as -7 and "12:" as 12, while a field with no digits reads as 0.
    for (; at < length && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = value * 10 + (text[at] - u'0');
    return negative ? -value : value;
}

struct SortKey {
    size_t length;
    bool dated;
    int64_t time;
    int32_t location;
};

bool goes_before(const SortKey& x, const SortKey& y)
{
    if (x.length != y.length)
        return x.length > y.length;
    if (x.dated != y.dated)
        return x.dated;
    if (x.dated)
        return x.time > y.time;
    return x.location < y.location;
}

} // namespace

std::optional<int64_t> ParseSmsDate(const SmsRecord& message)
{
    if (date_length(message) != DATE_TEXT_LENGTH)
        return std::nullopt;
    const WCHAR* text = message.date;
    PhoneDateTime fields {};
    // The fixed offsets skip the separators at positions 4, 7, 10, 13 and 16. For example,
    // "2009-03-15 08:30:00" reads as year 2009, month 3, day 15, hour 8, minute 30, second 0.
    fields.year = read_field(text, 4);
    fields.month = read_field(text + 5, 2);
    fields.day = read_field(text + 8, 2);
    fields.hour = read_field(text + 11, 2);
    fields.minute = read_field(text + 14, 2);
    fields.second = read_field(text + 17, 2);
    return CallTime(fields);
}

namespace {

SortKey key_of(const SmsRecord& message)
{
    std::optional<int64_t> time = ParseSmsDate(message);
    return { date_length(message), time.has_value(), time.value_or(0), message.location };
}

} // namespace

bool CompareSmsByDate(const SmsRecord& a, const SmsRecord& b)
{
    return goes_before(key_of(a), key_of(b));
}

void SortSmsByDate(std::vector<const SmsRecord*>& messages)
{
    std::vector<std::pair<SortKey, const SmsRecord*>> keyed;
    keyed.reserve(messages.size());
    for (const SmsRecord* message : messages)
        keyed.push_back({ key_of(*message), message });
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return goes_before(a.first, b.first); });
    // The pointers are written back in sorted order; the records themselves never move.
    for (size_t i = 0; i < keyed.size(); ++i)
        messages[i] = keyed[i].second;
}

bool IsSameSms(const SmsRecord& a, const SmsRecord& b)
{
    return a.store == b.store && a.location == b.location;
}

std::u16string ConvertLineBreaks(std::u16string_view text)
{
    std::u16string converted;
    converted.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        // For example, "a\rb\nc\r\n" becomes "a\r\nb\r\nc\r\n". A pair that is already complete is
        // left as it is, because each half checks its neighbour before adding anything.
        if (unit == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            converted += u'\r';
        converted += unit;
        if (unit == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n'))
            converted += u'\n';
    }
    return converted;
}
