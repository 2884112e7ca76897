#pragma once

// The phone-driver interface: what the Bluetooth manager shares with the handset modules and the
// SyncML plug-ins. The manager owns the link to the phone; a module builds a frame, names the
// replies that may answer it and hands both to the manager's send callback together with a handler
// that reads the reply. The records are byte for byte the device's; the phone link's own records
// (PhoneDateTime, PhonebookEntry, SmsRecord, FileEntry, FileEntryEx) come from PhoneRecords.h.

#include "libraries/phonedriver/PhoneRecords.h"
#include "platform/include/program_services.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>

// DriverResult: the int result of every export, reply handler and outside call of the family.
using DriverResult = int;
inline constexpr DriverResult DRV_OK = 1;
inline constexpr DriverResult DRV_DEVICE_BUSY = 5;
inline constexpr DriverResult DRV_WRITE_ERROR = 11;
inline constexpr DriverResult DRV_TIMEOUT = 14;
inline constexpr DriverResult DRV_UNKNOWN_RESPONSE = 16;
inline constexpr DriverResult DRV_BAD_PACKAGE = 17;
inline constexpr DriverResult DRV_NOT_SUPPORTED = 21;
inline constexpr DriverResult DRV_EMPTY = 22;
inline constexpr DriverResult DRV_NOT_FOUND = 23;
inline constexpr DriverResult DRV_INVALID_LOCATION = 24;
inline constexpr DriverResult DRV_NOT_IMPLEMENTED = 25;
inline constexpr DriverResult DRV_FULL = 26;
inline constexpr DriverResult DRV_UNKNOWN = 27;
inline constexpr DriverResult DRV_CANT_OPEN_FILE = 28;
inline constexpr DriverResult DRV_BAD_ARGUMENT = 37;
inline constexpr DriverResult DRV_CANCELED = 38;
inline constexpr DriverResult DRV_INVALID_DATA = 44;
inline constexpr DriverResult DRV_LINK_BUSY = 46;
inline constexpr DriverResult DRV_FILE_EXISTS = 48;

// SendFrameType: what a frame is. The OBEX values are the OBEX operation codes; CONNECT and
// DISCONNECT are used by the outside OBEX libraries.
using SendFrameType = int;
inline constexpr SendFrameType FRAME_AT = 0;
inline constexpr SendFrameType FRAME_PUT = 0x02;
inline constexpr SendFrameType FRAME_GET = 0x03;
inline constexpr SendFrameType FRAME_CONNECT = 0x80;
inline constexpr SendFrameType FRAME_DISCONNECT = 0x81;
inline constexpr SendFrameType FRAME_PUT_FINAL = 0x82;
inline constexpr SendFrameType FRAME_GET_FINAL = 0x83;
inline constexpr SendFrameType FRAME_ABORT = 0xFF;

// The flag of a send: 1 on OBEX frames; on an empty frame it is a break on the link.
inline constexpr int FRAME_FLAG_AT = 0;
inline constexpr int FRAME_FLAG_OBEX = 1;

// One reply that answers a request: an AT word ("AT+CPBS?", "OK", ">") or, for OBEX, the response
// code in type[0].
struct ReplyTableEntry {
    char type[20];   // NUL-padded
    int32_t subtype; // always 0
    BYTE flag;       // always 0
    BYTE padding[3];
};
static_assert(sizeof(ReplyTableEntry) == 28);
static_assert(offsetof(ReplyTableEntry, subtype) == 20);
static_assert(offsetof(ReplyTableEntry, flag) == 24);

// The replies a request accepts: count, then count entries. The largest table is the OBEX one;
// a reader takes no more entries than count says, and never more than the room here.
inline constexpr int REPLY_TABLE_MAX = 39;
struct ReplyTable {
    int32_t count;
    ReplyTableEntry entries[REPLY_TABLE_MAX];
};
static_assert(offsetof(ReplyTable, entries) == 4);
static_assert(sizeof(ReplyTable) == 4 + 28 * REPLY_TABLE_MAX);

