#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivo {

// A service centre's time stamp: the local time where the message was sent and that place's zone
// in quarters of an hour.
struct SmsTimeStamp {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int zone_quarters = 0;
    bool operator==(const SmsTimeStamp&) const = default;
};

// One short message in PDU mode (3GPP TS 23.040), as a phone gives and takes it: an SMS-DELIVER (a
// message the phone received) or an SMS-SUBMIT (one it sends or keeps as sent), each with the
// service centre's address in front.
struct SmsPduMessage {
    enum class Type {
        Deliver,
        Submit,
    };
    Type type = Type::Deliver;
    // "+8613800755500"; empty: no address given (the phone's own is meant).
    std::u16string service_centre;
    // The sender of a delivered message, the recipient of a submitted one. A leading "+" marks an
    // international number; an address with letters is alphanumeric ("Varda").
    std::u16string address;
    // A delivered message's time stamp; none for a submitted message, and for a stamp that is no
    // date (it is written as zeros).
    std::optional<SmsTimeStamp> time;
    // A submitted message's reference, and its relative validity period as the octet that codes
    // it (none: the message names no period).
    int reference = 0;
    std::optional<uint8_t> validity;
    std::u16string text;
    // A part of a concatenated message: its reference, the number of parts and its own number
    // (from 1). No parts: a whole message.
    int concat_reference = 0;
    int concat_parts = 0;
    int concat_part = 0;
    bool operator==(const SmsPduMessage&) const = default;
};

class SmsPdu {
public:
    // The most digits (semi-octets) an address field carries, and the most characters of an
    // alphanumeric address; a longer address is cut to them.
    static constexpr size_t max_address_digits = 20;
    static constexpr size_t max_alphanumeric_address = 11;

    // The PDU's bytes, service centre first; `tpdu_length` gets the length without the service
    // centre's part, which the AT commands give. A text the default alphabet cannot carry goes as
    // UCS2. None when the text does not fit one PDU (see split).
    static std::optional<std::vector<uint8_t>> encode(const SmsPduMessage&, size_t* tpdu_length = nullptr);
    // None when the bytes are not exactly one SMS-DELIVER or SMS-SUBMIT.
    static std::optional<SmsPduMessage> decode(std::span<const uint8_t>);
    // The message as parts that each fit one PDU: itself when it fits, else parts of a concatenated
    // message under the reference, cut between characters. None for a text that needs more than the
    // 255 parts a concatenated message can number.
    static std::vector<SmsPduMessage> split(const SmsPduMessage&, int reference);
};

} // namespace kivo
