/*
 * Turns a device record into the texts the pairing screens show and compare: the name read within
 * its field, the address as hex digits, and a found-device line built by plain substitution rather
 * than formatting.
 */
#include "phone/screens/DeviceText.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

std::u16string DeviceName(const DeviceRecord& device)
{
    const WCHAR* end = std::find(std::begin(device.name), std::end(device.name), u'\0');
    return std::u16string(std::begin(device.name), end);
}

std::u16string DeviceAddressText(const DeviceRecord& device)
{
    char text[24];
    // Example: a high half of 0x1A and a low half of 0x2B3C give "001A00002B3C", padded to four
    // and eight digits.
    std::snprintf(text, sizeof(text), "%04X%08X", device.addressHigh, device.addressLow);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::u16string FoundDeviceText(std::u16string_view pattern, std::u16string_view name)
{
    size_t at = pattern.find(u"%s");
    if (at == std::u16string_view::npos)
        return std::u16string(name);
    std::u16string text(pattern.substr(0, at));
    text += name;
    // at + 2 skips the two characters of "%s" itself, so only the text after it follows the name.
    text += pattern.substr(at + 2);
    return text;
}

bool IsStoredAddress(const DeviceRecord& device, std::u16string_view storedAddress)
{
    return DeviceAddressText(device) == storedAddress;
}
