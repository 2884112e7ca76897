#pragma once

// ATgen, the AT command engine that the handset modules link: device queries, calls and the
// phonebook over the commands of ITU-T V.250 and 3GPP TS 27.007, and the classification of AT
// replies. Every call that talks to the phone takes the manager's send callback and the log
// context last and answers a DriverResult. State (the phone record, the character set the phone
// was left in, the selected phonebook memory) is kept per process.

#include "libraries/phonedriver/PhoneDriver.h"

#define ATGEN_API extern "C" __attribute__((visibility("default")))

// The classification of an AT reply by its last non-empty line.
inline constexpr int AT_REPLY_OK = 1;
inline constexpr int AT_REPLY_CONNECT = 2;
inline constexpr int AT_REPLY_ERROR = 3;
inline constexpr int AT_REPLY_OTHER = 4;
inline constexpr int AT_REPLY_CMS_ERROR = 5;
inline constexpr int AT_REPLY_CME_ERROR = 6;
inline constexpr int AT_REPLY_PROMPT = 7;
inline constexpr int AT_REPLY_DATA = 8;
inline constexpr int AT_REPLY_ENTERED = 9;

// For +CME and +CMS errors: the error number (-1 for a text the tables lack) and its text; for
// other kinds the last line.
struct ATGEN_ReplyStatus {
    int32_t kind;
    int32_t code;
    char text[260];
};
static_assert(sizeof(ATGEN_ReplyStatus) == 268);
static_assert(offsetof(ATGEN_ReplyStatus, code) == 4);
static_assert(offsetof(ATGEN_ReplyStatus, text) == 8);

// Character sets of the phonebook text (+CSCS); the module keeps one as its charset state.
inline constexpr int ATGEN_CHARSET_UNKNOWN = 0;
inline constexpr int ATGEN_CHARSET_UCS2 = 1;
inline constexpr int ATGEN_CHARSET_UTF8 = 2;
inline constexpr int ATGEN_CHARSET_HEX = 3;
inline constexpr int ATGEN_CHARSET_GSM = 4;
// ITU-T T.50 (ASCII), the default of TS 27.007, taken when the phone names no other.
inline constexpr int ATGEN_CHARSET_IRA = 5;

// Phonebook memories by memoryType: "ME", "SM", and the call lists "DC", "RC", "MC".
inline constexpr int ATGEN_MEMORY_PHONE = 1;
inline constexpr int ATGEN_MEMORY_SIM = 2;
inline constexpr int ATGEN_MEMORY_DIALLED = 4;
inline constexpr int ATGEN_MEMORY_RECEIVED = 5;
inline constexpr int ATGEN_MEMORY_MISSED = 6;

// The manager's records of the device queries.
struct NetworkInfoRecord {
    int32_t state;         // +CREG <stat>: 0 not registered, 1 home, 2 searching, 3 denied, 4 unknown, 5 roaming
    char operatorName[64]; // +COPS <oper> as the phone gives it
    char areaCode[8];      // +CREG <lac>, hexadecimal, when the phone gives it
    char cellId[12];       // +CREG <ci>, hexadecimal
};
static_assert(sizeof(NetworkInfoRecord) == 88);

struct SignalQualityRecord {
    int32_t rssi;     // +CSQ 0-31, 99 unknown
    int32_t bitError; // +CSQ <ber>
    int32_t percent;  // rssi in percent, -1 unknown
};
static_assert(sizeof(SignalQualityRecord) == 12);

struct BatteryChargeRecord {
    int32_t state;   // +CBC <bcs>: 0 on battery, 1 charger without battery use, 2 no battery, 3 power fault
    int32_t percent; // +CBC <bcl>
};
static_assert(sizeof(BatteryChargeRecord) == 8);

struct PhoneActivityRecord {
    int32_t status; // +CPAS: 0 ready, 1 unavailable, 2 unknown, 3 ringing, 4 call in progress, 5 asleep
};
static_assert(sizeof(PhoneActivityRecord) == 4);

