#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The documents the phone's SyncML service reads and writes: a SyncML package or a device
// information document, by the version of its DTD.
enum class WbxmlDtd : uint8_t {
    SyncML11,
    SyncML12,
    DevInf11,
    DevInf12,
};

// Which vocabulary an element belongs to. A SyncML package holds SyncML and MetInf elements
// (code pages 0 and 1); DevInf elements live in a document of their own, which a package carries
// as the opaque data of an element.
enum class WbxmlPage : uint8_t {
    SyncML,
    MetInf,
    DevInf,
};

enum class WbxmlContent : uint8_t {
    // Child elements only, or nothing.
    None,
    // Character data, written as inline strings.
    Text,
    // Bytes written as opaque data.
    Opaque,
    // A device information document in opaque data; its root is the element's only child.
    Document,
};

struct WbxmlAttribute {
    std::string name;
    std::string value;

    bool operator==(const WbxmlAttribute&) const = default;
};

// One element of a decoded document. Mixed content (text between child elements) does not occur
// in SyncML; the decoder joins such text pieces into `text`, ahead of the children.
struct WbxmlElement {
    WbxmlPage page { WbxmlPage::SyncML };
    std::string name;
    std::vector<WbxmlAttribute> attributes;
    WbxmlContent content { WbxmlContent::None };
    std::string text;
    // For WbxmlContent::Document: the embedded document's DTD.
    WbxmlDtd document_dtd { WbxmlDtd::DevInf11 };
    std::vector<WbxmlElement> children;

    bool operator==(const WbxmlElement&) const = default;

    // The first child of that name, or null.
    const WbxmlElement* child(std::string_view child_name) const
    {
        for (auto& element : children) {
            if (element.name == child_name)
                return &element;
        }
        return nullptr;
    }

    // The element reached by a path of child names ("Target/LocURI"), or null.
    const WbxmlElement* find(std::string_view path) const
    {
        const WbxmlElement* element = this;
        while (element && !path.empty()) {
            auto slash = path.find('/');
            element = element->child(path.substr(0, slash));
            path = slash == std::string_view::npos ? std::string_view {} : path.substr(slash + 1);
        }
        return element;
    }

    // The text of the element reached by the path; empty when there is none.
    std::string text_at(std::string_view path) const
    {
        auto* element = find(path);
        return element ? element->text : std::string {};
    }

    // Appends a child and gives it back for filling in.
    WbxmlElement& add(WbxmlPage child_page, std::string child_name)
    {
        auto& element = children.emplace_back();
        element.page = child_page;
        element.name = std::move(child_name);
        return element;
    }

    WbxmlElement& add_text(WbxmlPage child_page, std::string child_name, std::string child_text)
    {
        auto& element = add(child_page, std::move(child_name));
        element.content = WbxmlContent::Text;
        element.text = std::move(child_text);
        return element;
    }
};

struct WbxmlDocument {
    WbxmlDtd dtd { WbxmlDtd::SyncML11 };
    // The WBXML version byte: 0x01 to 0x03 (1.1 to 1.3).
    uint8_t version { 0x02 };
    WbxmlElement root;

    bool operator==(const WbxmlDocument&) const = default;
};

} // namespace kivo
