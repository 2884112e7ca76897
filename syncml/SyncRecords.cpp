/*
 * Turns a message record's token into a span of its bytes, cut to the record's length.
 */
#include "syncml/SyncRecords.h"

std::optional<std::span<BYTE>> MessageRecordData(const MessageRecord& record)
{
    if (record.file.length < 0)
        return std::nullopt;
    size_t length = static_cast<size_t>(record.file.length);
    // A zero length gives an empty span without resolving the token.
    if (length == 0)
        return std::span<BYTE>();
    auto block = kivo::block_of_token(record.file.data);
    if (block.size() < length)
        return std::nullopt;
    return block.first(length);
}
