/*
 * Pulls numbers out of the handset's text replies: the used and free counts of a phonebook memory,
 * and the record count of a calendar info text. NumberAt reads a non-negative decimal after any
 * blanks and stops at the first non-digit.
 */
#include "handsets/sharp/SharpStatusTexts.h"

#include <charconv>

namespace {

std::optional<int> NumberAt(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A missing number, an overflow or a minus sign gives none.
    if (error != std::errc() || end == text.data() || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<SharpMemoryCounts> SharpReadMemoryCounts(std::string_view reply)
{
    // Example: +CPBS: "ME",12,200 gives used 12 and free 200 - 12 = 188.
    size_t first = reply.find(',');
    if (first == std::string_view::npos)
        return std::nullopt;
    size_t second = reply.find(',', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    auto used = NumberAt(reply.substr(first + 1));
    auto total = NumberAt(reply.substr(second + 1));
    if (!used || !total || *total < *used)
        return std::nullopt;
    return SharpMemoryCounts { *used, *total - *used };
}

int SharpReadTotalRecords(std::string_view text)
{
    static constexpr std::string_view kWord = "Total-Records:";
    size_t at = text.find(kWord);
    if (at == std::string_view::npos)
        return 0;
    return NumberAt(text.substr(at + kWord.size())).value_or(0);
}
