#pragma once

#include "world/phones/modem/PhoneLinkHost.h"

#include <optional>
#include <string>
#include <string_view>

namespace kivo {

// The phone's AT commands: V.250's command line and basic commands, and the 27.007 and 27.005
// commands answered from the phone's data, all in one table. Answers are formatted as the link's
// settings say (echo is the link's business): verbose result codes inside CR LF pairs, or numeric
// ones; +CME and +CMS errors as +CMEE says; ERROR for a command the phone does not know.
class AtCommands {
public:
    struct Answer {
        std::string text;
        // The line ended at +CMGS or +CMGW's prompt: a PDU follows.
        std::optional<PendingPdu> pending;
        // The link goes over to OBEX once the answer is sent.
        bool enter_obex = false;
        // Nothing at all goes back, echo included.
        bool silent = false;
    };

    // One command line, without its carriage return; nothing for a line without "AT".
    static std::optional<Answer> run(std::string_view line, AtSettings&, PhoneLinkHost&);
    // The PDU entered after a prompt, as hexadecimal text, ended by Ctrl-Z.
    static std::string finish_pdu(std::string_view hex, const PendingPdu&, AtSettings&, PhoneLinkHost&);
    // The final OK as the settings write it.
    static std::string final_ok(const AtSettings&);
    // The final ERROR as the settings write it.
    static std::string final_error(const AtSettings&);
    // What the phone sends unasked: a ring (with the caller when +CLIP asked for it) and a new
    // message's place (when +CNMI asked for it).
    static std::string ring(const AtSettings&, std::u16string_view number);
    static std::optional<std::string> new_message(const AtSettings&, int index);
    // A phone's new link: its settings after a reset.
    static AtSettings initial_settings(const PhoneData&);
};

} // namespace kivo
