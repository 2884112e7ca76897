#pragma once

// Edgekit, the outside library of the Sharp handsets: their messages over the SMS commands of
// 3GPP TS 27.005 in PDU mode, the plain OBEX session of their object store, and the OBEX header
// builders. Messages travel in the phone link's SmsRecord: number, date "YYYY-MM-DD hh:mm:ss" and
// text in host-order UTF-16, the phone's location, received 1 for a received message, store 1
// (received) or 2 (sent). State is kept per process.

#include "libraries/obex/ObexAddBlock.h"
#include "libraries/phonedriver/PhoneDriver.h"

#define EDGEKIT_API extern "C" __attribute__((visibility("default")))

// The manager's record of the message store (+CPMS).
struct SmsStatusRecord {
    int32_t used;
    int32_t total;
};
static_assert(sizeof(SmsStatusRecord) == 8);

// OBEX session. Connect sends CONNECT with the `length` bytes of its fields (version, flags,
// largest packet) and no Target: the phone's default object store. 1 when the phone accepts;
// the Connection Id it gave (0 when none) is written to the output.
EDGEKIT_API int SHARPOBEX_Initialise(int reserved, int log);
EDGEKIT_API int SHARPOBEX_Connect(const BYTE* fields, int length, int reserved, BYTE* connectionId, SendFrameFn send, int log);
EDGEKIT_API int SHARPOBEX_Disconnect(int reserved, SendFrameFn send, int log);

// Header builders: a Name header of Unicode text (with its zero unit) and a four-byte Length.
EDGEKIT_API DriverResult OBEXHEADER_Name(BYTE* frame, int* length, const unsigned char* name);
EDGEKIT_API DriverResult OBEXHEADER_Length(BYTE* frame, int* length, int value);

// Messages.
EDGEKIT_API int SHARPAT_Initialise(PhoneInfoRecord* phone, StatusCallbackFn status, SendFrameFn send, int log);
EDGEKIT_API int SHARPAT_GetSMSStatus(SmsStatusRecord* status, SendFrameFn send, int log);
// The message at the record's location.
EDGEKIT_API int SHARPAT_GetSMS(PhoneInfoRecord* phone, SmsRecord* sms, int reserved, SendFrameFn send, int log);
// The first message of the store when `start` is not 0 (the store is listed then), else the next;
// 22 after the last.
EDGEKIT_API int SHARPAT_GetNextSMS(PhoneInfoRecord* phone, SmsRecord* sms, int start, SendFrameFn send, int log);
EDGEKIT_API int SHARPAT_DeleteSMS(PhoneInfoRecord* phone, SmsRecord* sms, SendFrameFn send, int log);
// Stores the message in the phone (a received one as received, any other as sent) and writes its
// new location into the record.
EDGEKIT_API int SHARPAT_AddSMS(PhoneInfoRecord* phone, SmsRecord* sms, StatusCallbackFn status, SendFrameFn send, int log);
// Sends the message to its number.
EDGEKIT_API int SHARPAT_SendSMS(SmsRecord* sms, StatusCallbackFn status, SendFrameFn send, int log);
