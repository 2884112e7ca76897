#pragma once

#include "libraries/tagcodec/WbxmlCodePages.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Turns a WBXML document of the SyncML family into the line form the SyncML plug-ins read line by
// line: every start and end tag on a line of its own, without indentation; an element's text alone
// on the line after its start tag, copied as it came (no escaping, zero bytes kept); an empty
// element as its start tag with its end tag on the next line; the namespace named on the element
// where it changes (`<MaxMsgSize xmlns="syncml:metinf">`, children of Anchor and Mem without it);
// a device-information document that travels as opaque data decoded in place, as elements.
// Attributes, extensions and processing instructions are passed over. Lines end with a line feed.
class WbxmlDecoder {
public:
    // The text; nothing for a document that cannot be read: cut short, a multi-byte integer of
    // more than 5 bytes, a string-table offset outside the table, an END without its element or an
    // element without its END, a tag that no code page names, or a text that would grow past
    // most_text (then `too_large`, when given, is set).
    static std::optional<std::string> decode(std::span<const uint8_t> document, bool* too_large = nullptr);

    // The longest text a document of `size` bytes may give. The markup of a package gives at most
    // some fifty bytes of text per byte (an empty element names its tag twice); only references
    // into the string table, each a byte or two that copy a whole string again, grow faster, and
    // a package uses them for a few names. Past this a short package could ask for gigabytes.
    static constexpr size_t most_text(size_t size) { return (size_t { 1 } << 20) + 64 * size; }

private:
    struct Open {
        std::string_view name;
        const char* name_space;
    };

    WbxmlDecoder(std::span<const uint8_t> document, std::string& out, size_t limit, int nesting, const char* outer_namespace);

    bool run();
    bool read_header();
    bool read_tag(uint8_t token);
    bool read_text(uint8_t token);
    bool read_opaque();
    bool skip_attributes();
    void end_text();

    bool read_byte(uint8_t&);
    bool read_number(uint32_t&);
    bool read_inline_string(std::string_view&);
    bool read_bytes(size_t count, std::span<const uint8_t>&);
    bool table_string(uint32_t offset, std::string_view&) const;

    std::span<const uint8_t> m_in;
    size_t m_position = 0;
    std::string& m_out;
    // The text's bound, the same for the documents carried inside; no token adds more than the
    // string table's or the document's size, so the text is checked after each.
    size_t m_limit = 0;
    bool m_too_large = false;
    int m_nesting = 0;
    // The namespace of the element the document is carried in; null for a document of its own.
    const char* m_outer_namespace = nullptr;
    WbxmlCodePages::Document m_document;
    std::string_view m_table;
    uint8_t m_page = 0;
    std::vector<Open> m_open;
    bool m_root_done = false;
    bool m_text_open = false;
};

} // namespace kivo
