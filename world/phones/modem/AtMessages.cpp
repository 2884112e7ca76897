/*
 * Serves the 27.005 message commands from the phone's own message list, in PDU mode only. Each
 * listing or read re-encodes every stored message: stored_pdus splits each one into its parts,
 * numbers each part by its location plus its offset, drops parts deleted one by one, and sorts the
 * parts by that index. Writing and sending take two steps. write or send checks the command line
 * and leaves a PendingPdu in the context, which brings the prompt. store_pdu then takes the
 * hexadecimal PDU typed after the prompt and adds the message. Changes to the host's data are
 * followed by data_changed, while +CNMI's values go into the link's settings.
 */
#include "world/phones/modem/AtMessages.h"

#include "libraries/gsm/HexText.h"
#include "libraries/gsm/SmsPdu.h"
#include "platform/include/kernel/WideText.h"
#include "world/phones/data/MessagePlaces.h"
#include "world/phones/modem/AtText.h"

#include <algorithm>

namespace kivo {

namespace {

constexpr int message_store_size = phone_sms_store_size;
// The validity the phone gives the messages it keeps as sent: four days.
constexpr uint8_t relative_validity_four_days = 0xAA;

// The parts of a message as the phone keeps them in PDU mode, by storage index.
struct StoredPdu {
    int index = 0;
    // Points into host.data().messages, so it holds only while nothing is added to or erased from
    // that list.
    PhoneSms* message = nullptr;
    SmsPduMessage pdu;
};

// Gives 27.005's stat value: a received message is 0 while unread and 1 once read, and any message
// not received is 3, so 2 is never given.
int status_of(const PhoneSms& message)
{
    if (!message.received)
        return 3; // stored, sent
    return message.unread ? 0 : 1;
}

std::vector<StoredPdu> stored_pdus(PhoneLinkHost& host)
{
    std::vector<StoredPdu> stored;
    auto& data = host.data();
    for (auto& message : data.messages) {
        SmsPduMessage pdu;
        pdu.type = message.received ? SmsPduMessage::Type::Deliver : SmsPduMessage::Type::Submit;
        pdu.service_centre = data.service_centre;
        pdu.address = message.number;
        if (message.received) {
            auto& time = message.time;
            pdu.time = SmsTimeStamp { time.year, time.month, time.day, time.hour, time.minute, time.second, host.zone_quarters() };
        } else {
            pdu.validity = relative_validity_four_days;
        }
        pdu.text = message.text;
        // Counts every piece, deleted or not, so each part keeps its place: a three-part message
        // at location 4 whose second part was deleted lists as 4 and 6.
        int part = 0;
        for (auto& piece : SmsPdu::split(pdu, message.location)) {
            // A part deleted from its place is gone; the others stay where they are.
            if (!message.part_deleted(part + 1))
                stored.push_back({ AtMessages::message_index(message, part), &message, std::move(piece) });
            ++part;
        }
    }
    // Listings come in index order, whatever order the messages are held in.
    std::sort(stored.begin(), stored.end(), [](auto& a, auto& b) { return a.index < b.index; });
    return stored;
}

std::vector<std::string> pdu_lines(const char* prefix, const StoredPdu& stored, bool with_index)
{
    size_t tpdu_length = 0;
    // The parts are split to fit a PDU each.
    auto bytes = SmsPdu::encode(stored.pdu, &tpdu_length).value();
    // With index 5, a read message and 23 TPDU octets reported by encode, the head is "+CMGL:
    // 5,1,,23"; without the index, a +CMGR head reads "+CMGR: 1,,23".
    std::string head = std::string(prefix) + (with_index ? std::to_string(stored.index) + "," : "") + std::to_string(status_of(*stored.message))
        + ",," + std::to_string(tpdu_length);
    return { head, HexText::encode(bytes) };
}

// The message one of whose parts is stored at the index, and that part's number (from 1).
std::pair<PhoneSms*, int> message_at(PhoneData& data, int index)
{
    for (auto& message : data.messages) {
        // Turns the index into a part number counted from 1: location 4 and index 5 give part 2,
        // found only if the text needs at least two parts and part 2 is not deleted.
        int part = index - message.location + 1;
        if (part >= 1 && part <= sms_parts(message.text) && !message.part_deleted(part))
            return { &message, part };
    }
    return { nullptr, 0 };
}

AtResult enter_pdu(const AtCall& call, AtContext& context, bool send)
{
    if (call.form == AtCall::Form::Test)
        return at_ok();
    auto arguments = AtText::split_arguments(call.arguments);
    if (call.form != AtCall::Form::Set || !arguments || arguments->empty() || arguments->size() > 2)
        return cms_error(cms::invalid_pdu);
    auto length = AtText::number_of(arguments->front());
    // Sending always carries status 2; writing takes the optional second argument as the stat to
    // keep the message under, and it also defaults to 2.
    auto status = !send && arguments->size() == 2 ? AtText::number_of((*arguments)[1]) : std::optional(2);
    // The length counts TPDU octets and is checked again against the PDU itself in store_pdu.
    if (!length || *length < 1 || *length > 175 || !status || *status < 0 || *status > 3)
        return cms_error(cms::invalid_pdu);
    // Only checks that one place is free; store_pdu asks for room for all of the message's parts.
    if (!send && next_sms_location(context.host.data()) == 0)
        return cms_error(cms::memory_full);
    // The pending record carries send, length and status over to store_pdu, together with the
    // Prompt final.
    context.pending = PendingPdu { send, *length, *status };
    return { AtFinal::Prompt, 0, {} };
}

} // namespace

AtResult AtMessages::format(const AtCall& call, AtContext&)
{
    // The phones keep and give messages in PDU mode only.
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ "+CMGF: 0" });
    case AtCall::Form::Test:
        return at_ok({ "+CMGF: (0)" });
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        // A missing, non-numeric or second argument leaves nullopt, which never equals 0 below, so
        // only a single 0 is accepted.
        auto mode = arguments && arguments->size() == 1 ? AtText::number_of(arguments->front()) : std::nullopt;
        if (mode == 0)
            return at_ok();
        return cms_error(cms::operation_not_supported);
    }
    default:
        return at_error();
    }
}

