#pragma once

// The probe of FLAC files: claims a file whose stream marker "fLaC" stands at its start or right
// after an ID3v2 tag, and reads its rates, channels, length and Vorbis comments into the record.

#include "player/MediaInfo.h"

int ProbeFlac(_tag_MEDIA_INFO& info, HANDLE file);
