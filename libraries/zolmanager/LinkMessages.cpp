/*
 * Sends AT commands over the link's send function and reads a phone's stored messages with them.
 * command runs one command: it points a thread-local at its answer, and keep_reply, the handler
 * the send calls, copies the reply's text there while ATgen classifies the result. read sets PDU
 * mode, lists every message, pairs each +CMGL header with its PDU line in listed, joins the parts
 * through SmsJoin, and turns each joined message into a record with record_of. remove deletes the
 * first part's place, then each further place the record holds.
 */
#include "libraries/zolmanager/LinkMessages.h"

#include "libraries/atgen/ATgen.h"
#include "libraries/atgen/ReplyText.h"
#include "libraries/zolmanager/PhoneDataRecords.h"
#include "platform/bluetooth/PhoneData.h"
#include "platform/include/kernel/WideText.h"

namespace kivo {

namespace {

// The reply of the command under way; the manager's thread sends one command at a time.
thread_local std::string* t_reply = nullptr;

// Runs for each reply the send passes on; text is kept only for a reply of type 0 and only while a
// command has pointed t_reply at its answer.
int keep_reply(ReplyMessage reply)
{
    if (t_reply && reply.type == 0)
        t_reply->assign(ReplyText(reply));
    // Every reply is classified by ATgen, with its one table of +CME and +CMS errors.
    return ATGEN_GenericReply(reply);
}

} // namespace

// The word ends before the first '=' or '?': "AT+CMGD=3" gives "AT+CMGD". A command with neither
// makes find_first_of give npos, so the whole command is the word.
AtAnswer LinkMessages::command(SendFrameFn send, std::string_view command, int timeout)
{
    // The table names the command by its word, up to what it asks or sets.
    std::string word(command.substr(0, command.find_first_of("=?")));
    auto table = MakeAtReplyTable({ word });
    std::string frame = std::string(command) + "\r";
    AtAnswer answer;
    // Set only for the length of the send, so keep_reply fills this answer; a reply after it is
    // cleared is classified but not kept.
    t_reply = &answer.reply;
    answer.result = send(reinterpret_cast<const BYTE*>(frame.data()), static_cast<int>(frame.size()), FRAME_AT, timeout, FRAME_FLAG_AT, 0, &table, keep_reply);
    t_reply = nullptr;
    return answer;
}

std::vector<ListedPdu> LinkMessages::listed(std::string_view reply)
{
    std::vector<ListedPdu> messages;
    auto lines = atgen::reply_lines(reply);
    constexpr std::string_view prefix = "+CMGL:";
    // A header needs a line after it for its PDU, so a header on the last line is dropped.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].starts_with(prefix))
            continue;
        auto values = atgen::parameters(lines[i].substr(prefix.size()));
        auto index = values.size() >= 2 ? atgen::number(values[0]) : std::nullopt;
        auto stat = values.size() >= 2 ? atgen::number(values[1]) : std::nullopt;
        // A header with fewer than two values, a value that is not a number, or index 0 is
        // skipped, and its next line is then read as a possible header; a kept one steps past its
        // PDU line.
        if (index && stat && *index >= 1) {
            messages.push_back({ *index, *stat, std::string(lines[i + 1]) });
            ++i;
        }
    }
    return messages;
}

SmsRecord LinkMessages::record_of(const JoinedSms& message)
{
    PhoneSms sms;
    sms.received = SmsJoin::is_received(message.stat);
    sms.location = message.index;
    sms.number = message.message.address;
    sms.text = message.text();
    if (message.message.time) {
        auto& t = *message.message.time;
        sms.time = { t.year, t.month, t.day, t.hour, t.minute, t.second };
    }
    SmsRecord record = sms_record(sms);
    // A message without a time gets an empty date, whatever sms_record wrote there.
    if (!message.message.time)
        WriteRecordText(record.date, u"");
    size_t more = 0;
    // indexes[0] is the first part, already in location; further places go in one byte each, only
    // when 1 to 255, until the field is full: indexes {4, 7, 300, 9} give moreLocations 7, 9.
    for (size_t i = 1; i < message.indexes.size() && more < sizeof(record.moreLocations); ++i) {
        if (message.indexes[i] >= 1 && message.indexes[i] <= 255)
            record.moreLocations[more++] = static_cast<BYTE>(message.indexes[i]);
    }
    return record;
}

int LinkMessages::read(SendFrameFn send, std::vector<SmsRecord>& records)
{
    records.clear();
    // PDU mode is set first, so that +CMGL=4 takes 4 as "all" and each message comes as a PDU
    // line.
    auto mode = command(send, "AT+CMGF=0");
    if (mode.result != DRV_OK)
        return mode.result;
    auto list = command(send, "AT+CMGL=4");
    if (list.result != DRV_OK)
        return list.result;
    for (auto& message : SmsJoin::join(listed(list.reply)))
        records.push_back(record_of(message));
    return DRV_OK;
}

int LinkMessages::remove(SendFrameFn send, const SmsRecord& record)
{
    if (record.location < 1)
        return DRV_INVALID_LOCATION;
    // A long message goes whole: the place of each of its parts.
    int result = command(send, "AT+CMGD=" + std::to_string(record.location)).result;
    // Stops at the first zero byte, which ends the list of places, or at the first failure, whose
    // code is returned.
    for (size_t i = 0; result == DRV_OK && i < sizeof(record.moreLocations) && record.moreLocations[i]; ++i)
        result = command(send, "AT+CMGD=" + std::to_string(record.moreLocations[i])).result;
    return result;
}

} // namespace kivo
