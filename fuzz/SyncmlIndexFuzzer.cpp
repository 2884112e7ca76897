// Any bytes as the SyncML plug-in's contacts index file, read by the clean-up that deletes the
// item files it lists. Exactly the files of the numbers the file holds go (its count cut to its
// length, nothing from a file under 28 bytes), and the index itself always goes.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzStartUp.h"
#include "fuzz/FuzzTempFolder.h"
#include "syncml/SyncItemStore.h"
#include "syncml/orbsync/COrbsyncApp.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

constexpr int kItems = 8;

int32_t little_endian(const uint8_t* bytes)
{
    return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
}

std::u16string item_path(int number)
{
    std::string digits = std::to_string(number);
    return u"\\Temp\\" + std::u16string(digits.begin(), digits.end()) + u".vcf";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_start_up();
    make_temp_folder();
    static COrbsyncApp* app = new COrbsyncApp();
    if (size > 4096)
        return 0;
    bool listed[kItems + 1] = {};
    if (size >= 28) {
        int32_t count = std::max(little_endian(data + 20), 0);
        size_t held = std::min<size_t>(static_cast<size_t>(count), (size - 24) / 4);
        for (size_t i = 0; i < held; ++i) {
            int32_t number = little_endian(data + 24 + 4 * i);
            if (number >= 0 && number <= kItems)
                listed[number] = true;
        }
    }
    for (int number = 0; number <= kItems; ++number)
        write_fuzz_file(item_path(number), reinterpret_cast<const uint8_t*>("x"), 1);
    write_fuzz_file(app->m_contactsIndexPath, data, size);
    DeleteIndexedItemFiles(*app, app->m_contactsIndexPath, u".vcf");
    if (GetFileAttributes(app->m_contactsIndexPath) != INVALID_FILE_ATTRIBUTES)
        std::abort();
    for (int number = 0; number <= kItems; ++number) {
        bool there = GetFileAttributes(item_path(number).c_str()) != INVALID_FILE_ATTRIBUTES;
        if (there == listed[number])
            std::abort();
        DeleteFile(item_path(number).c_str());
    }
    return 0;
}
