/*
 * Plays the phone's side of a serial link. write routes each incoming byte by state: OBEX packets
 * in data mode, upload data while the LG handset awaits it, message PDU text while a message is
 * pending, and AT command characters otherwise. A finished AT line goes to a scripted reply first,
 * then to the LG handset, then to AtCommands, whose answer may switch to OBEX or leave a message
 * pending. send logs every outgoing chunk and queues it with a due time worked out from latency
 * and bit rate, and take_output and next_output_ms hand out queued bytes once due. A new-message
 * indication that arrives in OBEX mode is held until AT mode returns.
 */
#include "world/phones/PhoneLink.h"

#include "platform/include/kernel/WideText.h"
#include "world/phones/data/SharpModel.h"
#include "world/phones/modem/AtText.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace kivo {

namespace {

constexpr uint8_t backspace = 0x08;

// A scripted answer: its lines each inside CR LF pairs; a line "> " is a prompt, sent as it is.
std::string scripted_answer(std::u16string_view text)
{
    std::string answer;
    std::string utf8 = to_utf8(text);
    std::string_view rest = utf8;
    while (true) {
        size_t end = rest.find('\n');
        auto line = rest.substr(0, end);
        // A bare ">" or "> " becomes the prompt without a closing CR LF. A trailing newline adds
        // an empty line: "OK\n" gives "\r\nOK\r\n\r\n".
        answer += line == "> " || line == ">" ? std::string("\r\n> ") : "\r\n" + std::string(line) + "\r\n";
        if (end == std::string_view::npos)
            return answer;
        rest.remove_prefix(end + 1);
    }
}

bool is_repeat(std::string_view input)
{
    // The repeat is checked after every character, so "A/" or "a/" runs at once, without a CR.
    return input.size() == 2 && std::toupper(static_cast<unsigned char>(input[0])) == 'A' && input[1] == '/';
}

} // namespace

const char* to_string(LinkMode mode)
{
    return mode == LinkMode::Obex ? "obex" : "at";
}

PhoneLink::PhoneLink(const PhoneData& data, uint64_t now_ms)
    : m_settings(AtCommands::initial_settings(data))
    , m_timing(data.link)
    , m_busy_until_ms(now_ms)
{
    if (LgHandset::is_lg(data))
        m_lg = std::make_unique<LgHandset>(LgHandset::profile_of(data));
    auto sharp = SharpModel::of(data);
    // Only a newer-generation Sharp model leaves OBEX on a break alone; every other phone also
    // leaves on a CR.
    m_break_only = sharp && sharp->newer_generation();
}

void PhoneLink::write(std::span<const uint8_t> bytes, PhoneLinkHost& host, uint64_t now_ms)
{
    // The state is checked for every byte, so a mode change partway through a write applies to the
    // bytes that follow.
    for (uint8_t byte : bytes) {
        if (m_mode == LinkMode::Obex) {
            read_obex(byte, host, now_ms);
        } else if (m_lg && m_lg->receiving()) {
            if (auto answer = m_lg->read_data(byte, m_settings, host))
                send(std::move(*answer), host, now_ms, true);
        } else if (m_pending) {
            read_pdu(byte, host, now_ms);
        } else {
            read_at(byte, host, now_ms);
        }
    }
    // end_of_write runs once per write, after all its bytes, so a raw chunk can end only at a
    // write boundary.
    if (m_mode == LinkMode::At && m_lg && m_lg->receiving()) {
        if (auto answer = m_lg->end_of_write(m_settings, host))
            send(std::move(*answer), host, now_ms, true);
    }
}

void PhoneLink::read_at(uint8_t byte, PhoneLinkHost& host, uint64_t now_ms)
{
    // On an LG phone two ESC bytes before a command drop what is pending.
    if (m_lg && byte == at_escape) {
        // ESC bytes never enter the line. Two in a row clear the line and its overflow and drop
        // the LG handset's pending upload.
        if (++m_escapes == 2) {
            m_escapes = 0;
            m_input.clear();
            m_overflow = false;
            m_lg->drop_pending(host);
        }
        return;
    }
    m_escapes = 0;
    if (byte == '\r') {
        run_line(host, now_ms);
        return;
    }
    if (byte == '\n')
        return;
    if (byte == backspace) {
        if (!m_input.empty())
            m_input.pop_back();
        return;
    }
    // A line too long for the phone is not run: what fits is kept for the echo, and the line's
    // end answers ERROR.
    if (m_input.size() < max_line)
        m_input += static_cast<char>(byte);
    else
        m_overflow = true;
    // "A/" repeats the last command line at once.
    if (is_repeat(m_input)) {
        // The last answered line replaces "A/" and runs again, echo included.
        m_input = m_last_line;
        run_line(host, now_ms);
    }
}

