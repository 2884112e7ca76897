/*
 * Converts SyncML documents between WBXML bytes and a WbxmlDocument tree, and renders a tree as
 * indented XML. Decoder reads the header (version, public id, charset, string table) and then the
 * root element recursively. It tracks the current code page, limits nesting depth and the bytes
 * taken from the string table, and keeps the first error with its byte offset. Opaque content that
 * is itself a device information document is decoded into a nested tree. Encoder first gathers
 * every name that needs the string table, because the table is written before the body, and then
 * writes the elements, switching code pages as it goes.
 */
#include "world/phones/syncml/SyncmlWbxml.h"

#include "platform/include/kernel/Utf8.h"
#include "world/phones/syncml/SyncmlCodePages.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace kivo {

namespace {

// Global tokens of WBXML, the same on every code page.
constexpr uint8_t token_switch_page = 0x00;
// END closes an attribute list or an element's content.
constexpr uint8_t token_end = 0x01;
// ENTITY carries a Unicode code point as a multi-byte integer.
constexpr uint8_t token_entity = 0x02;
// STR_I is a zero-terminated string held in the body itself.
constexpr uint8_t token_str_i = 0x03;
// LITERAL names a tag or attribute by string table offset.
constexpr uint8_t token_literal = 0x04;
constexpr uint8_t token_pi = 0x43;
// LITERAL with the content bit set: 0x04 | 0x40 gives 0x44.
constexpr uint8_t token_literal_c = 0x44;
// STR_T is a string taken by offset from the string table.
constexpr uint8_t token_str_t = 0x83;
// LITERAL with the attribute bit set: 0x04 | 0x80 gives 0x84.
constexpr uint8_t token_literal_a = 0x84;
// OPAQUE is a length followed by that many raw bytes.
constexpr uint8_t token_opaque = 0xC3;
// LITERAL with both bits set: 0x04 | 0xC0 gives 0xC4.
constexpr uint8_t token_literal_ac = 0xC4;

// A tag byte splits into these bits and its identity: 0x6D means content, no attributes and
// identity 0x2D.
constexpr uint8_t tag_has_attributes = 0x80;
constexpr uint8_t tag_has_content = 0x40;
constexpr uint8_t tag_identity = 0x3F;

// The IANA MIBenum for UTF-8, the only charset the encoder writes.
constexpr uint32_t charset_utf8 = 0x6A;
constexpr uint32_t largest_code_point = 0x10FFFF;

// Formats a byte for error messages, e.g. 5 gives "0x05".
std::string hex_byte(uint8_t byte)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Reads one document from a byte span; a decoder is used once, and error is read after decode
// fails.
class Decoder {
public:
    Decoder(std::span<const uint8_t> data, bool device_information_only, int depth_left)
        : m_data(data)
        , m_device_information_only(device_information_only)
        , m_depth_left(depth_left)
    {
    }

    // Returns nullopt on any failure, with error holding the first problem found.
    std::optional<WbxmlDocument> decode()
    {
        WbxmlDocument document;
        if (!read_byte(document.version))
            return {};
        if (document.version < 0x01 || document.version > 0x03)
            return fail_at(0, "WBXML version " + hex_byte(document.version) + " not supported");
        uint32_t public_id = 0;
        uint32_t public_name_index = 0;
        // Texts are kept as the bytes they are; the SyncML documents the phones exchange are UTF-8.
        uint32_t charset = 0;
        uint32_t table_length = 0;
        // A public id of 0 means the identifier is a string, named by a table index that follows
        // it.
        if (!read_mb_u_int32(public_id) || (public_id == 0 && !read_mb_u_int32(public_name_index)) || !read_mb_u_int32(charset)
            || !read_mb_u_int32(table_length))
            return {};
        // m_pos never passes the data size, so the subtraction gives the bytes left without
        // wrapping.
        if (table_length > m_data.size() - m_pos)
            return fail("string table of " + std::to_string(table_length) + " bytes runs past the data");
        m_table = m_data.subspan(m_pos, table_length);
        m_pos += table_length;

        std::optional<WbxmlDtd> dtd;
        if (public_id == 0) {
            std::string name;
            if (!table_string(public_name_index, name))
                return {};
            dtd = SyncmlCodePages::dtd_of_public_name(name);
            if (!dtd)
                return fail("public id \"" + name + "\" unknown");
        } else {
            dtd = SyncmlCodePages::dtd_of_public_id(public_id);
            if (!dtd)
                return fail("public id " + std::to_string(public_id) + " unknown");
        }
        if (m_device_information_only && !SyncmlCodePages::is_device_information(*dtd))
            return fail("not a device information document");
        document.dtd = *dtd;
        m_dtd = *dtd;
        m_page = *SyncmlCodePages::page_of(m_dtd, 0);

        // Any SWITCH_PAGE tokens before the root are applied first; the first other token must
        // begin the root element.
        uint8_t token = 0;
        while (true) {
            if (!read_byte(token))
                return {};
            if (token != token_switch_page)
                break;
            if (!switch_page())
                return {};
        }
        if (!read_element(token, document.root, m_depth_left))
            return {};
        // The root must take up the rest of the data.
        if (m_pos != m_data.size())
            return fail("data after the document's end");
        return document;
    }

