#pragma once

// The writers as the plug-ins export them: the bytes go into the caller's buffer at its position,
// which moves on by their count. The caller sizes the buffer; a null buffer or position writes
// nothing. Each works on the calling process's state object.

#include "libraries/phonedriver/PhoneDriver.h"
#include "syncml/SyncRecords.h"

void SyncEncodeSyncHdr(BYTE* buffer, int* position, const char* verDtd, const char* verProto, int sessionId, int msgId, int maxMsgSize);
void SyncEncodeAlert(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target, const char* type,
    const char* next, const char* last);
void SyncEncodeAlertWithToDo(BYTE* buffer, int* position, int cmdId, int alertCode, const char* source, const char* target,
    const char* type, const char* next, const char* last);
void SyncEncodeStatus(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* cmd, const char* targetRef,
    const char* sourceRef, int code, const char* last, const char* next);
void SyncEncodeResultCmd(BYTE* buffer, int* position, int cmdId, int msgRef, int cmdRef, const char* type, const char* targetRef);
void SyncEncodeGet(BYTE* buffer, int* position, int cmdId, const char* type, const char* target);
void SyncEncodeDeleteCmd(BYTE* buffer, int* position, int cmdId, const char* type, const char* target);
void SyncEncodeAddCmd(BYTE* buffer, int* position, int cmdId, const char* type, const WCHAR* path, const char* target, const char* source,
    BYTE add);
void SyncEncodeMultiSyncAlert(BYTE* buffer, int* position, int cmdId, int stores);
// Answers the text's length (0 for a null text).
int SyncEncodeChar(BYTE* buffer, int* position, int tag, const char* text);
void SyncEncodeInt(BYTE* buffer, int* position, int tag, int value);
// The Statuses of the package's Syncs and their commands, the command id running on; 1. A null
// buffer, position or command id writes nothing.
int SyncEncodeSyncResponse(BYTE* buffer, int* position, int* nextCmdId, const MessageRecord& package, int msgRef);
