#pragma once

// Skinkit's reader of skin and language INI files. The library reads these files only, so it
// keeps no comments or commented-out lines: what it reads is the active keys in file order.

#include "platform/include/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skinkit {

// One INI file's text: 8-bit in the device's ANSI code page, or UTF-8 values behind the UTF-8
// mark. Lines end in CR, LF or CRLF and are read without the blanks around them. A line that
// begins with '#' or ';' is a comment; when what follows is a header, the keys below it belong to
// that section, as they would once it is taken in again. A key line is `key=value` with the
// spaces next to the '=' left out; a line with nothing before its '=' names no key. Names are
// scanned by characters of the ANSI code page, so the second byte of a double-byte character
// (Big5 也 is A4 5D) never closes a header or gets its case folded.
class SkinIni {
public:
    struct Key {
        std::string section; // empty above the first header
        std::string key;
        std::string value;

        bool operator==(const Key&) const = default;
    };

    // Nothing when the file cannot be opened.
    static std::optional<SkinIni> read(const WCHAR* path);
    static SkinIni parse(std::string_view text);

    // Whether the file began with the UTF-8 mark, so that its values are UTF-8.
    bool utf8() const { return m_utf8; }
    const std::vector<Key>& keys() const { return m_keys; }

    // Whether two names are the same, ignoring the case of ASCII letters that stand as characters
    // of their own; double-byte characters compare exactly.
    static bool same_name(std::string_view a, std::string_view b);

private:
    bool m_utf8 = false;
    std::vector<Key> m_keys;
};

} // namespace skinkit
