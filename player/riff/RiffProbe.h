#pragma once

// The probe of RIFF files: AVI films are parsed and claimed; WAV files are parsed but left to the
// rest of the chain, so a later probe that claims one overwrites what the WAV parse stored.

#include "player/MediaInfo.h"

int ProbeRiff(_tag_MEDIA_INFO& info, HANDLE file);
