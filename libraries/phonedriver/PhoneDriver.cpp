/*
 * Builds the reply tables a module hands to the send callback, and reads the module name out of a
 * log-context token.
 */
#include "libraries/phonedriver/PhoneDriver.h"

#include <algorithm>

ReplyTable MakeAtReplyTable(std::initializer_list<std::string_view> words)
{
    ReplyTable table {};
    for (std::string_view word : words) {
        if (table.count == REPLY_TABLE_MAX)
            break;
        auto& entry = table.entries[table.count++];
        // The copy leaves at least the last byte of each 20-byte field zero; a 33-character word
        // keeps its first 19.
        std::memcpy(entry.type, word.data(), std::min(word.size(), sizeof(entry.type) - 1));
    }
    return table;
}

ReplyTable MakeObexReplyTable()
{
    // Continue; success 0xA0-0xA6; redirection 0xB0-0xB6; client and server errors 0xC0-0xD5;
    // database full and locked.
    static constexpr std::pair<BYTE, BYTE> ranges[] = { { 0x90, 0x90 }, { 0xA0, 0xA6 }, { 0xB0, 0xB6 }, { 0xC0, 0xD5 }, { 0xE0, 0xE1 } };
    ReplyTable table {};
    for (auto [first, last] : ranges) {
        // The five ranges give 1 + 7 + 7 + 22 + 2 = 39 codes, exactly REPLY_TABLE_MAX entries.
        for (int code = first; code <= last; ++code)
            table.entries[table.count++].type[0] = static_cast<char>(code);
    }
    return table;
}

std::string_view LogContextModule(int log)
{
    auto block = kivo::block_of_token(static_cast<DWORD>(log));
    // A token the manager never issued, or one for a smaller block, gives an empty name. strnlen
    // stops at 32 bytes when the name has no zero.
    if (block.size() < sizeof(LogContextRecord))
        return {};
    auto* record = reinterpret_cast<const LogContextRecord*>(block.data());
    return { record->module, strnlen(record->module, sizeof(record->module)) };
}
