// Device records as the manager or the device file may bring them (names without a zero, any
// address) through what the pairing screens make of them: the name shown as a caption, the status
// line of a found device in a language text holding any '%', the address text and the comparison
// with the stored address. Nothing may read outside a record, and the results hold together.
//
// Input: a 16-bit little-endian length N, N UTF-16LE units of the language text, then records of
// 336 bytes (a short last one is completed with zeros).

#include "phone/screens/DeviceText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    size_t units = std::min<size_t>(data[0] | (data[1] << 8), (size - 2) / 2);
    std::u16string pattern(units, u'\0');
    std::memcpy(pattern.data(), data + 2, units * 2);
    size_t at = 2 + units * 2;
    while (at < size) {
        // The inquiry callback's heap copy of the record it was handed.
        DeviceRecord found {};
        std::memcpy(&found, data + at, std::min(sizeof(found), size - at));
        at += sizeof(found);
        auto copy = std::make_unique<DeviceRecord>(found);

        std::u16string name = DeviceName(*copy);
        if (name.size() > std::size(copy->name) || name.find(u'\0') != std::u16string::npos)
            std::abort();
        std::u16string line = FoundDeviceText(pattern, name);
        if (line.find(name) == std::u16string::npos)
            std::abort();
        std::u16string address = DeviceAddressText(*copy);
        if (address.size() < 12 || !IsStoredAddress(*copy, address) || IsStoredAddress(*copy, address + u"0"))
            std::abort();
        // The lost phone's comparison with whatever text the settings hold.
        IsStoredAddress(*copy, line);
    }
    return 0;
}
