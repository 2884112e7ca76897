#pragma once

// Reading the text of an AT reply: its lines (echo included), the information lines of a command,
// the parameters of a response line. Everything is read within the reply.

#include "libraries/atgen/ATgen.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::atgen {

// The non-empty lines of a reply, split at CR and LF.
std::vector<std::string_view> reply_lines(std::string_view reply);
// The last non-empty line; "> " without a line end counts as one.
std::string_view last_line(std::string_view reply);

// What follows the prefix (and the blanks after it) on each line that begins with it.
std::vector<std::string_view> responses(std::string_view reply, std::string_view prefix);
std::optional<std::string_view> response(std::string_view reply, std::string_view prefix);
// The first line of information text: not the echo of the command and not a result code.
std::optional<std::string_view> information_text(std::string_view reply, std::string_view command);

// The comma-separated parameters of a response, blanks around them taken off, quotes kept.
std::vector<std::string> parameters(std::string_view text);
// A parameter without its enclosing quotes.
std::string unquote(std::string_view parameter);
std::optional<int> number(std::string_view parameter);

// Copies the text into a field of `room` bytes, cut and terminated.
inline void copy_text(char* field, size_t room, std::string_view text)
{
    size_t length = std::min(text.size(), room - 1);
    text.copy(field, length);
    field[length] = 0;
}

template<size_t N>
void copy_text(char (&field)[N], std::string_view text)
{
    copy_text(field, N, text);
}

// The room of the callers' text buffers.
inline constexpr size_t AT_TEXT_ROOM = 260;

ATGEN_ReplyStatus classify_reply(std::string_view reply);
// ATGEN_GenericReply's result for a classified reply.
int generic_result(const ATGEN_ReplyStatus&);

} // namespace kivo::atgen
