// Messages over the SMS commands of 3GPP TS 27.005 in PDU mode: +CPMS, +CMGR, +CMGL, +CMGD, +CMGW
// and +CMGS, through ATgen's way of sending a command.

#include "libraries/atgen/AtSession.h"
#include "libraries/atgen/ReplyText.h"
#include "libraries/edgekit/Edgekit.h"
#include "libraries/gsm/HexText.h"
#include "libraries/gsm/SmsJoin.h"
#include "libraries/gsm/SmsPdu.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace kivo;
using namespace kivo::atgen;

namespace {

constexpr int timeout_store = 10;
constexpr int timeout_network = 30;
// The character that ends a PDU given after the prompt.
constexpr char end_of_message = 0x1A;

// 27.005 <stat> in PDU mode.
constexpr int stat_received_unread = 0;
constexpr int stat_received_read = 1;
constexpr int stat_stored_sent = 3;

// The messages of the last listing, handed out one by one.
struct Listing {
    std::vector<JoinedSms> messages;
    size_t next = 0;
};
ProcessLocal<Listing> s_listing;

std::string two_digits(int value)
{
    char text[8];
    std::snprintf(text, sizeof(text), "%02d", value);
    return text;
}

// Fills the record in the phone link's form.
void fill_record(SmsRecord& sms, int location, int stat, const SmsPduMessage* message, std::u16string_view text)
{
    sms = SmsRecord {};
    WriteRecordText(sms.number, message->address);
    if (message->time) {
        auto& t = *message->time;
        WriteRecordText(sms.date, to_utf16(std::to_string(t.year) + "-" + two_digits(t.month) + "-" + two_digits(t.day) + " " + two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second)));
    }
    WriteRecordText(sms.text, text);
    sms.location = location;
    bool received = SmsJoin::is_received(stat);
    sms.received = received ? 1 : 0;
    sms.store = received ? 1 : 2;
}

// False when the PDU is none.
bool fill_record(SmsRecord& sms, int location, int stat, std::string_view hex)
{
    auto bytes = HexText::decode(hex);
    auto message = bytes ? SmsPdu::decode(*bytes) : std::nullopt;
    if (!message)
        return false;
    fill_record(sms, location, stat, &*message, message->text);
    return true;
}

// "+CMGR: <stat>,[<alpha>],<length>" or "+CMGL: <index>,<stat>,[<alpha>],<length>", each followed
// by its PDU on the next line.
std::vector<ListedPdu> read_messages(std::string_view reply, std::string_view prefix, bool indexed)
{
    std::vector<ListedPdu> messages;
    auto lines = reply_lines(reply);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].starts_with(prefix))
            continue;
        auto values = parameters(lines[i].substr(prefix.size()));
        auto index = indexed ? number(values[0]) : std::optional(0);
        auto stat = values.size() > (indexed ? 1u : 0u) ? number(values[indexed ? 1 : 0]) : std::nullopt;
        if (index && stat)
            messages.push_back({ *index, *stat, std::string(lines[i + 1]) });
    }
    return messages;
}

// The listed messages as they are handed out, long ones joined; the parts a long one lacks are
// named in the log.
std::vector<JoinedSms> handed_messages(const std::vector<ListedPdu>& listed, int log)
{
    auto handed = SmsJoin::join(listed);
    for (const JoinedSms& message : handed) {
        std::string missing;
        for (int number : message.missing)
            missing += (missing.empty() ? "" : ", ") + std::to_string(number);
        if (!missing.empty())
            smprintf(log, "Long message %d of %d parts lacks part %s\n", message.message.concat_reference, message.message.concat_parts, missing.c_str());
    }
    return handed;
}

// A message's PDU and the length of its TPDU, which the command names.
struct EncodedPdu {
    std::vector<uint8_t> bytes;
    size_t tpdu_length = 0;
};

// A number a message can go to: digits, "*" and "#", twenty at most, after an optional "+".
bool telephone_number(std::u16string_view number)
{
    if (number.starts_with(u'+'))
        number.remove_prefix(1);
    return !number.empty() && number.size() <= SmsPdu::max_address_digits
        && std::all_of(number.begin(), number.end(), [](char16_t c) { return (c >= u'0' && c <= u'9') || c == u'*' || c == u'#'; });
}

// None for a number that is none or a text longer than one message.
std::optional<EncodedPdu> encode(SmsPduMessage message)
{
    if (!telephone_number(message.address))
        return std::nullopt;
    EncodedPdu pdu;
    auto bytes = SmsPdu::encode(message, &pdu.tpdu_length);
    if (!bytes)
        return std::nullopt;
    pdu.bytes = std::move(*bytes);
    return pdu;
}

// Sends a command that the phone answers with its prompt, then the PDU after it.
int send_with_prompt(const std::string& command, const EncodedPdu& pdu, StatusCallbackFn status, int timeout, SendFrameFn send)
{
    AtSession& session = AtSession::current();
    if (status)
        status(1, 1, 1);
    int result = session.command(send, command, timeout_store, { ">" });
    if (status)
        status(0, 1, 1);
    if (classify_reply(session.m_reply).kind != AT_REPLY_PROMPT)
        return result == DRV_OK ? DRV_UNKNOWN_RESPONSE : result;
    std::string body = HexText::encode(pdu.bytes) + end_of_message;
    std::string request = command.substr(0, command.find('=') + 1);
    return session.raw(send, body, request, timeout);
}

std::optional<int> location_index(const SmsRecord& sms)
{
    return sms.location >= 0 ? std::optional(sms.location) : std::nullopt;
}

