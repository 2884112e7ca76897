#pragma once

// The reading of an x-obex/folder-listing object (IrOBEX's folder-listing DTD): its "folder" and
// "file" elements with their attributes, XML entities decoded. The Bluetooth manager and the Sharp
// module share it. The text is read only within its length; whatever is not an element of those
// two kinds ("parent-folder", the prolog, closing tags) is passed over.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct FolderListingItem {
    bool folder = false;
    // Each attribute's value, its entities decoded (a name is UTF-8 text); none when absent.
    std::optional<std::string> name;
    std::optional<std::string> size;
    std::optional<std::string> modified;
    std::optional<std::string> type;
    std::optional<std::string> regno;
};

class ObexFolderListing {
public:
    // The folder and file elements, in the listing's order.
    static std::vector<FolderListingItem> read(std::string_view xml);
    // The text between "<" and ">" of each opening (or empty) element named one of `names`, in
    // the listing's order; closing tags and other elements are passed over.
    static std::vector<std::string_view> elements(std::string_view xml, std::initializer_list<std::string_view> names);
    // The text with its XML references decoded: the five named ones and numeric ones (as UTF-8);
    // a reference that names no character stays as written.
    static std::string decode_entities(std::string_view text);
    // The raw value of an attribute of an element's text: between `name="` (after a blank, so
    // "filename" is not "name") and the next quote; none when the element has no such attribute.
    static std::optional<std::string_view> attribute(std::string_view element, std::string_view name);
};

} // namespace kivo
