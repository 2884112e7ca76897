/*
 * Runs the phone's AT command lines. run finds "AT" in the line, parse_line splits the rest into
 * calls, and find_command looks each one up in the command table, where some rows hold for one
 * maker only. Every handler works on the one AtContext the line's commands share. Results gather
 * into one answer: the information lines of every command run and the final code of the last, with
 * processing stopping at the first command that does not end OK. format_result then writes that
 * answer according to the verbose, quiet and error-mode settings, which the other entry points use
 * as well for PDU results, bare final codes, rings and new-message notices.
 */
#include "world/phones/modem/AtCommands.h"

#include "platform/bluetooth/BluetoothPeers.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/data/SharpModel.h"
#include "world/phones/modem/AtCall.h"
#include "world/phones/modem/AtMessages.h"
#include "world/phones/modem/AtPhonebook.h"
#include "world/phones/modem/AtText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace kivo {

namespace {

// Texts shown in error mode 2. Code 0 has its own text, and codes not in the map read "unknown".
const char* cme_text(int code)
{
    static const std::map<int, const char*> texts {
        { 0, "phone failure" },
        { cme::operation_not_allowed, "operation not allowed" },
        { cme::operation_not_supported, "operation not supported" },
        { cme::memory_full, "memory full" },
        { cme::invalid_index, "invalid index" },
        { cme::not_found, "not found" },
        { cme::text_too_long, "text string too long" },
        { cme::invalid_text, "invalid characters in text string" },
        { cme::dial_string_too_long, "dial string too long" },
        { cme::invalid_dial_string, "invalid characters in dial string" },
        { cme::no_network, "no network service" },
    };
    auto found = texts.find(code);
    return found == texts.end() ? "unknown" : found->second;
}

// Texts for +CMS ERROR in error mode 2; codes not in the map read "unknown error".
const char* cms_text(int code)
{
    static const std::map<int, const char*> texts {
        { cms::operation_not_supported, "operation not supported" },
        { cms::invalid_pdu, "invalid PDU mode parameter" },
        { cms::invalid_index, "invalid memory index" },
        { cms::memory_full, "memory full" },
    };
    auto found = texts.find(code);
    return found == texts.end() ? "unknown error" : found->second;
}

// The two-digit year and the zone in quarters, as +CCLK writes the clock.
std::string clock_text(const PhoneTime& time, int zone)
{
    // With 14 December 2026, 09:30:00 and a zone of 4 quarters this writes "26/12/14,09:30:00+04".
    // The zone's size is capped at 96 quarters.
    char text[40];
    std::snprintf(text, sizeof(text), "\"%02d/%02d/%02d,%02d:%02d:%02d%c%02d\"", time.year % 100, time.month, time.day, time.hour,
        time.minute, time.second, zone < 0 ? '-' : '+', std::min(std::abs(zone), 96));
    return text;
}

std::optional<std::pair<PhoneTime, int>> parse_clock(std::string_view text)
{
    // yy/MM/dd,hh:mm:ss±zz
    if (text.size() != 20 || text[2] != '/' || text[5] != '/' || text[8] != ',' || text[11] != ':' || text[14] != ':'
        || (text[17] != '+' && text[17] != '-'))
        return std::nullopt;
    // Two digits read as a number, or -1 when either is not a digit. A -1 then fails the range
    // checks below; a year of -1 becomes 1999, which is below 2000.
    auto two = [&](size_t at) {
        int value = -1;
        if (std::isdigit(static_cast<unsigned char>(text[at])) && std::isdigit(static_cast<unsigned char>(text[at + 1])))
            value = (text[at] - '0') * 10 + (text[at + 1] - '0');
        return value;
    };
    PhoneTime time { 2000 + two(0), two(3), two(6), two(9), two(12), two(15) };
    int zone = two(18);
    if (time.year < 2000 || time.month < 1 || time.month > 12 || time.day < 1 || time.day > 31 || time.hour < 0 || time.hour > 23
        || time.minute < 0 || time.minute > 59 || time.second < 0 || time.second > 59 || zone < 0 || zone > 96)
        return std::nullopt;
    // The sign character gives the zone its sign: a text ending "-08" gives -8 quarters.
    return std::pair { time, text[17] == '-' ? -zone : zone };
}

// The numbers a +CSQ reports for the phone's bars: 0 to 31, 99 unknown.
int signal_strength(int bars)
{
    static constexpr int strengths[] = { 0, 6, 12, 18, 24, 31 };
    // Bars outside 0 to phone_max_bars are clamped before the table is indexed; 3 bars report 18.
    return strengths[std::clamp(bars, 0, phone_max_bars)];
}

// One row of the command table: the name in upper case as parse_line writes it, and its handler.
struct Command {
    const char* name;
    AtHandler handler;
    // Only phones of this maker know the command (null: every phone).
    const char16_t* maker = nullptr;
};

std::u16string maker_text(const PhoneData& data)
{
    // The modem's own maker text, when set, wins over the identity's, for +CGMI and ATI alike.
    return data.modem.maker.empty() ? data.identity.maker : data.modem.maker;
}

std::u16string model_text(const PhoneData& data)
{
    return data.modem.model.empty() ? data.identity.model : data.modem.model;
}

// Answers in the manner of +CGMI: the test form gives a bare OK, only the action form gives the
// text, and the read and set forms are errors.
AtResult identity_text(const AtCall& call, std::u16string text)
{
    if (call.form == AtCall::Form::Test)
        return at_ok();
    if (call.form != AtCall::Form::Action)
        return at_error();
    return at_ok({ to_utf8(text) });
}

// A setting of 0 to `highest`: set, read and its test.
AtResult small_setting(const AtCall& call, int& setting, int highest, const char* prefix)
{
    // AT+CMEE=2 sets 2, AT+CMEE? answers "+CMEE: 2" and AT+CMEE=? answers "+CMEE: (0-2)". A
    // missing, non-numeric or out-of-range value changes nothing.
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ std::string(prefix) + std::to_string(setting) });
    case AtCall::Form::Test:
        return at_ok({ std::string(prefix) + "(0-" + std::to_string(highest) + ")" });
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        auto value = arguments && !arguments->empty() ? AtText::number_of(arguments->front()) : std::nullopt;
        if (!value || *value < 0 || *value > highest)
            return at_error();
        setting = *value;
        return at_ok();
    }
    default:
        return at_error();
    }
}

