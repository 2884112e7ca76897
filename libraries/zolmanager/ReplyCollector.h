#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// When the manager has a whole reply to hand a module's handler.
// - AT: the output up to a line that ends the wait: a final result code (OK, ERROR, CONNECT,
//   NO CARRIER, +CME ERROR, +CMS ERROR, and LG's ENTERED and EXITEND), the prompt "> " (which
//   needs no line end), or a line beginning with one of the request's further reply words. Lines
//   end at CR or LF; the reply is handed over whole, echo included.
// - OBEX: one whole response packet.
class ReplyCollector {
public:
    // The reply's length at the start of the output, once it is whole.
    static std::optional<size_t> at_reply_length(std::string_view output, const std::vector<std::string>& words);
    static std::optional<size_t> obex_reply_length(std::span<const uint8_t> output);

    enum class Unsolicited {
        None,
        Call, // RING, +CLIP
        Sms,  // +CMTI
    };
    // What an indication the phone sent unasked announces, by its lines.
    static Unsolicited unsolicited_kind(std::string_view text);
    // The lines of a text, without empty ones; the last may lack its end (a prompt does).
    static std::vector<std::string_view> lines(std::string_view text);
};

} // namespace kivo
