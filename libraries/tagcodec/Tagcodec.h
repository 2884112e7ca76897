#pragma once

// Tagcodec, the outside WBXML library of the SyncML plug-ins: it turns the phone's WBXML package
// into the XML text their readers take. Its export is a plain C name.

#include "platform/include/platform.h"

#include <cstdint>

#define TAGCODEC_API extern "C" __attribute__((visibility("default")))

// Converts a WBXML package (SyncML 1.0 to 1.2 with its MetInf page, and the device information,
// also where it travels inside the package) into the line form of the XML text (docs/obex-wbxml.md).
// Non-zero when converted: *data, a record's 32-bit data field, then names the text by its block
// token, and *xmlLength holds its byte count; the text lies in a block of the C run-time heap
// (malloc), which Kitbase's FreeMemory releases, and a zero byte follows it, not counted. 0 when
// the package cannot be converted (cut short, a multi-byte integer of more than 5 bytes, a
// string-table offset outside the table, unbalanced ends, an unknown tag) or an argument is
// missing: nothing is allocated and both outputs keep what they held.
TAGCODEC_API int WBXML2XML(const BYTE* wbxml, uint32_t* data, int wbxmlLength, int* xmlLength);
