// Any text as the phone's answer to a package of Adds or Deletes, applied by either build to a
// kind's map with or without the list of items just sent. The first byte chooses: bit 0 Pluvo, bit
// 1 with the list, bits 2-3 the kind, bit 4 the first item handed in as its own file in the item
// folder. The text is never changed; every map key is its value's number; a confirmed identifier is
// never empty; no item handed in is lost (its file is where it was or in the item folder under its
// number); no half-written file stays behind. Inside a single-item session of the kind's store, the
// identifiers noted as the session's own are never empty, and the same text read as the phone's
// package at the session's end keeps the anchor trail only where it holds a Sync.
#include "fuzz/FuzzDevice.h"
#include "fuzz/FuzzTempFolder.h"
#include "syncml/SyncItemFiles.h"
#include "syncml/SyncItemOperations.h"
#include "syncml/SyncPhoneAnchors.h"
#include "syncml/orbsync/COrbsyncApp.h"
#include "syncml/pluvo/CPluvoApp.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool exists(const std::u16string& path)
{
    return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void write(const std::u16string& path, std::string_view bytes)
{
    FILE* file = _wfopen(path.c_str(), u"wb");
    if (!file)
        std::abort();
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_device();
    make_temp_folder();
    if (size < 1 || size > 65536)
        return 0;
    BYTE selector = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string buffer = text;
    {
        std::unique_ptr<CSyncEngineApp> app;
        if (selector & 1)
            app = std::make_unique<CPluvoApp>();
        else
            app = std::make_unique<COrbsyncApp>();
        int kind = (selector >> 2 & 3) % (selector & 1 ? 4 : 3);
        SyncItemKind store = ItemKindOf(*app, kind);
        // Items 1 to 3 known to the phone as L1 to L3, their files in the item folder.
        for (int n = 1; n <= 3; ++n) {
            auto value = std::make_unique<ItemMapValue>();
            snprintf(value->luid, sizeof(value->luid), "L%d", n);
            snprintf(value->number, sizeof(value->number), "%d", n);
            std::string digits = std::to_string(n);
            store.map[std::u16string(digits.begin(), digits.end())] = std::move(value);
            write(NumberedItemPath(*app, n, store.extension), "item");
        }
        // Items 4 and 5 just sent: the first from its own place in the item folder or beside it.
        SentItem items[2] {};
        SentItemNode nodes[2] {};
        std::u16string given[2] = { selector & 16 ? NumberedItemPath(*app, 4, store.extension) : u"\\Temp\\given4.item", u"\\Temp\\given5.item" };
        for (int i = 0; i < 2; ++i) {
            write(given[i], "sent");
            std::copy(given[i].begin(), given[i].end(), items[i].path);
            items[i].number = 4 + i;
            nodes[i] = { i ? nullptr : &nodes[1], &items[i] };
        }
        SentItemList list { &nodes[0] };
        ExpectItemSessionCommit(*app, SessionSelectorOf(*app, kind), false);
        ApplyStatusAndMap(*app, buffer, selector & 2 ? &list : nullptr, kind);
        NotePhonePackage(*app, buffer);
        if (buffer != text)
            std::abort();
        for (auto& expected : app->m_expectedCommits) {
            for (auto& own : expected.ownItems) {
                if (own.empty())
                    std::abort();
            }
            if (expected.keepsTrail && text.find("<Sync>") == std::string::npos)
                std::abort();
        }
        for (auto& [key, value] : store.map) {
            if (!value || strnlen(value->number, sizeof(value->number)) == sizeof(value->number)
                || strnlen(value->luid, sizeof(value->luid)) == sizeof(value->luid))
                std::abort();
            if (key != std::u16string(value->number, value->number + strlen(value->number)))
                std::abort();
        }
        for (auto& confirmed : app->m_confirmedDeletes) {
            if (confirmed.empty())
                std::abort();
        }
        for (int i = 0; i < 2; ++i) {
            if (!exists(given[i]) && !exists(NumberedItemPath(*app, items[i].number, store.extension)))
                std::abort();
        }
    }
    empty_temp_folder();
    return 0;
}
