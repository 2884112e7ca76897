/*
 * Converts a WBXML byte stream into tag text, one tag or text run per line. decode makes one
 * decoder over the whole document. run reads the header first: read_header picks the code-page
 * document and the string table. It then sends each token to the right reader: tags go to
 * read_tag, content tokens go to read_text, and attributes and processing instructions go to
 * skip_attributes. Every reader moves m_position through read_byte, read_number,
 * read_inline_string or read_bytes, and each of these fails rather than read past the end. An
 * opaque value that is itself a device-information document is decoded by an inner decoder that
 * appends to the same output and shares its limit, at most four decoders deep.
 */
#include "libraries/tagcodec/WbxmlDecoder.h"

#include "platform/include/kernel/Utf8.h"

#include <algorithm>
#include <cstring>

namespace kivo {

namespace {

// The global tokens of WBXML, the same on every code page.
constexpr uint8_t SWITCH_PAGE = 0x00;
constexpr uint8_t END = 0x01;
constexpr uint8_t ENTITY = 0x02;
constexpr uint8_t STR_I = 0x03;
constexpr uint8_t LITERAL = 0x04;
constexpr uint8_t EXT_I_0 = 0x40;
constexpr uint8_t EXT_I_2 = 0x42;
constexpr uint8_t PI = 0x43;
constexpr uint8_t EXT_T_0 = 0x80;
constexpr uint8_t EXT_T_2 = 0x82;
constexpr uint8_t STR_T = 0x83;
constexpr uint8_t EXT_0 = 0xC0;
constexpr uint8_t EXT_2 = 0xC2;
constexpr uint8_t OPAQUE = 0xC3;

// A tag token's top two bits are flags and its low six are its identity. For example, 0x6D is
// identity 0x2D with content, and 0xC7 is identity 0x07 with attributes and content.
constexpr uint8_t tag_has_attributes = 0x80;
constexpr uint8_t tag_has_content = 0x40;
constexpr uint8_t tag_identity = 0x3F;

// A multi-byte integer takes at most 5 bytes (32 bits in groups of 7).
constexpr int most_number_bytes = 5;
// Documents carried inside documents: the device information inside a package, and a margin.
constexpr int most_nested_documents = 4;

// Whether opaque bytes hold a device-information document: a WBXML header whose public id, by
// number or by its text in the string table, names DevInf.
bool is_device_information(std::span<const uint8_t> bytes)
{
    // A local reader of multi-byte integers over these bytes alone, so probing never moves the
    // outer decoder's position.
    size_t at = 0;
    auto number = [&](uint32_t& value) {
        value = 0;
        for (int i = 0; i < most_number_bytes; ++i) {
            if (at >= bytes.size())
                return false;
            uint8_t byte = bytes[at++];
            value = (value << 7) | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    };
    uint32_t id = 0;
    // A first byte above 0x0F is not accepted as a version. Ordinary opaque text such as "1.1"
    // (first byte 0x31) is therefore copied as text.
    if (bytes.empty() || bytes[0] > 0x0F)
        return false;
    uint8_t version = bytes[at++];
    if (!number(id))
        return false;
    if (id != 0) {
        auto document = WbxmlCodePages::by_public_id(id);
        return document && document->vocabulary == WbxmlCodePages::Vocabulary::DevInf;
    }
    uint32_t index = 0;
    uint32_t charset = 0;
    uint32_t length = 0;
    // After a zero public id comes the index, then the charset (absent in version 0), then the
    // table length. Any of these failing makes the bytes plain opaque data, not an error.
    if (!number(index) || (version > 0 && !number(charset)) || !number(length) || length > bytes.size() - at || index >= length)
        return false;
    auto table = bytes.subspan(at, length);
    // Without a zero byte, the identifier runs to the table's end.
    auto end = std::find(table.begin() + index, table.end(), 0);
    auto document = WbxmlCodePages::by_public_text(std::string_view(reinterpret_cast<const char*>(table.data()) + index, end - (table.begin() + index)));
    return document && document->vocabulary == WbxmlCodePages::Vocabulary::DevInf;
}

} // namespace

std::optional<std::string> WbxmlDecoder::decode(std::span<const uint8_t> document, bool* too_large)
{
    std::string out;
    // Twice the input is only a first guess; the string still grows as needed up to the limit.
    out.reserve(document.size() * 2);
    WbxmlDecoder decoder(document, out, most_text(document.size()), 0, nullptr);
    bool done = decoder.run();
    // The flag is written on success too, where it stays false.
    if (too_large)
        *too_large = decoder.m_too_large;
    if (!done)
        return std::nullopt;
    return out;
}

WbxmlDecoder::WbxmlDecoder(std::span<const uint8_t> document, std::string& out, size_t limit, int nesting, const char* outer_namespace)
    : m_in(document)
    , m_out(out)
    , m_limit(limit)
    , m_nesting(nesting)
    , m_outer_namespace(outer_namespace)
{
}

bool WbxmlDecoder::run()
{
    if (!read_header())
        return false;
    while (m_position < m_in.size()) {
        uint8_t token = 0;
        // This cannot fail, because the loop condition leaves at least one byte.
        read_byte(token);
        switch (token) {
        case SWITCH_PAGE:
            // The page holds for all later tags until the next switch. The byte is stored as it
            // comes, and tag_name decides whether the page names anything.
            if (!read_byte(m_page))
                return false;
            continue;
        case PI:
            // A processing instruction has the form of an attribute list.
            if (!skip_attributes())
                return false;
            continue;
        case END:
            if (m_open.empty())
                return false;
            // Any open text line ends first, so the end tag lands on a line of its own.
            end_text();
            m_out += "</";
            m_out += m_open.back().name;
            m_out += ">\n";
            m_open.pop_back();
            // Closing the last open element finishes the root, and from then on read_tag is
            // refused.
            m_root_done = m_open.empty();
            continue;
        default:
            break;
        }
        if (token == ENTITY || token == STR_I || token == STR_T || token == OPAQUE || (token >= EXT_I_0 && token <= EXT_I_2)
            || (token >= EXT_T_0 && token <= EXT_T_2) || (token >= EXT_0 && token <= EXT_2)) {
            // Content belongs inside an element.
            if (m_open.empty() || !read_text(token))
                return false;
            if (m_out.size() > m_limit) {
                // The flag lets decode tell a size refusal apart from malformed input.
                m_too_large = true;
                return false;
            }
            continue;
        }
        // A tag after the root closed would be a second root.
        if (m_root_done || !read_tag(token))
            return false;
        if (m_out.size() > m_limit) {
            m_too_large = true;
            return false;
        }
    }
    // Reaching the end with elements still open, or with no root at all, leaves this false.
    return m_root_done;
}

bool WbxmlDecoder::read_header()
{
    uint8_t version = 0;
    uint32_t id = 0;
    uint32_t table_index = 0;
    uint32_t charset = 0;
    uint32_t table_length = 0;
    if (!read_byte(version) || !read_number(id))
        return false;
    // With public id 0, the document is named by a string-table offset, which comes before the
    // charset.
    if (id == 0 && !read_number(table_index))
        return false;
    // WBXML 1.0 has no character set; the text is copied as it comes whatever it says.
    if (version > 0 && !read_number(charset))
        return false;
    std::span<const uint8_t> table;
    if (!read_number(table_length) || !read_bytes(table_length, table))
        return false;
    // m_table views the caller's bytes, as do Open names taken from it, so the document must
    // outlive the decoder.
    m_table = std::string_view(reinterpret_cast<const char*>(table.data()), table.size());
    std::optional<WbxmlCodePages::Document> document;
    if (id == 0) {
        std::string_view text;
        if (!table_string(table_index, text))
            return false;
        document = WbxmlCodePages::by_public_text(text);
    } else {
        document = WbxmlCodePages::by_public_id(id);
    }
    // A package that names no known document is read with the SyncML pages.
    m_document = document.value_or(WbxmlCodePages::Document {});
    return true;
}

bool WbxmlDecoder::read_tag(uint8_t token)
{
    std::string_view name;
    const char* name_space = nullptr;
    // The namespace a tag inherits is its parent's, or, for the root, the namespace of the element
    // carrying this document.
    const char* parent_namespace = m_open.empty() ? m_outer_namespace : m_open.back().name_space;
    // Only the identity bits are compared, so LITERAL with either flag set (0x44, 0x84, 0xC4) also
    // takes its name from the table.
    if ((token & tag_identity) == LITERAL) {
        uint32_t offset = 0;
        if (!read_number(offset) || !table_string(offset, name))
            return false;
        name_space = parent_namespace;
    } else {
        const char* known = WbxmlCodePages::tag_name(m_document, m_page, token & tag_identity);
        if (!known)
            return false;
        name = known;
        name_space = WbxmlCodePages::namespace_name(m_document, m_page);
    }
    end_text();
    m_out += '<';
    m_out += name;
    // xmlns is written only where the namespace differs from the parent's. MaxMsgSize and
    // MaxObjSize under Meta both get it, while children of Anchor do not. A root with no outer
    // namespace never gets it.
    if (parent_namespace && name_space && std::strcmp(parent_namespace, name_space) != 0) {
        m_out += " xmlns=\"";
        m_out += name_space;
        m_out += '"';
    }
    m_out += ">\n";
    // The start tag is written before the attributes are skipped; if skipping fails, the whole
    // decode fails anyway.
    if ((token & tag_has_attributes) && !skip_attributes())
        return false;
    if (token & tag_has_content) {
        m_open.push_back({ name, name_space });
        return true;
    }
    // An element without content is written as its start and end tag at once and is never pushed.
    m_out += "</";
    m_out += name;
    m_out += ">\n";
    m_root_done = m_open.empty();
    return true;
}

bool WbxmlDecoder::read_text(uint8_t token)
{
    std::string_view text;
    uint32_t number = 0;
    switch (token) {
    case ENTITY:
        // Code points above 0x10FFFF and surrogates are refused. For example, the bytes 83 B0 00
        // give 0xD800 and fail here.
        if (!read_number(number) || number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF))
            return false;
        append_utf8(m_out, number);
        // Text pieces that follow one another share a line: opaque "…N:M", entity 252 and inline
        // "ller…" join into "N:Müller".
        m_text_open = true;
        return true;
    case STR_I:
        if (!read_inline_string(text))
            return false;
        break;
    case STR_T:
        if (!read_number(number) || !table_string(number, text))
            return false;
        break;
    case OPAQUE:
        return read_opaque();
    default:
        // Extensions carry nothing the SyncML documents use: their values are passed over.
        if (token >= EXT_I_0 && token <= EXT_I_2)
            return read_inline_string(text);
        if (token >= EXT_T_0 && token <= EXT_T_2)
            return read_number(number);
        return true;
    }
    // An empty string adds nothing and leaves the line closed, so no blank line appears.
    if (!text.empty()) {
        m_out += text;
        m_text_open = true;
    }
    return true;
}

bool WbxmlDecoder::read_opaque()
{
    uint32_t length = 0;
    std::span<const uint8_t> bytes;
    if (!read_number(length) || !read_bytes(length, bytes))
        return false;
    if (is_device_information(bytes)) {
        // Nesting is 0 for the outermost document, so at most four decoders run, one inside
        // another.
        if (m_nesting + 1 >= most_nested_documents)
            return false;
        end_text();
        // m_open is not empty here, because run only reads content inside an element. The carrying
        // element's namespace decides whether the inner root gets xmlns.
        WbxmlDecoder inner(bytes, m_out, m_limit, m_nesting + 1, m_open.back().name_space);
        bool done = inner.run();
        // The inner decoder checks the shared output against the same limit, so its too-large flag
        // is passed up.
        m_too_large = inner.m_too_large;
        return done;
    }
    if (!bytes.empty()) {
        m_out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        m_text_open = true;
    }
    return true;
}

bool WbxmlDecoder::skip_attributes()
{
    for (;;) {
        uint8_t token = 0;
        uint32_t number = 0;
        std::string_view text;
        std::span<const uint8_t> bytes;
        if (!read_byte(token))
            return false;
        switch (token) {
        case END:
            return true;
        case SWITCH_PAGE:
            // The page byte is read and dropped without touching m_page, because WBXML keeps
            // attribute code pages apart from tag pages.
            if (!read_byte(token))
                return false;
            break;
        case ENTITY:
            if (!read_number(number))
                return false;
            break;
        case STR_I:
            if (!read_inline_string(text))
                return false;
            break;
        case LITERAL:
        case STR_T:
            if (!read_number(number) || !table_string(number, text))
                return false;
            break;
        case OPAQUE:
            if (!read_number(number) || !read_bytes(number, bytes))
                return false;
            break;
        default:
            if (token >= EXT_I_0 && token <= EXT_I_2 && !read_inline_string(text))
                return false;
            if (token >= EXT_T_0 && token <= EXT_T_2 && !read_number(number))
                return false;
            // Any other byte is an attribute's start or value token of its own.
            break;
        }
    }
}

void WbxmlDecoder::end_text()
{
    // A line feed is added only after text, so tags that follow one another never leave blank
    // lines.
    if (m_text_open)
        m_out += '\n';
    m_text_open = false;
}

bool WbxmlDecoder::read_byte(uint8_t& byte)
{
    if (m_position >= m_in.size())
        return false;
    byte = m_in[m_position++];
    return true;
}

bool WbxmlDecoder::read_number(uint32_t& value)
{
    value = 0;
    for (int i = 0; i < most_number_bytes; ++i) {
        uint8_t byte = 0;
        if (!read_byte(byte))
            return false;
        // The fifth byte has room for the 4 lowest bits of 32 once the first four gave 28.
        if (i == most_number_bytes - 1 && (value >> 25) != 0)
            return false;
        value = (value << 7) | (byte & 0x7F);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

bool WbxmlDecoder::read_inline_string(std::string_view& text)
{
    auto rest = m_in.subspan(m_position);
    auto end = std::find(rest.begin(), rest.end(), 0);
    // No zero before the end means the document is cut short.
    if (end == rest.end())
        return false;
    text = std::string_view(reinterpret_cast<const char*>(rest.data()), static_cast<size_t>(end - rest.begin()));
    // The position moves past the zero, which is not part of the text.
    m_position += text.size() + 1;
    return true;
}

bool WbxmlDecoder::read_bytes(size_t count, std::span<const uint8_t>& bytes)
{
    // The check is a subtraction so that a huge count cannot overflow; m_position never passes
    // m_in.size().
    if (count > m_in.size() - m_position)
        return false;
    bytes = m_in.subspan(m_position, count);
    m_position += count;
    return true;
}

bool WbxmlDecoder::table_string(uint32_t offset, std::string_view& text) const
{
    // An offset equal to the size is outside the table: a 3-byte table "ab\0" accepts offsets 0 to
    // 2 only.
    if (offset >= m_table.size())
        return false;
    size_t end = m_table.find('\0', offset);
    // A string with no zero before the table's end is refused rather than read into the body.
    if (end == std::string_view::npos)
        return false;
    text = m_table.substr(offset, end - offset);
    return true;
}

} // namespace kivo
