#pragma once

// What the upload, download and delete exports share: the texts of a record, the forms of a
// handset file's id, the name text, the date name, echo, the cancel command and the record's
// shared buffer.

#include "handsets/jexa/CJexaApp.h"

#include <optional>
#include <span>
#include <string>

// ZolCommon's Unicode text of a record's field (high byte first), its units up to the zero unit or
// the field's end.
std::u16string JexaRecordText(const WCHAR* field, size_t units);
void JexaWriteRecordText(WCHAR* field, size_t units, std::u16string_view text);
// 8-bit text of units: each byte one unit, "?" for a unit past 0xFF.
std::string JexaNarrow(std::u16string_view units);
std::u16string JexaWiden(std::string_view text);

// The handset's folder of an id: the number before its comma, or the last component of a path.
int JexaFolderOfId(std::u16string_view id);
// Whether the text can stand inside an AT command: no control characters, which would end it.
bool JexaFitsCommand(std::u16string_view text);

// The Base64 text of the units and their zero unit, little-endian, as the handset takes names.
std::string JexaNameText(std::u16string_view units);
// "MMDDhhmmss" of the device's clock.
std::string JexaDateName();

// Echo off ("ATE0") or on ("ATE1"), and "AT+CANCEL".
int JexaEcho(CJexaApp& app, bool on, SendFrameFn send);
int JexaCancel(CJexaApp& app, SendFrameFn send);

// The bytes the record's data field names, or none when its token does not hold `length` bytes.
std::optional<std::span<BYTE>> JexaRecordData(const FileEntryEx& file);
// Lets go of the record's shared buffer and clears its data, name and mapping.
void JexaReleaseData(FileEntryEx& file);