    const std::string& error() const { return m_error; }

private:
    // Only the first message is kept, so the failures of the callers unwinding after it do not
    // replace the precise cause.
    std::nullopt_t fail_at(size_t offset, const std::string& what)
    {
        if (m_error.empty())
            m_error = "offset " + std::to_string(offset) + ": " + what;
        return std::nullopt;
    }

    std::nullopt_t fail(const std::string& what) { return fail_at(m_pos, what); }

    bool read_byte(uint8_t& byte)
    {
        if (m_pos >= m_data.size()) {
            fail("data ends early");
            return false;
        }
        byte = m_data[m_pos++];
        return true;
    }

    // Seven bits per byte, most significant group first, with the high bit marking that more
    // follow. Example: 0x81 0x20 gives (1 << 7) | 0x20 = 160. Five bytes can hold 35 bits, hence
    // the 64-bit accumulator and the range check.
    bool read_mb_u_int32(uint32_t& value)
    {
        size_t start = m_pos;
        uint64_t result = 0;
        for (int count = 0; count < 5; ++count) {
            uint8_t byte = 0;
            if (!read_byte(byte))
                return false;
            result = (result << 7) | (byte & 0x7F);
            if (!(byte & 0x80)) {
                if (result > UINT32_MAX) {
                    fail_at(start, "multi-byte integer beyond 32 bits");
                    return false;
                }
                value = static_cast<uint32_t>(result);
                return true;
            }
        }
        fail_at(start, "multi-byte integer longer than 5 bytes");
        return false;
    }

    // A table string runs from the offset to the next zero byte and must end inside the table.
    bool table_string(uint32_t offset, std::string& text)
    {
        if (offset >= m_table.size()) {
            fail("string table offset " + std::to_string(offset) + " past the table");
            return false;
        }
        auto rest = m_table.subspan(offset);
        auto zero = std::find(rest.begin(), rest.end(), 0);
        if (zero == rest.end()) {
            fail("string at table offset " + std::to_string(offset) + " has no end");
            return false;
        }
        // A short reference can name a long string again and again; what the references give
        // is bounded so that a small package cannot grow into a huge document.
        m_table_bytes_given += static_cast<size_t>(zero - rest.begin());
        if (m_table_bytes_given > SyncmlWbxml::max_string_table_expansion) {
            fail("string table references give more than " + std::to_string(SyncmlWbxml::max_string_table_expansion) + " bytes");
            return false;
        }
        text.assign(rest.begin(), zero);
        return true;
    }

    // An element or attribute name must be non-empty, since an empty name could not be written
    // back.
    bool literal_name(std::string& name)
    {
        uint32_t offset = 0;
        if (!read_mb_u_int32(offset) || !table_string(offset, name))
            return false;
        if (name.empty()) {
            fail("empty name in the string table");
            return false;
        }
        return true;
    }

    // Appends rather than assigns, so several text tokens in a row join into one value.
    bool inline_string(std::string& text)
    {
        auto rest = m_data.subspan(m_pos);
        auto zero = std::find(rest.begin(), rest.end(), 0);
        if (zero == rest.end()) {
            fail("inline string has no end");
            return false;
        }
        text.append(rest.begin(), zero);
        m_pos += static_cast<size_t>(zero - rest.begin()) + 1;
        return true;
    }