// A basic command's number: absent is 0.
std::optional<int> basic_value(const AtCall& call)
{
    // ATE with no digits counts as ATE0.
    if (call.arguments.empty())
        return 0;
    return AtText::number_of({ call.arguments, false });
}

AtResult basic_flag(const AtCall& call, bool& flag)
{
    auto value = basic_value(call);
    // Only 0 and 1 are taken; ATE2 is an error and leaves the flag as it was.
    if (!value || *value > 1)
        return at_error();
    flag = *value == 1;
    return at_ok();
}

AtResult dial(const AtCall& call, AtContext& context)
{
    std::string text = call.arguments;
    // A trailing semicolon marks a voice call; it is taken off before the number is read.
    bool voice = !text.empty() && text.back() == ';';
    if (voice)
        text.pop_back();
    std::u16string number;
    auto& data = context.host.data();
    // ATDL redials the first dialled entry in call-log order; with no such entry the answer is not
    // found.
    if (AtText::upper(text) == "L") {
        auto dialled = std::find_if(data.calls.begin(), data.calls.end(), [](const CallLogEntry& entry) { return entry.list == CallList::Dialled; });
        if (dialled == data.calls.end())
            return cme_error(cme::not_found);
        number = dialled->number;
    } else if (!text.empty() && text[0] == '>') {
        // From a phonebook: ">ME12", ">SM3", or ">12" in the current one.
        std::string rest = AtText::upper(text.substr(1));
        std::string book = context.settings.phonebook;
        // A two-letter book name is taken only when something follows it. ">SM3" dials SM entry 3,
        // while ">12" dials entry 12 of the selected book.
        if (rest.size() > 2 && std::isalpha(static_cast<unsigned char>(rest[0]))) {
            book = rest.substr(0, 2);
            rest = rest.substr(2);
        }
        auto index = AtText::number_of({ rest, false });
        auto entries = AtPhonebook::entries(data, book);
        auto entry = std::find_if(entries.begin(), entries.end(), [&](auto& candidate) { return index && candidate.index == *index; });
        if (entry == entries.end() || entry->number.empty())
            return cme_error(cme::not_found);
        number = entry->number;
    } else {
        // Digits, +, * and # make up the number, and spaces, -, (, ), ., T, P, W and commas are
        // dropped. The '\0' test is needed because strchr finds the string's terminator when asked
        // for it.
        for (char c : text) {
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '*' || c == '#')
                number += static_cast<char16_t>(c);
            else if (c == '\0' || !std::strchr(" -().TPW,", c))
                return cme_error(cme::invalid_dial_string);
        }
        // ATD; with nothing to dial, or only separators, is refused, as is a number longer than a
        // phonebook entry can hold.
        if (number.empty())
            return cme_error(cme::invalid_dial_string);
        if (number.size() > AtPhonebook::max_number_chars)
            return cme_error(cme::dial_string_too_long);
    }
    // The phones carry voice only: a data call finds no carrier.
    if (!voice)
        return { AtFinal::NoCarrier, 0, {} };
    // A busy host answers CME 3; any other failure it reports ends as NO CARRIER.
    switch (context.host.dial(number)) {
    case PhoneError::None:
        return at_ok();
    case PhoneError::Busy:
        return cme_error(cme::operation_not_allowed);
    default:
        return { AtFinal::NoCarrier, 0, {} };
    }
}

