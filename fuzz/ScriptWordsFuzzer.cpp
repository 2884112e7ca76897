// A simulator script comes from a person or a file: any line must split into words without
// fault, the words must read back the same when written out again, a '#' must be lost only to a
// comment, a comment added after a line must not change its words, and any word that reads as a
// number must be that number.

#include "platform/include/kernel/WideText.h"
#include "sim/ScriptWords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

size_t marks_in(std::string_view text)
{
    return static_cast<size_t>(std::count(text.begin(), text.end(), '#'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view line(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto words = kivo::split_script_words(line, &error);

    // The comment is what the line loses: the text before it keeps every '#' among its words
    // (quotes and blanks are all a split takes away).
    size_t comment = kivo::script_comment_start(line);
    std::string_view text = kivo::script_line_text(line);
    if (comment != std::string_view::npos && (comment >= line.size() || line[comment] != '#'))
        std::abort();
    size_t kept = 0;
    for (auto& word : words)
        kept += marks_in(word);
    if (kept != marks_in(text))
        std::abort();

    // A comment after a whole line (no quote left open) leaves its words as they were; only a lone
    // '#' that ended the line would then start the comment, which is why a script quotes it there.
    bool ends_in_lone_mark = text.size() >= 2 && text.back() == '#' && (text[text.size() - 2] == ' ' || text[text.size() - 2] == '\t');
    if (error.empty() && !ends_in_lone_mark) {
        std::string commented = std::string(line) + " # a note";
        std::string commented_error;
        if (kivo::split_script_words(commented, &commented_error) != words || !commented_error.empty())
            std::abort();
    }

    // Written out again (a word in quotes unless it holds a quote itself, which only a word
    // without blanks can), the words split the same and nothing is left open.
    std::string written;
    for (auto& word : words) {
        if (word.find('"') != std::string::npos) {
            if (word.find_first_of(" \t") != std::string::npos || word.front() == '"')
                std::abort();
            written += word + " ";
        } else {
            written += "\"" + word + "\" ";
        }
    }
    std::string again_error;
    if (kivo::split_script_words(written, &again_error) != words || !again_error.empty())
        std::abort();

    for (auto& word : words) {
        if (auto value = kivo::script_number(word)) {
            if (kivo::script_number(std::to_string(*value)) != value)
                std::abort();
        }
    }
    if (kivo::is_script_text(line) && !kivo::is_utf8(line))
        std::abort();
    return 0;
}
