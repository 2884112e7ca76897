/*
 * Groups a phone's listed stored PDUs into messages, joining the parts of concatenated ones. Each
 * listed PDU is hex-decoded and then PDU-decoded. It is either matched to an earlier entry through
 * belongs or appended as a new entry, so output order follows each message's first listed part. A
 * parallel vector of (part number, storage index) pairs, kept sorted by part number, becomes each
 * entry's indexes at the end, when missing part numbers are also filled in.
 */
#include "libraries/gsm/SmsJoin.h"

#include "libraries/gsm/HexText.h"

#include <algorithm>
#include <optional>

namespace kivo {

namespace {

std::optional<SmsPduMessage> decoded(std::string_view hex)
{
    auto bytes = HexText::decode(hex);
    // A hex failure and a PDU failure both give none, and join then skips the item.
    return bytes ? SmsPdu::decode(*bytes) : std::nullopt;
}

// Whether the part belongs to the long message: the same sender or recipient, the same reference
// and count, the same box, and a part number it does not hold yet (a reference used again starts
// another message).
bool belongs(const JoinedSms& joined, const SmsPduMessage& part, int stat)
{
    return joined.concatenated && joined.message.concat_reference == part.concat_reference && joined.message.concat_parts == part.concat_parts
        && joined.message.address == part.address && SmsJoin::is_received(joined.stat) == SmsJoin::is_received(stat)
        && std::none_of(joined.parts.begin(), joined.parts.end(), [&](const auto& held) { return held.first == part.concat_part; });
}

} // namespace

std::u16string JoinedSms::text() const
{
    std::u16string text;
    for (const auto& part : parts)
        text += part.second;
    return text;
}

std::vector<JoinedSms> SmsJoin::join(const std::vector<ListedPdu>& listed)
{
    std::vector<JoinedSms> joined;
    // The index of each part beside its number, until the parts are in order.
    std::vector<std::vector<std::pair<int, int>>> indexes;
    for (const ListedPdu& item : listed) {
        auto message = decoded(item.pdu);
        if (!message)
            continue;
        // A header naming only one part, or a part numbered 0, is treated as a whole message and
        // never joins another entry.
        bool part = message->concat_parts > 1 && message->concat_part >= 1;
        auto found = std::find_if(joined.begin(), joined.end(), [&](const JoinedSms& held) { return part && belongs(held, *message, item.stat); });
        if (found == joined.end()) {
            // Fields in declaration order: index, stat, message, empty parts and indexes,
            // concatenated, and empty missing.
            joined.push_back({ item.index, item.stat, *message, {}, {}, part, {} });
            indexes.emplace_back();
            found = joined.end() - 1;
        } else if (message->concat_part < found->parts.front().first) {
            found->index = item.index;
            found->stat = item.stat;
            found->message = *message;
        }
        found->parts.emplace_back(message->concat_part, message->text);
        std::stable_sort(found->parts.begin(), found->parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // indexes runs parallel to joined by position, so the entry's offset selects its list.
        auto& places = indexes[static_cast<size_t>(found - joined.begin())];
        places.emplace_back(message->concat_part, item.index);
        std::stable_sort(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    for (size_t i = 0; i < joined.size(); ++i) {
        auto& message = joined[i];
        for (auto& place : indexes[i])
            message.indexes.push_back(place.second);
        if (!message.concatenated)
            continue;
        // Example: a three-part message with parts 1 and 3 received gives missing {2}.
        for (int number = 1; number <= message.message.concat_parts; ++number) {
            bool came = std::any_of(message.parts.begin(), message.parts.end(), [&](const auto& part) { return part.first == number; });
            if (!came)
                message.missing.push_back(number);
        }
    }
    return joined;
}

} // namespace kivo