AtResult answer(const AtCall&, AtContext& context)
{
    // Any error from the host's answer reads NO CARRIER.
    return context.host.answer() == PhoneError::None ? at_ok() : AtResult { AtFinal::NoCarrier, 0, {} };
}

AtResult hang_up(const AtCall&, AtContext& context)
{
    // No call to end is as good as ended.
    context.host.hang_up();
    return at_ok();
}

AtResult reset(const AtCall&, AtContext& context)
{
    // ATZ and AT&F both restore the start settings, including the first character set the phone
    // offers.
    context.settings = AtCommands::initial_settings(context.host.data());
    return at_ok();
}

AtResult s_register(const AtCall& call, AtContext& context)
{
    // S0 answers after that many rings; S3, S4 and S5 (the line's characters) are fixed.
    static const std::map<int, int> fixed { { 3, 13 }, { 4, 10 }, { 5, 8 } };
    // The register number ends at '=' or '?'. "0?" reads S0, "3?" reads 13, and "0=5" sets
    // auto_answer_rings to 5.
    auto equals = call.arguments.find('=');
    auto number = AtText::number_of({ call.arguments.substr(0, std::min(equals, call.arguments.find('?'))), false });
    if (!number)
        return at_error();
    // Only S0 can be set, and only to a value from 0 to 255; writing any other register is an
    // error.
    if (call.arguments.back() == '?') {
        if (*number == 0)
            return at_ok({ std::to_string(context.settings.auto_answer_rings) });
        auto value = fixed.find(*number);
        return value == fixed.end() ? at_error() : at_ok({ std::to_string(value->second) });
    }
    if (equals == std::string::npos || *number != 0)
        return at_error();
    auto value = AtText::number_of({ call.arguments.substr(equals + 1), false });
    if (!value || *value < 0 || *value > 255)
        return at_error();
    context.settings.auto_answer_rings = *value;
    return at_ok();
}

AtResult charset(const AtCall& call, AtContext& context)
{
    auto& offered = context.host.data().charsets;
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ "+CSCS: " + AtText::quoted(context.settings.charset) });
    case AtCall::Form::Test: {
        std::string list;
        for (auto& name : offered)
            list += (list.empty() ? "" : ",") + AtText::quoted(name);
        return at_ok({ "+CSCS: (" + list + ")" });
    }
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        if (!arguments || arguments->size() != 1)
            return at_error();
        // The name is upper-cased, so "ucs2" selects "UCS2" when the phone offers it. A name the
        // phone does not offer gives CME 4 rather than a plain error.
        auto name = AtText::upper(arguments->front().text);
        if (std::find(offered.begin(), offered.end(), name) == offered.end())
            return cme_error(cme::operation_not_supported);
        context.settings.charset = name;
        return at_ok();
    }
    default:
        return at_error();
    }
}