    // Entity 0 yields a zero byte, which is how the encoder carries zero bytes inside text.
    bool entity(std::string& text)
    {
        size_t start = m_pos;
        uint32_t code_point = 0;
        if (!read_mb_u_int32(code_point))
            return false;
        if (code_point > largest_code_point) {
            fail_at(start, "entity beyond Unicode");
            return false;
        }
        append_utf8(text, code_point);
        return true;
    }

    // The length is checked against the bytes left before copying, so a false length fails instead
    // of reading past the data.
    bool opaque(std::string& text)
    {
        uint32_t length = 0;
        if (!read_mb_u_int32(length))
            return false;
        if (length > m_data.size() - m_pos) {
            fail("opaque data of " + std::to_string(length) + " bytes runs past the data");
            return false;
        }
        text.append(m_data.begin() + static_cast<std::ptrdiff_t>(m_pos), m_data.begin() + static_cast<std::ptrdiff_t>(m_pos + length));
        m_pos += length;
        return true;
    }

    // The error offset points back at the page index byte just read.
    bool switch_page()
    {
        uint8_t index = 0;
        if (!read_byte(index))
            return false;
        auto page = SyncmlCodePages::page_of(m_dtd, index);
        if (!page) {
            fail_at(m_pos - 1, "code page " + std::to_string(index) + " unknown");
            return false;
        }
        m_page = *page;
        return true;
    }

    bool read_attributes(WbxmlElement& element)
    {
        // Attribute starts and values share the attribute code space; SyncML defines no
        // attribute tokens, so names come from the string table. A name directly followed by
        // another LITERAL takes that as its value: some writers name an attribute's value so
        // ("xmlns" then "syncml:metinf"), and no SyncML attribute stands without a value.
        bool has_value = true;
        while (true) {
            size_t start = m_pos;
            uint8_t token = 0;
            if (!read_byte(token))
                return false;
            if (token == token_end)
                return true;
            if (token == token_switch_page) {
                uint8_t index = 0;
                if (!read_byte(index))
                    return false;
                continue;
            }
            if (token == token_literal) {
                std::string name;
                if (!literal_name(name))
                    return false;
                if (!element.attributes.empty() && !has_value) {
                    element.attributes.back().value = name;
                    has_value = true;
                    continue;
                }
                element.attributes.push_back({ std::move(name), {} });
                has_value = false;
                continue;
            }
            // A value token with no attribute open has nothing to attach to.
            if (element.attributes.empty()) {
                fail_at(start, "attribute token " + hex_byte(token) + " unknown");
                return false;
            }
            // Value tokens append to the last attribute, so split values join into one.
            auto& value = element.attributes.back().value;
            bool read = false;
            if (token == token_str_i) {
                read = inline_string(value);
            } else if (token == token_str_t) {
                uint32_t offset = 0;
                std::string text;
                read = read_mb_u_int32(offset) && table_string(offset, text);
                value += text;
            } else if (token == token_entity) {
                read = entity(value);
            } else if (token == token_opaque) {
                read = opaque(value);
            } else {
                fail_at(start, "attribute token " + hex_byte(token) + " unknown");
                return false;
            }
            if (!read)
                return false;
            has_value = true;
        }
    }

    // The token was already read, so the element starts one byte back for error offsets. The
    // current code page is stored in the element so the encoder and the XML writer can tell when
    // the page changes.
    bool read_element(uint8_t token, WbxmlElement& element, int depth_left)
    {
        size_t start = m_pos - 1;
        if (depth_left <= 0) {
            fail_at(start, "elements nested too deep");
            return false;
        }
        element.page = m_page;
        uint8_t identity = token & tag_identity;
        if (token == token_literal || token == token_literal_c || token == token_literal_a || token == token_literal_ac) {
            if (!literal_name(element.name))
                return false;
        } else if (identity < 0x05) {
            // A global token (an extension, say) cannot begin an element.
            fail_at(start, "token " + hex_byte(token) + " where an element should begin");
            return false;
        } else {
            auto name = SyncmlCodePages::tag_name(m_dtd, m_page, identity);
            if (name.empty()) {
                fail_at(start, "tag " + hex_byte(identity) + " unknown on code page " + std::to_string(*SyncmlCodePages::page_index(m_dtd, m_page)));
                return false;
            }
            element.name = name;
        }
        // Attributes come before content, in the order the tag's flag bits announce them.
        if ((token & tag_has_attributes) && !read_attributes(element))
            return false;
        if (token & tag_has_content)
            return read_content(element, depth_left);
        return true;
    }

