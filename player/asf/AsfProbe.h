#pragma once

// The probe of ASF files (WMA and WMV): claims a file that starts with the header object and reads
// that object alone into the record.

#include "player/MediaInfo.h"

// Nonzero when the file starts with the ASF header object (a header that cannot be read leaves
// the record's status at 1).
int ProbeAsf(_tag_MEDIA_INFO& info, HANDLE file);
