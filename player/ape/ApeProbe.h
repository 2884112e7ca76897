#pragma once

// The probe of Monkey's Audio files: claims a file that starts with "MAC " and reads its rates,
// channels, length and tags (ID3v1, or else an APE tag) into the record.

#include "player/MediaInfo.h"

int ProbeApe(_tag_MEDIA_INFO& info, HANDLE file);
