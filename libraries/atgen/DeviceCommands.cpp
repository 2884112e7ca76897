// The session, the phone's identity, clock, network, signal, battery and activity, and the
// indications of incoming calls and messages.

#include "libraries/atgen/AtSession.h"
#include "libraries/atgen/ReplyText.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <cstdio>

using namespace kivo::atgen;

namespace {

// Commands whose answer is a line of information text (V.250 +GMI and the like).
int read_information(const char* command, char* text, SendFrameFn send)
{
    // The text is cleared first, so any failure leaves it empty.
    text[0] = 0;
    AtSession& session = AtSession::current();
    int result = session.command(send, command, AT_TIMEOUT_QUERY);
    if (result != DRV_OK)
        return result;
    auto information = information_text(session.m_reply, command);
    if (!information)
        return DRV_UNKNOWN;
    // Some phones answer in the form of a response ("+CGMM: GXT300").
    std::string value(*information);
    // The name is the command without its "AT": "AT+CGMM" gives "+CGMM", and "ATI" gives "I".
    std::string_view name = std::string_view(command).substr(2);
    // A reply of "+CGMM: GXT300" matches the name followed by a colon. The text after the colon is
    // split into parameters, and the first one, unquoted, becomes "GXT300". A plain "GXT300" is
    // kept as it came.
    if (value.starts_with(name) && value.size() > name.size() && value[name.size()] == ':')
        value = unquote(parameters(std::string_view(value).substr(name.size() + 1)).front());
    copy_text(text, AT_TEXT_ROOM, value);
    return DRV_OK;
}

// Reads "+NAME: a,b,..." of a query; answers the parameters or the failure.
int query(const char* command, std::string_view prefix, std::vector<std::string>& values, SendFrameFn send, int timeout = AT_TIMEOUT_QUERY)
{
    // The values are only written on success. A reply without a line of the prefix answers
    // DRV_UNKNOWN even though the command itself succeeded.
    AtSession& session = AtSession::current();
    int result = session.command(send, command, timeout);
    if (result != DRV_OK)
        return result;
    auto line = response(session.m_reply, prefix);
    if (!line)
        return DRV_UNKNOWN;
    values = parameters(*line);
    return DRV_OK;
}

} // namespace

// The phone record and the status callback are the interface's; the engine needs neither.
int ATGEN_Initialise(PhoneInfoRecord*, StatusCallbackFn, SendFrameFn send, int log)
{
    AtSession& session = AtSession::current();
    // The reset comes first, so the charset, memory, range and cached entries of an earlier
    // connection are forgotten before the first command.
    session.reset();
    session.m_log = log;
    // A plain "AT" tests that the phone answers at all; its failure ends initialisation with that
    // result.
    int result = session.command(send, "AT", AT_TIMEOUT_QUERY);
    if (result != DRV_OK)
        return result;
    // Numbered error codes; a phone that lacks +CMEE answers plain ERROR, which is fine too.
    session.command(send, "AT+CMEE=1", AT_TIMEOUT_QUERY);
    smprintf(log, "AT engine ready\n");
    return DRV_OK;
}

int ATGEN_Terminate(SendFrameFn, int log)
{
    // Terminating sends nothing to the phone; it only forgets the session's state.
    AtSession::current().reset();
    smprintf(log, "AT engine closed\n");
    return DRV_OK;
}

int ATGEN_EnableIncomingCall(int enable, SendFrameFn send, int)
{
    // With +CLIP on, the phone gives the caller's number, which ATGEN_ReplyIncomingCall takes from
    // the "+CLIP:" line.
    return AtSession::current().command(send, enable ? "AT+CLIP=1" : "AT+CLIP=0", AT_TIMEOUT_QUERY);
}

int ATGEN_EnableIncomingSMS(int enable, SendFrameFn send, int)
{
    // New messages are stored and announced with +CMTI.
    return AtSession::current().command(send, enable ? "AT+CNMI=2,1,0,0,0" : "AT+CNMI=0,0,0,0,0", AT_TIMEOUT_QUERY);
}

