#pragma once

#include "world/phones/syncml/SyncmlWbxmlTree.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivo {

// The simulated phone's own WBXML codec for SyncML packages (WBXML 1.1 to 1.3 in, 1.2 out),
// written from the WBXML and SyncML representation standards alone so that it can judge what the
// plug-ins and the handset libraries write. The decoder takes any bytes: what it cannot read gives
// none and a reason (with the offset), never a read past the data; nesting is bounded.
class SyncmlWbxml {
public:
    static constexpr int max_depth = 64;
    // The most bytes that string-table references (texts and names) may give in one document.
    static constexpr size_t max_string_table_expansion = 1 << 20;

    static std::optional<WbxmlDocument> decode(std::span<const uint8_t>, std::string* error = nullptr);

    // The document in WBXML: the DTD's numeric public id, UTF-8, texts as inline strings (opaque
    // where asked), page switches where the vocabulary changes, an embedded device information
    // document as opaque data. The string table is empty unless an attribute or an element
    // outside the code pages needs a name from it. None when an element's vocabulary has no page
    // in the document or a name cannot be written.
    static std::optional<std::vector<uint8_t>> encode(const WbxmlDocument&, std::string* error = nullptr);

    // Plain indented XML, one element per line, a text on the line after its start tag and the
    // end tag on the next; the first element of another vocabulary names its namespace. Control
    // bytes of texts and opaque data show as character references ("&#x0;").
    static std::string to_xml(const WbxmlDocument&);
    static std::optional<std::string> xml_of(std::span<const uint8_t>, std::string* error = nullptr);
};

} // namespace kivo
