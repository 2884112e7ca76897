#pragma once

// ZolCommon, the handset-support library that the handset modules and the SyncML plug-ins link:
// text, line and vObject helpers, the log, the temporary folder, disk space, phone features, dates,
// file lists and the phonebook cache record. Its exports are plain C names.
//
// Two families of 16-bit text live side by side and are named apart:
// - "Unicode" text (unsigned char*): UTF-16 stored as bytes, the high byte of each unit first,
//   ended by a zero unit. It is the form of every text the modules put into the manager's records.
// - "Wide" text (WCHAR*): UTF-16 in host order, as the platform and the model name of the phone
//   record have it.
// 8-bit text is ISO 8859-1: each byte is one unit; a unit past 0xFF becomes "?".
//
// Every output carries its room, in the unit the function names; outputs are always ended (a zero
// byte or unit) and cut to fit, never in the middle of a surrogate pair or a UTF-8 sequence.

#include "libraries/phonedriver/PhoneRecords.h"

#include "platform/include/mfc/CList.h"

#define ZOLCOMMON_API extern "C" __attribute__((visibility("default")))

struct PhoneInfoRecord;
struct CalendarEntry;

// Limits of the outputs that carry no size of their own.
inline constexpr int ZOL_LINE_BYTES = 4096; // MyGetLine, GetLineString: a line and its zero
inline constexpr int ZOL_VALUE_UNITS = 260; // ReadVCALText: 259 units and a zero unit
inline constexpr int ZOL_MODEL_BYTES = 260; // GSM_DecodeSharpDevInfo: 259 bytes and a zero
inline constexpr int ZOL_MAX_LINES = 1024;  // SplitLines: lines a table holds
inline constexpr int ZOL_ADDRESS_PARTS = 6; // VCARD_ParseAddress, VCARD_AddressCat

// The lines of a reply: for line i, its first byte at numbers[2i] and the byte after its end at
// numbers[2i + 1]. A zero end follows the last line. Empty lines are not listed; a reply of more
// lines than the table holds keeps its first lines and, in the last slot, its last line.
struct ZolLineTable {
    int numbers[2 * ZOL_MAX_LINES + 2];
};

// One part of an address, in Unicode: 259 units and a zero unit.
using ZolAddressPart = unsigned char[2 * ZOL_VALUE_UNITS];

// A file list: FileEntry records made with new, owned by the list.
using GSM_FileList = CList<FileEntry*, FileEntry*>;

// Log. A log line goes to the debug output, prefixed by the module that the log context names
// ("Sharp: Changing to OBEX"); a line end at the end of the format is not repeated.
ZOLCOMMON_API void smprintf(int logContext, const char* format, ...) __attribute__((format(printf, 2, 3)));
ZOLCOMMON_API void dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The folder of cache, index, item and package files, "\Temp\" (with its final backslash). Answers
// its length in characters; when the room (in characters, the zero included) is too small,
// nothing is written and the answer is the room needed.
ZOLCOMMON_API DWORD ZOLGetTempPath(DWORD capacity, WCHAR* buffer);

// Non-zero when the phone has the feature (its byte in the phone record is not 0).
ZOLCOMMON_API int IsPhoneFeatureAvailable(const PhoneInfoRecord* phone, int feature);

// Non-zero when the volume of the path has room for the bytes. With `isFile` 1 the path names a
// file, whose folder is asked; with 0 it names a folder.
ZOLCOMMON_API int CheckDiskSpace(const WCHAR* path, DWORD bytes, int isFile);
// The free bytes of the path's volume as a high and a low 32-bit word; 1, or 0 when the volume is
// not there (both words 0).
ZOLCOMMON_API int GetDiskFreeSize(const WCHAR* path, DWORD* high, DWORD* low);

