// The simulated phone reads whatever a plug-in puts as a SyncML package: any bytes must decode or
// be refused with a reason, and what decodes must give its XML, encode, and decode again to the
// same document.

#include "world/phones/syncml/SyncmlWbxml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    auto document = kivo::SyncmlWbxml::decode({ data, size }, &error);
    if (!document) {
        if (error.empty())
            std::abort();
        return 0;
    }
    auto xml = kivo::SyncmlWbxml::to_xml(*document);
    auto bytes = kivo::SyncmlWbxml::encode(*document);
    if (!bytes)
        std::abort();
    auto again = kivo::SyncmlWbxml::decode(*bytes);
    if (!again || *again != *document || kivo::SyncmlWbxml::to_xml(*again) != xml)
        std::abort();
    return 0;
}