    // Text and opaque tokens all append to element.text; each child gets one level less depth than
    // its parent.
    bool read_content(WbxmlElement& element, int depth_left)
    {
        bool has_text = false;
        bool has_opaque = false;
        while (true) {
            size_t start = m_pos;
            uint8_t token = 0;
            if (!read_byte(token))
                return false;
            bool read = true;
            switch (token) {
            case token_end:
                finish_content(element, has_text, has_opaque, depth_left);
                return true;
            case token_switch_page:
                read = switch_page();
                break;
            case token_str_i:
                read = inline_string(element.text);
                has_text = true;
                break;
            case token_str_t: {
                uint32_t offset = 0;
                std::string text;
                read = read_mb_u_int32(offset) && table_string(offset, text);
                element.text += text;
                has_text = true;
                break;
            }
            case token_entity:
                read = entity(element.text);
                has_text = true;
                break;
            case token_opaque:
                read = opaque(element.text);
                has_opaque = true;
                break;
            case token_pi:
                fail_at(start, "processing instructions are not read");
                return false;
            default:
                // The child is added before it is read; if reading fails, the whole decode fails
                // anyway.
                read = read_element(token, element.children.emplace_back(), depth_left - 1);
                break;
            }
            if (!read)
                return false;
        }
    }

    // Opaque wins over text when both appear. The nested read is tried only for pure opaque
    // content outside a device information document, so it goes one level at most.
    void finish_content(WbxmlElement& element, bool has_text, bool has_opaque, int depth_left)
    {
        if (has_opaque)
            element.content = WbxmlContent::Opaque;
        else if (has_text)
            element.content = WbxmlContent::Text;
        if (!has_opaque || !element.children.empty() || SyncmlCodePages::is_device_information(m_dtd))
            return;
        // Opaque data that is itself a device information document is read as one.
        auto bytes = std::span(reinterpret_cast<const uint8_t*>(element.text.data()), element.text.size());
        // The inner decoder has its own string table and expansion count. If it fails, the content
        // simply stays opaque bytes, and its error is not carried over.
        Decoder inner(bytes, true, depth_left - 1);
        if (auto document = inner.decode()) {
            element.content = WbxmlContent::Document;
            element.document_dtd = document->dtd;
            element.text.clear();
            element.children.push_back(std::move(document->root));
        }
    }

    std::span<const uint8_t> m_data;
    bool m_device_information_only { false };
    int m_depth_left { 0 };
    size_t m_pos { 0 };
    std::span<const uint8_t> m_table;
    size_t m_table_bytes_given { 0 };
    WbxmlDtd m_dtd { WbxmlDtd::SyncML11 };
    WbxmlPage m_page { WbxmlPage::SyncML };
    std::string m_error;
};

// Writes one document; the string table is built per encoder, so a nested document gets a fresh
// encoder.
class Encoder {
public:
    explicit Encoder(WbxmlDtd dtd)
        : m_dtd(dtd)
    {
    }

    // Names are collected before anything is written because the header gives the table's length
    // and contents ahead of the body. The public id is always written as a number.
    bool encode(const WbxmlDocument& document, std::vector<uint8_t>& out)
    {
        if (document.version < 0x01 || document.version > 0x03)
            return fail("WBXML version " + hex_byte(document.version) + " not supported");
        if (!collect_names(document.root))
            return false;
        out.push_back(document.version);
        write_mb_u_int32(out, SyncmlCodePages::public_id(m_dtd));
        write_mb_u_int32(out, charset_utf8);
        write_mb_u_int32(out, static_cast<uint32_t>(m_table.size()));
        out.insert(out.end(), m_table.begin(), m_table.end());
        return write_element(document.root, out);
    }

    const std::string& error() const { return m_error; }

private:
    bool fail(const std::string& what)
    {
        if (m_error.empty())
            m_error = what;
        return false;
    }

    // Groups are gathered least significant first and written in reverse, with the high bit on all
    // but the last. Example: 160 gives groups 0x20 and 0x01, written 0x81 0x20; 0 gives a single
    // 0x00.
    static void write_mb_u_int32(std::vector<uint8_t>& out, uint32_t value)
    {
        uint8_t groups[5];
        int count = 0;
        do {
            groups[count++] = value & 0x7F;
            value >>= 7;
        } while (value);
        while (count > 1)
            out.push_back(groups[--count] | 0x80);
        out.push_back(groups[0]);
    }

