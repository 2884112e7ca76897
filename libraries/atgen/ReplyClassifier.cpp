// The classification of AT replies, the table of +CME errors, the results +CME and +CMS errors
// give, and the generic reply handler.

#include "libraries/atgen/ATgen.h"
#include "libraries/atgen/CmsErrors.h"
#include "libraries/atgen/ReplyText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>

namespace {

// A code and its text. read_error takes the text of the row whose code a reply names, or the code
// of the row whose text a reply begins with.
struct ErrorRow {
    int code;
    const char* text;
};

// 3GPP TS 27.007 9.2: mobile equipment errors.
constexpr ErrorRow cme_errors[] = {
    { 0, "phone failure" },
    { 1, "no connection to phone" },
    { 2, "phone-adaptor link reserved" },
    { 3, "operation not allowed" },
    { 4, "operation not supported" },
    { 5, "PH-SIM PIN required" },
    { 6, "PH-FSIM PIN required" },
    { 7, "PH-FSIM PUK required" },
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
    { 32, "network not allowed - emergency calls only" },
    { 40, "network personalization PIN required" },
    { 41, "network personalization PUK required" },
    { 42, "network subset personalization PIN required" },
    { 43, "network subset personalization PUK required" },
    { 44, "service provider personalization PIN required" },
    { 45, "service provider personalization PUK required" },
    { 46, "corporate personalization PIN required" },
    { 47, "corporate personalization PUK required" },
    { 100, "unknown" },
};

// What an error number means to the modules (the table of docs/handset-libraries.md).
struct ErrorResult {
    // An error number paired with the DRV_ result that result_of hands back for it. Numbers
    // without a row come out as DRV_UNKNOWN.
    int code;
    int result;
};
// Only these +CME numbers get their own result. For example, 21 (invalid index) becomes
// DRV_INVALID_LOCATION, while 10 (SIM not inserted) falls to DRV_UNKNOWN.
constexpr ErrorResult cme_results[] = {
    { 3, DRV_NOT_SUPPORTED },
    { 4, DRV_NOT_SUPPORTED },
    { 20, DRV_FULL },
    { 21, DRV_INVALID_LOCATION },
    { 22, DRV_NOT_FOUND },
    { 31, DRV_TIMEOUT },
};
// +CMS numbers, read against at_cms_errors, map here. Several numbers share one result: 208, 211
// and 322 all become DRV_FULL.
constexpr ErrorResult cms_results[] = {
    { 208, DRV_FULL },
    { 211, DRV_FULL },
    { 302, DRV_NOT_SUPPORTED },
    { 303, DRV_NOT_SUPPORTED },
    { 321, DRV_INVALID_LOCATION },
    { 322, DRV_FULL },
    { 332, DRV_TIMEOUT },
};

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    // Lengths are compared first, so std::equal never reads past b. Characters go through unsigned
    // char because std::tolower takes no negative value other than EOF.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// The rows of a table before the row of code -1 that ends it, if it has one.
template<typename Row, size_t N>
std::span<const Row> rows_of(const Row (&table)[N])
{
    // Counting stops at N, so a table with no -1 row, such as cme_errors, is taken whole.
    size_t count = 0;
    while (count < N && table[count].code != -1)
        ++count;
    return { table, count };
}

template<typename Row, size_t N>
void read_error(std::string_view line, size_t prefix, const Row (&table)[N], ATGEN_ReplyStatus& status)
{
    // std::min keeps substr from throwing on a line shorter than the prefix.
    std::string_view rest = line.substr(std::min(prefix, line.size()));
    // Skips the blank after the colon and any other leading punctuation, so " 21" becomes "21".
    while (!rest.empty() && !std::isalnum(static_cast<unsigned char>(rest.front())))
        rest.remove_prefix(1);
    // The code stays -1 when the text neither starts with a digit nor begins with a row's text.
    status.code = -1;
    if (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()))) {
        int code = 0;
        // At most six digits are read, which keeps the value within int: "+CME ERROR: 1234567"
        // gives 123456.
        for (size_t i = 0; i < rest.size() && i < 6 && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
            code = code * 10 + (rest[i] - '0');
        status.code = code;
        // The phone's own text goes in first, so a code the table lacks still carries it. A
        // matching row then replaces it with the table's text, and since there is no break the
        // last matching row wins. "+CME ERROR: 21" gives code 21 and "invalid index".
        kivo::atgen::copy_text(status.text, rest);
        for (auto& row : rows_of(table)) {
            if (row.code == code)
                kivo::atgen::copy_text(status.text, row.text);
        }
        return;
    }
    // A verbose reply such as "+CME ERROR: SIM busy" is matched by its start, ignoring case,
    // against each row in order. The first row whose text it begins with supplies the code, here
    // 14.
    kivo::atgen::copy_text(status.text, rest);
    for (auto& row : rows_of(table)) {
        std::string_view text = row.text;
        if (rest.size() >= text.size() && equals_ignoring_case(rest.substr(0, text.size()), text)) {
            status.code = row.code;
            kivo::atgen::copy_text(status.text, row.text);
            return;
        }
    }
}

