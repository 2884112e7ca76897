#include "syncml/SyncReplyHandlers.h"

#include "kitbase/Kitbase.h"
#include "libraries/zolcommon/ZolCommon.h"
#include "syncml/ObexReplyHeaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// The two zero bytes kept after the data.
constexpr uint64_t kSpare = 2;
// The record counts its length in an int.
constexpr uint64_t kMaxPackage = static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) - kSpare;
// The most room an announced Length makes at once: a phone that claims more gets room as it sends.
constexpr uint64_t kMaxAnnounced = 16u << 20;
// What some phones answer a first GET with when they have no package ready.
constexpr BYTE kNotAvailable = 0x83;

HANDLE MappingOf(const MessageRecord& record)
{
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(record.mapping));
}

void Empty(MessageRecord& record)
{
    record.file.length = 0;
    record.file.data = 0;
    record.mapping = 0;
    record.mappingName[0] = 0;
}

// The record's buffer, which holds the data and its two spare bytes; none when the record names
// no buffer that holds them (a record the caller did not give empty).
std::optional<std::span<BYTE>> BufferOf(const MessageRecord& record)
{
    if (record.file.length < 0)
        return std::nullopt;
    auto block = kivo::block_of_token(record.file.data);
    if (!record.file.data)
        return record.file.length == 0 ? std::optional(block) : std::nullopt;
    if (block.size() < static_cast<size_t>(record.file.length) + kSpare)
        return std::nullopt;
    return block;
}

// Makes room for `needed` bytes of data and the spare bytes, keeping the data; through Kitbase,
// which moves the buffer. When it cannot, the buffer is freed and the record emptied.
bool Reserve(MessageRecord& record, std::span<BYTE> block, uint64_t needed)
{
    if (needed + kSpare <= block.size())
        return true;
    uint64_t capacity = needed <= kMaxPackage ? std::min(std::max<uint64_t>(needed + kSpare, block.size() * 2), kMaxPackage + kSpare) : 0;
    HANDLE mapping = MappingOf(record);
    void* grown = capacity
        ? ReAllocMemory(block.empty() ? nullptr : block.data(), static_cast<DWORD>(block.size()), static_cast<DWORD>(capacity), record.mappingName, &mapping)
        : nullptr;
    if (!grown) {
        if (!block.empty())
            FreeMemory(block.data(), &mapping, record.mappingName);
        Empty(record);
        return false;
    }
    record.mapping = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mapping));
    record.file.data = kivo::issue_block_token(grown, static_cast<size_t>(capacity));
    return true;
}

// What one GET reply brought to the record.
struct Reading {
    int result = DRV_OK;
    bool data = false;
    bool count = false;
};

// Walks the reply's headers: the data of each Body and End of Body appended to the record (the
// first-part handler of Orbsync starts the record over with its first data), a Length making
// room; with `countEnds`, a Count header (or the one-byte id 0xA0) ends the reading.
Reading ReadReply(CSyncEngineApp& app, std::span<const BYTE> headers, bool startOver, bool countEnds, bool logLengths)
{
    Reading reading;
    MessageRecord* record = app.m_getRecord;
    if (!record || !BufferOf(*record)) {
        reading.result = DRV_UNKNOWN_RESPONSE;
        return reading;
    }
    app.m_getOldLength = record->file.length;
    ObexReplyHeaders walk(headers);
    while (true) {
        app.m_getPos = static_cast<int>(walk.Position());
        auto header = walk.Next();
        if (!header)
            break;
        if (countEnds && (header->id == kObexCount || header->id == 0xA0)) {
            reading.count = true;
            return reading;
        }
        auto block = *BufferOf(*record);
        if (header->id == kObexLength) {
            uint64_t announced = std::min<uint64_t>(header->Number(), kMaxAnnounced);
            if (!Reserve(*record, block, std::max<uint64_t>(announced, static_cast<uint64_t>(record->file.length)))) {
                reading.result = DRV_FULL;
                return reading;
            }
            continue;
        }
        if (header->id != kObexBody && header->id != kObexEndOfBody)
            continue;
        smprintf(app.m_logContext, "File part received\n");
        if (logLengths)
            smprintf(app.m_logContext, "Length of file part: %i\n", static_cast<int>(header->value.size()));
        if (startOver && !reading.data)
            record->file.length = 0;
        reading.data = true;
        uint64_t length = static_cast<uint64_t>(record->file.length) + header->value.size();
        if (!Reserve(*record, block, length)) {
            reading.result = DRV_FULL;
            return reading;
        }
        block = *BufferOf(*record);
        if (!header->value.empty())
            std::memcpy(block.data() + record->file.length, header->value.data(), header->value.size());
        block[length] = 0;
        block[length + 1] = 0;
        record->file.length = static_cast<int32_t>(length);
    }
    if (walk.Malformed())
        reading.result = DRV_UNKNOWN_RESPONSE;
    return reading;
}

} // namespace

