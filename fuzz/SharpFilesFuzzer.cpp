// Any bytes as a handset's folder listing, as a run of OBEX replies to the Sharp module's file
// GETs, puts, deletes and aborts, and as a handset's refusal text. The listing gives no more
// entries than it has elements; a download holds no more than the replies carried, followed by
// two zero bytes; every result is one the handlers name.
#include "fuzz/FuzzDevice.h"
#include "handsets/sharp/CObexFileCollector.h"
#include "handsets/sharp/CObexGetCollector.h"
#include "handsets/sharp/SharpFileTables.h"
#include "handsets/sharp/SharpFolderListing.h"
#include "handsets/sharp/SharpReplies.h"
#include "kitbase/Kitbase.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check_result(int result, std::initializer_list<int> allowed)
{
    if (std::find(allowed.begin(), allowed.end(), result) == allowed.end())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    std::string_view text(reinterpret_cast<const char*>(data), size);

    FileEntry folder {};
    folder.level = 1;
    for (bool utc : { false, true }) {
        auto entries = SharpReadFolderListing(text, folder, utc);
        if (entries.size() > static_cast<size_t>(std::count(text.begin(), text.end(), '<')))
            std::abort();
        for (auto& entry : entries) {
            if (entry.level != 2 || entry.isFolder || entry.data || entry.name[399] || entry.id[399] || entry.fullName[399])
                std::abort();
        }
    }
    check_result(SharpHandsetErrorOf(text), { DRV_FILE_EXISTS, DRV_WRITE_ERROR, DRV_NOT_SUPPORTED, DRV_FULL, DRV_INVALID_DATA, DRV_UNKNOWN });

    // Each reply: its code, a 2-byte count, then that many bytes of headers (cut at the end).
    CObexFileCollector file;
    CObexGetCollector heap { 4096 };
    size_t carried = 0;
    size_t at = 0;
    while (at + 3 <= size) {
        BYTE code = data[at];
        size_t length = static_cast<size_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        length = std::min(length, size - at);
        std::span<const BYTE> headers(data + at, length);
        const std::initializer_list<int> get_results { DRV_OK, DRV_EMPTY, DRV_UNKNOWN_RESPONSE, DRV_NOT_SUPPORTED, DRV_FULL };
        check_result(file.Take(code, headers), get_results);
        check_result(heap.Take(code, headers), get_results);
        for (bool nameGivesId : { false, true }) {
            std::string id = "-";
            check_result(SharpReadPutReply(code, headers, nameGivesId, id),
                { DRV_OK, DRV_UNKNOWN_RESPONSE, DRV_UNKNOWN, DRV_FILE_EXISTS, DRV_WRITE_ERROR, DRV_NOT_SUPPORTED, DRV_FULL, DRV_INVALID_DATA });
            // The reply's number in decimal, or the digits of the name it gave.
            if (id != "-" && (id.size() > 10 || id.find_first_not_of("0123456789") != std::string::npos))
                std::abort();
        }
        check_result(SharpReadSimpleReply(code), { DRV_OK, DRV_NOT_SUPPORTED, DRV_UNKNOWN_RESPONSE });
        carried += length;
        at += length;
        if (file.Size() > carried || heap.Size() > carried || heap.Data()[heap.Size()] || heap.Data()[heap.Size() + 1])
            std::abort();
    }
    FileEntryEx record {};
    file.HandOver(record);
    auto block = kivo::block_of_token(record.file.data);
    if (record.file.length < 0 || static_cast<size_t>(record.file.length) > carried)
        std::abort();
    if (!block.empty()) {
        if (block.size() != static_cast<size_t>(record.file.length) + 2 || block[block.size() - 1] || block[block.size() - 2])
            std::abort();
        HANDLE mapping = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(record.mapping));
        FreeMemory(block.data(), &mapping, record.mappingName);
    }
    return 0;
}
