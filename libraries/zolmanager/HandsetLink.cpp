#include "libraries/zolmanager/HandsetLink.h"

#include "libraries/obex/ObexPacket.h"
#include "libraries/zolmanager/ReplyCollector.h"
#include "libraries/zolmanager/ZolRecord.h"
#include "platform/bluetooth/BluetoothPeers.h"
#include "platform/include/kernel/WideText.h"
#include "platform/kernel/Device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kivo {

namespace {

std::string word_of(const ReplyTableEntry& entry, bool obex)
{
    if (!obex)
        return std::string(entry.type, strnlen(entry.type, sizeof(entry.type)));
    char code[4];
    std::snprintf(code, sizeof(code), "%02X", static_cast<uint8_t>(entry.type[0]));
    return code;
}

} // namespace

HandsetLink::HandsetLink(Device& device, ZolRecord& record)
    : m_device(device)
    , m_record(record)
{
}

void HandsetLink::attach(std::optional<PhoneAddress> phone)
{
    std::lock_guard guard(m_mutex);
    m_phone = phone;
    m_pending.clear();
    ++m_changes;
    m_changed.notify_all();
}

void HandsetLink::register_incoming(ReplyHandlerFn call, ReplyHandlerFn sms)
{
    std::lock_guard guard(m_mutex);
    m_incoming_call = call;
    m_incoming_sms = sms;
}

void HandsetLink::wake()
{
    std::lock_guard guard(m_mutex);
    ++m_changes;
    m_changed.notify_all();
}

BluetoothPeers& HandsetLink::phones() const
{
    return bluetooth_peers(m_device);
}

bool HandsetLink::linked() const
{
    std::optional<PhoneAddress> phone;
    {
        std::lock_guard guard(m_mutex);
        phone = m_phone;
    }
    return phone && phones().connected_phone() == phone;
}

int HandsetLink::send(const BYTE* data, int length, int type, int timeout, int flag, const ReplyTable* table, ReplyHandlerFn handler)
{
    bool obex = type != FRAME_AT;
    std::vector<std::string> words;
    int count = table ? std::clamp(table->count, 0, REPLY_TABLE_MAX) : 0;
    for (int i = 0; i < count; ++i)
        words.push_back(word_of(table->entries[i], obex));
    std::vector<uint8_t> bytes;
    bool too_long = false;
    bool has_data = data && length > 0;
    if (obex) {
        // The operation and the packet's length go in front of the headers, also when there are
        // none (a bare DISCONNECT, an empty GET); the length has 16 bits, so a longer frame cannot
        // go.
        auto packet = ObexPacket::frame(static_cast<uint8_t>(type), has_data ? std::span<const uint8_t> { data, static_cast<size_t>(length) } : std::span<const uint8_t> {});
        too_long = !packet;
        bytes = packet.value_or(std::vector<uint8_t> {});
    } else if (has_data) {
        // Sharp counts the zero after "AT+XLNK\r"; it does not go on the link.
        size_t text = static_cast<size_t>(length) - (data[length - 1] == 0 ? 1 : 0);
        bytes.assign(data, data + text);
    }
    uint64_t sequence = m_record.begin_frame({ 0, 0, type, timeout, flag, bytes, words, {}, std::nullopt, 0, 0 });
    auto finish = [&](std::vector<uint8_t> reply, int result) {
        m_record.end_frame(sequence, std::move(reply), result);
        return result;
    };
    if (too_long)
        return finish({}, DRV_BAD_ARGUMENT);
    bool ending = false;
    {
        // One send at a time on a link. A wait fails only for a thread being ended, which sends
        // nothing more.
        std::unique_lock guard(m_mutex);
        ending = !m_changed.wait(guard, std::nullopt, [&] { return !m_sending; });
        if (!ending)
            m_sending = true;
    }
    if (ending)
        return finish({}, DRV_TIMEOUT);
    auto done_sending = [&] {
        std::lock_guard guard(m_mutex);
        m_sending = false;
        m_changed.notify_all();
    };
    if (!linked()) {
        done_sending();
        return finish({}, DRV_TIMEOUT);
    }
    // What came before the request is no part of its reply: indications go to their handlers, the
    // rest (a late answer to an earlier request) is dropped.
    auto early = phones().link_read();
    std::string before;
    {
        std::lock_guard guard(m_mutex);
        m_pending.insert(m_pending.end(), early.begin(), early.end());
        before.assign(m_pending.begin(), m_pending.end());
        m_pending.clear();
    }
    if (!before.empty())
        dispatch_unsolicited(std::move(before));
    // Only an AT frame without bytes is the empty frame; with flag 1 it is a break.
    if (!bytes.empty())
        phones().link_write(bytes);
    else if (!obex && flag == 1)
        phones().link_break();
    // Written, and no reply wanted.
    if (timeout <= 0 && !table) {
        done_sending();
        return finish({}, DRV_OK);
    }
    std::vector<std::string> further(words.size() > 1 && !obex ? words.begin() + 1 : words.end(), words.end());
    uint64_t deadline = m_device.clock().now_ms() + static_cast<uint64_t>(std::max(timeout, 0)) * 1000;
    std::optional<std::vector<uint8_t>> reply;
    for (;;) {
        auto output = phones().link_read();
        uint64_t seen;
        {
            std::lock_guard guard(m_mutex);
            m_pending.insert(m_pending.end(), output.begin(), output.end());
            std::optional<size_t> whole = obex ? ReplyCollector::obex_reply_length(m_pending)
                                               : ReplyCollector::at_reply_length({ reinterpret_cast<const char*>(m_pending.data()), m_pending.size() }, further);
            if (whole) {
                reply.emplace(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(*whole));
                m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(*whole));
                break;
            }
            seen = m_changes;
        }
        uint64_t now = m_device.clock().now_ms();
        if (!linked() || now >= deadline)
            break;
        uint64_t wake_at = std::min(deadline, phones().link_next_output().value_or(deadline));
        std::unique_lock guard(m_mutex);
        // A thread being ended waits no more (its waits fail at once while its end is deferred,
        // and the virtual clock would never reach the deadline).
        if (m_changes == seen && wake_at > now && m_changed.wait(guard, wake_at) == SimCondition::Wake::Failed)
            break;
    }
    done_sending();
    if (!reply)
        return finish({}, DRV_TIMEOUT);
    uint8_t code = obex ? (*reply)[0] : 0;
    int result = hand_over(*reply, type, code, sequence, handler);
    if (!obex) {
        // An indication inside the reply went to the handler with it, and goes to the incoming
        // handlers too, so that none is lost.
        std::string text;
        for (auto line : ReplyCollector::lines({ reinterpret_cast<const char*>(reply->data()), reply->size() })) {
            if (ReplyCollector::unsolicited_kind(line) != ReplyCollector::Unsolicited::None)
                text += "\r\n" + std::string(line) + "\r\n";
        }
        if (!text.empty())
            dispatch_unsolicited(std::move(text));
    }
    return finish(std::move(*reply), result);
}