template<size_t N>
int result_of(int code, const ErrorResult (&table)[N])
{
    for (auto& row : table) {
        if (row.code == code)
            return row.result;
    }
    // Numbers with no row, and the -1 of an unread error, give DRV_UNKNOWN, the same result as a
    // bare ERROR.
    return DRV_UNKNOWN;
}

bool is_data_line(std::string_view line)
{
    // "+CPBR: ...": a plus, a command name and a colon.
    size_t colon = line.find(':');
    // Needs a plus, then at least one character before the first colon, all of them alphanumeric.
    // "+CPBR: 1" passes; "+:" and "+A B:" do not.
    return line.size() > 2 && line[0] == '+' && colon != std::string_view::npos && colon > 1
        && std::all_of(line.begin() + 1, line.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

} // namespace

namespace kivo::atgen {

ATGEN_ReplyStatus classify_reply(std::string_view reply)
{
    ATGEN_ReplyStatus status {};
    status.kind = AT_REPLY_OTHER;
    std::string_view line = last_line(reply);
    copy_text(status.text, line);
    // Matches are exact. A line such as "OK " with trailing blanks falls through to
    // AT_REPLY_OTHER.
    if (line == "OK")
        status.kind = AT_REPLY_OK;
    else if (line == ">" || line == "> ")
        status.kind = AT_REPLY_PROMPT;
    else if (line == "CONNECT" || line.starts_with("CONNECT "))
        status.kind = AT_REPLY_CONNECT;
    else if (line == "ERROR")
        status.kind = AT_REPLY_ERROR;
    else if (line == "ENTERED")
        status.kind = AT_REPLY_ENTERED;
    else if (line.starts_with("+CME ERROR:")) {
        status.kind = AT_REPLY_CME_ERROR;
        // 11 is the length of "+CME ERROR:", so read_error starts right after the colon.
        read_error(line, 11, cme_errors, status);
    } else if (line.starts_with("+CMS ERROR:")) {
        status.kind = AT_REPLY_CMS_ERROR;
        read_error(line, 11, at_cms_errors, status);
    } else if (is_data_line(line))
        status.kind = AT_REPLY_DATA;
    return status;
}

// Kinds without a case here (prompt, ENTERED, data and other) reach DRV_UNKNOWN_RESPONSE. "NO
// CARRIER", for one, is classified as other and ends there.
int generic_result(const ATGEN_ReplyStatus& status)
{
    switch (status.kind) {
    case AT_REPLY_OK:
    case AT_REPLY_CONNECT:
        return DRV_OK;
    case AT_REPLY_ERROR:
        return DRV_UNKNOWN;
    case AT_REPLY_CME_ERROR:
        return ATGEN_HandleCMEError(status);
    case AT_REPLY_CMS_ERROR:
        return ATGEN_HandleCMSError(status);
    }
    return DRV_UNKNOWN_RESPONSE;
}

} // namespace kivo::atgen

using namespace kivo::atgen;

// Always returns DRV_OK; the outcome is left in *status.
int ATGEN_GetReplyStatue(const ReplyMessage* reply, ATGEN_ReplyStatus* status)
{
    *status = classify_reply(ReplyText(*reply));
    return DRV_OK;
}

int ATGEN_HandleCMSError(ATGEN_ReplyStatus status)
{
    return result_of(status.code, cms_results);
}

int ATGEN_HandleCMEError(ATGEN_ReplyStatus status)
{
    return result_of(status.code, cme_results);
}

int ATGEN_GenericReply(ReplyMessage reply)
{
    // Only replies of type 0 are read. Any other type gives DRV_UNKNOWN_RESPONSE without its text
    // being looked at.
    if (reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    // For example, "\r\n+CME ERROR: 20\r\n" classifies as a CME error with code 20 and so gives
    // DRV_FULL.
    return generic_result(classify_reply(ReplyText(reply)));
}
