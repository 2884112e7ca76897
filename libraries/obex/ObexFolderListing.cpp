/*
 * Pulls file and folder entries out of folder-listing XML by scanning text, not by parsing.
 * elements() cuts out each <...> span that starts with a wanted name, attribute() finds
 * name="value" inside it, and decode_entities() turns the value's XML references into UTF-8.
 * read() joins these, one item per element with five attributes looked up. Nothing is validated:
 * spans and attributes that do not match are skipped.
 */
#include "libraries/obex/ObexFolderListing.h"

#include "platform/include/kernel/Utf8.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace kivo {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Whether the element's text begins with the word, followed by its end, a blank or a slash.
bool element_is(std::string_view element, std::string_view word)
{
    // "file/" of an empty element matches "file", while "folder-listing" does not match "folder".
    return element.starts_with(word) && (element.size() == word.size() || is_blank(element[word.size()]) || element[word.size()] == '/');
}

std::optional<std::string> decoded_attribute(std::string_view element, std::string_view name)
{
    auto value = ObexFolderListing::attribute(element, name);
    return value ? std::optional(ObexFolderListing::decode_entities(*value)) : std::nullopt;
}

} // namespace

std::string ObexFolderListing::decode_entities(std::string_view text)
{
    // The named entities are tried first; numeric references only when none of them matches.
    static constexpr std::pair<std::string_view, char> named[] = { { "&amp;", '&' }, { "&lt;", '<' }, { "&gt;", '>' }, { "&quot;", '"' }, { "&apos;", '\'' } };
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        bool done = false;
        for (auto& [entity, character] : named) {
            if (text.substr(at).starts_with(entity)) {
                out += character;
                at += entity.size();
                done = true;
                break;
            }
        }
        size_t end = text.find(';', at);
        if (!done && text.substr(at).starts_with("&#") && end != std::string_view::npos) {
            // The digits lie between "&#" and the first ';' after the '&': "&#x41;" gives "41" in
            // base 16, and "&#65;" "65" in base 10, both 'A'.
            std::string_view digits = text.substr(at + 2, end - at - 2);
            int base = 10;
            if (!digits.empty() && (digits[0] == 'x' || digits[0] == 'X')) {
                digits.remove_prefix(1);
                base = 16;
            }
            uint32_t code = 0;
            auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code, base);
            // All digits must be used, at least one present, and the code point 1 to 0x10FFFF
            // outside the surrogates. So "&#0;", "&#xD800;" and "&#12a;" stay as written.
            if (error == std::errc() && stop == digits.data() + digits.size() && !digits.empty() && code > 0 && code <= 0x10FFFF
                && (code < 0xD800 || code > 0xDFFF)) {
                append_utf8(out, code);
                at = end + 1;
                done = true;
            }
        }
        // An unrecognised '&' is copied alone and scanning resumes at the next character, so the
        // rest of the reference copies as plain text.
        if (!done)
            out += text[at++];
    }
    return out;
}

std::optional<std::string_view> ObexFolderListing::attribute(std::string_view element, std::string_view name)
{
    size_t at = 0;
    while ((at = element.find(name, at)) != std::string_view::npos) {
        size_t value = at + name.size();
        // at > 0 means a match at the start of the element (its own name) never counts.
        bool starts = at > 0 && is_blank(element[at - 1]);
        // Only the form name="..." matches: no blanks around '=' and only double quotes.
        if (starts && element.substr(value).starts_with("=\"")) {
            value += 2;
            size_t end = element.find('"', value);
            // An unclosed quote gives no value, even if the name occurs again later.
            if (end == std::string_view::npos)
                return std::nullopt;
            return element.substr(value, end - value);
        }
        // Resumes past this occurrence. In "file filename=\"x\" name=\"y\"" the match inside
        // "filename" follows an 'e', so the search goes on and finds the later name: "y".
        at = value;
    }
    return std::nullopt;
}

std::vector<std::string_view> ObexFolderListing::elements(std::string_view xml, std::initializer_list<std::string_view> names)
{
    std::vector<std::string_view> found;
    size_t at = 0;
    while (true) {
        size_t open = xml.find('<', at);
        if (open == std::string_view::npos)
            break;
        size_t close = xml.find('>', open + 1);
        // A '<' without a later '>' ends the scan; anything after it is not read.
        if (close == std::string_view::npos)
            break;
        std::string_view element = xml.substr(open + 1, close - open - 1);
        at = close + 1;
        // Only the opening of an element names an entry; its closing tag, if one is written, does
        // not.
        for (auto name : names) {
            if (element_is(element, name)) {
                found.push_back(element);
                break;
            }
        }
    }
    return found;
}

std::vector<FolderListingItem> ObexFolderListing::read(std::string_view xml)
{
    std::vector<FolderListingItem> items;
    for (auto element : elements(xml, { "file", "folder" })) {
        FolderListingItem item;
        // elements() gives only file and folder elements here, so whatever is not a file is a
        // folder.
        item.folder = !element_is(element, "file");
        item.name = decoded_attribute(element, "name");
        item.size = decoded_attribute(element, "size");
        item.modified = decoded_attribute(element, "modified");
        item.type = decoded_attribute(element, "type");
        item.regno = decoded_attribute(element, "regno");
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace kivo
