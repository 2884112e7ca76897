// A PDU comes from the phone (+CMGR, +CMGL) or from the device (after +CMGS and +CMGW): any bytes
// decode within their bytes or not at all; a decoded message that one PDU carries encodes to a PDU
// that decodes to the same kind, text and (a plain number) address, and any message goes out again
// as parts that each encode and decode to their text.

#include "libraries/gsm/SmsPdu.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// An address the address field keeps as it is: twenty digits at most, after an optional "+".
bool plain_number(std::u16string_view address)
{
    if (address.starts_with(u'+'))
        address.remove_prefix(1);
    return address.size() <= kivo::SmsPdu::max_address_digits
        && std::all_of(address.begin(), address.end(), [](char16_t c) { return std::u16string_view(u"0123456789*#abc").find(c) != std::u16string_view::npos; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto message = kivo::SmsPdu::decode({ data, size });
    if (!message)
        return 0;
    if (message->text.size() > 2 * size)
        std::abort();
    if (auto whole = kivo::SmsPdu::encode(*message)) {
        auto back = kivo::SmsPdu::decode(*whole);
        if (!back || back->type != message->type || back->text != message->text)
            std::abort();
        if (plain_number(message->address) && back->address != message->address)
            std::abort();
    }
    for (auto& part : kivo::SmsPdu::split(*message, 1)) {
        auto bytes = kivo::SmsPdu::encode(part);
        auto again = bytes ? kivo::SmsPdu::decode(*bytes) : std::nullopt;
        if (!again || again->text != part.text)
            std::abort();
    }
    return 0;
}