AtResult clock(const AtCall& call, AtContext& context)
{
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ "+CCLK: " + clock_text(context.host.now(), context.host.zone_quarters()) });
    case AtCall::Form::Test:
        return at_ok();
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        // The time must come as one quoted argument in parse_clock's form; anything else gives CME
        // 3 and leaves the clock unchanged.
        auto parsed = arguments && arguments->size() == 1 && arguments->front().quoted ? parse_clock(arguments->front().text) : std::nullopt;
        if (!parsed)
            return cme_error(cme::operation_not_allowed);
        context.host.set_clock(parsed->first, parsed->second);
        return at_ok();
    }
    default:
        return at_error();
    }
}

AtResult functionality(const AtCall& call, AtContext& context)
{
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ "+CFUN: 1" });
    case AtCall::Form::Test:
        return at_ok({ "+CFUN: (0,1,4),(0,1)" });
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        if (!arguments || arguments->empty() || arguments->size() > 2)
            return at_error();
        // Levels 0, 1 and 4 are accepted but change nothing here, and the read form always says 1;
        // only the reset flag has an effect.
        auto level = AtText::number_of(arguments->front());
        auto reset = arguments->size() == 2 ? AtText::number_of((*arguments)[1]) : std::optional(0);
        if (!level || (*level != 0 && *level != 1 && *level != 4) || !reset || *reset < 0 || *reset > 1)
            return cme_error(cme::operation_not_supported);
        // A reset brings the link's settings back to their start.
        if (*reset == 1)
            context.settings = AtCommands::initial_settings(context.host.data());
        return at_ok();
    }
    default:
        return at_error();
    }
}

bool registered(AtContext& context)
{
    // The phone counts as registered whenever it has any signal.
    return context.host.world().signal > 0;
}

AtResult registration(const AtCall& call, AtContext& context)
{
    // The read form reports the mode, then 1 when registered and 2 otherwise. The other forms
    // treat creg_mode as a 0-1 setting.
    if (call.form == AtCall::Form::Read)
        return at_ok({ "+CREG: " + std::to_string(context.settings.creg_mode) + "," + (registered(context) ? "1" : "2") });
    return small_setting(call, context.settings.creg_mode, 1, "+CREG: ");
}

AtResult operator_selection(const AtCall& call, AtContext& context)
{
    switch (call.form) {
    case AtCall::Form::Read:
        // Without signal the read form gives mode 0 alone. With signal it gives the network name
        // in the selected character set, while the test form below always writes the name in
        // UTF-8.
        if (!registered(context))
            return at_ok({ "+COPS: 0" });
        return at_ok({ "+COPS: 0,0," + AtText::quoted(AtText::encode_text(context.host.data().network, context.settings.charset)) });
    case AtCall::Form::Test:
        return at_ok({ "+COPS: (2," + AtText::quoted(to_utf8(context.host.data().network)) + ",,),,(0-4),(0,2)" });
    case AtCall::Form::Set:
        // Selecting an operator only checks that there is a network.
        return registered(context) ? at_ok() : cme_error(cme::no_network);
    default:
        return at_error();
    }
}

AtResult signal_quality(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CSQ: (0-31,99),(0-7,99)" });
    if (call.form != AtCall::Form::Action)
        return at_error();
    return at_ok({ "+CSQ: " + std::to_string(signal_strength(context.host.world().signal)) + ",99" });
}

AtResult battery(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CBC: (0-3),(0-100)" });
    if (call.form != AtCall::Form::Action)
        return at_error();
    // An integer percentage of full: a battery at phone_max_bars reports 100.
    return at_ok({ "+CBC: 0," + std::to_string(context.host.world().battery * 100 / phone_max_bars) });
}

AtResult activity(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CPAS: (0,3,4)" });
    if (call.form != AtCall::Form::Action)
        return at_error();
    auto state = context.host.world().call.state;
    // Reports 0 when idle, 3 when ringing, and 4 for any other call state.
    int status = state == CallState::Idle ? 0 : state == CallState::Incoming ? 3
                                                                             : 4;
    return at_ok({ "+CPAS: " + std::to_string(status) });
}

AtResult caller_id(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Read)
        return at_ok({ std::string("+CLIP: ") + (context.settings.caller_id ? "1" : "0") + ",1" });
    // The flag travels through an int for small_setting and is written back whatever the form; on
    // a failed set the int is unchanged, so the flag is too.
    int value = context.settings.caller_id ? 1 : 0;
    auto result = small_setting(call, value, 1, "+CLIP: ");
    context.settings.caller_id = value == 1;
    return result;
}