AtResult AtMessages::service_centre(const AtCall& call, AtContext& context)
{
    auto& centre = context.host.data().service_centre;
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ "+CSCA: " + AtText::quoted(to_utf8(centre)) + "," + std::to_string(AtText::number_type(centre)) });
    case AtCall::Form::Test:
        return at_ok();
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        // Only the first argument is used; a type given after it is accepted and ignored.
        if (!arguments || arguments->empty() || arguments->front().text.empty() || arguments->front().text.size() > phone_max_number_chars)
            return cms_error(cms::invalid_pdu);
        centre = to_utf16(arguments->front().text);
        context.host.data_changed();
        return at_ok();
    }
    default:
        return at_error();
    }
}

AtResult AtMessages::storage(const AtCall& call, AtContext& context)
{
    // Every storage is the phone's one message memory.
    auto count = std::to_string(stored_pdus(context.host).size()) + "," + std::to_string(message_store_size);
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ "+CPMS: \"ME\"," + count + ",\"ME\"," + count + ",\"ME\"," + count });
    case AtCall::Form::Test:
        return at_ok({ "+CPMS: (\"ME\",\"SM\",\"MT\"),(\"ME\",\"SM\",\"MT\"),(\"ME\",\"SM\",\"MT\")" });
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        if (!arguments || arguments->empty() || arguments->size() > 3)
            return at_error();
        // Each name is checked without regard to case, but no choice is kept: every storage stays
        // the one memory.
        for (auto& argument : *arguments) {
            auto name = AtText::upper(argument.text);
            if (name != "ME" && name != "SM" && name != "MT")
                return cms_error(cms::operation_not_supported);
        }
        return at_ok({ "+CPMS: " + count + "," + count + "," + count });
    }
    default:
        return at_error();
    }
}

