#pragma once

// Jexa, the library the Bluetooth manager calls for LG handsets: its own classifier of AT replies,
// the handset's file-transfer command words and mode, the phonebook character set, Base64, and
// files moved over the AT+DDL commands. Unlike a driver plug-in it keeps no send callback: every
// export that talks to the phone takes the manager's SendFrameFn. The exports are plain C names,
// found by name in "\NAND\App\BT\Jexa.dll"; their pointer types are in JexaExports.h.

#include "libraries/atgen/ATgen.h"
#include "libraries/phonedriver/JexaExports.h"
#include "libraries/phonedriver/PhoneDriver.h"
#include "libraries/zolcommon/ZolCommon.h"

#define JEXA_API extern "C" __attribute__((visibility("default")))

// The image the manager loads.
inline constexpr const WCHAR* JEXA_LIBRARY = u"\\NAND\\App\\BT\\Jexa.dll";

// Upload type codes by extension.
inline constexpr int JEXA_TYPE_JPG = 8;
inline constexpr int JEXA_TYPE_MIDI = 11;
inline constexpr int JEXA_TYPE_MIDI_G7050 = 20;
inline constexpr int JEXA_TYPE_MP3 = 42;

// Transfer sizes: a chunk of the generic transfers, a G7050 upload chunk, and the most bytes one
// send call carries.
inline constexpr int JEXA_CHUNK_BYTES = 50000;
inline constexpr int JEXA_G7050_CHUNK_BYTES = 128;
inline constexpr int JEXA_PIECE_BYTES = 3847;

// The Base64 text of `count` bytes, with its zero byte: the room LG_EncryptBuffer needs.
constexpr int JexaBase64Room(int count)
{
    return 4 * ((count + 2) / 3) + 1;
}

// Session. The status callback hears (1, 1, 1) before an upload header waits for its prompt and
// (0, 1, 1) after.
JEXA_API int LG_JexaInit(StatusCallbackFn status);
// Fills the classification record (the same form as ATgen's) from the reply's last line and the
// line table with the reply's lines; always 1.
JEXA_API int LG_GetReplyStatue(const ReplyMessage* reply, ATGEN_ReplyStatus* status, ZolLineTable* lines);
// Asks "AT+DDLI=?" for the begin, end and charset words and copies the three (JEXA_WORD_BYTES each)
// to the caller; 1, or 14 when the handset did not answer.
JEXA_API int LG_GetCommandInfo(const PhoneInfoRecord* phone, char* begin, char* end, char* charset, SendFrameFn send);
// Negotiates the phonebook's character set; `state` may be null; `charset` (JEXA_WORD_BYTES)
// becomes "UTF-8" when that replaces the handset's word.
JEXA_API int LG_SetPBKCharset(int force, JexaCharsetState* state, char* charset, SendFrameFn send);

// Transfer mode.
JEXA_API int LG_SetTxfMode(SendFrameFn send, int check);
JEXA_API int LG_EndTxfModeWithoutCheck(SendFrameFn send);
JEXA_API int LG_EndTxfMode(SendFrameFn send);
JEXA_API int LG_EndTxfMode_MobileCancel(SendFrameFn send);
JEXA_API int LG_CheckInFileTxfMode();

// Base64 (RFC 4648). The encoders write nothing into a destination smaller than the text and its
// zero byte. LG_EncryptText takes ZolCommon's Unicode text (high byte first) and encodes it as
// UTF-16LE with its zero unit; LG_DecryptText gives it back in ZolCommon's form, terminated.
JEXA_API void LG_EncryptBuffer(const unsigned char* source, char* destination, int count, int destinationSize);
JEXA_API void LG_EncryptText(const unsigned char* text, char* destination, int destinationSize);
JEXA_API void LG_DecryptText(const char* text, unsigned char* destination, int destinationSize);
// The bytes decoded from `textLength` characters, or -1 when the destination is full.
JEXA_API int LG_DecryptBuffer(const char* text, unsigned char* destination, int textLength, int destinationSize);

// Files. An upload takes the record's data (its block token, `size` bytes) and names the file by
// its id; a download replaces the record's shared buffer with the file (`fullSize` bytes asked;
// the data field the token of the new view, mappingName and mapping its block, which the caller
// releases with Kitbase's FreeMemory). Ids: "<folder>,<handset name>" or a path whose last
// component is the folder number.
JEXA_API int LG_AddFilePart(FileEntryEx* file, void* unused, ProgressCallbackFn progress, int folder, BYTE base64, BYTE newName,
    SendFrameFn send);
JEXA_API int LGG7050_AddFilePart(FileEntryEx* file, void* unused, ProgressCallbackFn progress, int folder, BYTE base64,
    BYTE newName, SendFrameFn send);
JEXA_API int LGC3_AddFilePart(FileEntryEx* file, void* unused, ProgressCallbackFn progress, int folder, BYTE base64,
    BYTE newName, SendFrameFn send);
JEXA_API int LG_GetFilePart(FileEntryEx* file, ProgressCallbackFn progress, int base64, SendFrameFn send);
JEXA_API int LGG7050_GetFilePart(FileEntryEx* file, ProgressCallbackFn progress, int base64, SendFrameFn send);
JEXA_API int LG_DeleteFile(FileEntry* file, SendFrameFn send);
JEXA_API int LG_GetFreeSize(int* free, SendFrameFn send);
JEXA_API int LG_GetFreeSize7050(int* free, SendFrameFn send);
