#pragma once

// What the pairing screens show and store of a Bluetooth device record: its name, its address as
// text, and the status line of a device just found. A record comes from the manager or from the
// device file, so its name is read within its field, terminated or not.

#include "libraries/phonedriver/PhoneRecords.h"

#include <string>
#include <string_view>

// The device's name: up to its first zero, at most the 160 characters of its field.
std::u16string DeviceName(const DeviceRecord& device);

// The address as the pairing stores it in "mobile" "Address": "%04X%08X", the high half first.
std::u16string DeviceAddressText(const DeviceRecord& device);

// The status line of a found device: `pattern` (a language text) with its first "%s" replaced by
// the name, or the name alone when the pattern has none. The pattern is never used as a format, so
// any other '%' in it shows as it stands.
std::u16string FoundDeviceText(std::u16string_view pattern, std::u16string_view name);

// Whether the device is the phone "mobile" "Address" names: its address text equals the stored
// address exactly.
bool IsStoredAddress(const DeviceRecord& device, std::u16string_view storedAddress);