    // A text as inline strings; a zero byte, which ends an inline string, goes as entity 0.
    static void write_text(std::vector<uint8_t>& out, std::string_view text)
    {
        while (true) {
            auto zero = text.find('\0');
            out.push_back(token_str_i);
            out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(zero, text.size())));
            out.push_back(0);
            if (zero == std::string_view::npos)
                return;
            out.push_back(token_entity);
            out.push_back(0);
            text.remove_prefix(zero + 1);
        }
    }

    static void write_opaque(std::vector<uint8_t>& out, std::string_view bytes)
    {
        out.push_back(token_opaque);
        write_mb_u_int32(out, static_cast<uint32_t>(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }

    // A name with no token on the element's code page has to be written as a LITERAL.
    bool needs_literal(const WbxmlElement& element) const
    {
        return !SyncmlCodePages::tag_token(m_dtd, element.page, element.name);
    }

    // Table strings end at a zero byte, so a name containing one, or an empty name, cannot be
    // stored. Each name is stored once, and later uses share its offset.
    bool add_name(const std::string& name)
    {
        if (name.empty() || name.find('\0') != std::string::npos)
            return fail("name \"" + name + "\" cannot be written");
        if (!m_offsets.contains(name)) {
            m_offsets[name] = static_cast<uint32_t>(m_table.size());
            m_table.insert(m_table.end(), name.begin(), name.end());
            m_table.push_back(0);
        }
        return true;
    }

    bool collect_names(const WbxmlElement& element)
    {
        if (needs_literal(element) && !add_name(element.name))
            return false;
        for (auto& attribute : element.attributes) {
            if (!add_name(attribute.name))
                return false;
        }
        // A nested document has its own string table, written by its own encoder, so its names are
        // not collected here.
        if (element.content == WbxmlContent::Document)
            return true;
        return std::all_of(element.children.begin(), element.children.end(), [this](auto& child) { return collect_names(child); });
    }

    bool write_element(const WbxmlElement& element, std::vector<uint8_t>& out)
    {
        // m_page_index starts at 0, the page a decoder starts on, so a page-0 root needs no
        // switch.
        auto page_index = SyncmlCodePages::page_index(m_dtd, element.page);
        if (!page_index)
            return fail("element " + element.name + " has no code page in the document");
        if (*page_index != m_page_index) {
            out.push_back(token_switch_page);
            out.push_back(*page_index);
            m_page_index = *page_index;
        }
        // Children alone also set the content bit, even when the content kind is None.
        bool has_content = element.content != WbxmlContent::None || !element.children.empty();
        uint8_t flags = (element.attributes.empty() ? 0 : tag_has_attributes) | (has_content ? tag_has_content : 0);
        if (auto token = SyncmlCodePages::tag_token(m_dtd, element.page, element.name)) {
            out.push_back(*token | flags);
        } else {
            out.push_back(token_literal | flags);
            // collect_names has already added every literal name, so this lookup finds it.
            write_mb_u_int32(out, m_offsets.at(element.name));
        }
        if (!element.attributes.empty()) {
            for (auto& attribute : element.attributes) {
                out.push_back(token_literal);
                write_mb_u_int32(out, m_offsets.at(attribute.name));
                // An empty value is still written, so that a following name is not read as it.
                write_text(out, attribute.value);
            }
            out.push_back(token_end);
        }
        if (!has_content)
            return true;
        switch (element.content) {
        case WbxmlContent::None:
            break;
        case WbxmlContent::Text:
            write_text(out, element.text);
            break;
        case WbxmlContent::Opaque:
            write_opaque(out, element.text);
            break;
        case WbxmlContent::Document: {
            // The nested document is written with version 0x02 as opaque bytes, and its children
            // were already written inside it, so this returns before the children loop.
            if (element.children.size() != 1 || !SyncmlCodePages::is_device_information(element.document_dtd))
                return fail("element " + element.name + " does not hold one device information document");
            Encoder inner(element.document_dtd);
            std::vector<uint8_t> document;
            if (!inner.encode({ element.document_dtd, 0x02, element.children.front() }, document))
                return fail(inner.error());
            write_opaque(out, { reinterpret_cast<const char*>(document.data()), document.size() });
            out.push_back(token_end);
            return true;
        }
        }
        for (auto& child : element.children) {
            if (!write_element(child, out))
                return false;
        }
        out.push_back(token_end);
        return true;
    }

    WbxmlDtd m_dtd;
    // Tracks the page the reader will be on, so a switch is written only when an element's page
    // differs.
    uint8_t m_page_index { 0 };
    std::vector<uint8_t> m_table;
    // Offsets by name, so each name is stored in the table once and looked up by the writer.
    std::map<std::string, uint32_t> m_offsets;
    std::string m_error;
};

// Control bytes other than newline and tab become hex references, e.g. byte 0x01 gives "&#x1;".
// Inside attributes newline and tab are also escaped, so a value reads back unchanged. Bytes from
// 0x80 pass through as they are.
void append_escaped(std::string& xml, std::string_view text, bool in_attribute)
{
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        if (c == '&')
            xml += "&amp;";
        else if (c == '<')
            xml += "&lt;";
        else if (c == '>')
            xml += "&gt;";
        else if (c == '"' && in_attribute)
            xml += "&quot;";
        else if ((byte < 0x20 && c != '\n' && c != '\t') || byte == 0x7F || (in_attribute && byte < 0x20)) {
            char reference[8];
            std::snprintf(reference, sizeof reference, "&#x%X;", byte);
            xml += reference;
        } else
            xml += c;
    }
}

