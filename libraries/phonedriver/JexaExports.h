#pragma once

// What the Bluetooth manager and Jexa, the library it calls for LG handsets, both know of Jexa's
// exports: the room of the command words, the phonebook character set's state record, and the
// exports' pointer types, by which the manager calls them after finding them by name.

#include "libraries/atgen/ATgen.h"
#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolcommon/ZolCommon.h"

#include <cstddef>
#include <cstdint>

// The three command words (begin, end, charset) are copied to the caller in buffers of this room.
inline constexpr int JEXA_WORD_BYTES = 260;
// A discovered word is sent as "AT" and the word in a reply-table entry of 19 characters, so a word
// may hold at most 17.
inline constexpr int JEXA_WORD_MAX = 17;

// The charset mode LG_SetPBKCharset negotiated.
inline constexpr int JEXA_CHARSET_NONE = 0;
inline constexpr int JEXA_CHARSET_HEX = 1;
inline constexpr int JEXA_CHARSET_GSM = 2;
inline constexpr int JEXA_CHARSET_WORD = 3; // the handset's own charset word
inline constexpr int JEXA_CHARSET_UTF8 = 5;

// The state record LG_SetPBKCharset reports into.
struct JexaCharsetState {
    int32_t mode;          // JEXA_CHARSET_*
    BYTE configuredFailed; // the charset word and UTF-8 were refused; not tried again
    BYTE configuredLast;   // the charset word was tried as the last resort
    BYTE padding[2];
};
static_assert(sizeof(JexaCharsetState) == 8);
static_assert(offsetof(JexaCharsetState, configuredFailed) == 4);
static_assert(offsetof(JexaCharsetState, configuredLast) == 5);

// The exports' pointer types, for GetProcAddress.
extern "C" {
using LG_JexaInit_t = int (*)(StatusCallbackFn);
using LG_GetReplyStatue_t = int (*)(const ReplyMessage*, ATGEN_ReplyStatus*, ZolLineTable*);
using LG_GetCommandInfo_t = int (*)(const PhoneInfoRecord*, char*, char*, char*, SendFrameFn);
using LG_SetPBKCharset_t = int (*)(int, JexaCharsetState*, char*, SendFrameFn);
using LG_SetTxfMode_t = int (*)(SendFrameFn, int);
using LG_EndTxfMode_t = int (*)(SendFrameFn);
using LG_CheckInFileTxfMode_t = int (*)();
using LG_EncryptBuffer_t = void (*)(const unsigned char*, char*, int, int);
using LG_EncryptText_t = void (*)(const unsigned char*, char*, int);
using LG_DecryptText_t = void (*)(const char*, unsigned char*, int);
using LG_DecryptBuffer_t = int (*)(const char*, unsigned char*, int, int);
using LG_AddFilePart_t = int (*)(FileEntryEx*, void*, ProgressCallbackFn, int, BYTE, BYTE, SendFrameFn);
using LG_GetFilePart_t = int (*)(FileEntryEx*, ProgressCallbackFn, int, SendFrameFn);
using LG_DeleteFile_t = int (*)(FileEntry*, SendFrameFn);
using LG_GetFreeSize_t = int (*)(int*, SendFrameFn);
}