AtResult call_waiting(const AtCall& call, AtContext& context)
{
    int value = context.settings.call_waiting ? 1 : 0;
    auto result = small_setting(call, value, 1, "+CCWA: ");
    context.settings.call_waiting = value == 1;
    return result;
}

AtResult current_calls(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok();
    if (call.form != AtCall::Form::Action)
        return at_error();
    auto& current = context.host.world().call;
    if (current.state == CallState::Idle)
        return at_ok();
    // Direction 1 for a call that came in; state 0 active, 2 dialling, 4 incoming.
    bool incoming = current.state == CallState::Incoming;
    // An incoming call from +123 reads "+CLCC: 1,1,4,0,0,"+123",<type>", where the type comes from
    // AtText::number_type.
    int state = current.state == CallState::Active ? 0 : incoming ? 4
                                                                  : 2;
    return at_ok({ "+CLCC: 1," + std::string(incoming ? "1," : "0,") + std::to_string(state) + ",0,0," + AtText::quoted(to_utf8(current.number)) + ","
        + std::to_string(AtText::number_type(current.number)) });
}

AtResult hang_up_call(const AtCall& call, AtContext& context)
{
    // Apart from its test form, AT+CHUP ends a call just as ATH does.
    if (call.form == AtCall::Form::Test)
        return at_ok();
    return hang_up(call, context);
}

AtResult tones(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+VTS: (0-9,#,*,A-D)" });
    auto arguments = AtText::split_arguments(call.arguments);
    if (call.form != AtCall::Form::Set || !arguments || arguments->empty())
        return at_error();
    std::u16string digits;
    // All arguments join into one digit string: AT+VTS=1,2,3 sends "123".
    for (auto& argument : *arguments)
        digits += to_utf16(argument.text);
    // BadValue from the host reads as an invalid dial string, and any other failure as not
    // allowed.
    switch (context.host.send_tones(digits)) {
    case PhoneError::None:
        return at_ok();
    case PhoneError::BadValue:
        return cme_error(cme::invalid_dial_string);
    default:
        return cme_error(cme::operation_not_allowed);
    }
}

// 27.007's protocol mode: OBEX, version 1.2.
AtResult protocol(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CPROT: 0,(\"1.2\")" });
    auto arguments = AtText::split_arguments(call.arguments);
    auto proto = call.form == AtCall::Form::Set && arguments && !arguments->empty() ? AtText::number_of(arguments->front()) : std::nullopt;
    // A missing or unreadable protocol compares unequal to 0, so the action and read forms are
    // refused. Only a set form whose first argument is 0 switches to OBEX, ending with CONNECT.
    if (proto != 0)
        return cme_error(cme::operation_not_supported);
    context.enter_obex = true;
    return { AtFinal::Connect, 0, {} };
}

// Sharp's switch of the link to OBEX data mode; the newer handsets switch without a word.
AtResult sharp_link(const AtCall& call, AtContext& context)
{
    if (call.form != AtCall::Form::Action)
        return at_error();
    context.enter_obex = true;
    auto model = SharpModel::of(context.host.data());
    // A newer-generation model switches silently: run then writes nothing at all, not even OK.
    context.silent = model && model->newer_generation();
    return at_ok();
}