int ATGEN_SetIncomingCallBack(int calls, int messages, int)
{
    AtSession& session = AtSession::current();
    // These flags change no phone setting. Only the two indication handlers read them, and while a
    // flag is clear its handler accepts the indication without recording it.
    session.m_takeCalls = calls != 0;
    session.m_takeMessages = messages != 0;
    return DRV_OK;
}

int ATGEN_GetManufacturer(char* text, SendFrameFn send, int)
{
    return read_information("AT+CGMI", text, send);
}

int ATGEN_GetModel(char* text, SendFrameFn send, int)
{
    return read_information("AT+CGMM", text, send);
}

int ATGEN_GetModel2(char* text, SendFrameFn send, int)
{
    return read_information("ATI", text, send);
}

int ATGEN_GetFirmware(char* text, SendFrameFn send, int)
{
    return read_information("AT+CGMR", text, send);
}

int ATGEN_GetIMEI(char* text, SendFrameFn send, int)
{
    return read_information("AT+CGSN", text, send);
}

int ATGEN_GetDateTime(PhoneDateTime* date, SendFrameFn send, int)
{
    std::vector<std::string> values;
    int result = query("AT+CCLK?", "+CCLK:", values, send);
    if (result != DRV_OK)
        return result;
    // "yy/MM/dd,hh:mm:ss±zz", the zone in quarters of an hour.
    std::string text = unquote(values.size() >= 2 ? values[0] + "," + values[1] : values[0]);
    // The text above joins the first two parameters, because the comma between date and time also
    // splits parameters.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zone = 0;
    char sign = '+';
    // sscanf counts the fields it filled: 6 when the phone gives no zone, 8 with one. A time of
    // "12:30:00-08" gives sign '-' and zone 8, stored as -8 quarters. A count of 7 keeps zone 0.
    int read = std::sscanf(text.c_str(), "%d/%d/%d,%d:%d:%d%c%d", &year, &month, &day, &hour, &minute, &second, &sign, &zone);
    // The two-digit year is taken as 2000 plus it, so years 0 to 99 become 2000 to 2099.
    if (read < 6 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0
        || second > 59 || year < 0 || year > 99)
        return DRV_UNKNOWN;
    *date = PhoneDateTime { read == 8 ? (sign == '-' ? -zone : zone) : 0, second, minute, hour, day, month, 2000 + year };
    return DRV_OK;
}

int ATGEN_SetDateTime(const PhoneDateTime* date, SendFrameFn send, int)
{
    // Only years 2000 to 2099 are accepted because the command carries two year digits. The zone
    // may be up to 96 quarters either way, which is 24 hours.
    if (date->year < 2000 || date->year > 2099 || date->month < 1 || date->month > 12 || date->day < 1 || date->day > 31 || date->hour < 0
        || date->hour > 23 || date->minute < 0 || date->minute > 59 || date->second < 0 || date->second > 59 || date->zone < -96
        || date->zone > 96)
        return DRV_BAD_ARGUMENT;
    char command[64];
    // A zone of -20 is written "-20" and a zone of 8 is written "+08"; the whole command fits the
    // 64-byte buffer.
    std::snprintf(command, sizeof(command), "AT+CCLK=\"%02d/%02d/%02d,%02d:%02d:%02d%c%02d\"", date->year % 100, date->month, date->day,
        date->hour, date->minute, date->second, date->zone < 0 ? '-' : '+', std::abs(date->zone));
    return AtSession::current().command(send, command, AT_TIMEOUT_QUERY);
}

int ATGEN_Reset(int, SendFrameFn send, int)
{
    // Full functionality after a reset of the phone.
    return AtSession::current().command(send, "AT+CFUN=1,1", AT_TIMEOUT_CALL);
}

int ATGEN_GetNetworkInfo(NetworkInfoRecord* network, SendFrameFn send, int)
{
    *network = {};
    std::vector<std::string> values;
    int result = query("AT+CREG?", "+CREG:", values, send);
    if (result != DRV_OK)
        return result;
    // "<n>,<stat>[,<lac>,<ci>]"
    auto state = values.size() >= 2 ? number(values[1]) : std::nullopt;
    if (!state)
        return DRV_UNKNOWN;
    network->state = *state;
    // The area code and cell come only with four or more parameters; otherwise they stay empty
    // from the cleared record.
    if (values.size() >= 4) {
        copy_text(network->areaCode, unquote(values[2]));
        copy_text(network->cellId, unquote(values[3]));
    }
    // "<mode>[,<format>,<oper>]": no operator when the phone is not registered.
    if (query("AT+COPS?", "+COPS:", values, send) == DRV_OK && values.size() >= 3)
        copy_text(network->operatorName, unquote(values[2]));
    // A failed +COPS? or a short answer only leaves the operator empty; the result stays DRV_OK
    // once +CREG gave a state.
    return DRV_OK;
}

