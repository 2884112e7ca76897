#pragma once

#include "PhoneDriver.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The phonebook and call lists of a phone whose handset module does not read them, read by the
// manager itself over the link with its send callback, on the manager's thread.
// - A phone that offers the Phone Book Access service: an OBEX session with its Target pulls the
//   objects by name with Type "x-bt/phonebook" (a GET across as many packets as the phone needs),
//   then ends. A link in AT mode is taken to OBEX with +CPROT=0 first and back with a break after;
//   a link already in OBEX mode (a SyncML plug-in's) keeps its session, and ours goes beside it.
// - A phone that offers only AT commands: ATgen reads its +CPBS/+CPBR phonebooks ("ME" for the
//   contacts, "DC", "RC", "MC" for the call lists) in the first character set of UCS2, UTF-8, HEX
//   and GSM that the phone takes.
// Replies to AT commands are classified by ATgen, whose results are the modules' DriverResults.
class PhonebookLink {
public:
    // The most bytes an object may bring; a phone that sends more is not believed.
    static constexpr size_t max_object_bytes = 4u << 20;
    // Continue answers in a row without any of the object in them after which the phone is taken
    // to have stalled.
    static constexpr int max_empty_continues = 16;

    // Pulls each named object in one session: its bytes, or none when the phone has no such object.
    // DRV_OK, or the first failure (DRV_NOT_SUPPORTED when the phone refuses the service).
    static int pull(SendFrameFn, bool link_in_obex_mode, const std::vector<std::u16string>& names, std::vector<std::optional<std::string>>& objects);

    // ATgen's exports the AT path uses, from the library loaded for the call.
    struct Atgen {
        int (*set_charset)(int* charset, SendFrameFn, int log) = nullptr;
        int (*prepare)(PhonebookStatus*, ProgressCallbackFn, SendFrameFn, int log) = nullptr;
        int (*read)(PhonebookEntry*, SendFrameFn, int log) = nullptr;
        int (*generic_reply)(ReplyMessage) = nullptr;
    };
    // Runs the work with ATgen loaded; DRV_NOT_SUPPORTED when its library or an export is missing.
    static int with_atgen(const std::function<int(const Atgen&)>& work);
};

} // namespace kivo
