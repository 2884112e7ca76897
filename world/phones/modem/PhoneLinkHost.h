#pragma once

#include "platform/bluetooth/PhoneData.h"
#include "platform/bluetooth/PhoneWorld.h"
#include "world/phones/obex/ObexServer.h"

#include <optional>
#include <string>

namespace kivo {

enum class PhoneError;

// What the phone's AT commands keep for one link: V.250's settings and those of the 27.007 and
// 27.005 commands. A new link starts with them as a phone does after its reset.
struct AtSettings {
    bool echo = true;
    bool verbose = true;
    bool quiet = false;
    int error_mode = 0; // +CMEE: 0 ERROR, 1 numeric, 2 verbose
    std::string charset;
    bool caller_id = false; // +CLIP
    int creg_mode = 0;
    bool call_waiting = false;
    int new_message_mode = 0;       // +CNMI's <mode>
    int new_message_indication = 0; // +CNMI's <mt>: 1 sends +CMTI
    std::string phonebook = "ME";
    int auto_answer_rings = 0; // S0
};

// A message being entered after +CMGS or +CMGW's prompt.
struct PendingPdu {
    bool send = false; // +CMGS; else +CMGW
    int length = 0;    // octets of the TPDU
    int status = 2;    // +CMGW's <stat>
};

// What the phone's link reaches of the phone while it answers: its data and world, its clock, the
// actions of its calls (as the phones' commands act), and the debug output. Made by the phones for
// one request, with their lock held.
class PhoneLinkHost {
public:
    virtual ~PhoneLinkHost() = default;
    virtual PhoneData& data() = 0;
    virtual PhoneWorldState& world() = 0;
    virtual PutObjects& put_objects() = 0;
    virtual const ObexServices& obex_services() = 0;
    // The phone's clock: the device's local time moved by what +CCLK set, in the phone's zone.
    virtual PhoneTime now() const = 0;
    virtual int zone_quarters() const = 0;
    virtual void set_clock(const PhoneTime&, int zone_quarters) = 0;
    // The device dials, answers and hangs up through the phone.
    virtual PhoneError dial(std::u16string_view number) = 0;
    virtual PhoneError answer() = 0;
    virtual PhoneError hang_up() = 0;
    virtual PhoneError send_tones(std::u16string_view tones) = 0;
    // The phone's data changed: it is stored.
    virtual void data_changed() = 0;
    // What a script set for the next request: an answer in place of the phone's own, or none at
    // all (each call takes one request's worth).
    virtual std::optional<std::u16string> take_scripted_reply() = 0;
    virtual std::optional<ObexReplyOverride> take_scripted_obex_reply() = 0;
    virtual bool keeps_silent() = 0;
    // Whether the next GET is answered Continue with nothing in it (each call takes one GET's worth).
    virtual bool take_stalled_get() { return false; }
    // Bytes the next download is to deliver fewer than it announces (each call takes them).
    virtual size_t take_download_shortfall() = 0;
    // A line of the link log, when the log is on.
    virtual void log(std::string_view line) = 0;
};

} // namespace kivo
