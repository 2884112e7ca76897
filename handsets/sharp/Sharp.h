#pragma once

// Sharp, the plug-in through which the Bluetooth manager drives Sharp handsets. It knows which
// model is connected and what it can do, and switches the one serial link to the phone between AT
// commands and OBEX; device, call and message work goes to ATgen and Edgekit. Every export answers
// a DriverResult (1 success) and throws nothing.

#include "libraries/atgen/ATgen.h"
#include "libraries/edgekit/Edgekit.h"
#include "libraries/phonedriver/PhoneDriver.h"

#define SHARP_API extern "C" __attribute__((visibility("default")))

// Session.
SHARP_API int SetConnectparameter(int reserved, PhoneInfoRecord* phone, StatusCallbackFn status, SendFrameFn send, int log,
    RegisterIncomingFn registerIncoming);
SHARP_API int Initialise();
SHARP_API int Terminate();
SHARP_API int CheckConnectStatus();

// Device queries: 46 while the link is in OBEX mode, nothing sent.
SHARP_API int GetManufacturer(char* text);
SHARP_API int GetModel(char* text);
SHARP_API int GetFirmware(char* text);
SHARP_API int GetIMEI(char* text);
SHARP_API int GetPhoneDateTime(PhoneDateTime* date);
SHARP_API int SetPhoneDateTime(PhoneDateTime* date);
SHARP_API int PhoneReset(int hard);
SHARP_API int GetNetworkInfo(NetworkInfoRecord* network);
SHARP_API int GetSignalQuality(SignalQualityRecord* signal);
SHARP_API int GetBatteryCharge(BatteryChargeRecord* battery);
SHARP_API int SetIncomingCallBack(int calls, int messages, int reserved);
SHARP_API int CheckSIMCard();
SHARP_API int GetPhoneBitmap();

// Calls: forwarded whatever the link's mode.
SHARP_API int DialVoice(const char* number);
SHARP_API int DialDTMF(const char* tones);
SHARP_API int MemoryDial(int location);
SHARP_API int CallWaiting(int enable);
SHARP_API int CancelCall(int unused);
SHARP_API int AnswerCall(int unused);
SHARP_API int ReDial(int unused);
SHARP_API int QueryCurrentCall(int* count, int* state, int* direction, char* number);

// Messages: 46 while the link is in OBEX mode (SetSMS is not supported at all).
SHARP_API int GetSMSStatus(SmsStatusRecord* status);
SHARP_API int GetSMSMessage(SmsRecord* sms);
SHARP_API int GetNextSMSMessage(SmsRecord* sms, int start);
SHARP_API int SetSMS(SmsRecord* sms);
SHARP_API int AddSMS(SmsRecord* sms);
SHARP_API int DeleteSMSMessage(SmsRecord* sms);
SHARP_API int SendSMSMessage(SmsRecord* sms);

// Phonebook and calendar: phone memory and the calendar over OBEX, other memories through ATgen.
SHARP_API int GetMemoryStatus(PhonebookStatus* status);
SHARP_API int InitPHKGet(PhonebookStatus* status);
SHARP_API int InitPHKGetEx(PhonebookStatus* status, ProgressCallbackFn progress);
SHARP_API int GetMemory(PhonebookEntry* entry);
SHARP_API int SetMemory(PhonebookEntry* entry, int phase);
SHARP_API int DeleteMemory(PhonebookEntry* entry, int phase);
SHARP_API int GetCalendarStatus(int* count);
SHARP_API int InitCalendarGet(int* total, int* unknown);
SHARP_API int InitCalendarGetEx(int* total, int* unknown, ProgressCallbackFn progress);
SHARP_API int GetNextCalendar(CalendarEntry* entry, int first);
SHARP_API int AddCalendar(CalendarEntry* entry, int phase);
SHARP_API int DelCalendar(CalendarEntry* entry, int phase);

// Synchronisation is not offered by the handsets: these only answer.
SHARP_API int InitSyncPIM(int, int, int, int, int, BYTE* started);
SHARP_API int SyncGetNexUpdateToDoData();
SHARP_API int SyncGetNexUpdateCalendarData();
SHARP_API int SyncGetNextUpdatePhonbookData();
SHARP_API int TerminateSyncPIM();
SHARP_API int InitSyncGetData(StoreInfoRecord* first, StoreInfoRecord* second, StoreInfoRecord* third, StoreInfoRecord* fourth,
    StoreInfoRecord* fifth);

// The handset's files over OBEX. Names and ids in the records are Unicode text; a download's data
// comes in a Kitbase shared buffer the record names, which the caller frees.
SHARP_API int OBEX_SetMode();
SHARP_API int OBEX_GetNextFileFolder();
SHARP_API int OBEX_SetFolderPath(FileEntry* folder);
SHARP_API int OBEX_GetObexFileList(FileEntryEx* folder);
SHARP_API int OBEX_GetOBEXFolderListCount(int* count);
SHARP_API int OBEX_GetOBEXSubList(FileEntry* entries);
SHARP_API int OBEX_GetFilePart(FileEntryEx* file, ProgressCallbackFn progress);
SHARP_API int OBEX_AddFilePart(FileEntryEx* file, int* sent, ProgressCallbackFn progress);
SHARP_API int OBEX_DeleteFile(FileEntry* file);

// The common interface's file exports, which Sharp leaves to its OBEX set: 25.
SHARP_API int GetNextFileFolder();
SHARP_API int GetFilePart();
SHARP_API int AddFilePart();
SHARP_API int GetFileSystemStatus();
SHARP_API int DeleteFilePart();
SHARP_API int AddFolder();
SHARP_API int SetFilesLocations();
SHARP_API int GetObjectSubList();
