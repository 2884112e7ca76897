#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kivo {

// The tag tokens of the SyncML documents: SyncML with its MetInf page, and the device
// information, versions 1.0 to 1.2 (each version only adds tokens; one table serves them all).
class WbxmlCodePages {
public:
    enum class Vocabulary {
        SyncML,
        DevInf,
    };
    struct Document {
        Vocabulary vocabulary = Vocabulary::SyncML;
        // 0, 1 or 2 for version 1.0, 1.1 or 1.2.
        int minor = 1;
    };

    // The document a public id (0xFD1 … 0x1203) or a formal public identifier
    // ("-//SYNCML//DTD DevInf 1.1//EN") names; nothing for any other.
    static std::optional<Document> by_public_id(uint32_t);
    static std::optional<Document> by_public_text(std::string_view);

    // The element a tag's identity (its token without the attribute and content bits) names on a
    // code page; null where the standards name none.
    static const char* tag_name(const Document&, uint8_t page, uint8_t identity);
    // The namespace of a code page's elements ("syncml:metinf"); null for a page without tags.
    static const char* namespace_name(const Document&, uint8_t page);
};

} // namespace kivo