AtResult AtMessages::indications(const AtCall& call, AtContext& context)
{
    auto& settings = context.settings;
    switch (call.form) {
    case AtCall::Form::Read:
        return at_ok({ "+CNMI: " + std::to_string(settings.new_message_mode) + "," + std::to_string(settings.new_message_indication) + ",0,0,0" });
    case AtCall::Form::Test:
        return at_ok({ "+CNMI: (0-2),(0,1),(0),(0),(0,1)" });
    case AtCall::Form::Set: {
        auto arguments = AtText::split_arguments(call.arguments);
        if (!arguments || arguments->empty() || arguments->size() > 5)
            return at_error();
        auto mode = AtText::number_of(arguments->front());
        // A missing or empty second argument counts as 0; arguments three to five are accepted
        // unchecked, and Read always reports them as 0.
        auto indication = arguments->size() > 1 && !(*arguments)[1].text.empty() ? AtText::number_of((*arguments)[1]) : std::optional(0);
        if (!mode || *mode < 0 || *mode > 2 || !indication || *indication < 0 || *indication > 1)
            return cms_error(cms::operation_not_supported);
        settings.new_message_mode = *mode;
        settings.new_message_indication = *indication;
        return at_ok();
    }
    default:
        return at_error();
    }
}

AtResult AtMessages::list(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CMGL: (0-4)" });
    if (call.form != AtCall::Form::Set && call.form != AtCall::Form::Action)
        return at_error();
    int wanted = 0; // received unread, as 27.005 gives without a status
    if (call.form == AtCall::Form::Set) {
        auto arguments = AtText::split_arguments(call.arguments);
        auto status = arguments && arguments->size() == 1 ? AtText::number_of(arguments->front()) : std::nullopt;
        if (!status || *status < 0 || *status > 4)
            return cms_error(cms::operation_not_supported);
        wanted = *status;
    }
    std::vector<std::string> lines;
    std::vector<PhoneSms*> read;
    // The lines are built before unread is cleared, so a first listing still shows status 0.
    for (auto& stored : stored_pdus(context.host)) {
        int status = status_of(*stored.message);
        // Status 4 lists every part.
        if (wanted != 4 && status != wanted)
            continue;
        auto pair = pdu_lines("+CMGL: ", stored, true);
        lines.insert(lines.end(), pair.begin(), pair.end());
        read.push_back(stored.message);
    }
    // Listing a message reads it.
    bool changed = false;
    // A long message appears once per listed part; clearing it again changes nothing, and
    // data_changed runs only if one was unread.
    for (auto* message : read) {
        changed = changed || message->unread;
        message->unread = false;
    }
    if (changed)
        context.host.data_changed();
    return at_ok(std::move(lines));
}

AtResult AtMessages::read(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok();
    auto arguments = AtText::split_arguments(call.arguments);
    // Only the Set form with exactly one numeric argument gives an index; any other form answers
    // the invalid index error.
    auto index = call.form == AtCall::Form::Set && arguments && arguments->size() == 1 ? AtText::number_of(arguments->front()) : std::nullopt;
    if (!index)
        return cms_error(cms::invalid_index);
    for (auto& stored : stored_pdus(context.host)) {
        if (stored.index != *index)
            continue;
        // Built before unread is cleared, so the first read reports status 0.
        auto lines = pdu_lines("+CMGR: ", stored, false);
        if (stored.message->unread) {
            stored.message->unread = false;
            context.host.data_changed();
        }
        return at_ok(std::move(lines));
    }
    return cms_error(cms::invalid_index);
}