// Session.
ATGEN_API int ATGEN_Initialise(PhoneInfoRecord* phone, StatusCallbackFn status, SendFrameFn send, int log);
ATGEN_API int ATGEN_Terminate(SendFrameFn send, int log);
ATGEN_API int ATGEN_EnableIncomingCall(int enable, SendFrameFn send, int log);
ATGEN_API int ATGEN_EnableIncomingSMS(int enable, SendFrameFn send, int log);
// Whether the incoming handlers take calls and messages (non-zero: yes); the third is reserved.
ATGEN_API int ATGEN_SetIncomingCallBack(int calls, int messages, int reserved);

// Device. Texts go into buffers of 260 bytes.
ATGEN_API int ATGEN_GetManufacturer(char* text, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetModel(char* text, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetModel2(char* text, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetFirmware(char* text, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetIMEI(char* text, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetDateTime(PhoneDateTime* date, SendFrameFn send, int log);
ATGEN_API int ATGEN_SetDateTime(const PhoneDateTime* date, SendFrameFn send, int log);
ATGEN_API int ATGEN_Reset(int hard, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetNetworkInfo(NetworkInfoRecord* network, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetSignalQuality(SignalQualityRecord* signal, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetBatteryCharge(BatteryChargeRecord* battery, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetPhoneActivityStatus(PhoneActivityRecord* activity, SendFrameFn send, int log);

// Calls. Numbers and tones are 8-bit text of the dial-string characters; anything else is
// refused (37) before anything is sent.
ATGEN_API int ATGEN_DialVoice(const char* number, SendFrameFn send, int log);
ATGEN_API int ATGEN_DialDTMF(const char* tones, SendFrameFn send, int log);
ATGEN_API int ATGEN_MemoryDial(int location, SendFrameFn send, int log);
ATGEN_API int ATGEN_CallWaiting(int enable, SendFrameFn send, int log);
ATGEN_API int ATGEN_CancelCall(SendFrameFn send, int log);
ATGEN_API int ATGEN_AnswerCall(SendFrameFn send, int log);
ATGEN_API int ATGEN_ReDial(SendFrameFn send, int log);
// The first call of +CLCC: how many calls there are, its state (+CLCC <stat>, -1 with none), its
// direction (0 outgoing, 1 incoming) and its number (260 bytes).
ATGEN_API int ATGEN_QueryCurrentCall(int* count, int* state, int* direction, char* number, SendFrameFn send, int log);

// Phonebook.
ATGEN_API int ATGEN_SetPBKMemory(int memoryType, SendFrameFn send, int log);
ATGEN_API int ATGEN_SetPBKUCS2Charset(int* charset, SendFrameFn send, int log);
ATGEN_API int ATGEN_InitPBKGet4Sharp(PhonebookStatus* status, SendFrameFn send, int log);
ATGEN_API int ATGEN_InitPBKGetEx(PhonebookStatus* status, ProgressCallbackFn progress, SendFrameFn send, int log);
ATGEN_API int ATGEN_GetMemory(PhonebookEntry* entry, SendFrameFn send, int log);
ATGEN_API int ATGEN_SetMemory(PhonebookEntry* entry, int phase, SendFrameFn send, int log);
ATGEN_API int ATGEN_DeleteMemory(PhonebookEntry* entry, int phase, SendFrameFn send, int log);

// Replies.
ATGEN_API int ATGEN_GetReplyStatue(const ReplyMessage* reply, ATGEN_ReplyStatus* status);
ATGEN_API int ATGEN_HandleCMSError(ATGEN_ReplyStatus status);
ATGEN_API int ATGEN_HandleCMEError(ATGEN_ReplyStatus status);
ATGEN_API int ATGEN_GenericReply(ReplyMessage reply);
ATGEN_API int ATGEN_ReplyIncomingCall(ReplyMessage reply);
ATGEN_API int ATGEN_ReplyIncomingSMS(ReplyMessage reply);
