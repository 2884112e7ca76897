// Any text as the phone's converted package (or as one Data section), stored by either build's
// item store: the full read, the change read, its per-item variant, or one item, with the volume
// roomy or nearly full. The first byte chooses: bit 0 Pluvo, bits 1-2 the routine, bits 3-4 the
// current store, bit 5 a nearly full volume. The text is never changed; the result is one the store
// names; every listed change names a file that is there (a deletion none); every map key is its
// value's number; no half-written file stays behind.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzTempFolder.h"
#include "platform/storage/Volumes.h"
#include "syncml/SyncItemStore.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool exists(const WCHAR* path)
{
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

void check_kind(CSyncEngineApp& app, int kind)
{
    SyncItemKind store = ItemKindOf(app, kind);
    for (auto& [key, value] : store.map) {
        if (!value || strnlen(value->number, sizeof(value->number)) == sizeof(value->number))
            std::abort();
        std::string number(value->number);
        if (key != std::u16string(number.begin(), number.end()) || atoi(value->number) >= store.nextNumber)
            std::abort();
    }
    for (auto& entry : store.updates) {
        bool deletion = entry.change == UPDATE_DELETED;
        if (entry.change != UPDATE_NEW && entry.change != UPDATE_REPLACED && !deletion)
            std::abort();
        if (deletion != (entry.path[0] == 0) || deletion != (entry.number[0] == 0))
            std::abort();
        if (!deletion && !exists(entry.path))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& device = fuzz_device();
    make_temp_folder();
    if (size < 1 || size > 65536)
        return 0;
    BYTE selector = data[0];
    device.component<kivo::Volumes>().set_free_bytes(kivo::VolumeId::Temp, selector & 32 ? 600 : 1 << 24);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string buffer = text;
    {
        std::unique_ptr<CSyncEngineApp> app;
        if (selector & 1)
            app = std::make_unique<CPluvoApp>();
        else
            app = std::make_unique<COrbsyncApp>();
        app->m_currentStore = (selector >> 3 & 3) % (selector & 1 ? 4 : 3);
        strcpy(app->m_contactsLocalStore, "./C/Telecom/pb");
        strcpy(app->m_smsLocalStore, "./C/Messages");
        int result = DRV_OK;
        // Twice over, so that an item split over two packages meets its rest.
        for (int round = 0; round < 2; ++round) {
            switch (selector >> 1 & 3) {
            case 0:
                result = StoreItem(*app, buffer.data(), static_cast<int>(buffer.size()), "luid", selector & 64, selector & 128);
                break;
            case 1:
                result = StoreReadItems(*app, buffer);
                break;
            case 2:
                result = StoreSyncChanges(*app, buffer);
                break;
            default:
                result = StoreSyncChangesPerItem(*app, buffer);
                break;
            }
            if (result != DRV_OK && result != DRV_FULL && result != DRV_WRITE_ERROR)
                std::abort();
            if (buffer != text || app->m_itemAppend > 1 || app->m_itemContinued > 1)
                std::abort();
            for (int kind = SYNC_KIND_CONTACTS; kind <= (selector & 1 ? SYNC_KIND_SMS : SYNC_KIND_TODO); ++kind)
                check_kind(*app, kind);
        }
        for (int kind = SYNC_KIND_CONTACTS; kind <= (selector & 1 ? SYNC_KIND_SMS : SYNC_KIND_TODO); ++kind)
            WriteIndexFile(*app, kind);
    }
    empty_temp_folder();
    return 0;
}
