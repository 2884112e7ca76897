#pragma once

// The probe of MPEG-1 system streams and MPEG-2 program streams (DVD video objects among them):
// claims a file of at least 256 KiB with a pack start code among its first bytes, and reads its
// duration from the packs' clock references, its picture from the first video sequence header and
// its sound from the first MPEG audio, AC-3 or LPCM stream.

#include "player/MediaInfo.h"

int ProbeMpegProgramStream(_tag_MEDIA_INFO& info, HANDLE file);
