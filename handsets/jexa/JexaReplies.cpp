// The library's own classifier of AT replies, with its table of +CME errors and ATgen's of +CMS
// errors.

#include "handsets/jexa/JexaReplies.h"

#include "handsets/jexa/CJexaApp.h"
#include "libraries/atgen/CmsErrors.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <vector>

namespace {

// The +CMS table is ATgen's; the +CME table is the library's own, in the same rows.
using JexaErrorRow = AtErrorRow;
constexpr const JexaErrorRow* g_CMSErrors = at_cms_errors;
static_assert(std::size(at_cms_errors) == 71);

// 3GPP TS 27.007 9.2: the mobile equipment errors.
constexpr JexaErrorRow g_CMEErrors[] = {
    { 0, "phone failure" },
    { 1, "no connection to phone" },
    { 2, "phone-adaptor link reserved" },
    { 3, "operation not allowed" },
    { 4, "operation not supported" },
    { 5, "PH-SIM PIN required" },
    { 10, "SIM not inserted" },
    { 11, "SIM PIN required" },
    { 12, "SIM PUK required" },
    { 13, "SIM failure" },
    { 14, "SIM busy" },
    { 15, "SIM wrong" },
    { 16, "incorrect password" },
    { 17, "SIM PIN2 required" },
    { 18, "SIM PUK2 required" },
    { 20, "memory full" },
    { 21, "invalid index" },
    { 22, "not found" },
    { 23, "memory failure" },
    { 24, "text string too long" },
    { 25, "invalid characters in text string" },
    { 26, "dial string too long" },
    { 27, "invalid characters in dial string" },
    { 30, "no network service" },
    { 31, "network timeout" },
    { 100, "unknown" },
    { -1, "" },
};
static_assert(std::size(g_CMEErrors) == 27);

// The data answers whose last line classifies as data.
constexpr const char* g_DataPrefixes[] = { "+CPBR:", "\r+CPBR:", "+MPBR:", "+MDBR:", "+CXDR:", "+DDLR:", "+SSCR:", "AT+SSCR\r+SSCR:",
    "AT+SSCR=1\r+SSCR:" };

// The error's code and text from what follows "+CME ERROR:" or "+CMS ERROR:" and the character
// after it: a number, or the text of a row, matched in its exact case.
void ReadError(std::string_view line, const JexaErrorRow* table, ATGEN_ReplyStatus& status)
{
    size_t at = std::min<size_t>(12, line.size());
    while (at < line.size() && !std::isalnum(static_cast<unsigned char>(line[at])))
        ++at;
    if (at == line.size())
        return;
    if (std::isdigit(static_cast<unsigned char>(line[at]))) {
        // Nine digits at most: no number of the tables is longer, and none overflows.
        int code = 0;
        for (int digits = 0; at < line.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(line[at])); ++at, ++digits)
            code = code * 10 + (line[at] - '0');
        status.code = code;
        for (const JexaErrorRow* row = table; row->code != -1; ++row) {
            if (row->code == code) {
                std::strcpy(status.text, row->text);
                break;
            }
        }
        return;
    }
    std::string_view rest = line.substr(at);
    for (const JexaErrorRow* row = table; row->code != -1; ++row) {
        if (rest.starts_with(row->text)) {
            status.code = row->code;
            std::strcpy(status.text, row->text);
            return;
        }
    }
}

} // namespace

ATGEN_ReplyStatus JexaClassify(std::string_view text, ZolLineTable* lines)
{
    ATGEN_ReplyStatus status {};
    status.kind = AT_REPLY_OTHER;
    SplitLines(text.data(), static_cast<int>(text.size()), lines, "\r\n");
    std::string line = JexaLastLine(text, lines);
    if (line == "OK" || strncasecmp(line.c_str(), "ATE", 3) == 0)
        status.kind = AT_REPLY_OK;
    if (line == "> ")
        status.kind = AT_REPLY_PROMPT;
    if (line == "CONNECT")
        status.kind = AT_REPLY_CONNECT;
    if (line == "ERROR")
        status.kind = AT_REPLY_ERROR;
    if (line == "ENTERED")
        status.kind = AT_REPLY_ENTERED;
    if (line.starts_with("+CME ERROR:"))
        status.kind = AT_REPLY_CME_ERROR;
    if (line.starts_with("+CMS ERROR:"))
        status.kind = AT_REPLY_CMS_ERROR;
    for (const char* prefix : g_DataPrefixes) {
        if (line.starts_with(prefix))
            status.kind = AT_REPLY_DATA;
    }
    if (status.kind == AT_REPLY_CME_ERROR)
        ReadError(line, g_CMEErrors, status);
    else if (status.kind == AT_REPLY_CMS_ERROR)
        ReadError(line, g_CMSErrors, status);
    return status;
}

std::string JexaLastLine(std::string_view text, const ZolLineTable* lines)
{
    int count = NumberOfLines(lines);
    if (count <= 0)
        return {};
    return GetLineString(text.data(), lines, count);
}

int JexaErrorResult(const ATGEN_ReplyStatus& status)
{
    return status.kind == AT_REPLY_CMS_ERROR ? ATGEN_HandleCMSError(status) : ATGEN_HandleCMEError(status);
}

size_t JexaDataEnd(std::string_view text, const ZolLineTable* lines, size_t from)
{
    // The table may have run out of slots on a long answer, but its last slot is always the last
    // line; the data ends where the line ends that comes before it.
    int count = NumberOfLines(lines);
    size_t end = count > 0 ? static_cast<size_t>(lines->numbers[2 * (count - 1)]) : text.size();
    while (end > from && (text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return std::max(end, from);
}

std::string JexaFormat(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

int LG_GetReplyStatue(const ReplyMessage* reply, ATGEN_ReplyStatus* status, ZolLineTable* lines)
{
    if (!reply || !status)
        return DRV_OK;
    ZolLineTable own;
    *status = JexaClassify(ReplyText(*reply), lines ? lines : &own);
    return DRV_OK;
}
