#pragma once

#include "platform/bluetooth/PhoneData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// What a Sharp handset's model makes of its link and object store. The GXT300 is the newer
// generation: it goes over to OBEX on "AT+XLNK" without a word and back only on a break, writes its
// listing times in UTC, keeps eight folders whose names prefix its object paths, speaks the newer
// vCard dialect and names a new phonebook object in its answer. The others answer "AT+XLNK" with
// OK, come back on a lone carriage return and keep five folders.
class SharpModel {
public:
    // A folder of the object store: the word of its listing's Type ("image" for "image/*") and
    // where its files lie in the phone's tree. Hidden folders are not offered to the browser.
    struct Folder {
        std::string_view type_word;
        std::u16string_view path;
        // The major MIME types whose files it takes.
        std::vector<std::string_view> takes;
    };

    // The model's traits; none for a phone that is not Sharp's.
    static std::optional<SharpModel> of(const PhoneData&);

    bool newer_generation() const { return m_newer; }
    // What "MOD:" of the device information says.
    const std::u16string& device_model() const { return m_device_model; }
    const std::vector<Folder>& folders() const;
    const Folder* folder_of_type_word(std::string_view word) const;
    const Folder* folder_of_path(std::u16string_view folder_path) const;
    // Where a file put without a folder goes: the first folder taking its MIME type.
    const Folder* folder_taking(std::string_view mime) const;

private:
    bool m_newer = false;
    std::u16string m_device_model;
};

} // namespace kivo