int HandsetLink::hand_over(std::vector<uint8_t> reply, int type, uint8_t code, uint64_t sequence, ReplyHandlerFn handler)
{
    if (!handler)
        return DRV_OK;
    // An OBEX handler gets what follows the response's head; the buffer lives for the handler only.
    size_t skip = type == FRAME_AT ? 0 : std::min<size_t>(3, reply.size());
    std::vector<uint8_t> body(reply.begin() + static_cast<ptrdiff_t>(skip), reply.end());
    ReplyMessage message {};
    message.length = static_cast<int32_t>(body.size());
    message.frameType = type;
    message.type = code;
    message.sequence = static_cast<int32_t>(sequence);
    ScopedBlockToken buffer(body.empty() ? nullptr : body.data(), body.size());
    message.buffer = buffer.token();
    return handler(message);
}

void HandsetLink::drain_unsolicited()
{
    std::string text;
    {
        std::lock_guard guard(m_mutex);
        if (m_sending)
            return;
        auto output = phones().link_read();
        m_pending.insert(m_pending.end(), output.begin(), output.end());
        // Whole lines only; a part of one waits for the rest.
        auto end = std::find_if(m_pending.rbegin(), m_pending.rend(), [](uint8_t byte) { return byte == '\r' || byte == '\n'; });
        size_t whole = static_cast<size_t>(m_pending.rend() - end);
        text.assign(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(whole));
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(whole));
    }
    if (!text.empty())
        dispatch_unsolicited(std::move(text));
}

void HandsetLink::dispatch_unsolicited(std::string text)
{
    // A ring with its caller goes to the incoming-call handler, a new message's place to the
    // incoming-message handler; the rest is the phone's talk that nobody asked for.
    std::string call;
    std::string sms;
    for (auto line : ReplyCollector::lines(text)) {
        auto kind = ReplyCollector::unsolicited_kind(line);
        if (kind == ReplyCollector::Unsolicited::Call)
            call += "\r\n" + std::string(line) + "\r\n";
        else if (kind == ReplyCollector::Unsolicited::Sms)
            sms += "\r\n" + std::string(line) + "\r\n";
    }
    ReplyHandlerFn call_handler;
    ReplyHandlerFn sms_handler;
    {
        std::lock_guard guard(m_mutex);
        call_handler = m_incoming_call;
        sms_handler = m_incoming_sms;
    }
    auto deliver = [&](const std::string& indication, ReplyHandlerFn handler, const char* name) {
        if (indication.empty())
            return;
        std::string shown = to_utf8(to_utf16(indication));
        std::erase_if(shown, [](char c) { return c == '\r'; });
        std::replace(shown.begin(), shown.end(), '\n', ' ');
        if (!handler) {
            m_device.write_debug(to_utf16("zol: no handler for" + shown + "\r\n"));
            return;
        }
        m_record.record_callback(name, shown, hand_over({ indication.begin(), indication.end() }, FRAME_AT, 0, 0, handler));
    };
    deliver(call, call_handler, "IncomingCallHandler");
    deliver(sms, sms_handler, "IncomingSmsHandler");
}

} // namespace kivo