// An xmlns is written on the root, where the code page changes from the parent's, and on the root
// of a nested document, unless the element names its own. Text goes on its own line, indented one
// level deeper.
void append_xml(std::string& xml, WbxmlDtd dtd, const WbxmlElement& element, const WbxmlElement* parent, int level)
{
    std::string indent(static_cast<size_t>(level) * 2, ' ');
    xml += indent;
    xml += '<';
    xml += element.name;
    bool names_namespace = std::any_of(element.attributes.begin(), element.attributes.end(), [](auto& attribute) { return attribute.name == "xmlns"; });
    if (!names_namespace && (!parent || parent->page != element.page || parent->content == WbxmlContent::Document)) {
        xml += " xmlns=\"";
        append_escaped(xml, SyncmlCodePages::xml_namespace(dtd, element.page), true);
        xml += '"';
    }
    for (auto& attribute : element.attributes) {
        xml += ' ';
        append_escaped(xml, attribute.name, true);
        xml += "=\"";
        append_escaped(xml, attribute.value, true);
        xml += '"';
    }
    if (element.content == WbxmlContent::None && element.children.empty()) {
        xml += "/>\n";
        return;
    }
    xml += ">\n";
    if ((element.content == WbxmlContent::Text || element.content == WbxmlContent::Opaque) && !element.text.empty()) {
        xml += indent;
        xml += "  ";
        append_escaped(xml, element.text, false);
        xml += '\n';
    }
    // Children of a nested document take their namespaces from that document's DTD.
    WbxmlDtd child_dtd = element.content == WbxmlContent::Document ? element.document_dtd : dtd;
    for (auto& child : element.children)
        append_xml(xml, child_dtd, child, &element, level + 1);
    xml += indent;
    xml += "</";
    xml += element.name;
    xml += ">\n";
}

} // namespace

std::optional<WbxmlDocument> SyncmlWbxml::decode(std::span<const uint8_t> data, std::string* error)
{
    // Decoding starts with max_depth levels for the root.
    Decoder decoder(data, false, max_depth);
    auto document = decoder.decode();
    // error is written only on failure and only when the caller gives one.
    if (!document && error)
        *error = decoder.error();
    return document;
}

std::optional<std::vector<uint8_t>> SyncmlWbxml::encode(const WbxmlDocument& document, std::string* error)
{
    // The encoder is built for the document's own DTD, which picks the public id and tag tokens.
    Encoder encoder(document.dtd);
    std::vector<uint8_t> out;
    if (!encoder.encode(document, out)) {
        if (error)
            *error = encoder.error();
        return {};
    }
    return out;
}

std::string SyncmlWbxml::to_xml(const WbxmlDocument& document)
{
    std::string xml;
    append_xml(xml, document.dtd, document.root, nullptr, 0);
    return xml;
}

// On failure error holds the decoder's message; no XML is built.
std::optional<std::string> SyncmlWbxml::xml_of(std::span<const uint8_t> data, std::string* error)
{
    auto document = decode(data, error);
    if (!document)
        return {};
    return to_xml(*document);
}

} // namespace kivo
