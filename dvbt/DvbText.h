#pragma once

// Broadcast texts (service names, event names and texts) in DVB text: a byte string whose first
// byte may select a character table. Decoded to UTF-16 without a terminating zero.

#include "dvbt/StreamwellExport.h"
#include "platform/include/platform.h"

// With capacity 0 answers how many units the text gives; otherwise writes at most capacity units
// into out and answers how many it wrote. Writing with a capacity of at least the count writes the
// count; a shorter capacity writes the text's start (a surrogate pair that does not fit whole ends
// it), except for the selectors converted through the device's ANSI code page, which then write
// nothing. Selector 0x15 is UTF-8, decoded strictly: each ill-formed stretch gives one U+FFFD.
// Nothing beyond text[length - 1] is read. A negative length or capacity, or a capacity without
// out, gives 0.
STREAMWELL_API int DecodeDvbText(const unsigned char* text, int length, WCHAR* out, int capacity);