void PhoneLink::run_line(PhoneLinkHost& host, uint64_t now_ms)
{
    std::string line = std::move(m_input);
    m_input.clear();
    bool overflow = std::exchange(m_overflow, false);
    // A silent phone logs the line but sends nothing, not even the echo.
    if (host.keeps_silent()) {
        host.log("link: > " + line + " (no answer)");
        return;
    }
    std::string echo = m_settings.echo ? line + "\r" : std::string();
    if (overflow) {
        host.log("link: > a command line longer than " + std::to_string(max_line) + " characters");
        send(echo + AtCommands::final_error(m_settings), host, now_ms, true);
        return;
    }
    host.log("link: > " + line);
    if (auto scripted = host.take_scripted_reply()) {
        send(echo + scripted_answer(*scripted), host, now_ms, true);
        return;
    }
    if (m_lg) {
        // The LG handset gets the line before AtCommands. A line it answers, even with an empty
        // answer, never reaches the modem.
        if (auto own = m_lg->command(line, m_settings, host)) {
            m_last_line = line;
            send(echo + *own, host, now_ms, true);
            return;
        }
    }
    auto answer = AtCommands::run(line, m_settings, host);
    // A silent answer switches to OBEX and sends nothing, not even the echo.
    if (answer && answer->silent) {
        set_mode(LinkMode::Obex, host, now_ms);
        return;
    }
    // With no answer, only the echo goes out, and m_last_line keeps the earlier line, so "A/" does
    // not repeat this one.
    if (!answer) {
        if (!echo.empty())
            send(echo, host, now_ms, true);
        return;
    }
    m_last_line = line;
    send(echo + answer->text, host, now_ms, true);
    // A pending message sends the following bytes to read_pdu until Ctrl-Z or ESC.
    m_pending = answer->pending;
    if (answer->enter_obex)
        set_mode(LinkMode::Obex, host, now_ms);
}

void PhoneLink::read_pdu(uint8_t byte, PhoneLinkHost& host, uint64_t now_ms)
{
    if (byte == at_ctrl_z || byte == at_escape) {
        std::string hex = std::move(m_input);
        m_input.clear();
        auto pending = *m_pending;
        m_pending.reset();
        std::string echo = m_settings.echo ? hex : std::string();
        host.log("link: > " + hex + (byte == at_ctrl_z ? " (Ctrl-Z)" : " (Esc)"));
        // Esc takes the message back: nothing is sent or stored.
        std::string answer = byte == at_ctrl_z ? AtCommands::finish_pdu(hex, pending, m_settings, host) : AtCommands::final_ok(m_settings);
        send(echo + answer, host, now_ms, true);
        return;
    }
    // CR and LF inside PDU text are ignored, and characters past max_line are silently dropped.
    if (byte == '\r' || byte == '\n')
        return;
    if (m_input.size() < max_line)
        m_input += static_cast<char>(byte);
}

void PhoneLink::read_obex(uint8_t byte, PhoneLinkHost& host, uint64_t now_ms)
{
    // A carriage return where a packet would begin ends the data mode, but for the handsets that
    // leave it on a break alone, which pass it over.
    if (m_packet.empty() && byte == '\r') {
        if (!m_break_only)
            set_mode(LinkMode::At, host, now_ms);
        return;
    }
    m_packet.push_back(byte);
    // A packet declaring less than its own prefix is whole with its prefix (and refused).
    if (m_packet.size() < std::max(ObexPacket::declared_length(m_packet), ObexPacket::prefix_size))
        return;
    std::vector<uint8_t> packet = std::move(m_packet);
    m_packet.clear();
    auto request = ObexPacket::parse_request(packet);
    host.log("link: > " + (request ? request->describe() : "a packet that cannot be read") + " (" + std::to_string(packet.size()) + " bytes)");
    // The request code is kept so that send can parse the response, which is read differently
    // after a connect.
    m_request_code = packet[0];
    if (host.keeps_silent())
        return;
    // A stalled GET is answered with a bare continue packet three bytes long, and the OBEX server
    // does not see it.
    if ((packet[0] & ~obex_final) == obex_get && host.take_stalled_get()) {
        const char continue_without_headers[] = { static_cast<char>(obex_continue), 0x00, 0x03 };
        send(std::string(continue_without_headers, sizeof(continue_without_headers)), host, now_ms, true);
        return;
    }
    ObexStoreAccess access { host.data(), host.put_objects(), host.now(), host.zone_quarters() };
    access.services = &host.obex_services();
    auto response = m_obex.handle(packet, access, host.data().obex_targets, host.take_scripted_obex_reply());
    if (access.data_changed)
        host.data_changed();
    send(std::string(response.begin(), response.end()), host, now_ms, true);
}

