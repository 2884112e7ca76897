/*
 * Decides where a phone's whole reply ends in the output the manager has buffered. For AT text
 * that is the first line that ends the wait, or a bare "> " prompt; for OBEX it is the length the
 * packet's prefix declares. Both return none until enough has arrived. It also classifies
 * unsolicited indications by their lines and splits text into non-empty lines.
 */
#include "libraries/zolmanager/ReplyCollector.h"

#include "libraries/obex/ObexPacket.h"

#include <algorithm>
#include <array>

namespace kivo {

namespace {

// "CONNECT" also matches with a rate after it.
constexpr std::array<std::string_view, 6> final_codes { "OK", "ERROR", "NO CARRIER", "ENTERED", "EXITEND", "CONNECT" };
constexpr std::array<std::string_view, 2> error_prefixes { "+CME ERROR", "+CMS ERROR" };

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool ends_wait(std::string_view line, const std::vector<std::string>& words)
{
    for (auto code : final_codes) {
        // CONNECT may carry a rate after it.
        if (line == code || (code == "CONNECT" && starts_with(line, "CONNECT ")))
            return true;
    }
    for (auto prefix : error_prefixes) {
        if (starts_with(line, prefix))
            return true;
    }
    // Empty words are skipped because an empty prefix would end the wait on every line.
    for (auto& word : words) {
        if (!word.empty() && starts_with(line, word))
            return true;
    }
    return false;
}

bool is_line_end(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

std::optional<size_t> ReplyCollector::at_reply_length(std::string_view output, const std::vector<std::string>& words)
{
    size_t start = 0;
    // Empty lines, such as the gap between CR and LF, never end the wait; in "AT\r\r\nOK\r\n" the
    // line "OK" ends at index 7, and the LF after it makes the length 9.
    for (size_t i = 0; i < output.size(); ++i) {
        if (!is_line_end(output[i]))
            continue;
        auto line = output.substr(start, i - start);
        if (!line.empty() && ends_wait(line, words)) {
            // The reply takes the line's end with it, CR LF as one.
            size_t end = i + 1;
            if (output[i] == '\r' && end < output.size() && output[end] == '\n')
                ++end;
            return end;
        }
        start = i + 1;
    }
    // The prompt comes without a line end.
    auto rest = output.substr(start);
    // Only the exact text "> " after the last line end counts as the prompt.
    if (rest == "> ")
        return output.size();
    return std::nullopt;
}

std::optional<size_t> ReplyCollector::obex_reply_length(std::span<const uint8_t> output)
{
    // A response announcing less than its own prefix is taken as its prefix alone.
    size_t length = std::max(ObexPacket::declared_length(output), ObexPacket::prefix_size);
    // None tells the caller to wait for more bytes.
    if (output.size() < length)
        return std::nullopt;
    return length;
}

ReplyCollector::Unsolicited ReplyCollector::unsolicited_kind(std::string_view text)
{
    // The first line that matches decides the kind.
    for (auto line : lines(text)) {
        if (line == "RING" || starts_with(line, "+CLIP:"))
            return Unsolicited::Call;
        if (starts_with(line, "+CMTI:"))
            return Unsolicited::Sms;
    }
    return Unsolicited::None;
}

std::vector<std::string_view> ReplyCollector::lines(std::string_view text)
{
    std::vector<std::string_view> found;
    size_t start = 0;
    // Treating i == size as a line end keeps a last line that has no terminator.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_line_end(text[i]))
            continue;
        auto line = text.substr(start, i - start);
        if (!line.empty())
            found.push_back(line);
        start = i + 1;
    }
    return found;
}

} // namespace kivo
