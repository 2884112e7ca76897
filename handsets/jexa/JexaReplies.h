#pragma once

// What the library's reply handlers share: the classification of a reply's text, its last line,
// and the results of error replies.

#include "handsets/jexa/Jexa.h"

#include <string>
#include <string_view>

// Classifies the text as LG_GetReplyStatue does, listing its lines in `lines`.
ATGEN_ReplyStatus JexaClassify(std::string_view text, ZolLineTable* lines);
// The last line of the text as the table lists it ("" for a reply without lines).
std::string JexaLastLine(std::string_view text, const ZolLineTable* lines);
// The ATgen result of a +CMS (kind 5) or +CME (kind 6) error.
int JexaErrorResult(const ATGEN_ReplyStatus& status);
// Where the line before the last line ends: after the data that an answer carries between its
// prompt and its final line. `from` is where the data begins.
size_t JexaDataEnd(std::string_view text, const ZolLineTable* lines, size_t from);

// printf into a string.
std::string JexaFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