void PhoneLink::set_mode(LinkMode mode, PhoneLinkHost& host, uint64_t now_ms)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    m_packet.clear();
    // A fresh ObexServer on each mode change means no OBEX session outlives the mode.
    m_obex = ObexServer();
    host.log(std::string("link: ") + (mode == LinkMode::Obex ? "OBEX" : "AT") + " mode");
    // Held indications go out on the return to AT mode as unsolicited output, without the answer
    // latency.
    if (mode == LinkMode::At && !m_held.empty())
        send(std::exchange(m_held, {}), host, now_ms, false);
}

void PhoneLink::line_break(PhoneLinkHost& host, uint64_t now_ms)
{
    host.log("link: break");
    m_input.clear();
    m_overflow = false;
    m_pending.reset();
    set_mode(LinkMode::At, host, now_ms);
}

void PhoneLink::ring(std::u16string_view number, PhoneLinkHost& host, uint64_t now_ms)
{
    if (m_mode == LinkMode::At)
        send(AtCommands::ring(m_settings, number), host, now_ms, false);
}

void PhoneLink::new_message(int index, PhoneLinkHost& host, uint64_t now_ms)
{
    auto indication = AtCommands::new_message(m_settings, index);
    if (!indication)
        return;
    if (m_mode == LinkMode::Obex)
        m_held += *indication;
    else
        send(*indication, host, now_ms, false);
}

void PhoneLink::send(std::string bytes, PhoneLinkHost& host, uint64_t now_ms, bool answer)
{
    if (bytes.empty())
        return;
    if (m_mode == LinkMode::Obex && answer) {
        std::vector<uint8_t> packet(bytes.begin(), bytes.end());
        if (auto parsed = ObexPacket::parse(packet, m_request_code == obex_connect))
            host.log("link: < " + parsed->describe() + " (" + std::to_string(packet.size()) + " bytes)");
    } else {
        // Each line the phone sends, echo left out (it was logged as read).
        std::string_view text = bytes;
        size_t line_start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            bool ends = i == text.size() || text[i] == '\r' || text[i] == '\n';
            if (!ends)
                continue;
            auto line = text.substr(line_start, i - line_start);
            if (!line.empty())
                host.log("link: < " + std::string(line));
            line_start = i + 1;
        }
    }
    // Output never overlaps: it starts no earlier than the end of the last queued chunk. Only
    // answers add the latency; unsolicited output starts as soon as the line is free.
    uint64_t start = std::max(now_ms + (answer ? static_cast<uint64_t>(m_timing.latency_ms) : 0), m_busy_until_ms);
    uint64_t rate = static_cast<uint64_t>(std::max(m_timing.bits_per_second, 1));
    // Each byte counts as 10 bits, rounded up: 12 bytes at 9,600 bit/s take (120,000 + 9,599) /
    // 9,600 = 13 ms.
    uint64_t transfer_ms = (bytes.size() * 10 * 1000 + rate - 1) / rate;
    m_busy_until_ms = start + transfer_ms;
    m_output.push_back({ m_busy_until_ms, std::move(bytes) });
}

std::vector<uint8_t> PhoneLink::take_output(uint64_t now_ms)
{
    std::vector<uint8_t> bytes;
    // Due times never decrease, because each chunk starts no earlier than the previous one's end,
    // so stopping at the first chunk not yet due keeps the output in order.
    while (!m_output.empty() && m_output.front().due_ms <= now_ms) {
        auto& front = m_output.front().bytes;
        bytes.insert(bytes.end(), front.begin(), front.end());
        m_output.pop_front();
    }
    return bytes;
}

std::optional<uint64_t> PhoneLink::next_output_ms() const
{
    if (m_output.empty())
        return std::nullopt;
    return m_output.front().due_ms;
}

} // namespace kivo
