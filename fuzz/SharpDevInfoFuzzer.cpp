// Any bytes as a Sharp device-information object: the model comes from within the text given,
// ended inside its room, whether the text is bounded by its length or by a zero byte.
#include "libraries/zolcommon/ZolCommon.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::vector<char> model(ZOL_MODEL_BYTES + 1, '#');
    // Bounded by the length: the text need not end with a zero byte.
    std::vector<char> text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    int found = GSM_DecodeSharpDevInfo(text.data(), static_cast<int>(text.size()), model.data(), 0);
    size_t length = strnlen(model.data(), ZOL_MODEL_BYTES);
    if (length == ZOL_MODEL_BYTES || model[ZOL_MODEL_BYTES] != '#' || (found != 0) != (length > 0))
        std::abort();
    if (found && std::string(text.begin(), text.end()).find(std::string(model.data(), length)) == std::string::npos)
        std::abort();
    // Bounded by its zero byte.
    std::string terminated(text.begin(), text.end());
    GSM_DecodeSharpDevInfo(terminated.c_str(), 0, model.data(), 0);
    if (strnlen(model.data(), ZOL_MODEL_BYTES) == ZOL_MODEL_BYTES)
        std::abort();
    return 0;
}