AtResult AtMessages::remove(const AtCall& call, AtContext& context)
{
    if (call.form == AtCall::Form::Test)
        return at_ok({ "+CMGD: (1-" + std::to_string(message_store_size) + "),(0-4)" });
    auto arguments = AtText::split_arguments(call.arguments);
    if (call.form != AtCall::Form::Set || !arguments || arguments->empty() || arguments->size() > 2)
        return at_error();
    auto& messages = context.host.data().messages;
    // Without a flag only the indexed place is deleted.
    auto flag = arguments->size() == 2 ? AtText::number_of((*arguments)[1]) : std::optional(0);
    if (!flag || *flag < 0 || *flag > 4)
        return cms_error(cms::operation_not_supported);
    // With a flag the index is ignored, and data_changed runs even if nothing matched.
    if (*flag > 0) {
        // 1 read, 2 read and sent, 3 also unsent, 4 all.
        std::erase_if(messages, [&](const PhoneSms& message) {
            int status = status_of(message);
            // Flag 1 takes read received messages; 2 and 3 also take those kept as sent, and since
            // status 2 is never given, they remove the same messages.
            return *flag == 4 || status == 1 || (*flag >= 2 && status == 3);
        });
        context.host.data_changed();
        return at_ok();
    }
    auto index = AtText::number_of(arguments->front());
    // A non-numeric index is treated as a place with nothing in it.
    auto found = index ? message_at(context.host.data(), *index) : std::pair<PhoneSms*, int> { nullptr, 0 };
    PhoneSms* message = found.first;
    int part = found.second;
    if (!message)
        return cms_error(cms::invalid_index);
    // One place is deleted: a long message's other parts stay in theirs until they are deleted too.
    auto& deleted = message->deleted_parts;
    // upper_bound keeps deleted_parts sorted; message_at refuses deleted parts, so a part is never
    // added twice.
    deleted.insert(std::upper_bound(deleted.begin(), deleted.end(), part), part);
    // Once every part is deleted, the message itself is erased: a two-part message goes when parts
    // 1 and 2 are both in the list.
    if (static_cast<int>(deleted.size()) >= sms_parts(message->text))
        std::erase_if(messages, [&](const PhoneSms& kept) { return &kept == message; });
    context.host.data_changed();
    return at_ok();
}

AtResult AtMessages::write(const AtCall& call, AtContext& context)
{
    return enter_pdu(call, context, false);
}

AtResult AtMessages::send(const AtCall& call, AtContext& context)
{
    return enter_pdu(call, context, true);
}

AtResult AtMessages::store_pdu(std::string_view hex, const PendingPdu& pending, PhoneLinkHost& host)
{
    auto bytes = HexText::decode(hex);
    // The length counts the TPDU, after the service centre's part.
    bool whole = bytes && !bytes->empty() && bytes->size() == (*bytes)[0] + 1u + static_cast<size_t>(pending.length);
    auto message = whole ? SmsPdu::decode(*bytes) : std::nullopt;
    // A message sent or kept as sent is an SMS-SUBMIT; a received one kept is the SMS-DELIVER it
    // came as.
    bool deliver = message && message->type == SmsPduMessage::Type::Deliver;
    // A DELIVER can only be written with status 0 or 1; sending it, or writing it as stored, is
    // refused.
    if (!message || (deliver && (pending.send || pending.status > 1)))
        return cms_error(cms::invalid_pdu);
    auto& data = host.data();
    // The place for all of the message's parts, or 0 when they do not fit.
    int location = next_sms_location(data, sms_parts(message->text));
    if (pending.send) {
        // Sent: the phone numbers it with its own message reference, whatever the PDU held, keeps
        // it among its sent messages while its memory has room, and answers the reference.
        data.message_reference = (data.message_reference + 1) % 256;
        // A full memory does not stop the sending; the message just is not kept.
        if (location)
            data.messages.push_back({ false, location, host.now(), message->address, message->text });
        host.data_changed();
        return at_ok({ "+CMGS: " + std::to_string(data.message_reference) });
    }
    if (!location)
        return cms_error(cms::memory_full);
    PhoneTime time = host.now();
    // A written DELIVER keeps its own timestamp, without its time zone; any other message takes
    // the host's current time.
    if (deliver && message->time)
        time = { message->time->year, message->time->month, message->time->day, message->time->hour, message->time->minute, message->time->second };
    // Status 0 and 1 keep the message as received, with 0 also marking it unread; 2 and 3 keep it
    // as not received, which status_of then reports as 3.
    data.messages.push_back({ pending.status <= 1, location, time, message->address, message->text, pending.status == 0 });
    host.data_changed();
    return at_ok({ "+CMGW: " + std::to_string(location) });
}

// Counts the part from 0 here, while message_at and deleted_parts count from 1, so part 0 of a
// message at location 4 is index 4.
int AtMessages::message_index(const PhoneSms& message, int part)
{
    return message.location + part;
}

} // namespace kivo
