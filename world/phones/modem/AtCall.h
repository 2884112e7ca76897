#pragma once

#include "world/phones/modem/PhoneLinkHost.h"

#include <optional>
#include <string>
#include <vector>

// The parts the phone's AT commands share: one command of a command line, what the command works
// on, and how it ended.

namespace kivo {

// How a command ends.
enum class AtFinal {
    Ok,
    Error,
    CmeError,
    CmsError,
    Connect,
    NoCarrier,
    Prompt,
};

struct AtResult {
    AtFinal final = AtFinal::Ok;
    int code = 0;
    std::vector<std::string> lines;
};

inline AtResult at_ok(std::vector<std::string> lines = {})
{
    return { AtFinal::Ok, 0, std::move(lines) };
}

inline AtResult at_error()
{
    return { AtFinal::Error, 0, {} };
}

// 27.007's mobile equipment errors and 27.005's message service errors the phone gives.
namespace cme {
constexpr int operation_not_allowed = 3;
constexpr int operation_not_supported = 4;
constexpr int memory_full = 20;
constexpr int invalid_index = 21;
constexpr int not_found = 22;
constexpr int text_too_long = 24;
constexpr int invalid_text = 25;
constexpr int dial_string_too_long = 26;
constexpr int invalid_dial_string = 27;
constexpr int no_network = 30;
} // namespace cme

namespace cms {
constexpr int operation_not_supported = 303;
constexpr int invalid_pdu = 304;
constexpr int invalid_index = 321;
constexpr int memory_full = 322;
} // namespace cms

inline AtResult cme_error(int code)
{
    return { AtFinal::CmeError, code, {} };
}

inline AtResult cms_error(int code)
{
    return { AtFinal::CmsError, code, {} };
}

// What a command line holds for one command.
struct AtCall {
    enum class Form {
        Action, // AT+CPAS, ATA
        Read,   // AT+CSCS?
        Test,   // AT+CSCS=?
        Set,    // AT+CSCS="UCS2", ATE0, ATD123;
    };
    std::string name; // upper case: "+CSCS", "E", "D", "S"
    Form form = Form::Action;
    std::string arguments; // as written, quotes kept
};

// The state one command works on.
struct AtContext {
    AtSettings& settings;
    PhoneLinkHost& host;
    std::optional<PendingPdu> pending;
    bool enter_obex = false;
    // The phone says nothing to the line, not even its echo.
    bool silent = false;
};

// A command's handler, and the command table's entries.
using AtHandler = AtResult (*)(const AtCall&, AtContext&);

} // namespace kivo