// Dates. The device's local date and time, zone 0; answers 1.
ZOLCOMMON_API int GSM_GetCurrentDateTime(PhoneDateTime* now);
// A vCalendar date "YYYYMMDD", "YYYYMMDDThhmmss" or either with "Z" after it (the extended forms
// with "-" and ":" too). ReadVCALDateTime takes the fields as written; ReadVCALDateTime_GMT takes
// them as GMT and gives the device's local time. Zone 0. Answers 1, or 0 with a cleared record
// (year 0) for text that is no date.
ZOLCOMMON_API int ReadVCALDateTime(const char* text, PhoneDateTime* date);
ZOLCOMMON_API int ReadVCALDateTime_GMT(const char* text, PhoneDateTime* date);
// Moves the date by amount x unit seconds: later with `later` 1, earlier with 0, carrying into
// day, month and year. A record without a date (year 0) stays as it is.
ZOLCOMMON_API void GetTimeDifference(int amount, PhoneDateTime* date, int later, int unit);

// Unicode text. EncodeUnicode converts `length` bytes of 8-bit text (the destination holds
// length + 1 units); DecodeUnicode the whole text (the destination holds its length + 1 bytes).
ZOLCOMMON_API void EncodeUnicode(unsigned char* destination, const char* source, int length);
ZOLCOMMON_API void DecodeUnicode(const unsigned char* source, char* destination);
// The 8-bit form in a buffer of the calling thread's, valid until its next call there; texts
// longer than ZOL_LINE_BYTES - 1 are cut.
ZOLCOMMON_API const char* DecodeUnicodeString(const unsigned char* source);
ZOLCOMMON_API int UnicodeLength(const unsigned char* text);
// Copy, append and replace-all into a destination of `capacity` units (its zero included); answer
// the units of the result.
ZOLCOMMON_API int CopyUnicodeString(unsigned char* destination, const unsigned char* source, int capacity);
ZOLCOMMON_API int UnicodeCat(unsigned char* destination, const unsigned char* source, int capacity);
ZOLCOMMON_API int UnicodeReplace(unsigned char* destination, const unsigned char* source, const unsigned char* find,
    const unsigned char* replacement, int capacity);
// Splits at the first separator that no backslash escapes: the text before it into `first`, the
// text after it into `rest`, each of `capacity` units. Answers 1 when a separator was found, else
// 0 with the whole text in `first` and `rest` empty.
ZOLCOMMON_API int SplitStringEx(const unsigned char* text, char separator, unsigned char* first, unsigned char* rest,
    int capacity);

// UTF-8. The encoder answers the bytes written (a zero byte after them); the decoder the units
// written, of `length` bytes of input (a malformed sequence becomes U+FFFD).
ZOLCOMMON_API int EncodeUnicode2UTF8(char* destination, int capacity, const unsigned char* source);
ZOLCOMMON_API int DecodeUTF8ToUnicode(unsigned char* destination, int capacity, const char* source, int length);

// Wide text, host order, to and from 8-bit and Unicode text; each answers the units or bytes
// written.
ZOLCOMMON_API int EncodeWide(WCHAR* destination, int capacity, const char* source);
ZOLCOMMON_API int DecodeWide(char* destination, int capacity, const WCHAR* source);
ZOLCOMMON_API int UnicodeToWide(WCHAR* destination, int capacity, const unsigned char* source);
ZOLCOMMON_API int WideToUnicode(unsigned char* destination, int capacity, const WCHAR* source);

// Lines. MyGetLine copies the text from the position up to the next line end (CR LF or LF) into
// the line (ZOL_LINE_BYTES with its zero; the rest of a longer line is passed over) and leaves the
// position on that line end; a call whose position stands on a line end steps over it first.
// An empty line comes back for a blank line and at the end of the text. Answers the line's length.
ZOLCOMMON_API int MyGetLine(const char* text, int* position, char* line, int length);
// The 1-based position of the word in the text (ended by a zero byte), 0 when absent.
ZOLCOMMON_API int Searchstr(const char* text, const char* word, int wordLength);
// Splits `length` bytes of text at every byte of `separators` into the table.
ZOLCOMMON_API void SplitLines(const char* text, int length, ZolLineTable* lines, const char* separators);
ZOLCOMMON_API int NumberOfLines(const ZolLineTable* lines);
// Line `number` (from 1) of the table in a buffer of the calling thread's, "" when there is none.
ZOLCOMMON_API const char* GetLineString(const char* text, const ZolLineTable* lines, int number);
// The comma-separated parameter at the start of the input (quotes kept; a comma inside quotes does
// not end it; a line end or the zero byte does) into `output` of `capacity` bytes. Answers the
// characters consumed, its comma included.
ZOLCOMMON_API int ATGEN_ExtractOneParameter(const char* input, char* output, int capacity);