// Rows are searched in order, and the first whose maker fits wins; a name not listed here gives
// ERROR.
const Command commands[] {
    { "A", answer },
    { "D", dial },
    { "E", [](const AtCall& call, AtContext& context) { return basic_flag(call, context.settings.echo); } },
    { "H", hang_up },
    { "I", [](const AtCall&, AtContext& context) {
         auto& data = context.host.data();
         // ATI gives the modem's identity string, or maker and model joined by a space when there
         // is none.
         auto identity = data.modem.identity.empty() ? maker_text(data) + u" " + model_text(data) : data.modem.identity;
         return at_ok({ to_utf8(identity) });
     } },
    { "L", [](const AtCall&, AtContext&) { return at_ok(); } },
    { "M", [](const AtCall&, AtContext&) { return at_ok(); } },
    { "Q", [](const AtCall& call, AtContext& context) { return basic_flag(call, context.settings.quiet); } },
    { "S", s_register },
    { "V", [](const AtCall& call, AtContext& context) { return basic_flag(call, context.settings.verbose); } },
    { "X", [](const AtCall&, AtContext&) { return at_ok(); } },
    { "Z", reset },
    { "&F", reset },
    { "&C", [](const AtCall&, AtContext&) { return at_ok(); } },
    { "&D", [](const AtCall&, AtContext&) { return at_ok(); } },
    { "+CGMI", [](const AtCall& call, AtContext& context) { return identity_text(call, maker_text(context.host.data())); } },
    { "+GMI", [](const AtCall& call, AtContext& context) { return identity_text(call, maker_text(context.host.data())); } },
    { "+CGMM", [](const AtCall& call, AtContext& context) { return identity_text(call, model_text(context.host.data())); } },
    { "+GMM", [](const AtCall& call, AtContext& context) { return identity_text(call, model_text(context.host.data())); } },
    { "+CGMR", [](const AtCall& call, AtContext& context) {
         auto& revision = context.host.data().modem.revision;
         // A phone with no revision set reports "1.0".
         return identity_text(call, revision.empty() ? u"1.0" : revision);
     } },
    { "+GMR", [](const AtCall& call, AtContext& context) {
         auto& revision = context.host.data().modem.revision;
         return identity_text(call, revision.empty() ? u"1.0" : revision);
     } },
    { "+CGSN", [](const AtCall& call, AtContext& context) { return identity_text(call, context.host.data().identity.imei); } },
    { "+GSN", [](const AtCall& call, AtContext& context) { return identity_text(call, context.host.data().identity.imei); } },
    { "+CMEE", [](const AtCall& call, AtContext& context) { return small_setting(call, context.settings.error_mode, 2, "+CMEE: "); } },
    { "+CSCS", charset },
    { "+CCLK", clock },
    { "+CFUN", functionality },
    { "+CREG", registration },
    { "+COPS", operator_selection },
    { "+CSQ", signal_quality },
    { "+CBC", battery },
    { "+CPAS", activity },
    { "+CLIP", caller_id },
    { "+CCWA", call_waiting },
    { "+CLCC", current_calls },
    { "+CHUP", hang_up_call },
    { "+VTS", tones },
    { "+CPBS", AtPhonebook::select },
    { "+CPBR", AtPhonebook::read },
    { "+CPBF", AtPhonebook::find },
    { "+CPBW", AtPhonebook::write },
    { "+CMGF", AtMessages::format },
    { "+CSCA", AtMessages::service_centre },
    { "+CPMS", AtMessages::storage },
    { "+CNMI", AtMessages::indications },
    { "+CMGL", AtMessages::list },
    { "+CMGR", AtMessages::read },
    { "+CMGD", AtMessages::remove },
    { "+CMGW", AtMessages::write },
    { "+CMGS", AtMessages::send },
    { "+CPROT", protocol },
    { "+XLNK", sharp_link, u"SHARP" },
};

// +XLNK is found only on phones whose identity maker is "SHARP" in any case; on other phones it is
// an unknown command.
const Command* find_command(std::string_view name, const PhoneData& data)
{
    for (auto& command : commands) {
        if (command.name == name && (!command.maker || equals_ignoring_case(data.identity.maker, command.maker)))
            return &command;
    }
    return nullptr;
}

