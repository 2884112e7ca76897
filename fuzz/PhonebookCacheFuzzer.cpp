// Any bytes as the phonebook cache: walking it record by record reads only whole records with a
// field count of 0 to 26, each written back to the same bytes; where the walk ends on a record that
// the end cuts short, the file is cut back to that record's start, and other bytes stay.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzStartUp.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_start_up();
    const WCHAR* cache = u"\\Temp\\zolPhk.tmp";
    const WCHAR* copy = u"\\Temp\\copy.tmp";
    write_fuzz_file(cache, data, size);
    DeleteFile(copy);
    auto entry = std::make_unique<PhonebookEntry>();
    int offset = 0;
    while (ZOLReadMemoeyEntryFromFile(cache, entry.get(), offset)) {
        if (entry->fieldCount < 0 || entry->fieldCount > PHONEBOOK_MAX_FIELDS || entry->location[sizeof(entry->location) - 1] != 0)
            std::abort();
        size_t record = PACKED_CONTACT_HEAD + static_cast<size_t>(entry->fieldCount) * sizeof(PhonebookField);
        if (static_cast<size_t>(offset) + record > size)
            std::abort();
        int written = -1;
        if (!ZOLWriteMemoeyEntryToFile(copy, entry.get(), &written))
            std::abort();
        // The same bytes, but for a location that filled its room, which comes back terminated.
        HANDLE file = CreateFile(copy, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::vector<uint8_t> back(record);
        DWORD read = 0;
        SetFilePointer(file, written, nullptr, FILE_BEGIN);
        ReadFile(file, back.data(), static_cast<DWORD>(record), &read, nullptr);
        CloseHandle(file);
        const size_t last_location_byte = PACKED_CONTACT_HEAD - 1;
        if (read != record || std::memcmp(back.data(), data + offset, last_location_byte) != 0
            || std::memcmp(back.data() + PACKED_CONTACT_HEAD, data + offset + PACKED_CONTACT_HEAD, record - PACKED_CONTACT_HEAD) != 0)
            std::abort();
        offset += static_cast<int>(record);
    }
    HANDLE file = CreateFile(cache, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD left = GetFileSize(file, nullptr);
    CloseHandle(file);
    size_t at = static_cast<size_t>(offset);
    int32_t count = -1;
    if (size - at >= PACKED_CONTACT_HEAD)
        std::memcpy(&count, data + at, sizeof(count));
    bool partial = at < size
        && (size - at < PACKED_CONTACT_HEAD
            || (count >= 0 && count <= PHONEBOOK_MAX_FIELDS && size - at < PACKED_CONTACT_HEAD + static_cast<size_t>(count) * sizeof(PhonebookField)));
    if (left != (partial ? at : size))
        std::abort();
    return 0;
}