// The reply handed to a handler, by value. The buffer is a block token: the manager issues it for
// the reply and revokes it once the handler has returned; ReplyBytes and ReplyText read it.
struct ReplyMessage {
    int32_t length;    // bytes at buffer
    int32_t frameType; // the request's SendFrameType (the modules do not read it)
    BYTE type;         // OBEX: the response code; AT: 0
    BYTE padding[3];
    uint32_t buffer;  // OBEX: the headers after the 3-byte response header; AT: the reply text, echo included
    int32_t sequence; // the manager's number of the frame (the modules do not read it)
    int32_t reserved;
};
static_assert(sizeof(ReplyMessage) == 24);
static_assert(offsetof(ReplyMessage, frameType) == 4);
static_assert(offsetof(ReplyMessage, type) == 8);
static_assert(offsetof(ReplyMessage, buffer) == 12);
static_assert(offsetof(ReplyMessage, sequence) == 16);
static_assert(offsetof(ReplyMessage, reserved) == 20);

extern "C" {
// A handler's result becomes the result of the send call; every handler answers
// DRV_UNKNOWN_RESPONSE for a reply type it does not expect.
using ReplyHandlerFn = int (*)(ReplyMessage reply);
// The manager's transport: data, length, frame type, time-out (seconds of device time; 0: write
// and return), flag, reserved (0), the accepted replies and the handler (both may be null).
using SendFrameFn = int (*)(const BYTE* data, int length, int frameType, int timeout, int flag, int reserved,
    const ReplyTable* table, ReplyHandlerFn handler);
using StatusCallbackFn = void (*)(int, int, int);
// Registers the handlers of unsolicited indications: an incoming call (RING, +CLIP) and an
// incoming message (+CMTI). Answers 1.
using RegisterIncomingFn = int (*)(ReplyHandlerFn incomingCall, ReplyHandlerFn incomingSms);
// done and total (-1 when unknown); 0 asks the module to stop.
using ProgressCallbackFn = int (*)(int done, int total);
}

// The bytes of a reply, no more than its length and no more than the block the manager issued;
// nothing once the token is revoked.
inline std::span<const BYTE> ReplyBytes(const ReplyMessage& reply)
{
    if (reply.length <= 0)
        return {};
    auto block = kivo::block_of_token(reply.buffer);
    return std::span<const BYTE>(block.data(), std::min(block.size(), static_cast<size_t>(reply.length)));
}

