#pragma once

#include "libraries/phonedriver/PhoneDriver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// The phonebook and call lists of a phone whose handset module does not read them, read by the
// manager itself over the link with its send callback, on the manager's thread.
// - A phone that offers the Phone Book Access service: an OBEX session with its Target asks each
//   object's count of cards, then pulls the objects by name with Type "x-bt/phonebook" (a GET across
//   as many packets as the phone needs, one step a packet), then ends. A link in AT mode is taken to OBEX with +CPROT=0 first and back with a break after;
//   a link already in OBEX mode (a SyncML plug-in's) keeps its session, and ours goes beside it.
// - A phone that offers only AT commands: ATgen reads its +CPBS/+CPBR phonebooks ("ME" for the
//   contacts, "DC", "RC", "MC" for the call lists) in the first character set of UCS2, UTF-8, HEX
//   and GSM that the phone takes.
// Replies to AT commands are classified by ATgen, whose results are the modules' DriverResults.
class PhonebookLink {
public:
    // The most bytes an object may bring; a phone that sends more is not believed.
    static constexpr size_t max_object_bytes = 4u << 20;

    // A session with the phone's service.
    struct Session {
        // The link was taken over to OBEX for it, and goes back after it.
        bool switched = false;
        std::optional<std::array<uint8_t, 4>> connection;
    };
    // The pull of one object, a part at a time.
    struct Pull {
        std::u16string name;
        std::string object {};
        bool started = false;
        // The phone has more of the object.
        bool more = true;
        // The phone has such an object.
        bool found = true;
        // Continue answers in a row without a byte of the object.
        int empty = 0;
    };

    // Each step runs on the manager's thread with its send callback. Opens the session (the link
    // over to OBEX first when it is in AT mode): DRV_OK, else the failure (DRV_NOT_SUPPORTED when
    // the phone refuses the service), the link then as it was.
    static int open(SendFrameFn, bool link_in_obex_mode, Session&);
    // The number of cards of an object, as a pull of none answers it (PhonebookSize; none when
    // the phone does not say, 0 for an object it lacks).
    static int size(SendFrameFn, const Session&, std::u16string_view name, std::optional<int>& cards);
    // The next part of the object into the pull; an object the phone lacks is found false.
    static int next_part(SendFrameFn, const Session&, Pull&);
    // Stops a pull under way.
    static void abort(SendFrameFn, const Session&);
    // Ends the session and takes the link back to AT mode when it was switched.
    static void close(SendFrameFn, Session&);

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
