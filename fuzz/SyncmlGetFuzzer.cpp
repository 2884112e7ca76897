// Any bytes as a run of OBEX replies to the SyncML plug-ins' GETs, read by the first-part and the
// following-part handlers of either build into one receive record, with the Kitbase buffer failing
// where the input says. After every reply the record holds no more than the replies carried, its
// data followed by two zero bytes inside its buffer (or no buffer and no data); every result is
// one the handlers name; releasing the record leaves no buffer behind.
#include "fuzz/FuzzDevice.h"
#include "platform/storage/FileMappings.h"
#include "syncml/SyncReplyHandlers.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

void check_result(int result, std::initializer_list<int> allowed)
{
    if (std::find(allowed.begin(), allowed.end(), result) == allowed.end())
        std::abort();
}

void check_record(const MessageRecord& record, size_t carried)
{
    if (record.file.length < 0 || static_cast<size_t>(record.file.length) > carried)
        std::abort();
    if (!record.file.data) {
        if (record.file.length != 0 || record.mapping)
            std::abort();
        return;
    }
    auto block = kivo::block_of_token(record.file.data);
    size_t length = static_cast<size_t>(record.file.length);
    if (block.size() < length + 2 || block[length] || block[length + 1])
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& device = fuzz_device();
    auto& mappings = device.component<kivo::FileMappings>();
    // Made once: the engine's state of each build.
    static CSyncEngineApp* orbsync = new COrbsyncApp();
    static CSyncEngineApp* pluvo = new CPluvoApp();
    if (size < 1)
        return 0;
    CSyncEngineApp& app = data[0] & 1 ? *pluvo : *orbsync;
    MessageRecord record {};
    app.m_getRecord = &record;
    app.m_getFinished = 0;
    size_t carried = 0;
    // Each reply: a selector (bit 0: the first-part handler; bit 1: the buffer cannot grow), the
    // response code, a 2-byte count, then that many bytes of headers (cut at the end).
    size_t at = 1;
    while (at + 4 <= size) {
        BYTE selector = data[at];
        BYTE code = data[at + 1];
        size_t length = static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
        at += 4;
        length = std::min(length, size - at);
        std::span<const BYTE> headers(data + at, length);
        if (selector & 2)
            mappings.set_create_failure(ERROR_NOT_ENOUGH_MEMORY);
        int result = selector & 1 ? FirstGetReply(app, code, headers) : NextGetReply(app, code, headers);
        mappings.set_create_failure(0);
        check_result(result, { DRV_OK, DRV_EMPTY, DRV_UNKNOWN_RESPONSE, DRV_NOT_SUPPORTED, DRV_NOT_FOUND, DRV_FULL });
        carried += length;
        at += length;
        check_record(record, carried);
    }
    ReleasePackage(&record);
    app.m_getRecord = nullptr;
    if (record.file.data || record.file.length || mappings.view_count() != 0)
        std::abort();
    return 0;
}
