// Any bytes as a run of OBEX replies to the Sharp module's GETs, and as the modem identity and
// device information it names the model from. The data collected never holds more than the
// replies carried, always ends with two zero bytes, and the results are the collector's own.
#include "handsets/sharp/CObexGetCollector.h"
#include "handsets/sharp/SharpModels.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SharpIdentityOf(text);
    std::string model = SharpModelFromDeviceInformation(text);
    if (model.size() > size)
        std::abort();
    SharpCapabilitiesOf(model);

    // Each reply: its code, a 2-byte count, then that many bytes of headers (cut at the end).
    CObexGetCollector get { 4096 };
    size_t carried = 0;
    size_t at = 0;
    while (at + 3 <= size) {
        BYTE code = data[at];
        size_t length = static_cast<size_t>(data[at + 1]) << 8 | data[at + 2];
        at += 3;
        length = std::min(length, size - at);
        int result = get.Take(code, { data + at, length });
        switch (result) {
        case DRV_OK:
        case DRV_EMPTY:
        case DRV_UNKNOWN_RESPONSE:
        case DRV_NOT_SUPPORTED:
        case DRV_FULL:
            break;
        default:
            std::abort();
        }
        carried += length;
        at += length;
        if (get.Size() > carried || get.Data()[get.Size()] != 0 || get.Data()[get.Size() + 1] != 0)
            std::abort();
        // Some runs start the next object after a final reply, as the next first GET does.
        if (get.Final() && (code & 1))
            get.Reset();
    }
    char decoded[ZOL_MODEL_BYTES];
    GSM_DecodeSharpDevInfo(reinterpret_cast<const char*>(get.Data()), static_cast<int>(get.Size()), decoded, 0);
    SharpModelFromDeviceInformation(decoded);
    return 0;
}