// vObjects. ReadVCALText: non-zero when the line holds the property (its name, compared without
// regard to case, followed by ":" or ";"); the value, decoded when `decode` is 1 (quoted-printable;
// a declared CHARSET read as that set, through the device's code page where it has one, else
// through iconv; without one, bytes that form UTF-8 taken as UTF-8, others as ISO 8859-1), as
// Unicode of ZOL_VALUE_UNITS.
ZOLCOMMON_API int ReadVCALText(const char* line, const char* name, unsigned char* value, int decode);
// Appends one property line "NAME" separator value suffix CR LF to the buffer (its length in and
// out, `capacity` bytes of room). A value beyond printable ASCII goes as quoted-printable UTF-8,
// with its parameters after the name. An empty value writes nothing. Answers 1, or 0 when the line
// does not fit (nothing written).
ZOLCOMMON_API int SharpSaveVCARDText(char* buffer, int* length, int capacity, const char* name, const unsigned char* value,
    const char* separator, const char* suffix);
// An address value in its six parts at the semicolons that no backslash escapes ("\;" stays in
// the part); the sixth part takes what follows the fifth semicolon.
ZOLCOMMON_API void VCARD_ParseAddress(const unsigned char* value, ZolAddressPart* parts);
// The six parts joined by semicolons (null parts empty, ";" within a part written "\;"), into
// `capacity` units; answers the units written.
ZOLCOMMON_API int VCARD_AddressCat(unsigned char* destination, int capacity, const unsigned char* const* parts);
// One vCalendar object of the entry, wrapped in BEGIN:VCALENDAR when `header` is 1. `form` bit 1
// moves dates to UTC (the zone in quarters of an hour taken off), bit 2 marks them with "Z".
// Answers 1, or 26 when it does not fit the capacity (length 0).
ZOLCOMMON_API int SONYERIC_EncodeVCALENDAR(char* buffer, int* length, const CalendarEntry* entry, int header, int form,
    int timezone, int capacity);
// The model of a Sharp device-information text (its "MOD:" line) into ZOL_MODEL_BYTES; the text
// is `length` bytes long, or ends at its zero byte when length is 0. Answers 1, or 0 when the text
// names no model (empty model).
ZOLCOMMON_API int GSM_DecodeSharpDevInfo(const char* text, int length, char* model, int reserved);

// The phonebook cache: the phone link's packed contacts (PackedPhonebookEntry and its fields)
// back to back. The writer appends one at the end of the file and gives its offset; non-zero on
// success, and a failed append leaves the file as it was. The reader answers 1 with the entry at
// the offset, or 0 (entry cleared) when there is none: no file, a record cut short, or a field
// count outside 0 to 26. A record at the offset that the file's end cuts short is the tail of an
// interrupted append: the read cuts the file back to the offset, so the next append follows the
// last whole record. Offsets are those the writer gave, or found by walking from 0.
ZOLCOMMON_API int ZOLWriteMemoeyEntryToFile(const WCHAR* path, const PhonebookEntry* entry, int* offset);
ZOLCOMMON_API int ZOLReadMemoeyEntryFromFile(const WCHAR* path, PhonebookEntry* entry, int offset);

// File lists: the entry at a 0-based index (null past the end); emptying deletes every record.
ZOLCOMMON_API FileEntry* GetGSMFileByIndex(GSM_FileList* list, int index);
ZOLCOMMON_API void FreeGSMFileList(GSM_FileList* list);