int ATGEN_GetSignalQuality(SignalQualityRecord* signal, SendFrameFn send, int)
{
    std::vector<std::string> values;
    int result = query("AT+CSQ", "+CSQ:", values, send);
    if (result != DRV_OK)
        return result;
    auto rssi = number(values[0]);
    auto ber = values.size() >= 2 ? number(values[1]) : std::nullopt;
    if (!rssi || !ber)
        return DRV_UNKNOWN;
    signal->rssi = *rssi;
    signal->bitError = *ber;
    // A level of 0 to 31 scales by integer division: 15 gives 1500 / 31 = 48, and 31 gives 100.
    // Any other value, such as 99, gives -1.
    signal->percent = *rssi >= 0 && *rssi <= 31 ? *rssi * 100 / 31 : -1;
    return DRV_OK;
}

int ATGEN_GetBatteryCharge(BatteryChargeRecord* battery, SendFrameFn send, int)
{
    std::vector<std::string> values;
    int result = query("AT+CBC", "+CBC:", values, send);
    if (result != DRV_OK)
        return result;
    auto state = number(values[0]);
    auto level = values.size() >= 2 ? number(values[1]) : std::nullopt;
    if (!state || !level)
        return DRV_UNKNOWN;
    battery->state = *state;
    battery->percent = *level;
    return DRV_OK;
}

int ATGEN_GetPhoneActivityStatus(PhoneActivityRecord* activity, SendFrameFn send, int)
{
    std::vector<std::string> values;
    int result = query("AT+CPAS", "+CPAS:", values, send);
    if (result != DRV_OK)
        return result;
    auto status = number(values[0]);
    if (!status)
        return DRV_UNKNOWN;
    activity->status = *status;
    return DRV_OK;
}

int ATGEN_ReplyIncomingCall(ReplyMessage reply)
{
    // Replies of another type are refused, as are texts with neither RING nor +CLIP.
    if (reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    AtSession& session = AtSession::current();
    std::string_view text = ReplyText(reply);
    auto clip = response(text, "+CLIP:");
    bool ring = !responses(text, "RING").empty();
    if (!clip && !ring)
        return DRV_UNKNOWN_RESPONSE;
    // The call is accepted even when calls are not taken, but then nothing is recorded or logged.
    if (!session.m_takeCalls)
        return DRV_OK;
    // A RING without +CLIP keeps the earlier caller, so the log shows the previous number or an
    // empty one.
    if (clip) {
        auto values = parameters(*clip);
        session.m_lastCaller = unquote(values[0]);
    }
    smprintf(session.m_log, "Incoming call %s\n", session.m_lastCaller.c_str());
    return DRV_OK;
}

int ATGEN_ReplyIncomingSMS(ReplyMessage reply)
{
    if (reply.type != 0)
        return DRV_UNKNOWN_RESPONSE;
    AtSession& session = AtSession::current();
    // "+CMTI: <mem>,<index>"
    auto cmti = response(ReplyText(reply), "+CMTI:");
    if (!cmti)
        return DRV_UNKNOWN_RESPONSE;
    auto values = parameters(*cmti);
    auto index = values.size() >= 2 ? number(values[1]) : std::nullopt;
    // A +CMTI line without a numeric index is refused, even when messages are not taken.
    if (!index)
        return DRV_UNKNOWN_RESPONSE;
    if (!session.m_takeMessages)
        return DRV_OK;
    // The store and index are replaced together: "+CMTI: \"SM\",3" leaves "SM" and 3.
    session.m_lastMessageStore = unquote(values[0]);
    session.m_lastMessageIndex = *index;
    smprintf(session.m_log, "Incoming SMS %s %d\n", session.m_lastMessageStore.c_str(), *index);
    return DRV_OK;
}
