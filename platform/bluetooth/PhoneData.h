#pragma once

#include "platform/bluetooth/SyncmlData.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// What one simulated phone holds: its identity, the functions it offers, its pairing and its own
// data (phonebook, call lists, messages, files). The phone's world (range, signal, battery, the
// call under way) is kept apart, in PhoneWorld.

// A 48-bit Bluetooth address.
using PhoneAddress = uint64_t;
inline constexpr PhoneAddress phone_address_mask = 0xFFFF'FFFF'FFFFull;

// The address as twelve upper-case hexadecimal digits, high half first ("001A2B3C4D5E"), the
// form in which the phone link shows and keeps addresses too.
std::string address_text(PhoneAddress);
std::optional<PhoneAddress> parse_address(std::string_view);

// A calendar time of the phone's clock (the device's local time when the phone got it).
struct PhoneTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const PhoneTime&) const = default;
};
// "YYYY-MM-DD hh:mm:ss", the form of the manager's message dates too.
std::string time_text(const PhoneTime&);
std::optional<PhoneTime> parse_time(std::string_view);
// "YYYYMMDDThhmmss", with "Z" behind it for a time in UTC: the form of the times in an OBEX
// folder listing.
std::string listing_time_text(const PhoneTime&, bool utc = false);

// The functions a phone may offer, by their byte in the supported-functions record.
enum class PhoneFunction : int {
    SendSms = 1,
    FileTransfer = 3,
    Phonebook = 6,
    DialUp = 14,
    HandsFree = 21,
    SmsList = 22,
    CallLog = 23,
};
inline constexpr size_t phone_function_count = 24;
using PhoneFunctions = std::array<uint8_t, phone_function_count>;
// Every function above offered (1), the other bytes 0.
PhoneFunctions all_phone_functions();
std::optional<PhoneFunction> parse_phone_function(std::string_view name);

// The bounds of the records the manager hands on; longer texts cannot travel and are refused.
inline constexpr size_t phone_max_contact_fields = 26;
inline constexpr size_t phone_max_field_chars = 259;
inline constexpr size_t phone_max_location_bytes = 99;
inline constexpr size_t phone_max_number_chars = 40;
inline constexpr size_t phone_max_sms_chars = 1002;
// The places of the phone's message memory, 1 to 200; each part of a long message takes one.
inline constexpr int phone_sms_store_size = 200;
inline constexpr size_t phone_max_name_chars = 159;
inline constexpr int phone_max_sim_index = 250;
inline constexpr size_t phone_max_module_chars = 31;
inline constexpr int phone_max_latency_ms = 10000;
inline constexpr int phone_min_link_rate = 300;
// A calendar field's text holds 302 units with its zero.
inline constexpr size_t phone_max_calendar_chars = 301;
// A file record's name holds 400 units; a name that long fills it without a terminating zero.
inline constexpr size_t phone_max_file_name_chars = 400;
// File contents are made on demand, so a size is only a number; this keeps a copy in memory sane.
inline constexpr uint32_t phone_max_file_size = 64u << 20;

// Contact field types the phone's own logic reads (name lookup by number).
inline constexpr int phone_field_other_name = 15;
inline constexpr int phone_field_last_name = 16;
inline constexpr int phone_field_first_name = 17;
bool is_phone_number_field(int type);
// Contact field types the phone's vCards carry.
inline constexpr int phone_field_voice = 1;
inline constexpr int phone_field_mobile = 2;
inline constexpr int phone_field_work = 3;
inline constexpr int phone_field_fax = 4;
inline constexpr int phone_field_home = 5;
inline constexpr int phone_field_other = 7;
inline constexpr int phone_field_note = 8;
inline constexpr int phone_field_email = 10;
// The parts of the work address, from its street to its country.
inline constexpr int phone_field_work_street = 22;
inline constexpr int phone_field_work_country = 26;
inline constexpr int phone_field_home_email = 48;
inline constexpr int phone_field_work_email = 49;

// A contact's field: text, or for the numeric fields (group, melody and picture ids) a number, or
// for a date field a date.
struct ContactField {
    int type = 0;
    std::u16string text;
    std::optional<int> value {};
    std::optional<PhoneTime> date {};
    bool operator==(const ContactField&) const = default;
};

// An entry of the SIM's phonebook.
struct SimEntry {
    int index = 0; // from 1
    std::u16string number;
    std::u16string name;
    bool operator==(const SimEntry&) const = default;
};

// A calendar event and a to-do, by the handset's object id of each.
struct PhoneEvent {
    std::string id;
    PhoneTime start;
    PhoneTime end;
    std::optional<PhoneTime> alarm;
    std::u16string location;
    std::u16string description;
    bool operator==(const PhoneEvent&) const = default;
};

struct PhoneTodo {
    std::string id;
    std::optional<PhoneTime> due;
    int priority = 0; // 1 high to 3 low; 0 none
    bool done = false;
    std::u16string description;
    bool operator==(const PhoneTodo&) const = default;
};

// What the phone's modem says of itself: the answers to +CGMI, +CGMM, +CGMR and ATI. Empty
// texts are the phone's maker and model, "1.0", and maker and model joined.
struct ModemTexts {
    std::u16string maker;
    std::u16string model;
    std::u16string revision;
    std::u16string identity;
    bool operator==(const ModemTexts&) const = default;
};

// The serial link's pace: the phone answers after its latency, and the bytes take their time on
// the link at its rate (ten bits a byte).
struct LinkTiming {
    int latency_ms = 20;
    int bits_per_second = 115200;
    bool operator==(const LinkTiming&) const = default;
};

