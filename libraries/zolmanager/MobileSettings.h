#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <optional>
#include <string>

namespace kivo {

// Writes the activated phone into section "mobile" of the settings file ("name", "phone" for the
// model, "company" for the maker, "IMEI"), keeping every other section and key. The file is in
// the ANSI code page while the page holds the phone's texts; when it cannot ("张伟的手机",
// "Renée" on a Big5 device) the whole file becomes UTF-8, behind the UTF-8 mark on a line of its
// own, and stays so. Kitbase's and Skinkit's readers take both forms. The new text goes to a file beside it, each write and the close checked, and replaces the
// old file in one step; on failure the old file stays and the answer is false.
bool write_mobile_settings(const std::u16string& path, const PhoneIdentity&);

// The IMEI in section "mobile" of the settings file (the phone link takes the owner of its stored
// files from that key); none when the file or the key is missing.
std::optional<std::string> mobile_settings_imei(const std::u16string& path);

// The settings text with the phone's keys put in; for the writer and its tests.
std::string merge_mobile_settings(const std::string& old_text, const PhoneIdentity&);

} // namespace kivo
