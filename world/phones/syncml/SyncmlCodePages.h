#pragma once

#include "world/phones/syncml/SyncmlWbxmlTree.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kivo {

// The tag code pages of SyncML packages and device information documents, and their public
// identifiers. Page 0 of a package takes the SyncML 1.2 tokens in a 1.1 package as well, since
// one plug-in writes TargetParent there; DevInf 1.1 and 1.2 differ in token 0x1C (Size, MaxSize).
class SyncmlCodePages {
public:
    static std::optional<WbxmlDtd> dtd_of_public_id(uint32_t);
    static std::optional<WbxmlDtd> dtd_of_public_name(std::string_view);
    static uint32_t public_id(WbxmlDtd);
    static bool is_device_information(WbxmlDtd dtd) { return dtd == WbxmlDtd::DevInf11 || dtd == WbxmlDtd::DevInf12; }

    // The vocabulary of a code page of the DTD, or none when the DTD has no such page.
    static std::optional<WbxmlPage> page_of(WbxmlDtd, uint8_t page_index);
    static std::optional<uint8_t> page_index(WbxmlDtd, WbxmlPage);

    // The name of a tag token (its low six bits, 0x05 to 0x3F), or empty when the page lacks it.
    static std::string_view tag_name(WbxmlDtd, WbxmlPage, uint8_t token);
    static std::optional<uint8_t> tag_token(WbxmlDtd, WbxmlPage, std::string_view name);

    // The namespace the XML form gives the elements of a page.
    static std::string_view xml_namespace(WbxmlDtd, WbxmlPage);
};

} // namespace kivo