struct PhoneContact {
    int memory_type = 0;
    // The entry's place in the phone's memory, handed on untouched.
    std::string location;
    std::vector<ContactField> fields;
    bool operator==(const PhoneContact&) const = default;

    bool has_number(std::u16string_view number) const;
    // The other name, else first and last name joined by a space, else "". It may be longer than
    // a field: a call's name is cut to one.
    std::u16string display_name() const;
};

// The three call lists; their names are the storages the manager is asked for.
enum class CallList {
    Received, // "RC"
    Dialled,  // "DC"
    Missed,   // "MC"
};
const char* storage_name(CallList);
std::optional<CallList> parse_call_list(std::string_view storage);

struct CallLogEntry {
    CallList list = CallList::Received;
    PhoneTime time;
    std::u16string number;
    std::u16string name;
    bool operator==(const CallLogEntry&) const = default;
};

struct PhoneSms {
    bool received = true;
    // The message's place in the phone.
    int location = 0;
    PhoneTime time;
    std::u16string number;
    std::u16string text;
    // A received message not read yet on the phone.
    bool unread = false;
    // The numbers (from 1) of a long message's parts deleted from their places, ascending: the
    // phone deletes one place at a time, and the message goes once none of its parts is left.
    std::vector<int> deleted_parts {};
    bool operator==(const PhoneSms&) const = default;

    bool part_deleted(int part) const;
};

// A file or folder of the phone's file tree, by its full path ("/Pictures/harbour.jpg"). A name
// is the phone's own and may be anything but empty or hold "/" (".", "..", "a\b" and "x:y" are
// names like others); a file may be listed without its size, though it has one.
struct PhoneFileItem {
    std::u16string path;
    bool folder = false;
    uint32_t size = 0;
    PhoneTime modified;
    bool size_listed = true;
    // The file's MIME type ("image/jpeg") and the phone's registration number of it; empty and 0
    // when the phone gives none.
    std::string mime {};
    int regno = 0;
    // What an LG handset keeps beside its files: the type code the upload gave (8 picture, 11 or
    // 20 melody, 42 MP3; 0 none) and the name it shows, which may differ from the file's name
    // (empty: the same).
    int type_code = 0;
    std::u16string title {};
    // Bytes the phone was given (an upload); without them a file's bytes are made from its path
    // and size.
    std::optional<std::vector<uint8_t>> content {};
    bool operator==(const PhoneFileItem&) const = default;

    std::u16string name() const;
    std::u16string parent() const;
};

struct PhoneIdentity {
    std::u16string name;
    PhoneAddress address = 0;
    std::u16string model;
    std::u16string maker;
    std::u16string imei;
    bool operator==(const PhoneIdentity&) const = default;
};

inline constexpr std::u16string_view default_phone_pin = u"6158";

// The phone a fresh device is set up as paired with: its installed settings, paired-device file
// and the manager's default phone name it, and the world's first phone is that one.
PhoneIdentity preset_paired_phone();

// Feature ids of the manager's phone record: one byte each, 0 to 63.
inline constexpr int phone_max_feature = 63;
// The character sets of +CSCS a phone offers when its data names none.
std::vector<std::string> default_charsets();
std::vector<std::string> default_obex_targets();
inline constexpr std::u16string_view default_service_centre = u"+8613800755500";
inline constexpr std::u16string_view default_network = u"KIVO Mobile";

struct PhoneData {
    PhoneIdentity identity;
    PhoneFunctions functions = all_phone_functions();
    std::u16string pin { default_phone_pin };
    bool paired = false;
    std::vector<PhoneContact> contacts;
    // Newest first within each list.
    std::vector<CallLogEntry> calls;
    std::vector<PhoneSms> messages;
    std::vector<PhoneFileItem> files;
    std::vector<SimEntry> sim;
    std::vector<PhoneEvent> events;
    std::vector<PhoneTodo> todos;
    // Feature ids of the manager's phone record, ascending.
    std::vector<int> features;
    // The character sets +CSCS offers, the first the one a new link starts with.
    std::vector<std::string> charsets = default_charsets();
    ModemTexts modem;
    // The OBEX services its server offers by Target ("SYNCML-SYNC", "FOLDER-BROWSING"); a CONNECT
    // without a Target reaches its object store in any case.
    std::vector<std::string> obex_targets = default_obex_targets();
    // The handset module the phone needs, when its maker's is not the one ("Orbsync.dll").
    std::u16string module;
    LinkTiming link;
    std::u16string service_centre { default_service_centre };
    // The message reference the phone gave the last message it sent (0 to 255); the next one
    // gets the one after it.
    int message_reference = 0;
    // The network operator's name the phone is registered with.
    std::u16string network { default_network };
    // Its SyncML service's stores, settings, change stamps and anchors.
    PhoneSyncml syncml;
    bool operator==(const PhoneData&) const = default;

    bool offers(PhoneFunction function) const { return functions[static_cast<size_t>(function)] == 1; }
    const PhoneFileItem* find_file(std::u16string_view path) const;
    // Adds a file or folder with the folders above it that are missing; false when the path is
    // taken, malformed, or lies below a file.
    bool add_file(PhoneFileItem);
    // The contact whose number this is, if any.
    const PhoneContact* find_contact_by_number(std::u16string_view number) const;
};

// A phone file's content: the bytes it was given, else bytes made from its path and size, so the
// data file keeps only the size and a copy can still be checked byte by byte.
std::vector<uint8_t> phone_file_content(const PhoneFileItem&);

} // namespace kivo
