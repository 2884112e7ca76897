// The manager collects the phone's replies from the link: whatever the phone sends, the length it
// finds lies within what came, and the lines within the text.

#include "libraries/zolmanager/ReplyCollector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first line, when there is one, gives the table's further words.
    std::vector<std::string> words;
    size_t end = text.find('\n');
    if (end != std::string_view::npos) {
        for (auto word : kivo::ReplyCollector::lines(text.substr(0, end)))
            words.emplace_back(word);
        text.remove_prefix(end + 1);
    }
    if (auto length = kivo::ReplyCollector::at_reply_length(text, words); length && (*length == 0 || *length > text.size()))
        std::abort();
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (auto length = kivo::ReplyCollector::obex_reply_length(bytes); length && *length > bytes.size())
        std::abort();
    for (auto line : kivo::ReplyCollector::lines(text)) {
        if (line.empty() || line.data() < text.data() || line.data() + line.size() > text.data() + text.size())
            std::abort();
    }
    kivo::ReplyCollector::unsolicited_kind(text);
    return 0;
}
