#pragma once

#include "world/phones/LgHandset.h"
#include "world/phones/modem/AtCommands.h"
#include "world/phones/modem/PhoneLinkHost.h"
#include "world/phones/obex/ObexServer.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

enum class LinkMode {
    At,
    Obex,
};
const char* to_string(LinkMode);

// The serial link between the device and the phone it is connected to, as the phone keeps it. In
// AT mode the phone reads command lines (echoing them while echo is on) and answers them; after a
// prompt it reads a PDU up to Ctrl-Z; +CPROT=0 (and Sharp's +XLNK) take it to OBEX mode, where
// it reads OBEX packets until a carriage return between packets or a break brings it back (a
// break alone for the handsets that switch without a word). What the
// phone sends is queued with the device time at which it has crossed the link: the phone's latency
// for an answer, then ten bits a byte at the link's rate, one thing after another. An LG phone
// also answers its file commands and takes upload data (LgHandset).
class PhoneLink {
public:
    // The longest command line the phone takes in; a longer one is not run but answered ERROR
    // once it ends.
    static constexpr size_t max_line = 4096;

    PhoneLink(const PhoneData&, uint64_t now_ms);

    LinkMode mode() const { return m_mode; }
    const AtSettings& settings() const { return m_settings; }
    // An LG handset's file-transfer mode (always off on other phones).
    bool transfer_mode() const { return m_lg && m_lg->transfer_mode(); }

    // Bytes the device wrote.
    void write(std::span<const uint8_t>, PhoneLinkHost&, uint64_t now_ms);
    // A break on the line: back to AT mode, with nothing half read.
    void line_break(PhoneLinkHost&, uint64_t now_ms);
    // What the phone sends unasked. In OBEX mode a ring is lost (it rings again) and a new
    // message's place waits for AT mode.
    void ring(std::u16string_view number, PhoneLinkHost&, uint64_t now_ms);
    void new_message(int index, PhoneLinkHost&, uint64_t now_ms);

    // What has crossed the link by now, and when more will have.
    std::vector<uint8_t> take_output(uint64_t now_ms);
    std::optional<uint64_t> next_output_ms() const;
    // When the last thing queued will have crossed the link.
    uint64_t busy_until_ms() const { return m_busy_until_ms; }

private:
    struct Output {
        uint64_t due_ms;
        std::string bytes;
    };

    void send(std::string bytes, PhoneLinkHost&, uint64_t now_ms, bool answer);
    void read_at(uint8_t, PhoneLinkHost&, uint64_t now_ms);
    void read_pdu(uint8_t, PhoneLinkHost&, uint64_t now_ms);
    void read_obex(uint8_t, PhoneLinkHost&, uint64_t now_ms);
    void run_line(PhoneLinkHost&, uint64_t now_ms);
    void set_mode(LinkMode, PhoneLinkHost&, uint64_t now_ms);

    LinkMode m_mode = LinkMode::At;
    AtSettings m_settings;
    LinkTiming m_timing;
    std::string m_input;
    std::string m_last_line;
    std::optional<PendingPdu> m_pending;
    ObexServer m_obex;
    std::vector<uint8_t> m_packet;
    // The operation of the request being answered (a CONNECT's response carries its fields).
    uint8_t m_request_code = 0;
    std::deque<Output> m_output;
    // When the link is free again for the phone's next bytes.
    uint64_t m_busy_until_ms = 0;
    // Indications held while in OBEX mode.
    std::string m_held;
    // An LG phone's own commands and upload data; ESC bytes in a row before a command.
    std::unique_ptr<LgHandset> m_lg;
    int m_escapes = 0;
    // The command line being read ran past max_line.
    bool m_overflow = false;
    // OBEX mode ends on a break only (a carriage return between packets is passed over).
    bool m_break_only = false;
};

} // namespace kivo