inline std::string_view ReplyText(const ReplyMessage& reply)
{
    auto bytes = ReplyBytes(reply);
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// The AT table of a request: the command word first (as the module writes it, "AT\r" with its
// carriage return), then the other reply words that end the wait. Words are cut to 19 bytes.
ReplyTable MakeAtReplyTable(std::initializer_list<std::string_view> words);
// The one OBEX table: Continue, the success, redirection and error codes with the final bit.
ReplyTable MakeObexReplyTable();

// The log context the manager hands a module is a block token of this record, so the outside
// libraries can name the module in their log lines.
struct LogContextRecord {
    char module[32]; // "Sharp", NUL-terminated
};
static_assert(sizeof(LogContextRecord) == 32);
// The module a log context names; empty for one the manager did not issue.
std::string_view LogContextModule(int log);

// Phase of batched Add, Set and Delete exports.
inline constexpr int BATCH_FIRST = 1;
inline constexpr int BATCH_NEXT = 2;
inline constexpr int BATCH_END = 3;

// The manager's record of the connected phone, passed by pointer and kept by the module. The model
// name is native UTF-16; the modules read features only through IsPhoneFeatureAvailable.
inline constexpr int PHONE_FEATURE_COUNT = 64;
inline constexpr int PHONE_INFO_TEXT_CHARS = 260;
struct PhoneInfoRecord {
    WCHAR name[PHONE_INFO_TEXT_CHARS];  // the phone's Bluetooth name
    WCHAR maker[PHONE_INFO_TEXT_CHARS]; // as the phone's identity gives it
    int32_t connection;                 // the manager's number of the connection, from 1
    WCHAR model[PHONE_INFO_TEXT_CHARS];
    BYTE features[PHONE_FEATURE_COUNT]; // not 0: the phone has the feature of that id
    uint32_t addressLow;
    uint32_t addressHigh;
    WCHAR module[32]; // the handset module's file name, empty when the phone has none
    WCHAR imei[32];
};
static_assert(offsetof(PhoneInfoRecord, maker) == 520);
static_assert(offsetof(PhoneInfoRecord, connection) == 1040);
static_assert(offsetof(PhoneInfoRecord, model) == 1044);
static_assert(offsetof(PhoneInfoRecord, features) == 1564);
static_assert(offsetof(PhoneInfoRecord, addressLow) == 1628);
static_assert(offsetof(PhoneInfoRecord, addressHigh) == 1632);
static_assert(offsetof(PhoneInfoRecord, module) == 1636);
static_assert(offsetof(PhoneInfoRecord, imei) == 1700);
static_assert(sizeof(PhoneInfoRecord) == 1764);

// One per data store in the sync calls.
inline constexpr int STORE_INFO_TEXT = 260;
struct StoreInfoRecord {
    char lastAnchor[STORE_INFO_TEXT];
    char nextAnchor[STORE_INFO_TEXT];
    char remoteStore[STORE_INFO_TEXT]; // the plug-in side's store name
    char localStore[STORE_INFO_TEXT];  // the phone side's store name
    char anchorOut[STORE_INFO_TEXT];
    BYTE flag;
    BYTE padding[3];
    int32_t count; // -1: unknown
};
static_assert(offsetof(StoreInfoRecord, nextAnchor) == 260);
static_assert(offsetof(StoreInfoRecord, remoteStore) == 520);
static_assert(offsetof(StoreInfoRecord, localStore) == 780);
static_assert(offsetof(StoreInfoRecord, anchorOut) == 1040);
static_assert(offsetof(StoreInfoRecord, flag) == 1300);
static_assert(offsetof(StoreInfoRecord, count) == 1304);
static_assert(sizeof(StoreInfoRecord) == 1308);

// -1 in used and free: unknown.
struct PhonebookStatus {
    int32_t used;
    int32_t memoryType; // 1: phone memory
    int32_t free;
};
static_assert(sizeof(PhonebookStatus) == 12);
static_assert(offsetof(PhonebookStatus, memoryType) == 4);
static_assert(offsetof(PhonebookStatus, free) == 8);

// Calendar field types the modules write.
inline constexpr int CALENDAR_FIELD_START = 1;
inline constexpr int CALENDAR_FIELD_END = 2;
inline constexpr int CALENDAR_FIELD_ALARM = 3;
inline constexpr int CALENDAR_FIELD_DESCRIPTION = 7;
inline constexpr int CALENDAR_FIELD_LOCATION = 8;

inline constexpr int CALENDAR_TEXT_CHARS = 302;
struct CalendarField {
    int32_t fieldType;
    WCHAR text[CALENDAR_TEXT_CHARS]; // ZolCommon's Unicode text: high byte of each unit first
    PhoneDateTime dateTime;
    int32_t value;
};
static_assert(sizeof(CalendarField) == 640);
static_assert(offsetof(CalendarField, text) == 4);
static_assert(offsetof(CalendarField, dateTime) == 608);
static_assert(offsetof(CalendarField, value) == 636);

inline constexpr int CALENDAR_MAX_FIELDS = 16;
struct CalendarEntry {
    int32_t noteType;
    char location[100]; // the handset's object id of the entry
    int32_t fieldCount; // at most 16
    CalendarField fields[CALENDAR_MAX_FIELDS];
};
static_assert(sizeof(CalendarEntry) == 10348);
static_assert(offsetof(CalendarEntry, location) == 4);
static_assert(offsetof(CalendarEntry, fieldCount) == 104);
static_assert(offsetof(CalendarEntry, fields) == 108);

inline constexpr int NOTE_TYPE_TODO = 2;
struct ToDoEntry {
    int32_t reserved; // not set by the modules
    int32_t noteType;
    char location[100];
    int32_t fieldCount;
    CalendarField fields[CALENDAR_MAX_FIELDS];
};
static_assert(sizeof(ToDoEntry) == 10352);
static_assert(offsetof(ToDoEntry, noteType) == 4);
static_assert(offsetof(ToDoEntry, location) == 8);
static_assert(offsetof(ToDoEntry, fieldCount) == 108);
static_assert(offsetof(ToDoEntry, fields) == 112);