// The record's date "YYYY-MM-DD hh:mm:ss" as a time stamp of zone 0; none for any other date.
std::optional<SmsTimeStamp> time_of(const SmsRecord& sms)
{
    std::string date = to_utf8(ReadRecordText(sms.date));
    SmsTimeStamp time;
    if (date.size() != 19 || std::sscanf(date.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &time.year, &time.month, &time.day, &time.hour, &time.minute, &time.second) != 6)
        return std::nullopt;
    return time;
}

// The record as the PDU the phone takes: a received message as the SMS-DELIVER it came as, any
// other as an SMS-SUBMIT with no validity period, its reference left to the phone.
SmsPduMessage pdu_message(const SmsRecord& sms, bool received)
{
    SmsPduMessage message;
    message.type = received ? SmsPduMessage::Type::Deliver : SmsPduMessage::Type::Submit;
    message.address = ReadRecordText(sms.number);
    message.text = ReadRecordText(sms.text);
    if (received)
        message.time = time_of(sms);
    return message;
}

} // namespace

int SHARPAT_Initialise(PhoneInfoRecord*, StatusCallbackFn, SendFrameFn send, int log)
{
    s_listing.get() = {};
    int result = AtSession::current().command(send, "AT+CMGF=0", AT_TIMEOUT_QUERY);
    smprintf(log, "Messages in PDU mode: %d\n", result);
    return result;
}

int SHARPAT_GetSMSStatus(SmsStatusRecord* status, SendFrameFn send, int)
{
    AtSession& session = AtSession::current();
    int result = session.command(send, "AT+CPMS?", AT_TIMEOUT_QUERY);
    if (result != DRV_OK)
        return result;
    // "+CPMS: <mem1>,<used1>,<total1>,..."
    auto line = response(session.m_reply, "+CPMS:");
    auto values = line ? parameters(*line) : std::vector<std::string>();
    auto used = values.size() >= 3 ? number(values[1]) : std::nullopt;
    auto total = values.size() >= 3 ? number(values[2]) : std::nullopt;
    if (!used || !total)
        return DRV_UNKNOWN;
    status->used = *used;
    status->total = *total;
    return DRV_OK;
}

int SHARPAT_GetSMS(PhoneInfoRecord*, SmsRecord* sms, int, SendFrameFn send, int)
{
    auto location = location_index(*sms);
    if (!location)
        return DRV_INVALID_LOCATION;
    AtSession& session = AtSession::current();
    int result = session.command(send, "AT+CMGR=" + std::to_string(*location), AT_TIMEOUT_QUERY);
    if (result != DRV_OK)
        return result;
    auto messages = read_messages(session.m_reply, "+CMGR:", false);
    if (messages.empty())
        return DRV_EMPTY;
    return fill_record(*sms, *location, messages.front().stat, messages.front().pdu) ? DRV_OK : DRV_UNKNOWN;
}

int SHARPAT_GetNextSMS(PhoneInfoRecord*, SmsRecord* sms, int start, SendFrameFn send, int log)
{
    Listing& listing = s_listing.get();
    if (start) {
        listing = {};
        AtSession& session = AtSession::current();
        // Every message of the store, read or not, sent or not.
        int result = session.command(send, "AT+CMGL=4", timeout_store);
        if (result != DRV_OK)
            return result;
        listing.messages = handed_messages(read_messages(session.m_reply, "+CMGL:", true), log);
    }
    if (listing.next >= listing.messages.size())
        return DRV_EMPTY;
    const JoinedSms& message = listing.messages[listing.next++];
    fill_record(*sms, message.index, message.stat, &message.message, message.text());
    // The places of its further parts, which its deletion deletes too.
    size_t more = 0;
    for (size_t i = 1; i < message.indexes.size() && more < sizeof(sms->moreLocations); ++i) {
        if (message.indexes[i] > 0 && message.indexes[i] < 256)
            sms->moreLocations[more++] = static_cast<BYTE>(message.indexes[i]);
    }
    return DRV_OK;
}

int SHARPAT_DeleteSMS(PhoneInfoRecord*, SmsRecord* sms, SendFrameFn send, int)
{
    auto location = location_index(*sms);
    if (!location)
        return DRV_INVALID_LOCATION;
    // A long message is deleted whole: the place of each of its parts.
    int result = AtSession::current().command(send, "AT+CMGD=" + std::to_string(*location), timeout_store);
    for (size_t i = 0; result == DRV_OK && i < sizeof(sms->moreLocations) && sms->moreLocations[i]; ++i)
        result = AtSession::current().command(send, "AT+CMGD=" + std::to_string(sms->moreLocations[i]), timeout_store);
    return result;
}

int SHARPAT_AddSMS(PhoneInfoRecord*, SmsRecord* sms, StatusCallbackFn status, SendFrameFn send, int)
{
    bool received = sms->received != 0;
    auto pdu = encode(pdu_message(*sms, received));
    if (!pdu)
        return DRV_BAD_ARGUMENT;
    int stat = received ? stat_received_read : stat_stored_sent;
    int result = send_with_prompt("AT+CMGW=" + std::to_string(pdu->tpdu_length) + "," + std::to_string(stat), *pdu, status, timeout_store, send);
    if (result != DRV_OK)
        return result;
    // "+CMGW: <index>"
    AtSession& session = AtSession::current();
    auto line = response(session.m_reply, "+CMGW:");
    auto index = line ? number(parameters(*line).front()) : std::nullopt;
    if (!index)
        return DRV_UNKNOWN;
    sms->location = *index;
    return DRV_OK;
}

int SHARPAT_SendSMS(SmsRecord* sms, StatusCallbackFn status, SendFrameFn send, int)
{
    auto pdu = encode(pdu_message(*sms, false));
    if (!pdu)
        return DRV_BAD_ARGUMENT;
    return send_with_prompt("AT+CMGS=" + std::to_string(pdu->tpdu_length), *pdu, status, timeout_network, send);
}