// The command line after "AT", split into its commands (V.250: basic commands follow one another,
// extended ones end at a semicolon; D takes the rest of the line). Spaces outside quotes do not
// count, and case does not either.
std::optional<std::vector<AtCall>> parse_line(std::string_view text)
{
    // "E0V1+CMEE=2;+CSCS?", for example, gives E set to "0", V set to "1", +CMEE set to "2" and
    // +CSCS read.
    std::vector<AtCall> calls;
    size_t at = 0;
    auto skip_spaces = [&] {
        while (at < text.size() && text[at] == ' ')
            ++at;
    };
    // Each pass skips spaces and reads one command from the current position.
    while (skip_spaces(), at < text.size()) {
        AtCall call;
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
        // Extended names start with one of these marks and run over letters, digits and the
        // punctuation V.250 allows in names.
        if (c == '+' || c == '*' || c == '^' || c == '$' || c == '%') {
            size_t start = at++;
            while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || (text[at] && std::strchr("!%-./:_", text[at]))))
                ++at;
            call.name = AtText::upper(text.substr(start, at - start));
            size_t end = at;
            bool in_quotes = false;
            // The arguments end at the first semicolon outside quotes, so AT+CPBW=1,"a;b" keeps
            // "a;b" whole.
            while (end < text.size() && (in_quotes || text[end] != ';')) {
                if (text[end] == '"')
                    in_quotes = !in_quotes;
                ++end;
            }
            // What follows the name, without the spaces outside quotes.
            std::string rest;
            in_quotes = false;
            for (char r : text.substr(at, end - at)) {
                if (r == '"')
                    in_quotes = !in_quotes;
                if (in_quotes || r != ' ')
                    rest += r;
            }
            // Anything after the name other than ?, =? or =value makes the whole line invalid.
            if (rest == "?")
                call.form = AtCall::Form::Read;
            else if (rest == "=?")
                call.form = AtCall::Form::Test;
            else if (!rest.empty() && rest[0] == '=')
                call.form = AtCall::Form::Set, call.arguments = rest.substr(1);
            else if (!rest.empty())
                return std::nullopt;
            // Steps over the ending semicolon, when there is one.
            at = end < text.size() ? end + 1 : end;
        } else if (c == 'D') {
            call.name = "D";
            call.form = AtCall::Form::Set;
            // D takes the rest of the line as its argument, semicolon included, so nothing after
            // it runs.
            call.arguments = std::string(text.substr(at + 1));
            at = text.size();
        } else if (c == 'S') {
            // Sn? or Sn=v
            size_t start = ++at;
            // S collects digits, '=' and '?': "S0=2" gives the arguments "0=2", and a bare S is
            // rejected.
            while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '=' || text[at] == '?'))
                ++at;
            call.name = "S";
            call.form = AtCall::Form::Set;
            call.arguments = std::string(text.substr(start, at - start));
            if (call.arguments.empty())
                return std::nullopt;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '&') {
            size_t start = at;
            // An '&' command's name is two characters long, and a trailing '&' is rejected. Digits
            // after the name become its argument: "E0" is E set to "0", while "E" alone is an
            // action.
            at += c == '&' ? 2 : 1;
            if (at > text.size())
                return std::nullopt;
            call.name = AtText::upper(text.substr(start, at - start));
            size_t digits = at;
            while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
                ++at;
            call.form = at > digits ? AtCall::Form::Set : AtCall::Form::Action;
            call.arguments = std::string(text.substr(digits, at - digits));
        } else if (c == ';') {
            // A lone semicolon between basic commands is skipped.
            ++at;
            continue;
        } else {
            return std::nullopt;
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

std::string format_result(const AtResult& result, const AtSettings& settings)
{
    std::string text;
    // Information text between CR LF pairs, or, without verbose codes, each line ended by CR LF.
    if (!result.lines.empty()) {
        // In verbose mode, "+CSQ: 18,99" followed by OK is written as "\r\n+CSQ:
        // 18,99\r\n\r\nOK\r\n"; in numeric mode it becomes "+CSQ: 18,99\r\n0\r".
        if (settings.verbose) {
            text += "\r\n";
            for (size_t i = 0; i < result.lines.size(); ++i)
                text += result.lines[i] + "\r\n";
        } else {
            for (auto& line : result.lines)
                text += line + "\r\n";
        }
    }
    // ATQ1 drops every final code except the message prompt, which still has to appear for the PDU
    // to follow.
    if (settings.quiet && result.final != AtFinal::Prompt)
        return text;
    std::string code;
    int number = 0;
    switch (result.final) {
    case AtFinal::Ok:
        code = "OK";
        number = 0;
        break;
    case AtFinal::Connect:
        code = "CONNECT";
        number = 1;
        break;
    case AtFinal::NoCarrier:
        code = "NO CARRIER";
        number = 3;
        break;
    case AtFinal::Error:
        code = "ERROR";
        number = 4;
        break;
    case AtFinal::CmeError:
        // Error mode 0 hides the extended code behind a plain ERROR; mode 1 gives its number and
        // mode 2 its text.
        if (settings.error_mode == 0) {
            code = "ERROR";
            number = 4;
        } else {
            code = "+CME ERROR: " + (settings.error_mode == 1 ? std::to_string(result.code) : std::string(cme_text(result.code)));
            number = -1;
        }
        break;
    case AtFinal::CmsError:
        // CMS errors show even in mode 0, as a number; mode 2 gives the text.
        code = "+CMS ERROR: " + (settings.error_mode == 2 ? std::string(cms_text(result.code)) : std::to_string(result.code));
        number = -1;
        break;
    case AtFinal::Prompt:
        return text + "\r\n> ";
    }
    // Extended errors carry number -1 and always take the verbose form, since they have no numeric
    // code.
    if (settings.verbose || number < 0)
        return text + "\r\n" + code + "\r\n";
    return text + std::to_string(number) + "\r";
}

} // namespace

