#pragma once

// The probe of MP4 files (and M4A, their audio-only form): claims every file whose first box is
// `ftyp` and reads its tracks into the record.

#include "player/MediaInfo.h"

int ProbeMp4(_tag_MEDIA_INFO& info, HANDLE file);
