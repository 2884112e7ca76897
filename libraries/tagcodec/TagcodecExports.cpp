#include "libraries/tagcodec/Tagcodec.h"

#include "libraries/tagcodec/WbxmlDecoder.h"
#include "platform/include/program_services.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>

int WBXML2XML(const BYTE* wbxml, uint32_t* data, int wbxmlLength, int* xmlLength)
{
    if (!wbxml || !data || !xmlLength || wbxmlLength <= 0)
        return 0;
    // The text is bounded by the package's size, yet the memory may still run out; nothing is
    // thrown across the export.
    std::optional<std::string> text;
    try {
        text = kivo::WbxmlDecoder::decode(std::span(wbxml, static_cast<size_t>(wbxmlLength)));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!text || text->size() >= INT_MAX)
        return 0;
    auto* block = static_cast<char*>(std::malloc(text->size() + 1));
    if (!block)
        return 0;
    std::memcpy(block, text->data(), text->size());
    block[text->size()] = 0;
    *data = kivo::issue_block_token(block, text->size() + 1);
    *xmlLength = static_cast<int>(text->size());
    return 1;
}