int PutReply(BYTE code)
{
    if (code == kObexContinue || (code >= kObexSuccess && code <= 0xA6))
        return DRV_OK;
    if (code == kObexBadRequest)
        return DRV_NOT_SUPPORTED;
    return DRV_UNKNOWN_RESPONSE;
}

int AbortReply(CSyncEngineApp& app, BYTE code)
{
    switch (code) {
    case kObexContinue:
        smprintf(app.m_logContext, "Last part of file added OK\n");
        return DRV_OK;
    case kObexSuccess:
        smprintf(app.m_logContext, "Part of file added OK\n");
        return DRV_OK;
    case kObexBadRequest:
        smprintf(app.m_logContext, "Not understand. Probably not supported\n");
        return DRV_NOT_SUPPORTED;
    default:
        return DRV_UNKNOWN_RESPONSE;
    }
}

int FirstGetReply(CSyncEngineApp& app, BYTE code, std::span<const BYTE> headers)
{
    app.m_getPos = 0;
    app.m_getOldLength = 0;
    if (code == kNotAvailable) {
        smprintf(app.m_logContext, "Not available ?\n");
        return DRV_OK;
    }
    if (code == kObexContinue) {
        Reading reading = ReadReply(app, headers, !app.m_policy.firstGetAppends, true, false);
        if (reading.result != DRV_OK)
            return reading.result;
        if (reading.count)
            return DRV_EMPTY;
        if (!reading.data)
            smprintf(app.m_logContext, "Last part of file info received\n");
        return DRV_OK;
    }
    if (code == kObexSuccess) {
        // The phone has sent its last part, whatever it carried.
        app.m_getFinished = 1;
        Reading reading = ReadReply(app, headers, false, false, true);
        if (reading.result != DRV_OK)
            return reading.result;
        return reading.data ? DRV_EMPTY : DRV_UNKNOWN_RESPONSE;
    }
    return DRV_UNKNOWN_RESPONSE;
}

int NextGetReply(CSyncEngineApp& app, BYTE code, std::span<const BYTE> headers)
{
    switch (code) {
    case kObexForbidden:
        return DRV_NOT_SUPPORTED;
    case kObexNotFound:
        smprintf(app.m_logContext, "Not found\n");
        return DRV_NOT_FOUND;
    case kObexContinue:
        smprintf(app.m_logContext, "Last file part received\n");
        return ReadReply(app, headers, false, false, false).result;
    case kObexSuccess:
        app.m_getFinished = 1;
        return ReadReply(app, headers, false, false, false).result;
    default:
        return DRV_UNKNOWN_RESPONSE;
    }
}

int PutReplyHandler(ReplyMessage reply)
{
    return PutReply(reply.type);
}

int AbortReplyHandler(ReplyMessage reply)
{
    return AbortReply(CSyncEngineApp::Get(), reply.type);
}

int FirstGetReplyHandler(ReplyMessage reply)
{
    return FirstGetReply(CSyncEngineApp::Get(), reply.type, ReplyBytes(reply));
}

int NextGetReplyHandler(ReplyMessage reply)
{
    return NextGetReply(CSyncEngineApp::Get(), reply.type, ReplyBytes(reply));
}

void ReleasePackage(MessageRecord* record)
{
    if (!record)
        return;
    auto block = kivo::block_of_token(record->file.data);
    if (!block.empty()) {
        HANDLE mapping = MappingOf(*record);
        FreeMemory(block.data(), &mapping, record->mappingName);
    }
    Empty(*record);
}