AtSettings AtCommands::initial_settings(const PhoneData& data)
{
    AtSettings settings;
    // The first character set the phone offers, or IRA when it lists none.
    settings.charset = data.charsets.empty() ? "IRA" : data.charsets.front();
    return settings;
}

std::optional<AtCommands::Answer> AtCommands::run(std::string_view line, AtSettings& settings, PhoneLinkHost& host)
{
    // Characters before "AT" do not count; a line without it is no command.
    size_t start = 0;
    // Finds "AT" in either case anywhere in the line, so "xxat+csq" runs +CSQ.
    while (start + 1 < line.size() && !(std::toupper(static_cast<unsigned char>(line[start])) == 'A' && std::toupper(static_cast<unsigned char>(line[start + 1])) == 'T'))
        ++start;
    if (start + 1 >= line.size())
        return std::nullopt;
    AtContext context { settings, host, std::nullopt, false, false };
    AtResult total = at_ok();
    auto calls = parse_line(line.substr(start + 2));
    // A line that does not parse runs none of its commands and answers ERROR.
    if (!calls)
        total = at_error();
    // Commands run in order against the shared context. Their information lines add up, and the
    // final code is that of the last command run. The first command not ending OK stops the rest,
    // but whatever earlier commands changed stays changed. An empty line after AT answers OK.
    for (auto& call : calls ? *calls : std::vector<AtCall> {}) {
        auto* command = find_command(call.name, host.data());
        AtResult result = command ? command->handler(call, context) : at_error();
        total.lines.insert(total.lines.end(), result.lines.begin(), result.lines.end());
        total.final = result.final;
        total.code = result.code;
        if (result.final != AtFinal::Ok)
            break;
    }
    // A silent switch answers nothing and drops any pending PDU; the Answer's last field tells the
    // caller so.
    if (context.silent)
        return Answer { {}, std::nullopt, context.enter_obex, true };
    // Formatting reads context.settings, which refers to the caller's settings, so ATV0 earlier in
    // the same line already makes this answer numeric.
    Answer answer { format_result(total, context.settings), context.pending, context.enter_obex };
    return answer;
}

std::string AtCommands::finish_pdu(std::string_view hex, const PendingPdu& pending, AtSettings& settings, PhoneLinkHost& host)
{
    // The stored PDU's outcome is formatted with the same settings as any command's result.
    return format_result(AtMessages::store_pdu(hex, pending, host), settings);
}

std::string AtCommands::final_ok(const AtSettings& settings)
{
    return format_result(at_ok(), settings);
}

std::string AtCommands::final_error(const AtSettings& settings)
{
    return format_result(at_error(), settings);
}

std::string AtCommands::ring(const AtSettings& settings, std::u16string_view number)
{
    // RING is the code for an incoming call: verbose "RING", numeric 2.
    std::string text = settings.verbose ? "\r\nRING\r\n" : "2\r";
    // With caller ID on, a +CLIP line follows each RING, in the verbose layout even when codes are
    // numeric.
    if (settings.caller_id)
        text += "\r\n+CLIP: " + AtText::quoted(to_utf8(number)) + "," + std::to_string(AtText::number_type(number)) + "\r\n";
    return text;
}

std::optional<std::string> AtCommands::new_message(const AtSettings& settings, int index)
{
    // Only indication mode 1 reports a new message, as stored in ME at that index; other modes
    // give nothing.
    if (settings.new_message_indication != 1)
        return std::nullopt;
    return "\r\n+CMTI: \"ME\"," + std::to_string(index) + "\r\n";
}

} // namespace kivo
